/*
 * Carries out the positions operations on the indicators group it wraps. Each call narrows a row
 * to a CPositionSymbol and hands the work to it. After a trade change the position accepts, it
 * schedules the rows concerned. Save and Load move the counter and the rows through
 * tagSTOREDPOSITIONS and the positions stream functions.
 */
#include "engine/positions/PositionsGroup.h"

#include <memory>

#include "engine/groups/IndicatorsGroup.h"
#include "engine/positions/PositionsStream.h"
#include "engine/symbols/PositionSymbol.h"

namespace {

// Trade changes from the user spread at once, whatever the refresh interval.
constexpr int kPropagateNow = 1;

// A row that is not a position casts to null, which each operation turns into its failure answer
// (-1, 0 or null).
CPositionSymbol* AsPosition(CSymbol& symbol) { return dynamic_cast<CPositionSymbol*>(&symbol); }
const CPositionSymbol* AsPosition(const CSymbol& symbol) { return dynamic_cast<const CPositionSymbol*>(&symbol); }

}  // namespace

bool CPositionsGroup::AddPosition(const char16_t* pszName, int nOwnerKey, bool bActive, bool bSchedule) {
  // A null name draws from the group's counter; a given name leaves the counter alone.
  const std::u16string strName = pszName != nullptr ? std::u16string(pszName) : m_group.NextPositionName();
  // The check returns before any symbol is built, so an existing row of that name stays as it is.
  if (m_group.FindSymbol(strName.c_str()) != nullptr) return false;
  return m_group.AddSymbol(std::make_unique<CPositionSymbol>(strName.c_str(), &m_group, nOwnerKey), bActive, bSchedule,
                           nOwnerKey);
}

CPositionSymbol* CPositionsGroup::FindPosition(const char16_t* pszName) const {
  CSymbol* pSymbol = m_group.FindSymbol(pszName);
  return pSymbol != nullptr ? AsPosition(*pSymbol) : nullptr;
}

// A position's trades reach its own figures and those of the positions that trade it; every other
// row keeps its values, so calculating it again would only cost: a search that adds hundreds of
// positions would otherwise recalculate all the earlier ones at every new one.
void CPositionsGroup::ScheduleChanged(const CSymbol& position) {
  m_group.ScheduleConcernedRows(SYMBOL_KIND_POSITION, position.GetName());
}

// --- trades ---

int CPositionsGroup::AddTrade(CSymbol& position, const tagTRADE* pTrade) {
  CPositionSymbol* pPosition = AsPosition(position);
  if (pPosition == nullptr || pTrade == nullptr) return -1;
  const int nIndex = pPosition->AddTrade(*pTrade, kPropagateNow);
  // Only an accepted trade (index 0 or above) reschedules rows.
  if (nIndex >= 0) ScheduleChanged(*pPosition);
  return nIndex;
}

int CPositionsGroup::RemoveTrade(CSymbol& position, int nIndex) {
  CPositionSymbol* pPosition = AsPosition(position);
  if (pPosition == nullptr || !pPosition->RemoveTrade(nIndex, kPropagateNow)) return 0;
  ScheduleChanged(*pPosition);
  return 1;
}

int CPositionsGroup::SetTrades(CSymbol& position, const std::vector<tagTRADE>* pTrades) {
  CPositionSymbol* pPosition = AsPosition(position);
  // The position's SetTrades decides whether the list is taken; a refused list schedules nothing.
  if (pPosition == nullptr || pTrades == nullptr || !pPosition->SetTrades(*pTrades)) return 0;
  ScheduleChanged(*pPosition);
  return 1;
}

int CPositionsGroup::ClosePosition(CSymbol& position) {
  CPositionSymbol* pPosition = AsPosition(position);
  if (pPosition == nullptr) return 0;
  pPosition->ClearTrades();
  // Rows are scheduled even when the position had no trades to clear.
  ScheduleChanged(*pPosition);
  return 1;
}

int CPositionsGroup::CopyTrades(const CSymbol& position, std::vector<tagTRADE>* pOut) const {
  const CPositionSymbol* pPosition = AsPosition(position);
  if (pPosition == nullptr || pOut == nullptr) return 0;
  *pOut = pPosition->GetTrades();
  return 1;
}

int CPositionsGroup::CopyLegSymbols(const CSymbol& position, std::vector<std::u16string>* pOut) const {
  const CPositionSymbol* pPosition = AsPosition(position);
  if (pPosition == nullptr || pOut == nullptr) return 0;
  return pPosition->GetLegSymbols(*pOut) ? 1 : 0;
}

int CPositionsGroup::CopyHolding(const CSymbol& position, const char16_t* pszSymbol, CHolding* pOut) const {
  const CPositionSymbol* pPosition = AsPosition(position);
  if (pPosition == nullptr || pOut == nullptr) return 0;
  return pPosition->GetHolding(pszSymbol, *pOut) ? 1 : 0;
}

// --- the positions stream ---

bool CPositionsGroup::Save(plat::IByteStream* pStream) const {
  if (pStream == nullptr) return false;
  tagSTOREDPOSITIONS stored;
  stored.nCounter = m_group.GetPositionCounter();
  std::vector<CSymbol*> vRows;
  m_group.GetSymbols(vRows);
  for (CSymbol* pRow : vRows) {
    const CPositionSymbol* pPosition = AsPosition(*pRow);
    // Rows that are not positions are still written, with an empty trade list, so their names and
    // owner keys are kept.
    stored.vPositions.push_back({pRow->GetName(), pRow->GetOwnerKey(),
                                 pPosition != nullptr ? pPosition->GetTrades() : std::vector<tagTRADE>{}});
  }
  return WritePositionsStream(*pStream, stored);
}

bool CPositionsGroup::Load(plat::IByteStream* pStream) {
  tagSTOREDPOSITIONS stored;
  // The whole stream is read and checked into a local before the group is touched, so a refused
  // stream leaves the group as it was.
  if (pStream == nullptr || !ReadPositionsStream(*pStream, stored) ||
      !CQXIndicatorsGroup::IsValidPositionCounter(stored.nCounter)) {
    return false;
  }
  // The old rows are dropped whether or not every stored row is added again.
  m_group.RemoveAllSymbols();
  m_group.SetPositionCounter(stored.nCounter);
  bool bAllAdded = true;
  for (tagSTOREDPOSITION& position : stored.vPositions) {
    auto pPosition = std::make_unique<CPositionSymbol>(position.strName.c_str(), &m_group, position.nOwnerKey);
    // The trades are moved out of the stream record rather than copied.
    pPosition->AdoptTrades(std::move(position.vTrades));
    // AddSymbol comes before the && so that a failed add does not skip the remaining positions;
    // the answer is false if any add failed.
    bAllAdded = m_group.AddSymbol(std::move(pPosition), true, true, position.nOwnerKey) && bAllAdded;
  }
  return bAllAdded;
}
