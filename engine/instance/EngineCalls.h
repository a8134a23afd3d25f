#pragma once
// CEngineCalls: the caller's side of the engine message protocol. Each operation sends (or posts)
// one message to an instance window and answers the message result; it reads nothing but the
// window handle, so it is safe on any thread and also once the instance is gone, when every sent
// operation answers 0 (AddTrade -1) and leaves the caller's out-objects untouched.
//
// Argument records are built on the caller's stack: the caller waits until the engine thread has
// served the message, and out-objects are filled while it waits. Only CalculateContinuous posts; its
// record goes to the heap and keeps the sink alive until the sink's End has run.

#include <memory>
#include <string>
#include <vector>

#include "engine/protocol/EngineMessageRecords.h"
#include "marketdata/contract/VendorRecords.h"
#include "platform/messages/Window.h"

class CHolding;
class CFieldValueList;
class CValueRecord;
class ICalcContinuousSink;
class IDataVendor;
struct tagTRADE;

namespace plat {
class IByteStream;
}

class CEngineCalls {
 public:
  explicit CEngineCalls(plat::HWND hWnd) : m_hWnd(hWnd) {}

  plat::HWND GetWindow() const { return m_hWnd; }

  // --- columns and values of a kind's group (1 asset, 2 options, 3 positions) ---
  int AggregateColumn(int nKind, const char16_t* pszColumn, CValueRecord* pOut, int nOwnerKey) const;
  // Kind 0 looks the symbol's kind up first.
  int GetFieldValue(int nKind, const char16_t* pszSymbol, const char16_t* pszColumn, CValueRecord* pOut, int nFlag,
                    int nOwnerKey) const;
  // Every pair in one round trip: pOut and pResults get one entry per pair, each as GetFieldValue
  // answers that pair. 1, or 0 (both untouched) when the instance is gone.
  int GetFieldValues(int nKind, const std::vector<tagFIELDVALUEKEY>& keys, std::vector<CValueRecord>* pOut,
                     std::vector<int>* pResults, int nFlag, int nOwnerKey) const;
  int GetColumnInputs(int nKind, const char16_t* pszColumn, CFieldValueList* pOut) const;
  int GetSymbolList(int nKind, EngineNameList* pOut, int nFlags, int nOwnerKey, const char16_t* pszSortColumns) const;
  int GetColumnNames(int nKind, EngineNameList* pOut, int nById, int nReserved = 0) const;
  int GetColumnDescription(int nKind, const char16_t* pszColumn, std::u16string* pOut) const;
  int GetColumnChoices(int nKind, const char16_t* pszColumn, EngineNameList* pChoices,
                       std::u16string* pCurrent) const;
  // Posted; 0 without posting for a missing name or sink, else whether the post succeeded.
  int CalculateContinuous(int nKind, const char16_t* pszSymbol, const char16_t* pszColumn,
                          std::shared_ptr<ICalcContinuousSink> pSink, int nOwnerKey) const;
  int SetSymbolOwner(int nKind, const char16_t* pszSymbol, int nOwnerKey) const;
  int SetFieldValue(int nKind, const char16_t* pszSymbol, const char16_t* pszColumn, const CValueRecord* pValue,
                    int nOwnerKey) const;
  // Every write in one round trip, in order: pResults gets one entry per write, each as SetFieldValue
  // answers that write. 1, or 0 (pResults untouched) when the instance is gone.
  int SetFieldValues(int nKind, const std::vector<tagFIELDVALUEWRITE>& writes, std::vector<int>* pResults,
                     int nOwnerKey) const;
  int SetIndicatorInput(int nKind, const char16_t* pszColumn, const CFieldValueList* pInputs) const;
  int SelectColumnChoice(int nKind, const char16_t* pszColumn, const char16_t* pszChoice, int nRecalculate) const;
  int SetActiveSymbols(int nKind, const EngineNameList* pNames) const;
  int SetActiveIndicators(int nKind, const EngineNameList* pNames) const;
  int AddOwnerKey(int nOwnerKey) const;
  int RemoveOwnerKey(int nOwnerKey) const;
  int SetPointValue(double dPointValue) const;
  // 1, 2 or 3; 0 when no group holds the name.
  int GetSymbolKind(const char16_t* pszSymbol) const;

  // --- positions ---
  int GetHolding(const char16_t* pszPosition, const char16_t* pszSymbol, CHolding* pOut) const;
  int GetPositionTrades(const char16_t* pszPosition, std::vector<tagTRADE>* pOut) const;
  int GetPositionSymbols(const char16_t* pszPosition, EngineNameList* pOut) const;
  // The new trade's index; -1 without such position, for a refused trade, or when the instance is gone.
  int AddTrade(const char16_t* pszPosition, const tagTRADE* pTrade) const;
  int RemoveTrade(const char16_t* pszPosition, int nIndex) const;
  int RemovePosition(const char16_t* pszPosition) const;
  int RenamePosition(const char16_t* pszOld, const char16_t* pszNew) const;
  // Null name: the next "Pos<n>" name.
  int AddPosition(const char16_t* pszPosition, int nOwnerKey) const;
  int ClosePosition(const char16_t* pszPosition) const;
  int SetPositionTrades(const char16_t* pszPosition, const std::vector<tagTRADE>* pTrades) const;
  // Every position in one round trip, in order, each added as AddPosition adds it and then given its
  // trades as SetPositionTrades gives them: pResults gets a NEW_POSITION_ code per position. 1, or 0
  // (pResults untouched) when the instance is gone.
  int AddPositions(const std::vector<tagNEWPOSITION>& positions, std::vector<int>* pResults) const;
  int SavePositions(plat::IByteStream* pStream) const;
  int LoadPositions(plat::IByteStream* pStream) const;

  // --- asset, option chain and data source ---
  int SetAsset(const char16_t* pszName, int nBarResolution, int nInterval, double dPointValue) const;
  // A copy of the asset's name; 0 (strOut untouched) without an asset.
  int GetAssetName(std::u16string& strOut) const;
  int SetFormatMode(int nFlag) const;
  // The asset's bar resolution and minutes per bar; 0 (both untouched) without an asset.
  int GetBarResolution(int* pResolution, int* pInterval) const;
  int SetSeriesSelection(const SeriesSelectionMap* pSelection) const;
  // A copy of the series selection, taken on the engine thread.
  int GetSeriesSelection(SeriesSelectionMap& mOut) const;
  int RequestOptionChain(int nStrikes, int nHorizon) const;
  int SelectDataSource(const char16_t* pszName) const;
  int ReleaseDataSource() const;
  // The instance's data source, shared: it stays usable for as long as the caller holds it, also
  // when the instance releases it meanwhile. 0 (pOut untouched) without one.
  int GetDataSource(std::shared_ptr<IDataVendor>& pOut) const;
  // Seconds between propagations of raw-field changes (0: at once); the timer is armed on the
  // engine thread. 1, or 0 when the instance is gone.
  int SetRefreshInterval(int nSeconds) const;

 private:
  plat::LRESULT Send(plat::UINT nMessage, plat::WPARAM wParam, plat::LPARAM lParam) const;
  template <typename TRecord>
  int SendRecord(plat::UINT nMessage, plat::WPARAM wParam, TRecord& record) const;

  const plat::HWND m_hWnd;  // written once at construction; read from any thread
};
