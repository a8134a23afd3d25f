#pragma once
// What a document needs of its engine instance: one call per engine operation, in the engine's own
// terms (UTF-16 texts, null where the engine takes null). The document talks to this interface only,
// so tests can put a recording engine in place of a real instance.
//
// IDocumentEngine is one live instance: deleting it takes the instance down. IEngineProvider makes
// instances and names the data source every new instance selects.

#include <memory>
#include <string>
#include <vector>

#include "engine/protocol/EngineMessageRecords.h"
#include "marketdata/contract/VendorRecords.h"

class CEventQueue;
class IDataVendor;
class CFieldValueList;
class CHolding;
class CValueRecord;
class ICalcContinuousSink;
struct tagTRADE;

namespace plat {
class IByteStream;
}

class IDocumentEngine {
 public:
  virtual ~IDocumentEngine() = default;

  // The queue that receives the instance's change codes; null stops them.
  virtual void SetEventSink(CEventQueue* pSink) = 0;

  virtual int GetSymbolKind(const char16_t* pszSymbol) = 0;
  virtual int SetFormatMode(int nFlag) = 0;
  virtual int GetColumnInputs(int nKind, const char16_t* pszColumn, CFieldValueList* pOut) = 0;
  virtual int SetIndicatorInput(int nKind, const char16_t* pszColumn, const CFieldValueList* pInputs) = 0;
  virtual int GetFieldValue(int nKind, const char16_t* pszSymbol, const char16_t* pszColumn, CValueRecord* pOut,
                            int nFlag, int nOwnerKey) = 0;
  // Every pair in one engine round trip, each answered as GetFieldValue answers it alone. This
  // default reads them one by one, for stand-ins that have no round trips to save.
  virtual int GetFieldValues(int nKind, const std::vector<tagFIELDVALUEKEY>& keys, std::vector<CValueRecord>* pOut,
                             std::vector<int>* pResults, int nFlag, int nOwnerKey);
  virtual int SetFieldValue(int nKind, const char16_t* pszSymbol, const char16_t* pszColumn,
                            const CValueRecord* pValue, int nOwnerKey) = 0;
  // Every write in one engine round trip, in order, each answered as SetFieldValue answers it alone.
  // This default writes them one by one.
  virtual int SetFieldValues(int nKind, const std::vector<tagFIELDVALUEWRITE>& writes, std::vector<int>* pResults,
                             int nOwnerKey);
  virtual int AggregateColumn(int nKind, const char16_t* pszColumn, CValueRecord* pOut, int nOwnerKey) = 0;

  virtual int AddPosition(const char16_t* pszPosition, int nOwnerKey) = 0;
  virtual int RemovePosition(const char16_t* pszPosition) = 0;
  virtual int ClosePosition(const char16_t* pszPosition) = 0;
  virtual int GetHolding(const char16_t* pszPosition, const char16_t* pszSymbol, CHolding* pOut) = 0;
  virtual int GetPositionTrades(const char16_t* pszPosition, std::vector<tagTRADE>* pOut) = 0;
  virtual int SetPositionTrades(const char16_t* pszPosition, const std::vector<tagTRADE>* pTrades) = 0;
  virtual int AddTrade(const char16_t* pszPosition, const tagTRADE* pTrade) = 0;
  // Every position in one engine round trip, in order: added as AddPosition adds it, then given its
  // trades as SetPositionTrades gives them; a NEW_POSITION_ code per position. This default makes the
  // two calls for each (so its positions are all active).
  virtual int AddPositions(const std::vector<tagNEWPOSITION>& positions, std::vector<int>* pResults);
  virtual int GetPositionSymbols(const char16_t* pszPosition, EngineNameList* pOut) = 0;
  // The positions stream: every position of the positions group, written at the stream's position.
  virtual int SavePositions(plat::IByteStream* pStream) = 0;
  // Replaces every position with those the stream holds.
  virtual int LoadPositions(plat::IByteStream* pStream) = 0;

  virtual int GetSymbolList(int nKind, EngineNameList* pOut, int nFlags, int nOwnerKey,
                            const char16_t* pszSortColumns) = 0;
  virtual int GetColumnNames(int nKind, EngineNameList* pOut, int nById) = 0;
  virtual int GetColumnDescription(int nKind, const char16_t* pszColumn, std::u16string* pOut) = 0;
  virtual int GetColumnChoices(int nKind, const char16_t* pszColumn, EngineNameList* pChoices,
                               std::u16string* pCurrent) = 0;
  virtual int SelectColumnChoice(int nKind, const char16_t* pszColumn, const char16_t* pszChoice,
                                 int nRecalculate) = 0;
  virtual int SetActiveSymbols(int nKind, const EngineNameList* pNames) = 0;
  virtual int SetActiveIndicators(int nKind, const EngineNameList* pNames) = 0;
  // Posted: the engine calls the sink back on its own thread later.
  virtual int CalculateContinuous(int nKind, const char16_t* pszSymbol, const char16_t* pszColumn,
                                  std::shared_ptr<ICalcContinuousSink> pSink, int nOwnerKey) = 0;
  virtual int RemoveOwnerKey(int nOwnerKey) = 0;

  virtual int GetBarResolution(int* pResolution, int* pInterval) = 0;
  // 0 (strOut untouched) without an asset.
  virtual int GetAssetName(std::u16string& strOut) = 0;
  virtual int GetSeriesSelection(SeriesSelectionMap& mOut) = 0;
  // The instance adopts a copy of the selection (keyed by option root).
  virtual int SetSeriesSelection(const SeriesSelectionMap* pSelection) = 0;
  virtual int RequestOptionChain(int nStrikes, int nHorizon) = 0;
  // A new underlying: the old subscriptions and positions go, the asset's bars are of the resolution
  // (2 minutes, 3 days, 4 weeks) and interval (minutes per bar).
  virtual int SetAsset(const char16_t* pszName, int nBarResolution, int nInterval, double dPointValue) = 0;
  virtual int SetPointValue(double dPointValue) = 0;
  // Seconds between recalculations of changed values; 0: in real time.
  virtual int SetRefreshInterval(int nSeconds) = 0;
  virtual int SelectDataSource(const char16_t* pszName) = 0;
  virtual int ReleaseDataSource() = 0;
  // The instance's data source, shared: usable for as long as the caller holds it, also when the
  // instance lets it go meanwhile. 0 (pOut untouched) without one.
  virtual int GetDataSource(std::shared_ptr<IDataVendor>& pOut) = 0;
};

inline int IDocumentEngine::GetFieldValues(int nKind, const std::vector<tagFIELDVALUEKEY>& keys,
                                           std::vector<CValueRecord>* pOut, std::vector<int>* pResults, int nFlag,
                                           int nOwnerKey) {
  pOut->assign(keys.size(), CValueRecord());
  pResults->assign(keys.size(), 0);
  for (std::size_t i = 0; i < keys.size(); ++i)
    (*pResults)[i] = GetFieldValue(nKind, keys[i].pszSymbol, keys[i].pszColumn, &(*pOut)[i], nFlag, nOwnerKey);
  return 1;
}

inline int IDocumentEngine::SetFieldValues(int nKind, const std::vector<tagFIELDVALUEWRITE>& writes,
                                           std::vector<int>* pResults, int nOwnerKey) {
  pResults->assign(writes.size(), 0);
  for (std::size_t i = 0; i < writes.size(); ++i)
    (*pResults)[i] = SetFieldValue(nKind, writes[i].pszSymbol, writes[i].pszColumn, writes[i].pRecord, nOwnerKey);
  return 1;
}

inline int IDocumentEngine::AddPositions(const std::vector<tagNEWPOSITION>& positions, std::vector<int>* pResults) {
  pResults->assign(positions.size(), NEW_POSITION_REFUSED);
  for (std::size_t i = 0; i < positions.size(); ++i) {
    const tagNEWPOSITION& position = positions[i];
    if (position.pszName == nullptr || AddPosition(position.pszName, position.nOwnerKey) == 0) continue;
    const bool bTraded = position.pTrades != nullptr && SetPositionTrades(position.pszName, position.pTrades) != 0;
    (*pResults)[i] = bTraded ? NEW_POSITION_WITH_TRADES : NEW_POSITION_WITHOUT_TRADES;
  }
  return 1;
}

class IEngineProvider {
 public:
  virtual ~IEngineProvider() = default;
  // A new instance with no event sink and no data source; null when the engine cannot make one.
  virtual std::unique_ptr<IDocumentEngine> CreateInstance() = 0;
  // The name under which the application's data source is registered with the engine.
  virtual std::u16string DataSourceName() = 0;
};
