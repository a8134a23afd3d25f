// The positions of the instance: the rows of the positions group and the operations on their
// trades. The trades, holdings and the positions stream come with the position maths; until then
// every trade operation answers as for a position that has no such trade.

#include "engine/groups/IndicatorsGroup.h"
#include "engine/instance/EngineInstance.h"
#include "engine/symbols/PositionSymbol.h"

bool CEngineInstance::AddPositionRow(const char16_t* pszName, int nOwnerKey, bool bReschedule) {
  const std::u16string strName = pszName != nullptr ? std::u16string(pszName) : m_pPositionsGroup->NextPositionName();
  if (m_pPositionsGroup->FindSymbol(strName.c_str()) != nullptr) return false;
  auto pPosition = std::make_unique<CPositionSymbol>(strName.c_str(), m_pPositionsGroup.get(), nOwnerKey);
  return m_pPositionsGroup->AddSymbol(std::move(pPosition), true, bReschedule, nOwnerKey);
}

void CEngineInstance::ResetPositions() {
  m_pPositionsGroup->RemoveAllSymbols();
  m_pPositionsGroup->ResetPositionCounter();
  AddPositionRow(nullptr, 0, true);
}

int CEngineInstance::AddPositionTrade(CSymbol& position, const tagTRADE* pTrade) {
  // Filled by the position maths (the trade appended, propagated at once and scheduled).
  (void)position;
  (void)pTrade;
  return -1;
}

int CEngineInstance::RemovePositionTrade(CSymbol& position, int nIndex) {
  // Filled by the position maths.
  (void)position;
  (void)nIndex;
  return 0;
}

int CEngineInstance::CopyPositionTrades(CSymbol& position, std::vector<tagTRADE>* pOut) {
  // Filled by the position maths: the position's trades copied into pOut.
  (void)position;
  (void)pOut;
  return 1;
}

int CEngineInstance::SetPositionTradeList(CSymbol& position, const std::vector<tagTRADE>* pTrades) {
  // Filled by the position maths.
  (void)position;
  (void)pTrades;
  return 0;
}

int CEngineInstance::ClosePositionTrades(CSymbol& position) {
  // Filled by the position maths: every trade removed.
  (void)position;
  return 1;
}

int CEngineInstance::CopyPositionLegSymbols(CSymbol& position, EngineNameList* pOut) {
  // Filled by the position maths: the leg symbols in leg order.
  (void)position;
  (void)pOut;
  return 1;
}

int CEngineInstance::CopyPositionHolding(CSymbol& position, const char16_t* pszSymbol, CHolding* pOut) {
  // Filled by the position maths: the open lots of the symbol.
  (void)position;
  (void)pszSymbol;
  (void)pOut;
  return 0;
}

int CEngineInstance::WritePositions(plat::IByteStream* pStream) {
  // Filled by the position maths: the positions stream.
  (void)pStream;
  return 0;
}

int CEngineInstance::ReadPositions(plat::IByteStream* pStream) {
  // Filled by the position maths.
  (void)pStream;
  return 0;
}
