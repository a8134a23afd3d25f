#pragma once
// Records the adapter keeps between requests and answers: an open history request of one object,
// and what is known of an underlying's category while its option series are asked.

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "marketdata/adapter/ApcRequest.h"
#include "marketdata/contract/VendorRecords.h"

// One open history request of an adapter object, kept by its bar request number.
struct tagBARREQUEST {
  std::u16string strSymbol;
  std::vector<tagBAR> vBars;        // received so far, newest first
  std::int32_t nInterval = 0;       // intraday: minutes per bar; daily 0, weekly 1
  std::int32_t nWanted = -1;        // bars wanted; -1 for a time range
  std::int32_t tRangeStart = 0;     // intraday time range: the start asked
  std::int32_t tWindowStart = 0;    // start of the window asked last
  std::int32_t tWindowEnd = 0;      // end of the first window asked
  std::int32_t tAskedEnd = 0;       // end of the window asked last (asked again after a lost login)
  std::int32_t bDone = 0;           // 1 once delivered complete
  bool bIntraday = false;           // minute bars (else daily or weekly)
  int nSlot = 0;                    // the connection the windows are asked on (enumConnectionSlot)
  bool bWindowOpen = false;         // a window was asked and its last message has not come
  bool bFirstWindowWaits = false;   // the first window could not be asked yet: asked again later
  std::int32_t nConnects = 0;       // logins of that connection when the window was asked
  std::set<std::int32_t> setTimes;  // times of the bars received, so none is taken twice
};
inline constexpr char SYMBOL_CATEGORY_UNKNOWN = '?';

// An underlying's category letter and the option series requests that wait for it: one per
// requester, so every object that asked while the category was being looked up gets its answer.
struct tagSYMBOLCATEGORY {
  char cCategory = SYMBOL_CATEGORY_UNKNOWN;
  APCROUTINE pfnRoutine = nullptr;  // queued again when the category arrives
  std::vector<std::unique_ptr<tagAPCHEAD>> vWaitingBlocks;
  int bErrorSeen = 0;  // a category answer carried an error mark
};
