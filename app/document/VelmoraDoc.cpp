#include "app/document/VelmoraDoc.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "uikit/docview/Application.h"
#include "uikit/docview/ChildFrame.h"
#include "uikit/docview/RuntimeClass.h"
#include "app/document/TabKindTable.h"
#include "app/document/UpdateHint.h"
#include "uikit/profile/AppProfile.h"
#include "app/mainview/VelmoraTabCtrl.h"
#include "app/mainview/VelmoraView.h"
#include "engine/positions/Holding.h"
#include "engine/protocol/EngineEvents.h"
#include "engine/positions/Trade.h"
#include "engine/values/FieldValue.h"
#include "engine/values/ValueRecord.h"
#include "platform/text/Strings.h"

namespace {

// The symbol and column of every item as the engine takes them, symbol then column, item by item.
template <typename Item>
std::vector<std::u16string> SymbolColumnTexts(const std::vector<Item>& items) {
  std::vector<std::u16string> texts;
  texts.reserve(items.size() * 2);
  for (const Item& item : items) {
    texts.push_back(plat::Utf8ToUtf16(item.symbol));
    texts.push_back(plat::Utf8ToUtf16(item.column));
  }
  return texts;
}

// The engine's answers as flags.
std::vector<bool> Answered(const std::vector<int>& results) {
  std::vector<bool> answered(results.size(), false);
  for (std::size_t i = 0; i < results.size(); ++i) answered[i] = results[i] != 0;
  return answered;
}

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

bool IsColumnKind(int nKind) { return nKind >= COLUMN_KIND_ASSET && nKind <= COLUMN_KIND_POSITION; }

std::string ColumnsEntry(int nKind) {
  char entry[32];
  std::snprintf(entry, sizeof entry, CVelmoraDoc::kColumnsEntryFormat, nKind - 1);
  return entry;
}

// A stored column list: every name closed by '|'. Text after the last '|' is not a name, and the
// first separator is looked for from the second character on.
StringArray SplitColumnList(const std::string& text) {
  StringArray columns;
  std::size_t start = 0;
  for (std::size_t separator = text.find('|', 1); separator != std::string::npos;
       separator = text.find('|', start)) {
    if (separator > start) columns.push_back(text.substr(start, separator - start));
    start = separator + 1;
  }
  return columns;
}

std::string JoinColumnList(const StringArray& columns) {
  std::string text;
  for (const std::string& column : columns) text += column + '|';
  return text;
}

// The bar resolution of a compression kind: minutes, days, weeks; 0 for an unknown kind.
int BarResolutionOf(int nCompression) {
  switch (nCompression) {
    case INTRA_DAY: return 2;
    case VMDAILY: return 3;
    case WEEKLY: return 4;
    default: return 0;
  }
}

struct DefaultWidth {
  const char* column;
  int width;
};
// Columns whose texts are wider than a grid's default column.
constexpr DefaultWidth kDefaultWidths[] = {
    {"Option description", 120}, {"Position Description", 330}, {"Max Gain-Loss", 120}, {"Theoretical  P&L", 120}};

const StringArray kNoColumns;

}  // namespace

CVelmoraDoc::CVelmoraDoc(std::shared_ptr<IEngineProvider> pProvider, std::unique_ptr<IDrainTimer> pTimer)
    : m_eventProxy(this, std::move(pTimer)), m_pProvider(std::move(pProvider)) {
  LoadProfileSettings();
}

void CVelmoraDoc::LoadProfileSettings() {
  const CAppProfile* pProfile = AfxGetProfile();
  m_compression.LoadDefaults(pProfile);
  if (pProfile == nullptr) return;
  m_nShowOptions = pProfile->GetProfileInt(kSettingsSection, kShowOptionsEntry, 0);
  m_nSortOptions = pProfile->GetProfileInt(kSettingsSection, kSortOptionsEntry, 0);
  m_nStrike = pProfile->GetProfileInt(kSettingsSection, kStrikeEntry, 1);
  m_nShowAllStrikes = pProfile->GetProfileInt(kSettingsSection, kShowAllStrikesEntry, 0);
  m_bMirrorMode = pProfile->GetProfileInt(kSettingsSection, kMirrorModeEntry, 0) != 0;
  m_bPositionColumns = pProfile->GetProfileInt(kSettingsSection, kPositionColumnsEntry, 1) != 0;
  m_bOwnedOptions = pProfile->GetProfileInt(kSettingsSection, kOwnedOptionsEntry, 0) != 0;
  if (m_bMirrorMode) {
    m_nShowOptions = kMirrorShowOptions;
    m_nSortOptions = kMirrorSortOptions;
  }
}

void CVelmoraDoc::WriteProfileFlag(const char* pszEntry, bool bValue) {
  if (CAppProfile* pProfile = AfxGetProfile()) pProfile->WriteProfileInt(kSettingsSection, pszEntry, bValue ? 1 : 0);
}

// The base class can no longer reach this class's DeleteContents, so the instance goes down here.
CVelmoraDoc::~CVelmoraDoc() { CVelmoraDoc::DeleteContents(); }

bool CVelmoraDoc::OnNewDocument() {
  if (!CDocument::OnNewDocument()) return false;
  if (!CreateEngine()) return false;
  for (int nKind = COLUMN_KIND_ASSET; nKind <= COLUMN_KIND_POSITION; ++nKind) {
    StringArray columns;
    // A stored list that holds no name (nothing closed by a bar) counts as no list.
    if (!LoadDefaultColumns(nKind, columns) || columns.empty()) {
      GetColumnNames(nKind, columns, true);
      const auto nCount = static_cast<std::size_t>(kDefaultColumnCounts[nKind - 1]);
      if (columns.size() > nCount) columns.resize(nCount);
    }
    SetColumns(nKind, columns);
  }
  SetDecimalDigits(kNewDocumentDecimalDigits);
  if (IsEmbedded()) return true;
  return ShowFormatSymbolSheet(FSP_SYMBOL, nullptr);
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

bool CVelmoraDoc::GetFieldValues(int nKind, const std::vector<FieldKey>& keys, std::vector<CValueRecord>& records,
                                 std::vector<bool>& found, int nOwnerKey, bool bFlag) {
  if (!m_pEngine) return false;
  const std::vector<std::u16string> texts = SymbolColumnTexts(keys);
  std::vector<tagFIELDVALUEKEY> engineKeys;
  engineKeys.reserve(keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i) {
    engineKeys.push_back({keys[i].symbol.empty() ? nullptr : texts[2 * i].c_str(), texts[2 * i + 1].c_str()});
  }
  return GetFieldValues(nKind, engineKeys, records, found, nOwnerKey, bFlag);
}

bool CVelmoraDoc::GetFieldValues(int nKind, const std::vector<tagFIELDVALUEKEY>& keys,
                                 std::vector<CValueRecord>& records, std::vector<bool>& found, int nOwnerKey,
                                 bool bFlag) {
  if (!m_pEngine) return false;
  std::vector<int> results;
  if (m_pEngine->GetFieldValues(nKind, keys, &records, &results, bFlag ? 1 : 0, nOwnerKey) == 0) return false;
  found = Answered(results);
  return true;
}

int CVelmoraDoc::SetFieldValue(int nKind, const char* pszSymbol, const char* pszColumn, const CValueRecord& record,
                               int nOwnerKey) {
  if (!m_pEngine) return 0;
  return m_pEngine->SetFieldValue(nKind, EngineText(pszSymbol).Get(), EngineText(pszColumn).Get(), &record,
                                  nOwnerKey);
}

bool CVelmoraDoc::SetFieldValues(int nKind, const std::vector<FieldWrite>& writes, std::vector<bool>& done,
                                 int nOwnerKey) {
  if (!m_pEngine) return false;
  const std::vector<std::u16string> texts = SymbolColumnTexts(writes);
  std::vector<tagFIELDVALUEWRITE> engineWrites;
  engineWrites.reserve(writes.size());
  for (std::size_t i = 0; i < writes.size(); ++i)
    engineWrites.push_back({texts[2 * i].c_str(), texts[2 * i + 1].c_str(), &writes[i].record});
  std::vector<int> results;
  if (m_pEngine->SetFieldValues(nKind, engineWrites, &results, nOwnerKey) == 0) return false;
  done = Answered(results);
  return true;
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
  if (m_bSeriesSelectionHeldBack) {
    if (map.empty()) {
      selection = m_vSeriesSelection;
      return true;
    }
    m_bSeriesSelectionHeldBack = false;
  }
  selection.clear();
  for (const auto& entry : map) selection.push_back(entry.second);
  return true;
}

void CVelmoraDoc::SetSeriesSelection(std::vector<tagSERIESSELECTION> selection) {
  if (!m_pEngine) return;
  m_vSeriesSelection = std::move(selection);
  SeriesSelectionMap byRoot;
  for (const tagSERIESSELECTION& entry : m_vSeriesSelection) byRoot.emplace(entry.strName, entry);
  // The engine applies it at once when the asset has a price, else when the first one comes.
  m_bSeriesSelectionHeldBack = true;
  m_pEngine->SetSeriesSelection(&byRoot);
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

bool CVelmoraDoc::AddPositions(const std::vector<NewPosition>& positions, std::vector<int>& results) {
  if (!m_pEngine) return false;
  std::vector<std::u16string> names;
  names.reserve(positions.size());
  for (const NewPosition& position : positions) names.push_back(plat::Utf8ToUtf16(position.name));
  std::vector<tagNEWPOSITION> enginePositions;
  enginePositions.reserve(positions.size());
  for (std::size_t i = 0; i < positions.size(); ++i)
    enginePositions.push_back({names[i].c_str(), positions[i].nOwnerKey, &positions[i].trades, positions[i].bActive ? 1 : 0});
  if (m_pEngine->AddPositions(enginePositions, &results) == 0) return false;
  if (std::any_of(results.begin(), results.end(), [](int nResult) { return nResult != NEW_POSITION_REFUSED; }))
    SetModifiedFlag();
  return true;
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

// --- symbol and compression ---

bool CVelmoraDoc::SetSymbolSettings(const char* pszSymbol, const CCompressionSettings& compression,
                                    int nShowOptions, int nSortOptions, int nStrike, double dPointValue) {
  if (!m_pEngine || pszSymbol == nullptr) return false;
  const std::string symbol = pszSymbol;
  const std::string oldSymbol = GetAssetSymbol();
  const bool bSameDisplay = nShowOptions == m_nShowOptions && nSortOptions == m_nSortOptions && nStrike == m_nStrike;
  if (!oldSymbol.empty() && oldSymbol == symbol && compression == m_compression && bSameDisplay &&
      std::fabs(dPointValue - m_dPointValue) > 0.01) {
    m_pEngine->SetPointValue(dPointValue);
    m_dPointValue = dPointValue;
    SetModifiedFlag();
    return true;
  }

  const bool bSymbolChanged = oldSymbol != symbol;
  if (!oldSymbol.empty() && bSymbolChanged && HasPositionTrades() && !ConfirmSymbolChange()) return false;

  const bool bKindChanged = compression.m_nCompression != m_compression.m_nCompression;
  const bool bMinutesChanged = compression.m_nMinutes != m_compression.m_nMinutes;
  if (bSymbolChanged || bKindChanged || (compression.m_nCompression == INTRA_DAY && bMinutesChanged)) {
    CloseChartTabs();
    // A new underlying drops whatever selection the engine held back for the old one.
    if (!plat::EqualsNoCase(oldSymbol, symbol)) m_bSeriesSelectionHeldBack = false;
    m_pEngine->SetAsset(plat::Utf8ToUtf16(symbol).c_str(), BarResolutionOf(compression.m_nCompression),
                        compression.m_nMinutes, dPointValue);
  } else if (dPointValue != m_dPointValue) {
    // The engine keeps its asset, so the point value must reach it on its own: the document never
    // holds (and saves) a point value the engine does not compute with.
    m_pEngine->SetPointValue(dPointValue);
  }

  m_compression = compression;
  m_dPointValue = dPointValue;
  m_nShowOptions = nShowOptions;
  m_nSortOptions = nSortOptions;
  m_nStrike = nStrike;
  m_pEngine->SetRefreshInterval(compression.m_nCalculate == 1 ? 0 : compression.m_nSeconds);
  FireSymbolEvents(symbol, bSymbolChanged, bKindChanged, bMinutesChanged);

  // The file held another symbol: the next save asks for a name.
  if (!GetPathName().empty()) ClearPathName();
  SetTitle(symbol);
  SetModifiedFlag();
  return true;
}

bool CVelmoraDoc::ConfirmSymbolChange() {
  switch (AfxMessageBox(kSaveBeforeSymbolChange, prompt::MB_YESNOCANCEL | prompt::MB_ICONQUESTION)) {
    case prompt::IDYES: return DoFileSave();
    case prompt::IDNO: return true;
    default: return false;
  }
}

void CVelmoraDoc::FireSymbolEvents(const std::string& symbol, bool bSymbol, bool bCompression, bool bMinutes) {
  if (bSymbol) m_eventsConnectionPoint.FireOnSymbol(symbol);
  if (bCompression) m_eventsConnectionPoint.FireOnCompression(static_cast<std::uint8_t>(GetCompression()));
  if (bMinutes) m_eventsConnectionPoint.FireOnMinuteBar(GetMinuteBar());
}

// The "Format Symbol" sheet arrives with its own pages; until then the document is taken as it is.

// --- display settings ---

void CVelmoraDoc::SetMirrorMode(bool bMirrorMode) {
  if (bMirrorMode == m_bMirrorMode) return;
  m_bMirrorMode = bMirrorMode;
  if (bMirrorMode) {
    m_nShowOptions = kMirrorShowOptions;
    m_nSortOptions = kMirrorSortOptions;
  }
  UpdateAllViews(nullptr, HINT_FULL_REFRESH);
  WriteProfileFlag(kMirrorModeEntry, bMirrorMode);
}

int CVelmoraDoc::SetDisplayPositionColumns(bool bShow) {
  SetListFlag(m_bPositionColumns, bShow, ENGINE_EVENT_POSITION_SYMBOLS, kPositionColumnsEntry);
  return 1;
}

int CVelmoraDoc::SetDisplayOwnedOptionsOnly(bool bOwnedOnly) {
  SetListFlag(m_bOwnedOptions, bOwnedOnly, ENGINE_EVENT_OPTION_SYMBOLS, kOwnedOptionsEntry);
  return 1;
}

void CVelmoraDoc::SetListFlag(bool& bFlag, bool bValue, int nListEvent, const char* pszEntry) {
  if (bValue == bFlag) return;
  bFlag = bValue;
  // The views rebuild the list as if the engine had changed it.
  CUpdateHint hint(nListEvent);
  UpdateAllViews(nullptr, HINT_ENGINE_EVENT, &hint);
  WriteProfileFlag(pszEntry, bValue);
}

bool CVelmoraDoc::SetDecimalDigits(int nDigits) {
  if (nDigits == m_nDecimalDigits) return false;
  m_nDecimalDigits = nDigits;
  CVariantHint hint(CVariantHint::kDecimalDigits, QVariant(nDigits));
  UpdateAllViews(nullptr, HINT_SETTING_CHANGED, &hint);
  return true;
}

// --- column lists and widths ---

const StringArray& CVelmoraDoc::GetColumns(int nKind) const {
  return IsColumnKind(nKind) ? m_columns[nKind - 1] : kNoColumns;
}

bool CVelmoraDoc::LoadDefaultColumns(int nKind, StringArray& columns) {
  if (!IsColumnKind(nKind)) return false;
  StringArray& own = m_columns[nKind - 1];
  if (own.empty()) {
    const CAppProfile* pProfile = AfxGetProfile();
    if (pProfile == nullptr) return false;
    const std::string text = pProfile->GetProfileString(kColumnsSection, ColumnsEntry(nKind));
    if (text.empty()) return false;
    own = SplitColumnList(text);
  }
  columns = own;
  return true;
}

bool CVelmoraDoc::SetColumns(int nKind, const StringArray& columns) {
  if (!IsColumnKind(nKind)) return false;
  StringArray& own = m_columns[nKind - 1];
  if (own == columns) return true;
  own = columns;
  if (CAppProfile* pProfile = AfxGetProfile())
    pProfile->WriteProfileString(kColumnsSection, ColumnsEntry(nKind), JoinColumnList(columns));
  CUpdateHint hint(nKind);
  UpdateAllViews(nullptr, HINT_COLUMNS_CHANGED, &hint);
  return true;
}

bool CVelmoraDoc::ShowColumn(int nKind, const std::string& column, bool bShow) {
  StringArray columns;
  LoadDefaultColumns(nKind, columns);
  const auto found = std::find(columns.begin(), columns.end(), column);
  if (found != columns.end() && !bShow) {
    columns.erase(found);
  } else if (found == columns.end() && bShow) {
    columns.push_back(column);
  } else {
    return false;
  }
  return SetColumns(nKind, columns);
}

std::string CVelmoraDoc::ColumnWidthKey(int nKind, const std::string& column, const std::string& subName) {
  return "##" + std::to_string(nKind) + "##" + column + "##" + subName;
}

bool CVelmoraDoc::GetColumnWidth(int nKind, const std::string& column, const std::string& subName,
                                 int* pWidth) const {
  int nWidth = 0;
  if (const auto stored = m_columnWidths.find(ColumnWidthKey(nKind, column, subName));
      stored != m_columnWidths.end()) {
    nWidth = stored->second;
  } else {
    const auto known = std::find_if(std::begin(kDefaultWidths), std::end(kDefaultWidths), [&](const DefaultWidth& d) {
      return plat::EqualsNoCase(std::string_view(d.column), std::string_view(column));
    });
    if (known == std::end(kDefaultWidths)) return false;
    nWidth = known->width;
  }
  if (pWidth != nullptr) *pWidth = nWidth;
  return true;
}

void CVelmoraDoc::SetColumnWidth(int nKind, const std::string& column, const std::string& subName, int nWidth) {
  m_columnWidths[ColumnWidthKey(nKind, column, subName)] = nWidth;
}

// --- tab views ---

CVelmoraView* CVelmoraDoc::GetVelmoraView() const {
  for (CView* pView : GetViews())
    if (auto* pMain = dynamic_cast<CVelmoraView*>(pView)) return pMain;
  return nullptr;
}

CVelmoraTabCtrl* CVelmoraDoc::GetTabCtrl() const {
  CVelmoraView* pMain = GetVelmoraView();
  return pMain != nullptr ? &pMain->TabCtrl() : nullptr;
}

CView* CVelmoraDoc::GetSectionView(int nKind) const {
  // The first view made of sections: the Chainscope view of the document's first window.
  for (CView* pView : GetViews())
    if (CView* pSection = pView->GetSectionView(nKind)) return pSection;
  return nullptr;
}

const CRuntimeClass* CVelmoraDoc::GetTabViewClass(int nKind) { return CTabKindTable::Instance().ClassOf(nKind); }

int CVelmoraDoc::GetTabViewKind(const CRuntimeClass* pClass) { return CTabKindTable::Instance().KindOf(pClass); }

CView* CVelmoraDoc::CreateTabView(CView* pSourceView, const CRuntimeClass* pClass, CMemFile* pState,
                                  bool bInitialUpdate) {
  if (pClass == nullptr || pClass->IsEmpty()) return nullptr;
  CVelmoraView* pMain = GetVelmoraView();
  if (pMain == nullptr) return nullptr;
  CView* pView = pMain->TabCtrl().CreateView(*pClass, this);
  if (pView == nullptr) return nullptr;
  if (bInitialUpdate) pView->OnInitialUpdate();
  if (pState != nullptr) {
    try {
      CArchive ar(*pState, CArchive::load);
      pView->SerializeState(ar);
    } catch (const std::exception&) {  // NOLINT(bugprone-empty-catch): the view keeps what it read
    }
  }
  tagTABVIEWINIT init;
  init.pSourceView = pSourceView;
  init.bRestored = pState != nullptr;
  if (!pView->OnTabViewInit(init)) {
    delete pView;
    return nullptr;
  }
  pMain->AddTabView(pView, QString::fromStdString(init.strTitle));
  if (CMDIChildFrame* pFrame = pMain->GetParentFrame()) pFrame->SetActiveView(pView);
  SetModifiedFlag();
  return pView;
}

CView* CVelmoraDoc::InsertChart(CView* pSourceView, int nKind) {
  return CreateTabView(pSourceView, GetTabViewClass(nKind), nullptr, true);
}

CView* CVelmoraDoc::InsertSpreadfinder() {
  return CreateTabView(nullptr, GetTabViewClass(TAB_KIND_SPREADFINDER), nullptr, true);
}

void CVelmoraDoc::AddPendingTabState(const CRuntimeClass* pClass, std::unique_ptr<CMemFile> pState) {
  m_pendingTabStates.push_back({pClass, std::move(pState)});
}

void CVelmoraDoc::RestoreTabViews() {
  std::vector<PendingTabState> states = std::move(m_pendingTabStates);
  m_pendingTabStates.clear();
  for (PendingTabState& state : states) {
    state.pState->Seek(0, plat::SeekOrigin::Begin);
    CreateTabView(nullptr, state.pClass, state.pState.get(), false);
  }
}

void CVelmoraDoc::CloseChartTabs() {
  CVelmoraView* pMain = GetVelmoraView();
  if (pMain == nullptr) return;
  // The first tab holds the Chainscope view; every other tab is a chart or Spreadfinder tab.
  CVelmoraTabCtrl& tabs = pMain->TabCtrl();
  while (tabs.count() > 1) {
    pMain->RemoveTab(tabs.GetView(1), true);
    SetModifiedFlag();
  }
}

void CVelmoraDoc::CloseTabView(CView* pView, bool bDestroy) {
  CVelmoraView* pMain = GetVelmoraView();
  if (pMain != nullptr && pMain->RemoveTab(pView, bDestroy)) SetModifiedFlag();
}

void CVelmoraDoc::SetViewTabText(CView* pView, const std::string& text) {
  CVelmoraTabCtrl* pTabs = GetTabCtrl();
  if (pTabs == nullptr) return;
  const int nIndex = pTabs->FindView(pView);
  if (nIndex >= 0) pTabs->setTabText(nIndex, QString::fromStdString(text));
}
