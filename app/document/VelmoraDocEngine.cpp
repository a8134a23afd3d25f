// The document's engine facade: symbols, columns, values, models, series selection and the option chain.

#include "app/document/VelmoraDoc.h"

#include <ctime>
#include <iterator>

#include "app/document/EngineTexts.h"
#include "engine/values/FieldValue.h"
#include "engine/values/ValueRecord.h"
#include "platform/text/Strings.h"

using doctext::AppendNames;
using doctext::EngineText;
using doctext::ToEngineNames;

namespace {

// The symbol and column of every item as the engine takes them, symbol then column, item by item.
template <typename Item>
std::vector<std::u16string> SymbolColumnTexts(const std::vector<Item>& items) {
  // Item i's texts sit at 2*i and 2*i+1; for items A and B the result is A.symbol, A.column,
  // B.symbol, B.column. Callers keep the returned vector alive while the engine reads c_str()
  // pointers into it.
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
  // Any nonzero engine result counts as answered: results {1, 0, 2} give {true, false, true}, one
  // flag per result the engine returned.
  std::vector<bool> answered(results.size(), false);
  for (std::size_t i = 0; i < results.size(); ++i) answered[i] = results[i] != 0;
  return answered;
}

}  // namespace

int CVelmoraDoc::GetSymbolKind(const char* pszSymbol) {
  // Without an engine, the member returns its failure value before any text is converted.
  if (!m_pEngine) return 0;
  // The temporary EngineText lives to the end of the full expression, so the pointer from Get()
  // covers the whole engine call.
  return m_pEngine->GetSymbolKind(EngineText(pszSymbol).Get());
}

int CVelmoraDoc::NotifyFormatMode(bool bOn) {
  if (!m_pEngine) return 0;
  return m_pEngine->SetFormatMode(bOn ? 1 : 0);
}

bool CVelmoraDoc::GetColumnInputs(int nKind, const char* pszColumn, CFieldValueList& inputs) {
  if (!m_pEngine) return false;
  // inputs is filled by the engine through its address, and any nonzero answer becomes true.
  return m_pEngine->GetColumnInputs(nKind, EngineText(pszColumn).Get(), &inputs) != 0;
}

int CVelmoraDoc::SetIndicatorInput(int nKind, const char* pszColumn, const CFieldValueList& inputs) {
  if (!m_pEngine) return 0;
  return m_pEngine->SetIndicatorInput(nKind, EngineText(pszColumn).Get(), &inputs);
}

bool CVelmoraDoc::GetFieldValue(int nKind, const char* pszSymbol, const char* pszColumn, CValueRecord& record,
                                int nOwnerKey, bool bFlag) {
  if (!m_pEngine) return false;
  // The engine takes the flag before the owner key, the reverse of this member's parameter order.
  return m_pEngine->GetFieldValue(nKind, EngineText(pszSymbol).Get(), EngineText(pszColumn).Get(), &record,
                                  bFlag ? 1 : 0, nOwnerKey) != 0;
}

bool CVelmoraDoc::GetFieldValues(int nKind, const std::vector<FieldKey>& keys, std::vector<CValueRecord>& records,
                                 std::vector<bool>& found, int nOwnerKey, bool bFlag) {
  if (!m_pEngine) return false;
  // engineKeys holds pointers into texts, so texts has to stay in scope until the delegated call
  // below returns, as it does here.
  const std::vector<std::u16string> texts = SymbolColumnTexts(keys);
  std::vector<tagFIELDVALUEKEY> engineKeys;
  engineKeys.reserve(keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i) {
    // An empty symbol is passed as null, the engine's form for the group's first symbol; keys ("",
    // "Delta") and ("XYZ", "Gamma") give (null, texts[1]) and (texts[2], texts[3]).
    engineKeys.push_back({keys[i].symbol.empty() ? nullptr : texts[2 * i].c_str(), texts[2 * i + 1].c_str()});
  }
  // Both overloads end in the same single engine round trip and fill found the same way.
  return GetFieldValues(nKind, engineKeys, records, found, nOwnerKey, bFlag);
}

bool CVelmoraDoc::GetFieldValues(int nKind, const std::vector<tagFIELDVALUEKEY>& keys,
                                 std::vector<CValueRecord>& records, std::vector<bool>& found, int nOwnerKey,
                                 bool bFlag) {
  if (!m_pEngine) return false;
  std::vector<int> results;
  // found is assigned only after the engine reports success; on a zero result the method returns
  // false before touching it.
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
  // As in GetFieldValues, the engine's entries point into texts. Here an empty symbol is passed as
  // an empty text, not as null.
  const std::vector<std::u16string> texts = SymbolColumnTexts(writes);
  std::vector<tagFIELDVALUEWRITE> engineWrites;
  engineWrites.reserve(writes.size());
  // The records are handed over by address into the caller's writes, not copied.
  for (std::size_t i = 0; i < writes.size(); ++i)
    engineWrites.push_back({texts[2 * i].c_str(), texts[2 * i + 1].c_str(), &writes[i].record});
  std::vector<int> results;
  if (m_pEngine->SetFieldValues(nKind, engineWrites, &results, nOwnerKey) == 0) return false;
  // done is replaced only after the engine reports success, with one flag per result in write
  // order.
  done = Answered(results);
  return true;
}

bool CVelmoraDoc::AggregateColumn(int nKind, const char* pszColumn, CValueRecord& record, int nOwnerKey) {
  if (!m_pEngine) return false;
  // record is filled by the engine through its address; a zero answer gives false.
  return m_pEngine->AggregateColumn(nKind, EngineText(pszColumn).Get(), &record, nOwnerKey) != 0;
}

bool CVelmoraDoc::GetSymbolList(int nKind, StringArray& names, int nOwnerKey, const char* pszSortColumns) {
  if (!m_pEngine) return false;
  // Options: the type filter in the high word, the order (Sort options + 1) in the low bits, ascending.
  const int nFlags =
      nKind == COLUMN_KIND_OPTION ? (m_nShowOptions << 16) | ((m_nSortOptions + 1) & 0xFFFF) | 8 : 0;
  // A worked case of the flags above: Show options 2 and Sort options 3 give (2 << 16) | 4 | 8 =
  // 0x2000C. Every other kind passes 0.
  EngineNameList list;
  // The engine's return value is not checked; success is judged by whether names holds any names
  // afterwards.
  m_pEngine->GetSymbolList(nKind, &list, nFlags, nOwnerKey, EngineText(pszSortColumns).Get());
  AppendNames(list, names);
  return !names.empty();
}

bool CVelmoraDoc::GetColumnNames(int nKind, StringArray& names, bool bById) {
  if (!m_pEngine) return false;
  EngineNameList list;
  // bById goes to the engine as 1 or 0.
  m_pEngine->GetColumnNames(nKind, &list, bById ? 1 : 0);
  AppendNames(list, names);
  return !names.empty();
}

bool CVelmoraDoc::GetColumnDescription(int nKind, const char* pszColumn, std::string& description) {
  if (!m_pEngine) return false;
  std::u16string text;
  if (m_pEngine->GetColumnDescription(nKind, EngineText(pszColumn).Get(), &text) == 0) return false;
  // description is overwritten only on success, converted from the engine's UTF-16.
  description = plat::Utf16ToUtf8(text);
  return true;
}

bool CVelmoraDoc::GetModelChoices(int nModel, StringArray& choices, std::string& current) {
  // nModel indexes kModelColumns, so only 0, 1 and 2 pass. For example, 3 returns false with
  // choices and current untouched.
  if (!m_pEngine || nModel < 0 || nModel >= static_cast<int>(std::size(kModelColumns))) return false;
  EngineNameList list;
  std::u16string strCurrent;
  // The choices are those of the options-group selector column that belongs to the model.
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
  // The index follows kModelColumns (price, volatility, bid-ask), so the three names have to
  // arrive in that order. A null name leaves its model unchanged.
  for (int nModel = 0; nModel < 3; ++nModel) {
    if (names[nModel] == nullptr) continue;
    m_pEngine->SelectColumnChoice(COLUMN_KIND_OPTION, EngineText(kModelColumns[nModel]).Get(),
                                  EngineText(names[nModel]).Get(), nModel == 2 ? 1 : 0);
  }
  // Returns 1 whatever the engine answered to each selection.
  return 1;
}

int CVelmoraDoc::SetActiveSymbols(int nKind, const StringArray& names) {
  if (!m_pEngine) return 0;
  // The converted list lives in this frame until the engine call returns.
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
  // Unlike the other members, null texts are refused here rather than handed to the engine. The
  // sink's shared ownership moves into the call.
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
  // No engine and a zero answer both give an empty string.
  if (m_pEngine->GetAssetName(name) == 0) return {};
  return plat::Utf16ToUtf8(name);
}

bool CVelmoraDoc::GetSeriesSelection(std::vector<tagSERIESSELECTION>& selection) {
  if (!m_pEngine) return false;
  SeriesSelectionMap map;
  if (m_pEngine->GetSeriesSelection(map) == 0) return false;
  // While the selection is held back, an empty engine map means the engine has not yet applied the
  // one it was handed, so the document's copy answers. The first non-empty map ends the holding
  // back for good.
  if (m_bSeriesSelectionHeldBack) {
    if (map.empty()) {
      selection = m_vSeriesSelection;
      return true;
    }
    m_bSeriesSelectionHeldBack = false;
  }
  // selection is replaced, not appended to, and it takes the map's own order rather than the order
  // SetSeriesSelection was given.
  selection.clear();
  for (const auto& entry : map) selection.push_back(entry.second);
  return true;
}

void CVelmoraDoc::SetSeriesSelection(std::vector<tagSERIESSELECTION> selection) {
  if (!m_pEngine) return;
  // The document keeps the full list, repeats included, even though the engine receives only one
  // entry per root name.
  m_vSeriesSelection = std::move(selection);
  SeriesSelectionMap byRoot;
  // emplace does not replace an existing key, so the first entry of a repeated root wins: entries
  // A1, B, A2 with roots A, B, A give {A: A1, B: B}.
  for (const tagSERIESSELECTION& entry : m_vSeriesSelection) byRoot.emplace(entry.strName, entry);
  // The engine applies it at once when the asset has a price, else when the first one comes.
  m_bSeriesSelectionHeldBack = true;
  m_pEngine->SetSeriesSelection(&byRoot);
}

void CVelmoraDoc::RequestOptionChain() {
  if (!m_pEngine) return;
  // The horizon is the current time plus 31,536,000 seconds, narrowed to int.
  const auto horizon = static_cast<int>(std::time(nullptr) + kOptionChainHorizonSeconds);
  m_pEngine->RequestOptionChain(m_nStrike, horizon);
}

const CFieldValue* CVelmoraDoc::FindOutput(int nKind, const char* pszSymbol, const char* pszColumn,
                                           const char* pszOutput, int nOwnerKey, bool bStrict, CValueRecord& record) {
  // bStrict also goes as GetFieldValue's flag, so a strict read asks the engine with that flag
  // set.
  if (!GetFieldValue(nKind, pszSymbol, pszColumn, record, nOwnerKey, bStrict)) return nullptr;
  // A record without a value always fails. A pending record fails only when bStrict is set, so
  // non-strict reads accept a pending value.
  if (!record.HasFlag(RECORD_FLAG_HAS_VALUE)) return nullptr;
  if (bStrict && record.HasFlag(RECORD_FLAG_PENDING)) return nullptr;
  if (pszOutput == nullptr) return nullptr;
  // A name the column does not have is a failure, not the list's shared stand-in value.
  const CFieldValue& value = record.Values().FindByName(plat::Utf8ToUtf16(pszOutput).c_str());
  return &value == &g_UnknownReturn ? nullptr : &value;
}

template <typename Read>
bool CVelmoraDoc::ReadOutput(int nKind, const char* pszSymbol, const char* pszColumn, const char* pszOutput,
                             int nOwnerKey, bool bStrict, Read read) {
  // The found pointer points into this local record, so read has to run before the function
  // returns, as it does below.
  CValueRecord record;
  const CFieldValue* pFound = FindOutput(nKind, pszSymbol, pszColumn, pszOutput, nOwnerKey, bStrict, record);
  if (pFound == nullptr) return false;
  read(*pFound);
  return true;
}

bool CVelmoraDoc::GetOutputValue(int nKind, const char* pszSymbol, const char* pszColumn, const char* pszOutput,
                                 CFieldValue& value, int nOwnerKey, bool bStrict) {
  // value receives a copy of the found output; on failure it keeps what it held.
  return ReadOutput(nKind, pszSymbol, pszColumn, pszOutput, nOwnerKey, bStrict,
                    [&value](const CFieldValue& found) { value = found; });
}

bool CVelmoraDoc::GetOutputDouble(int nKind, const char* pszSymbol, const char* pszColumn, const char* pszOutput,
                                  double* pValue, int nOwnerKey, bool bStrict) {
  return ReadOutput(nKind, pszSymbol, pszColumn, pszOutput, nOwnerKey, bStrict, [pValue](const CFieldValue& found) {
    // A null pValue still lets the call report whether the output exists.
    if (pValue != nullptr) *pValue = found.DoubleValue();
  });
}

bool CVelmoraDoc::GetOutputInt(int nKind, const char* pszSymbol, const char* pszColumn, const char* pszOutput,
                               int* pValue, int nOwnerKey, bool bStrict) {
  return ReadOutput(nKind, pszSymbol, pszColumn, pszOutput, nOwnerKey, bStrict, [pValue](const CFieldValue& found) {
    if (pValue != nullptr) *pValue = found.IntValue();
  });
}

bool CVelmoraDoc::GetOutputString(int nKind, const char* pszSymbol, const char* pszColumn, const char* pszOutput,
                                  std::string& text, int nOwnerKey, bool bStrict) {
  // Converted from the engine's UTF-16 to UTF-8; on failure text keeps what it held.
  return ReadOutput(nKind, pszSymbol, pszColumn, pszOutput, nOwnerKey, bStrict,
                    [&text](const CFieldValue& found) { text = plat::Utf16ToUtf8(found.Text()); });
}
