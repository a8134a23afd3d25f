// The document's engine made by the engine manager: an instance reached through its message stubs.

#include "app/document/ManagerEngine.h"

#include "engine/instance/EngineInstance.h"
#include "engine/manager/EngineManager.h"
#include "engine/protocol/EngineMessages.h"

namespace {

// Holds one instance made by an engine manager. Every engine call except SetEventSink goes through
// the instance's call stubs and returns their result unchanged. The object cannot be copied,
// because two copies would each have the manager destroy the same instance.
class CManagedEngine final : public IDocumentEngine {
 public:
  CManagedEngine(CEngineManager* pManager, CEngineInstance* pInstance) : m_pManager(pManager), m_pInstance(pInstance) {}
  // The instance goes back to its manager, so the manager must still be alive when this object is
  // deleted.
  ~CManagedEngine() override { m_pManager->DestroyInstance(m_pInstance); }
  CManagedEngine(const CManagedEngine&) = delete;
  CManagedEngine& operator=(const CManagedEngine&) = delete;

  // The event sink is set on the instance itself rather than through the call stubs.
  void SetEventSink(CEventQueue* pSink) override { m_pInstance->SetEventSink(pSink); }

  // Each override from here on passes its arguments to the stub of the same name as they came.
  int GetSymbolKind(const char16_t* pszSymbol) override { return Calls().GetSymbolKind(pszSymbol); }
  int SetFormatMode(int nFlag) override { return Calls().SetFormatMode(nFlag); }
  int GetColumnInputs(int nKind, const char16_t* pszColumn, CFieldValueList* pOut) override {
    return Calls().GetColumnInputs(nKind, pszColumn, pOut);
  }
  int SetIndicatorInput(int nKind, const char16_t* pszColumn, const CFieldValueList* pInputs) override {
    return Calls().SetIndicatorInput(nKind, pszColumn, pInputs);
  }
  int GetFieldValue(int nKind, const char16_t* pszSymbol, const char16_t* pszColumn, CValueRecord* pOut, int nFlag,
                    int nOwnerKey) override {
    return Calls().GetFieldValue(nKind, pszSymbol, pszColumn, pOut, nFlag, nOwnerKey);
  }
  // The batch goes to the stubs' own batch call, so the interface's default loop of single reads
  // is never used here. Results arrive in key order.
  int GetFieldValues(int nKind, const std::vector<tagFIELDVALUEKEY>& keys, std::vector<CValueRecord>* pOut,
                     std::vector<int>* pResults, int nFlag, int nOwnerKey) override {
    return Calls().GetFieldValues(nKind, keys, pOut, pResults, nFlag, nOwnerKey);
  }
  int SetFieldValue(int nKind, const char16_t* pszSymbol, const char16_t* pszColumn, const CValueRecord* pValue,
                    int nOwnerKey) override {
    return Calls().SetFieldValue(nKind, pszSymbol, pszColumn, pValue, nOwnerKey);
  }
  // Forwarded as one batch as well; the stubs, not the default loop, answer every write in order.
  int SetFieldValues(int nKind, const std::vector<tagFIELDVALUEWRITE>& writes, std::vector<int>* pResults,
                     int nOwnerKey) override {
    return Calls().SetFieldValues(nKind, writes, pResults, nOwnerKey);
  }
  int AggregateColumn(int nKind, const char16_t* pszColumn, CValueRecord* pOut, int nOwnerKey) override {
    return Calls().AggregateColumn(nKind, pszColumn, pOut, nOwnerKey);
  }

  int AddPosition(const char16_t* pszPosition, int nOwnerKey) override {
    return Calls().AddPosition(pszPosition, nOwnerKey);
  }
  int RemovePosition(const char16_t* pszPosition) override { return Calls().RemovePosition(pszPosition); }
  int ClosePosition(const char16_t* pszPosition) override { return Calls().ClosePosition(pszPosition); }
  int GetHolding(const char16_t* pszPosition, const char16_t* pszSymbol, CHolding* pOut) override {
    return Calls().GetHolding(pszPosition, pszSymbol, pOut);
  }
  int GetPositionTrades(const char16_t* pszPosition, std::vector<tagTRADE>* pOut) override {
    return Calls().GetPositionTrades(pszPosition, pOut);
  }
  int SetPositionTrades(const char16_t* pszPosition, const std::vector<tagTRADE>* pTrades) override {
    return Calls().SetPositionTrades(pszPosition, pTrades);
  }
  int AddTrade(const char16_t* pszPosition, const tagTRADE* pTrade) override {
    return Calls().AddTrade(pszPosition, pTrade);
  }
  // The stubs add the positions and their trades themselves. The default loop of AddPosition and
  // SetPositionTrades is bypassed.
  int AddPositions(const std::vector<tagNEWPOSITION>& positions, std::vector<int>* pResults) override {
    return Calls().AddPositions(positions, pResults);
  }
  int GetPositionSymbols(const char16_t* pszPosition, EngineNameList* pOut) override {
    return Calls().GetPositionSymbols(pszPosition, pOut);
  }
  int SavePositions(plat::IByteStream* pStream) override { return Calls().SavePositions(pStream); }
  int LoadPositions(plat::IByteStream* pStream) override { return Calls().LoadPositions(pStream); }

  int GetSymbolList(int nKind, EngineNameList* pOut, int nFlags, int nOwnerKey,
                    const char16_t* pszSortColumns) override {
    return Calls().GetSymbolList(nKind, pOut, nFlags, nOwnerKey, pszSortColumns);
  }
  int GetColumnNames(int nKind, EngineNameList* pOut, int nById) override {
    return Calls().GetColumnNames(nKind, pOut, nById);
  }
  int GetColumnDescription(int nKind, const char16_t* pszColumn, std::u16string* pOut) override {
    return Calls().GetColumnDescription(nKind, pszColumn, pOut);
  }
  int GetColumnChoices(int nKind, const char16_t* pszColumn, EngineNameList* pChoices,
                       std::u16string* pCurrent) override {
    return Calls().GetColumnChoices(nKind, pszColumn, pChoices, pCurrent);
  }
  int SelectColumnChoice(int nKind, const char16_t* pszColumn, const char16_t* pszChoice, int nRecalculate) override {
    return Calls().SelectColumnChoice(nKind, pszColumn, pszChoice, nRecalculate);
  }
  int SetActiveSymbols(int nKind, const EngineNameList* pNames) override {
    return Calls().SetActiveSymbols(nKind, pNames);
  }
  int SetActiveIndicators(int nKind, const EngineNameList* pNames) override {
    return Calls().SetActiveIndicators(nKind, pNames);
  }
  int CalculateContinuous(int nKind, const char16_t* pszSymbol, const char16_t* pszColumn,
                          std::shared_ptr<ICalcContinuousSink> pSink, int nOwnerKey) override {
    // The sink is moved on, so shared ownership passes to the engine, which may call it after this
    // method returns.
    return Calls().CalculateContinuous(nKind, pszSymbol, pszColumn, std::move(pSink), nOwnerKey);
  }
  int RemoveOwnerKey(int nOwnerKey) override { return Calls().RemoveOwnerKey(nOwnerKey); }
  int GetBarResolution(int* pResolution, int* pInterval) override {
    return Calls().GetBarResolution(pResolution, pInterval);
  }
  int GetAssetName(std::u16string& strOut) override { return Calls().GetAssetName(strOut); }
  int GetSeriesSelection(SeriesSelectionMap& mOut) override { return Calls().GetSeriesSelection(mOut); }
  int SetSeriesSelection(const SeriesSelectionMap* pSelection) override {
    return Calls().SetSeriesSelection(pSelection);
  }
  int RequestOptionChain(int nStrikes, int nHorizon) override {
    return Calls().RequestOptionChain(nStrikes, nHorizon);
  }
  int SetAsset(const char16_t* pszName, int nBarResolution, int nInterval, double dPointValue) override {
    return Calls().SetAsset(pszName, nBarResolution, nInterval, dPointValue);
  }
  int SetPointValue(double dPointValue) override { return Calls().SetPointValue(dPointValue); }
  int SetRefreshInterval(int nSeconds) override { return Calls().SetRefreshInterval(nSeconds); }
  int SelectDataSource(const char16_t* pszName) override { return Calls().SelectDataSource(pszName); }
  int ReleaseDataSource() override { return Calls().ReleaseDataSource(); }
  int GetDataSource(std::shared_ptr<IDataVendor>& pOut) override { return Calls().GetDataSource(pOut); }

 private:
  // The instance seen as its CEngineCalls, through a const reference. m_pInstance is never null
  // here, because CreateInstance makes this object only from a non-null instance.
  const CEngineCalls& Calls() const { return *m_pInstance; }

  // Both pointers are fixed at construction. The manager is not owned; the instance is released
  // only through the manager in the destructor.
  CEngineManager* const m_pManager;
  CEngineInstance* const m_pInstance;
};

}  // namespace

// Either function may be empty; the provider then makes no instances or names an empty data
// source.
CManagerEngineProvider::CManagerEngineProvider(std::function<CEngineManager*()> manager,
                                               std::function<std::u16string()> dataSourceName)
    : m_manager(std::move(manager)), m_dataSourceName(std::move(dataSourceName)) {}

// The manager is looked up anew on each call. A missing manager or a refused instance both give
// null. A new instance has no event sink and no data source selected.
std::unique_ptr<IDocumentEngine> CManagerEngineProvider::CreateInstance() {
  CEngineManager* pManager = m_manager ? m_manager() : nullptr;
  if (pManager == nullptr) return nullptr;
  CEngineInstance* pInstance = pManager->CreateInstance();
  if (pInstance == nullptr) return nullptr;
  return std::make_unique<CManagedEngine>(pManager, pInstance);
}

// An empty function answers an empty name.
std::u16string CManagerEngineProvider::DataSourceName() { return m_dataSourceName ? m_dataSourceName() : u""; }

std::unique_ptr<IEngineProvider> ProcessEngineProvider(std::function<std::u16string()> dataSourceName) {
  // GetEngineManager runs inside the lambda at each CreateInstance, not now. The provider can
  // therefore be made before the process's manager exists.
  return std::make_unique<CManagerEngineProvider>([] { return GetEngineManager(); }, std::move(dataSourceName));
}
