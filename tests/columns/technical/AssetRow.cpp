/*
 * Implements the test asset row. Adding a column records its name, its output template and, for
 * each dependency name, the columns that depend on it. The single asset symbol is made on the
 * first Asset call and then receives history, quotes, pending marks and calculation requests. The
 * row answers the engine's group and instance queries about that one symbol and its columns.
 * Invalidation marks only the columns whose dependency list names the changed field.
 */
#include "AssetRow.h"

#include <cmath>

#include "columns/base/IndicatorColumnBase.h"

CTestAssetRow::CTestAssetRow(int nResolution) : m_nResolution(nResolution) {}

CTestAssetRow::~CTestAssetRow() = default;

int CTestAssetRow::AddColumn(std::unique_ptr<IIndicatorColumn> column) {
  // The index is the position before the push, so the first column is 0, and it matches the slots
  // in m_names and m_templates.
  const int nIndex = static_cast<int>(m_columns.size());
  m_names.emplace_back(static_cast<CIndicatorColumnBase&>(*column).GetName());
  m_indexOfName[m_names.back()] = nIndex;
  m_templates.push_back(*column->GetOutputs());
  int nKind = 0;
  const char16_t* pszName = nullptr;
  // GetDependency answers false past the last dependency. A name listed twice by one column puts
  // that column in its list twice.
  for (unsigned i = 0; column->GetDependency(i, &nKind, &pszName); ++i) m_dependants[pszName].push_back(nIndex);
  // A column added after the asset exists is inserted into it at the same index, so the asset's
  // records stay aligned with m_templates.
  if (m_asset) m_asset->InsertColumn(nIndex, m_templates.back());
  m_columns.push_back(std::move(column));
  return nIndex;
}

CAssetSymbol& CTestAssetRow::Asset() {
  if (!m_asset) m_asset = std::make_unique<CAssetSymbol>(u"IBM", m_nResolution, 1, this, 0, 1.0);
  return *m_asset;
}

void CTestAssetRow::MergeHistory(const std::vector<tagBAR>& oldestFirst) {
  // MergeBars takes a reversed copy, newest first. Days 0, 1, 2 in the caller's vector arrive as
  // 2, 1, 0.
  const std::vector<tagBAR> newestFirst(oldestFirst.rbegin(), oldestFirst.rend());
  Asset().MergeBars(newestFirst.data(), static_cast<int>(newestFirst.size()));
}

void CTestAssetRow::Quote(const tagBAR& bar) {
  tagsFundamentalData quote;
  quote.tTime = bar.tTime;
  quote.dOpen = bar.dOpen;
  quote.dHigh = bar.dHigh;
  quote.dLow = bar.dLow;
  quote.dLast = bar.dClose;
  quote.nVolume = bar.nVolume;
  // Only these fields are marked as carried. The bar's close is sent as the last price.
  quote.dwMask = FD_TIME | FD_OPEN | FD_HIGH | FD_LOW | FD_LAST | FD_VOLUME;
  Asset().UpdateData(quote);
}

const CValueRecord& CTestAssetRow::Calculated(int nIndex) {
  return *Asset().GetValueRecord(nIndex, true, OWN_OWNER_KEY, false);
}

void CTestAssetRow::RestartColumn(int nIndex) { Asset().MarkColumnPending(nIndex, 0, -1); }

void CTestAssetRow::GetSymbols(std::vector<CSymbol*>& vOut) const {
  if (m_asset) vOut.push_back(m_asset.get());
}

CSymbol* CTestAssetRow::FindSymbol(const char16_t* pszName) const {
  // Answers null when there is no asset yet or no name is given. Otherwise it answers the asset
  // only when the name matches its name exactly.
  return m_asset && pszName != nullptr && std::u16string(pszName) == m_asset->GetName() ? m_asset.get() : nullptr;
}

int CTestAssetRow::GetColumnIndex(const char16_t* pszName) const {
  if (pszName == nullptr) return -1;
  const auto it = m_indexOfName.find(pszName);
  return it == m_indexOfName.end() ? -1 : it->second;
}

IIndicatorColumn* CTestAssetRow::GetColumnAt(int nIndex) const {
  // Indices outside the column list answer null instead of reading past the vector.
  if (nIndex < 0 || static_cast<std::size_t>(nIndex) >= m_columns.size()) return nullptr;
  return m_columns[static_cast<std::size_t>(nIndex)].get();
}

bool CTestAssetRow::InvalidateDependantSymbols(const char16_t* pszName, const char16_t* pszSymbol, int nNewBars,
                                               int nOwnerKey) {
  const auto it = m_dependants.find(pszName);
  // Answers false when no column depends on the field, when the asset has not been made, or when
  // the symbol named is not this asset.
  if (it == m_dependants.end() || !m_asset || !m_asset->IsSymbol(SYMBOL_KIND_ASSET, pszSymbol)) return false;
  // Every dependant column is marked pending with the caller's owner key and new-bar count.
  for (const int nIndex : it->second) m_asset->MarkColumnPending(nIndex, nOwnerKey, nNewBars);
  return true;
}

ISymbolGroup* CTestAssetRow::GetGroup(int nKind) const {
  // Only the asset kind has a group here; every other kind answers null.
  return nKind == SYMBOL_KIND_ASSET ? const_cast<CTestAssetRow*>(this) : nullptr;
}

tagBAR DayBar(int nDay, double dOpen, double dHigh, double dLow, double dClose, std::int32_t nVolume) {
  constexpr std::int32_t kFirstDay = 1767571200;  // 2026-01-05 00:00 UTC
  tagBAR bar;
  // Days are whole 86400-second steps, so nDay 2 lands 172800 seconds after kFirstDay.
  bar.tTime = kFirstDay + nDay * 86400;
  bar.dOpen = dOpen;
  bar.dHigh = dHigh;
  bar.dLow = dLow;
  bar.dClose = dClose;
  bar.nVolume = nVolume;
  return bar;
}

std::vector<tagBAR> SampleBars(int nCount, int nFirstDay) {
  std::vector<tagBAR> bars;
  for (int i = nFirstDay; i < nFirstDay + nCount; ++i) {
    // The mid price rises 0.15 per bar and swings by up to 6 either way. Open and close sit around
    // it.
    const double dMid = 100.0 + 0.15 * i + 6.0 * std::sin(i * 0.37);
    const double dOpen = dMid + 1.1 * std::cos(i * 1.3);
    const double dClose = dMid - 0.9 * std::sin(i * 0.7 + 0.5);
    // The high lies 0.4 to 1.2 above the larger of open and close, and the low lies 0.3 to 1.0
    // below the smaller. So every bar has low below open and close, and high above them.
    const double dHigh = std::max(dOpen, dClose) + 0.4 + 0.8 * std::fabs(std::sin(i * 0.9));
    const double dLow = std::min(dOpen, dClose) - 0.3 - 0.7 * std::fabs(std::cos(i * 1.1));
    // Volume stays within 1000 to 4999 for a non-negative day. Day 1 gives 1000 + 7919 % 4000 =
    // 4919.
    bars.push_back(DayBar(i, dOpen, dHigh, dLow, dClose, 1000 + (i * 7919) % 4000));
  }
  return bars;
}
