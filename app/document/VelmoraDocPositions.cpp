// The document's positions and trades through its engine instance, and the names of its items.

#include "app/document/VelmoraDoc.h"

#include <algorithm>

#include "app/document/EngineTexts.h"
#include "engine/positions/Trade.h"
#include "platform/text/Strings.h"

using doctext::AppendNames;
using doctext::EngineText;

// The engine's result passes through unchanged; any nonzero result marks the document modified,
// and 0 leaves the flag alone.
int CVelmoraDoc::Modifying(int nResult) {
  if (nResult != 0) SetModifiedFlag();
  return nResult;
}

bool CVelmoraDoc::AddPositionByName(const char* pszPosition, int nOwnerKey) {
  if (!m_pEngine) return false;
  // Without an engine this returns false and nothing changes; the same guard opens every method
  // here.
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
  // A read only, so it goes straight to the engine without passing through Modifying.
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
  // The UTF-16 names are built first and kept in this vector until the engine call returns, since
  // each tagNEWPOSITION holds only a pointer to its name's characters.
  std::vector<std::u16string> names;
  names.reserve(positions.size());
  for (const NewPosition& position : positions) names.push_back(plat::Utf8ToUtf16(position.name));
  std::vector<tagNEWPOSITION> enginePositions;
  enginePositions.reserve(positions.size());
  for (std::size_t i = 0; i < positions.size(); ++i)
    enginePositions.push_back({names[i].c_str(), positions[i].nOwnerKey, &positions[i].trades, positions[i].bActive ? 1 : 0});
  if (m_pEngine->AddPositions(enginePositions, &results) == 0) return false;
  // The document is marked modified if at least one position was not refused; for an empty list,
  // or all refused, it stays unmodified but the call still returns true.
  if (std::any_of(results.begin(), results.end(), [](int nResult) { return nResult != NEW_POSITION_REFUSED; }))
    SetModifiedFlag();
  return true;
}

int CVelmoraDoc::AddTrade(const char* pszPosition, const char* pszSymbol, int nUnits, double dPrice, bool bBuy,
                          std::int32_t tTime) {
  // -1 is also what a failed engine AddTrade yields, so callers see the same value for no engine
  // and for a refused trade.
  if (!m_pEngine) return -1;
  tagTRADE record;
  record.nUnits = nUnits;
  record.dPrice = dPrice;
  record.bIsBuy = bBuy ? 1 : 0;
  record.tTime = tTime;
  // A null symbol leaves strSymbol at its default.
  if (pszSymbol != nullptr) record.strSymbol = plat::Utf8ToUtf16(pszSymbol);
  const int nIndex = m_pEngine->AddTrade(EngineText(pszPosition).Get(), &record);
  if (nIndex != -1) SetModifiedFlag();
  return nIndex;
}

bool CVelmoraDoc::GetPositionSymbols(const char* pszPosition, StringArray& symbols) {
  if (!m_pEngine) return false;
  EngineNameList list;
  const int nResult = m_pEngine->GetPositionSymbols(EngineText(pszPosition).Get(), &list);
  // Whatever names the engine put in the list are appended even when nResult reports failure.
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

// The name is the text up to the first newline: "Call 50\nheld" gives "Call 50". Text without a
// newline comes back whole, because find returns npos.
std::string CVelmoraDoc::GetItemName(const std::string& text) { return text.substr(0, text.find('\n')); }

StringArray CVelmoraDoc::GetItemNames(const StringArray& texts) {
  StringArray names;
  names.reserve(texts.size());
  for (const std::string& text : texts) names.push_back(GetItemName(text));
  return names;
}
