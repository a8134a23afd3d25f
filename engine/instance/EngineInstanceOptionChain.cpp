// The option chain of the instance: the series selection, the pending selection that waits for the
// asset's last price, the option definitions the data source delivers, and the option rows chosen
// from them around the last price (the choice itself is engine/chain's).

#include "columns/base/ColumnKinds.h"
#include "engine/chain/ChainPlan.h"
#include "engine/chain/OptionRoot.h"
#include "engine/chain/SeriesSelection.h"
#include "engine/groups/IndicatorsGroup.h"
#include "engine/instance/EngineInstance.h"
#include "engine/symbols/OptionSymbol.h"
#include "engine/symbols/RawFields.h"
#include "engine/symbols/Symbol.h"

namespace {

bool LastPriceOf(CSymbol* pAsset, double& dLast) {
  return pAsset != nullptr && pAsset->GetRawById(RAW_LAST, &dLast, nullptr);
}

}  // namespace

int CEngineInstance::OnRequestOptionChain(int nStrikes, int nHorizon) {
  CSymbol* pAsset = GetAssetSymbol();
  if (m_pDataSource == nullptr || !m_pDataSource->IsSupported(SUPPORT_OPTIONS) || pAsset == nullptr) return 0;
  m_nStrikes = nStrikes;
  m_tHorizon = nHorizon;
  m_pDataSource->RequestOptions(pAsset->GetName());
  return 1;
}

int CEngineInstance::OnSetSeriesSelection(const SeriesSelectionMap& mSelection) {
  double dLast = 0.0;
  if (!LastPriceOf(GetAssetSymbol(), dLast)) {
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
  const CSymbol* pAsset = GetAssetSymbol();
  if (pAsset == nullptr || !IsOfUnderlying(pAsset->GetName(), list.strSymbol)) return;
  // An empty answer for the series already shown keeps them.
  if (list.strSymbol != m_SeriesList.strSymbol || !list.mSeries.empty()) {
    m_SeriesList = list;
    if (m_tHorizon != 0) {
      KeepNearestMonth(m_SeriesList.mSeries, m_nStrikes);
      m_tHorizon = 0;
    }
  }
  plat::SendMessage(GetWindow(), WM_ENGINE_SET_SERIES_SELECTION, reinterpret_cast<plat::WPARAM>(&m_SeriesList.mSeries),
                    0);
}

void CEngineInstance::OnOptionSymbols(const std::vector<tagOPTIONSYMBOL>& vDefinitions) {
  CSymbol* pAsset = GetAssetSymbol();
  if (pAsset == nullptr || vDefinitions.empty()) return;
  FileOptionDefinitions(pAsset->GetName(), vDefinitions, m_SeriesList.mSeries, m_mOptionDefinitions, &MonthStart);
  double dLast = 0.0;
  if (LastPriceOf(pAsset, dLast)) {
    BuildOptionSymbols(nullptr);
    return;
  }
  // The whole selection is applied once the asset has a price to centre the chain on.
  m_bSelectionPending = 1;
  m_mPendingSelection = m_SeriesList.mSeries;
}

void CEngineInstance::BuildOptionSymbols(std::set<std::u16string>* pDrop) {
  CSymbol* pAsset = GetAssetSymbol();
  double dLast = 0.0;
  if (!LastPriceOf(pAsset, dLast)) return;
  const bool bCanRequestStrikes = m_pDataSource != nullptr && m_pDataSource->IsSupported(SUPPORT_STRIKES);
  const tagCHAINPLAN plan = PlanOptionChain(m_SeriesList.mSeries, m_mOptionDefinitions, dLast, bCanRequestStrikes,
                                            &MonthStart);
  for (const std::u16string& strRoot : plan.vStrikeRequests) m_pDataSource->GetOptionStrikes(strRoot.c_str(), 0.0, 0.0);
  for (const tagOPTIONSYMBOL& definition : plan.vChosen) {
    // A row chosen again stays as it is, with the subscription it has.
    if (pDrop != nullptr && pDrop->erase(definition.strSymbol) != 0) continue;
    m_pOptionsGroup->AddOptionSymbol(definition.strSymbol.c_str(), pAsset->GetBarResolution(), pAsset->GetInterval(),
                                     definition.strSeries.c_str(), definition.tExpiration,
                                     definition.nPut != 0 ? OPTION_TYPE_PUT : OPTION_TYPE_CALL, true, false, 0,
                                     pAsset->GetPointValue(), static_cast<double>(definition.fStrike));
    if (m_pDataSource != nullptr) m_pDataSource->AdviseSymbol(definition.strSymbol.c_str(), 0);
  }
}
