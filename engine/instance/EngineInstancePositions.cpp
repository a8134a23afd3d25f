// The positions of the instance: the rows of the positions group and the operations on their
// trades, holdings and stream, which the positions group's operations (CPositionsGroup) carry out.

#include "engine/groups/IndicatorsGroup.h"
#include "engine/instance/EngineInstance.h"
#include "engine/positions/PositionsGroup.h"
#include "engine/symbols/PositionSymbol.h"

bool CEngineInstance::AddPositionRow(const char16_t* pszName, int nOwnerKey, bool bReschedule, bool bActive) {
  const std::u16string strName = pszName != nullptr ? std::u16string(pszName) : m_pPositionsGroup->NextPositionName();
  if (m_pPositionsGroup->FindSymbol(strName.c_str()) != nullptr) return false;
  auto pPosition = std::make_unique<CPositionSymbol>(strName.c_str(), m_pPositionsGroup.get(), nOwnerKey);
  if (!m_pPositionsGroup->AddSymbol(std::move(pPosition), bActive, false, nOwnerKey)) return false;
  // A new position has no trades yet: it concerns itself and whatever trades its name, and no other
  // row's values, so only those are calculated again.
  if (bReschedule) m_pPositionsGroup->ScheduleConcernedRows(SYMBOL_KIND_POSITION, strName.c_str());
  return true;
}

void CEngineInstance::ResetPositions() {
  m_pPositionsGroup->RemoveAllSymbols();
  m_pPositionsGroup->ResetPositionCounter();
  AddPositionRow(nullptr, 0, true);
}

int CEngineInstance::AddPositionTrade(CSymbol& position, const tagTRADE* pTrade) {
  return CPositionsGroup(*m_pPositionsGroup).AddTrade(position, pTrade);
}

int CEngineInstance::RemovePositionTrade(CSymbol& position, int nIndex) {
  return CPositionsGroup(*m_pPositionsGroup).RemoveTrade(position, nIndex);
}

int CEngineInstance::CopyPositionTrades(CSymbol& position, std::vector<tagTRADE>* pOut) {
  return CPositionsGroup(*m_pPositionsGroup).CopyTrades(position, pOut);
}

int CEngineInstance::SetPositionTradeList(CSymbol& position, const std::vector<tagTRADE>* pTrades) {
  return CPositionsGroup(*m_pPositionsGroup).SetTrades(position, pTrades);
}

int CEngineInstance::ClosePositionTrades(CSymbol& position) {
  return CPositionsGroup(*m_pPositionsGroup).ClosePosition(position);
}

int CEngineInstance::CopyPositionLegSymbols(CSymbol& position, EngineNameList* pOut) {
  return CPositionsGroup(*m_pPositionsGroup).CopyLegSymbols(position, pOut);
}

int CEngineInstance::CopyPositionHolding(CSymbol& position, const char16_t* pszSymbol, CHolding* pOut) {
  return CPositionsGroup(*m_pPositionsGroup).CopyHolding(position, pszSymbol, pOut);
}

int CEngineInstance::WritePositions(plat::IByteStream* pStream) {
  return CPositionsGroup(*m_pPositionsGroup).Save(pStream) ? 1 : 0;
}

int CEngineInstance::ReadPositions(plat::IByteStream* pStream) {
  return CPositionsGroup(*m_pPositionsGroup).Load(pStream) ? 1 : 0;
}
