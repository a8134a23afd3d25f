#pragma once
// The argument records of the engine messages and the heap payloads of the posted ones.
//
// A sent message's record belongs to the sender, which keeps it (normally on its stack) until the
// send returns; the pointers inside refer to the sender's objects, which the engine thread reads
// or fills while the sender waits. A send that never reaches an instance answers 0 and leaves the
// out-objects untouched. A posted message's payload is a heap object that the handler takes over,
// or the disposal frees when the instance is gone (EngineMessageDisposal.h).

#include <memory>
#include <string>
#include <vector>

#include "engine/values/FieldValueList.h"
#include "engine/values/ValueRecord.h"
#include "marketdata/contract/VendorRecords.h"
#include "platform/messages/Window.h"

class CHolding;
class ICalcContinuousSink;
struct tagTRADE;

using EngineNameList = std::vector<std::u16string>;

struct tagAGGREGATECOLUMNRECORD {
  const char16_t* pszColumn;
  CValueRecord* pOut;
  int nOwnerKey;
};

struct tagGETFIELDVALUERECORD {
  const char16_t* pszSymbol;
  const char16_t* pszColumn;
  CValueRecord* pOut;
  int nFlag;  // nonzero: calculate a stale value first
  int nOwnerKey;
};

// One (symbol, column) pair of a multiple read; the texts are the sender's.
struct tagFIELDVALUEKEY {
  const char16_t* pszSymbol;  // null: the group's first symbol
  const char16_t* pszColumn;
};

// The answers come in pair order: pOut and pResults are resized to the number of pairs, each result
// being what the single read of that pair answers (0 for a column, symbol or holding that is not there).
struct tagGETFIELDVALUESRECORD {
  const std::vector<tagFIELDVALUEKEY>* pKeys;
  std::vector<CValueRecord>* pOut;
  std::vector<int>* pResults;
  int nFlag;  // nonzero: calculate a stale value first, as the single read does
  int nOwnerKey;
};

struct tagGETCOLUMNINPUTSRECORD {
  const char16_t* pszColumn;
  CFieldValueList* pOut;
};

struct tagGETHOLDINGRECORD {
  const char16_t* pszSymbol;
  CHolding* pOut;
};

struct tagGETSYMBOLLISTRECORD {
  EngineNameList* pOut;
  int nFlags;
  int nOwnerKey;
  const char16_t* pszSortColumns;  // column names separated by '|', or null
};

struct tagGETCOLUMNNAMESRECORD {
  EngineNameList* pOut;
  int nById;  // nonzero: column id order, else name order
  int nReserved;
};

struct tagGETCOLUMNDESCRIPTIONRECORD {
  const char16_t* pszColumn;
  std::u16string* pOut;
};

struct tagGETCOLUMNCHOICESRECORD {
  const char16_t* pszColumn;
  EngineNameList* pChoices;
  std::u16string* pCurrent;
};

struct tagSETSYMBOLOWNERRECORD {
  const char16_t* pszSymbol;  // null: every row of the group
  int nOwnerKey;
};

struct tagSETFIELDVALUERECORD {
  const char16_t* pszSymbol;  // null: every row of the group
  const char16_t* pszColumn;
  const CValueRecord* pRecord;
  int nOwnerKey;
};

struct tagSETINDICATORINPUTRECORD {
  const char16_t* pszColumn;
  const CFieldValueList* pInputs;
};

struct tagADDPOSITIONRECORD {
  int nReschedule;
  int nOwnerKey;
};

// One write of a multiple write; the texts and the record are the sender's.
struct tagFIELDVALUEWRITE {
  const char16_t* pszSymbol;
  const char16_t* pszColumn;
  const CValueRecord* pRecord;
};

// Each write is done as WM_ENGINE_SET_FIELD_VALUE does it alone, in order; pResults is resized to the
// number of writes and holds what each single write answers.
struct tagSETFIELDVALUESRECORD {
  const std::vector<tagFIELDVALUEWRITE>* pWrites;
  std::vector<int>* pResults;
  int nOwnerKey;
};

// One position of a multiple addition: its name, owner key and first trades (the sender's). An
// inactive position is calculated only when its values are asked for, until a list of active rows
// names it.
struct tagNEWPOSITION {
  const char16_t* pszName;
  int nOwnerKey;
  const std::vector<tagTRADE>* pTrades;
  int nActive;
};

// What became of one position of a multiple addition.
enum : int {
  NEW_POSITION_REFUSED = 0,        // the name is taken (or missing): nothing was changed
  NEW_POSITION_WITHOUT_TRADES = 1,  // added, but its trades were refused as a whole
  NEW_POSITION_WITH_TRADES = 2,     // added with its trades
};

// Each position is added as WM_ENGINE_ADD_POSITION adds it (active unless asked otherwise, the rows
// it concerns rescheduled) and,
// once added, given its trades as WM_ENGINE_SET_POSITION_TRADES gives them; pResults is resized to the
// number of positions and holds a NEW_POSITION_ code for each.
struct tagADDPOSITIONSRECORD {
  const std::vector<tagNEWPOSITION>* pPositions;
  std::vector<int>* pResults;
};

struct tagSELECTCOLUMNCHOICERECORD {
  const char16_t* pszColumn;
  const char16_t* pszChoice;
  int nRecalculate;
};

struct tagSETASSETRECORD {
  int nBarResolution;
  int nInterval;
  double dPointValue;
};

// The trade index comes back in the record: 0 is a valid index, so a message result of 0 could not
// tell a first trade from an instance that is gone. -1 stays when nothing answered.
struct tagADDTRADERECORD {
  const tagTRADE* pTrade;
  int nResult = -1;
};

// Posted: the names are copies; the sink is kept alive by the record until its End has run.
struct tagCALCCONTINUOUSRECORD {
  std::u16string strSymbol;
  std::u16string strColumn;
  std::shared_ptr<ICalcContinuousSink> pSink;
  int nOwnerKey = 0;
};

// Posted with WM_ENGINE_LAST_BARS: copies of the bars, newest first.
struct tagLASTBARSPAYLOAD {
  std::vector<tagBAR> vBars;
  int nCount = 0;
};

// A posted payload passes through a message argument as its address.
template <typename T>
plat::WPARAM PayloadArgument(T* pPayload) {
  return reinterpret_cast<plat::WPARAM>(pPayload);
}

// Takes a posted payload over from a message argument (null for 0).
template <typename T, typename TArgument>
std::unique_ptr<T> TakePayload(TArgument argument) {
  return std::unique_ptr<T>(reinterpret_cast<T*>(argument));
}

// The record of a sent message, read where the sender left it.
template <typename T>
T* SentRecord(plat::LPARAM lParam) {
  return reinterpret_cast<T*>(lParam);
}
