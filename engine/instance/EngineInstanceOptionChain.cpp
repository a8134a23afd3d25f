// The option-chain state of the instance: the series selection, the pending selection that waits
// for the asset's last price, and the option definitions the data source delivers.
//
// The choice of the option rows around the last price (BuildOptionSymbols, and the series and
// definition handlers that feed it) comes with the option-chain logic; these handlers keep the
// instance's state consistent until then.

#include "columns/base/ColumnKinds.h"
#include "engine/groups/IndicatorsGroup.h"
#include "engine/instance/EngineInstance.h"
#include "engine/symbols/RawFields.h"
#include "engine/symbols/Symbol.h"

int CEngineInstance::OnRequestOptionChain(int nStrikes, int nHorizon) {
  CSymbol* pAsset = GetAssetSymbol();
  if (m_pDataSource == nullptr || !m_pDataSource->IsSupported(SUPPORT_OPTIONS) || pAsset == nullptr) return 0;
  m_nStrikes = nStrikes;
  m_tHorizon = nHorizon;
  m_pDataSource->RequestOptions(pAsset->GetName());
  return 1;
}

int CEngineInstance::OnSetSeriesSelection(const SeriesSelectionMap& mSelection) {
  CSymbol* pAsset = GetAssetSymbol();
  double dLast = 0.0;
  if (pAsset == nullptr || !pAsset->GetRawById(RAW_LAST, &dLast, nullptr)) {
    m_bSelectionPending = 1;
    if (&mSelection != &m_mPendingSelection) m_mPendingSelection = mSelection;
    return 1;
  }
  if (&mSelection != &m_SeriesList.mSeries) m_SeriesList.mSeries = mSelection;
  std::set<std::u16string> setDrop;
  std::vector<CSymbol*> vOptions;
  m_pOptionsGroup->GetSymbols(vOptions);
  for (const CSymbol* pOption : vOptions) setDrop.insert(pOption->GetName());
  BuildOptionSymbols(&setDrop);
  bool bFirst = true;
  for (const std::u16string& strName : setDrop) {
    if (m_pDataSource != nullptr) m_pDataSource->UnadviseSymbol(strName.c_str());
    m_pOptionsGroup->RemoveSymbol(strName.c_str(), bFirst);
    bFirst = false;
  }
  NotifySymbolsChanged(COLUMN_KIND_OPTION, true);
  return 1;
}

void CEngineInstance::OnSeriesInfo(const tagSERIESLIST& list) {
  // Filled by the option-chain logic: taking the list over and reducing it to the nearest month.
  (void)list;
}

void CEngineInstance::OnOptionSymbols(const std::vector<tagOPTIONSYMBOL>& vDefinitions) {
  // Filled by the option-chain logic: filing the definitions by root and month, then building.
  (void)vDefinitions;
}

void CEngineInstance::BuildOptionSymbols(std::set<std::u16string>* pDrop) {
  // Filled by the option-chain logic: choosing, adding and advising the option rows. Until then no
  // row is chosen, so a selection keeps every name in pDrop.
  (void)pDrop;
}
