#include "columns/base/BarIndicatorColumn.h"

#include <algorithm>
#include <iterator>

#include "columns/base/SymbolAccess.h"

namespace {

// A feeding buffer larger than this is given back after use: a restart may fetch the whole
// window, while the steady stream of quotes needs one or two bars.
constexpr std::size_t kKeptBarBuffer = 64;

// The feeding reads the prices and the volume of a bar, never its time.
bool SameFedValues(const tagBAR& a, const tagBAR& b) {
  return a.dOpen == b.dOpen && a.dHigh == b.dHigh && a.dLow == b.dLow && a.dClose == b.dClose &&
         a.nVolume == b.nVolume;
}

}  // namespace

CBarIndicatorColumn::CBarIndicatorColumn(ColumnDescribeHook describe)
    : CIndicatorColumnBase(COLUMN_KIND_ASSET, describe) {
  m_context.m_pStore = &m_store;
  m_acceptedInputs = Inputs();
}

CFieldValueList* CBarIndicatorColumn::GetInputs() {
  KeepAcceptedInputs(true);
  return &Inputs();
}

bool CBarIndicatorColumn::AcceptsInputs(const CFieldValueList&) const { return true; }

bool CBarIndicatorColumn::Compute(CSymbol* pSymbol, int nOwnerKey, CValueRecord* pResult) {
  return FeedBars(pSymbol, nOwnerKey, pResult) != 0;
}

CCalcValue CBarIndicatorColumn::MaxBarsBack(CSymbol*, int) { return CCalcValue(0); }

void CBarIndicatorColumn::ComputeBar(CValueRecord&) { ThrowCalcError(); }

bool CBarIndicatorColumn::ReadLastBars(CSymbol*, int, tagBAR*, int) { return false; }

bool CBarIndicatorColumn::ReadBarCount(CSymbol* pSymbol, int nOwnerKey, int& nCount) {
  return SymbolGetRawInt(pSymbol, u"RawLastBarsCount", &nCount, nOwnerKey);
}

int CBarIndicatorColumn::FeedBars(CSymbol* pSymbol, int nOwnerKey, CValueRecord* pRecord) {
  int nOk = 0;
  try {
    const bool bRestart = pRecord->HasFlag(RECORD_FLAG_RESTART);
    KeepAcceptedInputs(bRestart);
    if (bRestart) Restart();
    m_context.m_cvMaxBarsBack = MaxBarsBack(pSymbol, nOwnerKey);
    bool bRefreshNewest = false;
    const int nBars = BarsToFetch(pSymbol, nOwnerKey, pRecord->NewBarCount(), bRefreshNewest);
    if (nBars == 0) return RecomputeNewest(pSymbol, nOwnerKey, *pRecord);
    if (nBars > 0) {
      m_vBars.assign(static_cast<std::size_t>(nBars + 1), tagBAR{});
      bool bRead = bRefreshNewest && ReadLastBars(pSymbol, nBars + 1, m_vBars.data(), nOwnerKey);
      if (!bRead) {
        // Without the bar before the new ones, the new ones are fed on their own.
        bRefreshNewest = false;
        bRead = ReadLastBars(pSymbol, nBars, m_vBars.data(), nOwnerKey);
      }
      if (bRead) {
        nOk = FeedFetched(nBars, bRefreshNewest, *pRecord);
      } else if (!m_bShortHistory) {
        // The engine's symbol asks its data source for the missing history now; its answer
        // replaces the history and so restarts this column.
        m_bAskedForHistory = true;
      }
    }
  } catch (...) {
    nOk = 0;
  }
  if (m_vBars.capacity() > kKeptBarBuffer) std::vector<tagBAR>().swap(m_vBars);
  return nOk;
}

void CBarIndicatorColumn::KeepAcceptedInputs(bool bAdopt) {
  CFieldValueList& inputs = Inputs();
  if (!AcceptsInputs(inputs)) {
    inputs = m_acceptedInputs;
  } else if (bAdopt) {
    m_acceptedInputs = inputs;
  }
}

void CBarIndicatorColumn::Restart() {
  m_context.m_iTotalBars = 0;
  m_context.m_iBarCount = 0;
  m_store.Clear();
  std::fill(std::begin(m_apBaseSeries), std::end(m_apBaseSeries), nullptr);
  m_bHasNewestFed = false;
  // A restart after the column asked for history is, as a rule, that history arriving. If it is
  // still shorter than needed, asking again would only bring the same answer again.
  m_bShortHistory = m_bAskedForHistory;
  m_bAskedForHistory = false;
}

int CBarIndicatorColumn::BarsToFetch(CSymbol* pSymbol, int nOwnerKey, int nNewBars, bool& bRefreshNewest) {
  const int nBarCount = m_context.m_iBarCount;
  const CCalcValue& maxBarsBack = m_context.m_cvMaxBarsBack;
  int nBars = std::max(nNewBars, 0);
  bool bTopUp = !(CCalcValue(nBarCount) + CCalcValue(nBars) > maxBarsBack + CCalcValue(1));
  if (m_bShortHistory) {
    int nHeld = 0;
    if (!ReadBarCount(pSymbol, nOwnerKey, nHeld) || nHeld < 0) nHeld = 0;
    // Bars already fed must not be fed again, so only an empty store is topped up.
    bTopUp = bTopUp && nBarCount == 0;
    if (bTopUp) nBars = (maxBarsBack + CCalcValue(2) - CCalcValue(nBarCount)).ToInt();
    nBars = std::min(nBars, nHeld);
    if (nBarCount == 0 && nBars == 0) return -1;
    bRefreshNewest = nBars > 0 && nBarCount > 0 && nHeld > nBars;
    return nBars;
  }
  if (bTopUp) return (maxBarsBack + CCalcValue(2) - CCalcValue(nBarCount)).ToInt();
  // The newest bar held may have changed since it was fed (quotes merged in the same batch as the
  // next bar's first quote): it is fed again, in place, before the new bars follow it.
  bRefreshNewest = nBars > 0 && nBarCount > 0;
  return nBars;
}

int CBarIndicatorColumn::FeedFetched(int nFetched, bool bRefreshNewest, CValueRecord& record) {
  int nOk = 0;
  if (bRefreshNewest) {
    // Fed again only when it changed since: recomputing an unchanged bar gives the same values.
    const tagBAR& newestHeld = m_vBars[static_cast<std::size_t>(nFetched)];
    if (!m_bHasNewestFed || !SameFedValues(newestHeld, m_newestFed)) {
      SetBarValues(newestHeld);
      if (HasHistoryFor()) nOk |= ComputeGuarded(record);
    }
  }
  for (int i = nFetched - 1; i >= 0; --i) {
    AppendBar();
    SetBarValues(m_vBars[static_cast<std::size_t>(i)]);
    if (HasHistoryFor()) nOk |= ComputeGuarded(record);
  }
  return nOk;
}

int CBarIndicatorColumn::RecomputeNewest(CSymbol* pSymbol, int nOwnerKey, CValueRecord& record) {
  if (m_context.m_iBarCount == 0) return 0;
  tagBAR bar;
  if (!ReadLastBars(pSymbol, 1, &bar, nOwnerKey)) return 0;
  SetBarValues(bar);
  if (!HasHistoryFor()) return 0;
  return ComputeGuarded(record);
}

void CBarIndicatorColumn::SetBarValues(const tagBAR& bar) {
  if (m_apBaseSeries[kOpen] == nullptr) {
    m_apBaseSeries[kOpen] = m_store.GetSeries(u"Open");
    m_apBaseSeries[kHigh] = m_store.GetSeries(u"High");
    m_apBaseSeries[kLow] = m_store.GetSeries(u"Low");
    m_apBaseSeries[kClose] = m_store.GetSeries(u"Close");
    m_apBaseSeries[kVolume] = m_store.GetSeries(u"Volume");
  }
  m_newestFed = bar;
  m_bHasNewestFed = true;
  const int nBarsAgo = m_context.m_iBarsAgo;
  m_apBaseSeries[kOpen]->BarsAgo(nBarsAgo)->Current() = CCalcValue(bar.dOpen);
  m_apBaseSeries[kHigh]->BarsAgo(nBarsAgo)->Current() = CCalcValue(bar.dHigh);
  m_apBaseSeries[kLow]->BarsAgo(nBarsAgo)->Current() = CCalcValue(bar.dLow);
  m_apBaseSeries[kClose]->BarsAgo(nBarsAgo)->Current() = CCalcValue(bar.dClose);
  m_apBaseSeries[kVolume]->BarsAgo(nBarsAgo)->Current() = CCalcValue(static_cast<int>(bar.nVolume));
}

void CBarIndicatorColumn::AppendBar() {
  m_store.AdvanceBar();
  ++m_context.m_iTotalBars;
  ++m_context.m_iBarCount;
  const int nMaxBars = m_context.m_iMaxBars;
  if (static_cast<unsigned>(m_context.m_iBarCount) > static_cast<unsigned>(nMaxBars + nMaxBars / 4)) {
    m_context.m_iBarCount = nMaxBars;
    m_store.Trim(nMaxBars);
  }
}

bool CBarIndicatorColumn::HasHistoryFor() const {
  return CCalcValue(m_context.m_iBarCount) > m_context.m_cvMaxBarsBack;
}

int CBarIndicatorColumn::ComputeGuarded(CValueRecord& record) {
  try {
    ComputeBar(record);
    return 1;
  } catch (...) {
    return 0;
  }
}
