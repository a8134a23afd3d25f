#include "app/document/VelmoraDoc.h"

#include <ctime>

#include "engine/positions/Holding.h"
#include "engine/positions/Trade.h"
#include "engine/values/FieldValue.h"
#include "engine/values/ValueRecord.h"
#include "platform/text/Strings.h"

namespace {

// A UTF-8 text of the user interface as the engine takes it; a null text stays null.
class EngineText {
 public:
  explicit EngineText(const char* pszText) : m_bNull(pszText == nullptr) {
    if (!m_bNull) m_text = plat::Utf8ToUtf16(pszText);
  }
  const char16_t* Get() const { return m_bNull ? nullptr : m_text.c_str(); }

 private:
  bool m_bNull;
  std::u16string m_text;
};

EngineNameList ToEngineNames(const StringArray& names) {
  EngineNameList list;
  list.reserve(names.size());
  for (const std::string& name : names) list.push_back(plat::Utf8ToUtf16(name));
  return list;
}

void AppendNames(const EngineNameList& list, StringArray& names) {
  for (const std::u16string& name : list) names.push_back(plat::Utf16ToUtf8(name));
}

}  // namespace

CVelmoraDoc::CVelmoraDoc(std::shared_ptr<IEngineProvider> pProvider, std::unique_ptr<IDrainTimer> pTimer)
    : m_eventProxy(this, std::move(pTimer)), m_pProvider(std::move(pProvider)) {}

// The base class can no longer reach this class's DeleteContents, so the instance goes down here.
CVelmoraDoc::~CVelmoraDoc() { CVelmoraDoc::DeleteContents(); }

bool CVelmoraDoc::OnNewDocument() {
  if (!CDocument::OnNewDocument()) return false;
  return CreateEngine();
}

void CVelmoraDoc::DeleteContents() {
  if (!m_pEngine) return;
  m_pEngine->SetEventSink(nullptr);
  m_pEngine->ReleaseDataSource();
  m_pEngine.reset();
}

bool CVelmoraDoc::CreateEngine() {
  if (m_pEngine || !m_pProvider) return false;
  m_pEngine = m_pProvider->CreateInstance();
  if (!m_pEngine) return false;
  m_pEngine->SetEventSink(&m_eventProxy);
  const std::u16string name = m_pProvider->DataSourceName();
  m_pEngine->SelectDataSource(name.c_str());
  return true;
}

int CVelmoraDoc::Modifying(int nResult) {
  if (nResult != 0) SetModifiedFlag();
  return nResult;
}

int CVelmoraDoc::GetSymbolKind(const char* pszSymbol) {
  if (!m_pEngine) return 0;
  return m_pEngine->GetSymbolKind(EngineText(pszSymbol).Get());
}

int CVelmoraDoc::NotifyFormatMode(bool bOn) {
  if (!m_pEngine) return 0;
  return m_pEngine->SetFormatMode(bOn ? 1 : 0);
}

bool CVelmoraDoc::GetColumnInputs(int nKind, const char* pszColumn, CFieldValueList& inputs) {
  if (!m_pEngine) return false;
  return m_pEngine->GetColumnInputs(nKind, EngineText(pszColumn).Get(), &inputs) != 0;
}

int CVelmoraDoc::SetIndicatorInput(int nKind, const char* pszColumn, const CFieldValueList& inputs) {
  if (!m_pEngine) return 0;
  return m_pEngine->SetIndicatorInput(nKind, EngineText(pszColumn).Get(), &inputs);
}

bool CVelmoraDoc::GetFieldValue(int nKind, const char* pszSymbol, const char* pszColumn, CValueRecord& record,
                                int nOwnerKey, bool bFlag) {
  if (!m_pEngine) return false;
  return m_pEngine->GetFieldValue(nKind, EngineText(pszSymbol).Get(), EngineText(pszColumn).Get(), &record,
                                  bFlag ? 1 : 0, nOwnerKey) != 0;
}

int CVelmoraDoc::SetFieldValue(int nKind, const char* pszSymbol, const char* pszColumn, const CValueRecord& record,
                               int nOwnerKey) {
  if (!m_pEngine) return 0;
  return m_pEngine->SetFieldValue(nKind, EngineText(pszSymbol).Get(), EngineText(pszColumn).Get(), &record,
                                  nOwnerKey);
}

bool CVelmoraDoc::AggregateColumn(int nKind, const char* pszColumn, CValueRecord& record, int nOwnerKey) {
  if (!m_pEngine) return false;
  return m_pEngine->AggregateColumn(nKind, EngineText(pszColumn).Get(), &record, nOwnerKey) != 0;
}

bool CVelmoraDoc::GetSymbolList(int nKind, StringArray& names, int nOwnerKey, const char* pszSortColumns) {
  if (!m_pEngine) return false;
  // Options: the type filter in the high word, the order (Sort options + 1) in the low bits, ascending.
  const int nFlags =
      nKind == COLUMN_KIND_OPTION ? (m_nShowOptions << 16) | ((m_nSortOptions + 1) & 0xFFFF) | 8 : 0;
  EngineNameList list;
  m_pEngine->GetSymbolList(nKind, &list, nFlags, nOwnerKey, EngineText(pszSortColumns).Get());
  AppendNames(list, names);
  return !names.empty();
}

bool CVelmoraDoc::GetColumnNames(int nKind, StringArray& names, bool bById) {
  if (!m_pEngine) return false;
  EngineNameList list;
  m_pEngine->GetColumnNames(nKind, &list, bById ? 1 : 0);
  AppendNames(list, names);
  return !names.empty();
}

bool CVelmoraDoc::GetColumnDescription(int nKind, const char* pszColumn, std::string& description) {
  if (!m_pEngine) return false;
  std::u16string text;
  if (m_pEngine->GetColumnDescription(nKind, EngineText(pszColumn).Get(), &text) == 0) return false;
  description = plat::Utf16ToUtf8(text);
  return true;
}

bool CVelmoraDoc::GetModelChoices(int nModel, StringArray& choices, std::string& current) {
  if (!m_pEngine || nModel < 0 || nModel >= static_cast<int>(std::size(kModelColumns))) return false;
  EngineNameList list;
  std::u16string strCurrent;
  if (m_pEngine->GetColumnChoices(COLUMN_KIND_OPTION, EngineText(kModelColumns[nModel]).Get(), &list,
                                  &strCurrent) == 0)
    return false;
  AppendNames(list, choices);
  current = plat::Utf16ToUtf8(strCurrent);
  return true;
}

int CVelmoraDoc::SetModels(const char* pszPricing, const char* pszVolatility, const char* pszBidAsk) {
  if (!m_pEngine) return 0;
  // Only the last selection recalculates, so a change of several models is calculated once.
  const char* names[] = {pszPricing, pszVolatility, pszBidAsk};
  for (int nModel = 0; nModel < 3; ++nModel) {
    if (names[nModel] == nullptr) continue;
    m_pEngine->SelectColumnChoice(COLUMN_KIND_OPTION, EngineText(kModelColumns[nModel]).Get(),
                                  EngineText(names[nModel]).Get(), nModel == 2 ? 1 : 0);
  }
  return 1;
}

int CVelmoraDoc::SetActiveSymbols(int nKind, const StringArray& names) {
  if (!m_pEngine) return 0;
  const EngineNameList list = ToEngineNames(names);
  return m_pEngine->SetActiveSymbols(nKind, &list);
}

int CVelmoraDoc::SetActiveIndicators(int nKind, const StringArray& names) {
  if (!m_pEngine) return 0;
  const EngineNameList list = ToEngineNames(names);
  return m_pEngine->SetActiveIndicators(nKind, &list);
}

int CVelmoraDoc::CalculateContinuous(int nKind, const char* pszSymbol, const char* pszColumn,
                                     std::shared_ptr<ICalcContinuousSink> pSink, int nOwnerKey) {
  if (!m_pEngine || pszSymbol == nullptr || pszColumn == nullptr) return 0;
  return m_pEngine->CalculateContinuous(nKind, EngineText(pszSymbol).Get(), EngineText(pszColumn).Get(),
                                        std::move(pSink), nOwnerKey);
}

int CVelmoraDoc::RemoveOwnerKey(int nOwnerKey) {
  if (!m_pEngine) return 0;
  return m_pEngine->RemoveOwnerKey(nOwnerKey);
}

bool CVelmoraDoc::GetBarResolution(int* pResolution, int* pInterval) {
  if (!m_pEngine) return false;
  return m_pEngine->GetBarResolution(pResolution, pInterval) != 0;
}

std::string CVelmoraDoc::GetAssetSymbol() {
  if (!m_pEngine) return {};
  std::u16string name;
  if (m_pEngine->GetAssetName(name) == 0) return {};
  return plat::Utf16ToUtf8(name);
}

bool CVelmoraDoc::GetSeriesSelection(std::vector<tagSERIESSELECTION>& selection) {
  if (!m_pEngine) return false;
  SeriesSelectionMap map;
  if (m_pEngine->GetSeriesSelection(map) == 0) return false;
  selection.clear();
  for (const auto& entry : map) selection.push_back(entry.second);
  return true;
}

void CVelmoraDoc::RequestOptionChain() {
  if (!m_pEngine) return;
  const auto horizon = static_cast<int>(std::time(nullptr) + kOptionChainHorizonSeconds);
  m_pEngine->RequestOptionChain(m_nStrike, horizon);
}

const CFieldValue* CVelmoraDoc::FindOutput(int nKind, const char* pszSymbol, const char* pszColumn,
                                           const char* pszOutput, int nOwnerKey, bool bStrict, CValueRecord& record) {
  if (!GetFieldValue(nKind, pszSymbol, pszColumn, record, nOwnerKey, bStrict)) return nullptr;
  if (!record.HasFlag(RECORD_FLAG_HAS_VALUE)) return nullptr;
  if (bStrict && record.HasFlag(RECORD_FLAG_PENDING)) return nullptr;
  if (pszOutput == nullptr) return nullptr;
  // A name the column does not have is a failure, not the list's shared stand-in value.
  const CFieldValue& value = record.Values().FindByName(plat::Utf8ToUtf16(pszOutput).c_str());
  return &value == &g_UnknownReturn ? nullptr : &value;
}

bool CVelmoraDoc::GetOutputValue(int nKind, const char* pszSymbol, const char* pszColumn, const char* pszOutput,
                                 CFieldValue& value, int nOwnerKey, bool bStrict) {
  CValueRecord record;
  const CFieldValue* pFound = FindOutput(nKind, pszSymbol, pszColumn, pszOutput, nOwnerKey, bStrict, record);
  if (pFound == nullptr) return false;
  value = *pFound;
  return true;
}

bool CVelmoraDoc::GetOutputDouble(int nKind, const char* pszSymbol, const char* pszColumn, const char* pszOutput,
                                  double* pValue, int nOwnerKey, bool bStrict) {
  CValueRecord record;
  const CFieldValue* pFound = FindOutput(nKind, pszSymbol, pszColumn, pszOutput, nOwnerKey, bStrict, record);
  if (pFound == nullptr) return false;
  if (pValue != nullptr) *pValue = pFound->DoubleValue();
  return true;
}

bool CVelmoraDoc::GetOutputInt(int nKind, const char* pszSymbol, const char* pszColumn, const char* pszOutput,
                               int* pValue, int nOwnerKey, bool bStrict) {
  CValueRecord record;
  const CFieldValue* pFound = FindOutput(nKind, pszSymbol, pszColumn, pszOutput, nOwnerKey, bStrict, record);
  if (pFound == nullptr) return false;
  if (pValue != nullptr) *pValue = pFound->IntValue();
  return true;
}

bool CVelmoraDoc::GetOutputString(int nKind, const char* pszSymbol, const char* pszColumn, const char* pszOutput,
                                  std::string& text, int nOwnerKey, bool bStrict) {
  CValueRecord record;
  const CFieldValue* pFound = FindOutput(nKind, pszSymbol, pszColumn, pszOutput, nOwnerKey, bStrict, record);
  if (pFound == nullptr) return false;
  text = plat::Utf16ToUtf8(pFound->Text());
  return true;
}

bool CVelmoraDoc::AddPositionByName(const char* pszPosition, int nOwnerKey) {
  if (!m_pEngine) return false;
  return Modifying(m_pEngine->AddPosition(EngineText(pszPosition).Get(), nOwnerKey)) != 0;
}

bool CVelmoraDoc::RemovePositionByName(const char* pszPosition) {
  if (!m_pEngine) return false;
  return Modifying(m_pEngine->RemovePosition(EngineText(pszPosition).Get())) != 0;
}

bool CVelmoraDoc::ClosePositionByName(const char* pszPosition) {
  if (!m_pEngine) return false;
  return Modifying(m_pEngine->ClosePosition(EngineText(pszPosition).Get())) != 0;
}

bool CVelmoraDoc::GetHolding(const char* pszPosition, const char* pszSymbol, CHolding& holding) {
  if (!m_pEngine) return false;
  return m_pEngine->GetHolding(EngineText(pszPosition).Get(), EngineText(pszSymbol).Get(), &holding) != 0;
}

bool CVelmoraDoc::GetPositionTrades(const char* pszPosition, std::vector<tagTRADE>& trades) {
  if (!m_pEngine) return false;
  return m_pEngine->GetPositionTrades(EngineText(pszPosition).Get(), &trades) != 0;
}

bool CVelmoraDoc::SetPositionTrades(const char* pszPosition, const std::vector<tagTRADE>& trades) {
  if (!m_pEngine) return false;
  return Modifying(m_pEngine->SetPositionTrades(EngineText(pszPosition).Get(), &trades)) != 0;
}

int CVelmoraDoc::AddTrade(const char* pszPosition, const char* pszSymbol, int nUnits, double dPrice, bool bBuy,
                          std::int32_t tTime) {
  if (!m_pEngine) return -1;
  tagTRADE record;
  record.nUnits = nUnits;
  record.dPrice = dPrice;
  record.bIsBuy = bBuy ? 1 : 0;
  record.tTime = tTime;
  if (pszSymbol != nullptr) record.strSymbol = plat::Utf8ToUtf16(pszSymbol);
  const int nIndex = m_pEngine->AddTrade(EngineText(pszPosition).Get(), &record);
  if (nIndex != -1) SetModifiedFlag();
  return nIndex;
}

bool CVelmoraDoc::GetPositionSymbols(const char* pszPosition, StringArray& symbols) {
  if (!m_pEngine) return false;
  EngineNameList list;
  const int nResult = m_pEngine->GetPositionSymbols(EngineText(pszPosition).Get(), &list);
  AppendNames(list, symbols);
  return nResult != 0;
}

bool CVelmoraDoc::HasPositionTrades() {
  if (!m_pEngine) return false;
  StringArray positions;
  GetSymbolList(COLUMN_KIND_POSITION, positions, 0, nullptr);
  for (const std::string& position : positions) {
    StringArray symbols;
    // A position whose symbols cannot be read may hold trades: it counts as having some.
    if (!GetPositionSymbols(position.c_str(), symbols) || !symbols.empty()) return true;
  }
  return false;
}

std::string CVelmoraDoc::GetItemName(const std::string& text) { return text.substr(0, text.find('\n')); }

StringArray CVelmoraDoc::GetItemNames(const StringArray& texts) {
  StringArray names;
  names.reserve(texts.size());
  for (const std::string& text : texts) names.push_back(GetItemName(text));
  return names;
}
