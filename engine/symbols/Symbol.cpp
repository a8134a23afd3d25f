/*
 * Implements the base symbol: a deque of bars with the newest at the front, fed by live quotes
 * through UpdateData and replaced by history answers through MergeBars. Each change ORs raw-field
 * bits into m_dwChangedRaw and may count pending new bars. PropagateChanges then tells the group
 * once for each set bit that the field with that name changed for this symbol. That happens at
 * once when the instance has no refresh interval, otherwise later. Times are grouped into buckets
 * by a resolution grid. GetRawById answers the raw fields from the bars, the book values and the
 * instance's groups.
 */
#include "engine/symbols/Symbol.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "engine/symbols/RawFields.h"
#include "engine/symbols/SymbolGroup.h"
#include "engine/symbols/SymbolInstance.h"
#include "engine/values/FieldValue.h"
#include "marketdata/contract/IDataVendor.h"

namespace {

constexpr std::int64_t kSecondsPerMinute = 60;
constexpr std::int64_t kSecondsPerDay = 86400;
constexpr std::int64_t kSecondsPerWeek = 7 * kSecondsPerDay;
// 1970-01-05 00:00 UTC, the first Monday: weekly bars of the data source start on Mondays.
constexpr std::int64_t kFirstMonday = 4 * kSecondsPerDay;

// Session times are fixed, in seconds after midnight: 32400 and 64800.
constexpr std::int32_t kSessionStart = 9 * 3600;
constexpr std::int32_t kSessionEnd = 18 * 3600;

// Rounds toward negative infinity: FloorDiv(-1, 60) is -1, not 0, so a time before the origin
// falls in the bucket before it.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if (a % b != 0 && (a < 0) != (b < 0)) --q;
  return q;
}

// The bucket grid of a resolution: its width and the time one bucket starts at.
struct BucketGrid {
  std::int64_t width = 0;
  std::int64_t origin = 0;
};

// Minute buckets are nInterval*60 seconds wide from 0, so interval 5 gives 300. Daily buckets are
// 86400 wide from 0 and weekly ones 604800 wide from kFirstMonday. Any other resolution has no
// grid.
bool GridOf(int nResolution, int nInterval, BucketGrid& grid) {
  switch (nResolution) {
    case RES_MINUTE:
      if (nInterval < 1) return false;
      grid = {nInterval * kSecondsPerMinute, 0};
      return true;
    case RES_DAILY:
      grid = {kSecondsPerDay, 0};
      return true;
    case RES_WEEKLY:
      grid = {kSecondsPerWeek, kFirstMonday};
      return true;
    default:
      return false;
  }
}

bool BucketNumber(const CSymbol& symbol, std::int32_t tTime, std::int64_t& nNumber) {
  BucketGrid grid;
  if (tTime == VENDOR_NO_TIME || !GridOf(symbol.GetBarResolution(), symbol.GetInterval(), grid)) return false;
  // With 5-minute bars, time 650 is FloorDiv(650, 300), which is bucket 2.
  nNumber = FloorDiv(tTime - grid.origin, grid.width);
  return true;
}

// Prices closer than the field-value tolerance count as unchanged, so they mark nothing.
bool SamePrice(double a, double b) { return std::fabs(a - b) < kFieldValueDoubleTolerance; }

// Each Put helper fails only on a null target; the caller's buffer must be of the written type.
bool PutInt(void* pOut, std::int32_t nValue) {
  if (pOut == nullptr) return false;
  *static_cast<std::int32_t*>(pOut) = nValue;
  return true;
}

bool PutDouble(void* pOut, double dValue) {
  if (pOut == nullptr) return false;
  *static_cast<double*>(pOut) = dValue;
  return true;
}

bool PutSymbol(void* pOut, CSymbol* pSymbol) {
  if (pOut == nullptr) return false;
  *static_cast<CSymbol**>(pOut) = pSymbol;
  return true;
}

// A counter that reads as missing while it is 0.
bool PutCounter(void* pOut, std::int32_t nValue) { return nValue != 0 && PutInt(pOut, nValue); }

}  // namespace

// Only minute resolution constrains the interval; every other resolution takes any interval, 0
// included.
bool IsValidBarInterval(int nResolution, int nInterval) { return nResolution != RES_MINUTE || nInterval >= 1; }

std::int32_t BarBucketStart(const CSymbol& symbol, std::int32_t tTime) {
  BucketGrid grid;
  if (tTime == VENDOR_NO_TIME || !GridOf(symbol.GetBarResolution(), symbol.GetInterval(), grid)) return tTime;
  // Weekly example: time 561600 minus the origin 345600 is 216000, which is bucket 0, so the start
  // is 345600.
  const std::int64_t start = grid.origin + FloorDiv(tTime - grid.origin, grid.width) * grid.width;
  // The start never lies after tTime, so only the lower int32 bound can be passed; then tTime is
  // answered unchanged.
  if (start < std::numeric_limits<std::int32_t>::min()) return tTime;
  return static_cast<std::int32_t>(start);
}

CSymbol::CSymbol(const char16_t* pszName, int nKind, int nBarResolution, int nInterval, ISymbolGroup* pGroup,
                 int nOwnerKey)
    : m_pGroup(pGroup),
      m_strName(pszName != nullptr ? pszName : u""),
      m_nKind(nKind),
      m_nBarResolution(nBarResolution),
      m_nInterval(nInterval),
      m_nOwnerKey(nOwnerKey) {
  // Minute buckets divide by the interval; a symbol that cannot build its bars is not made at all.
  if (!IsValidBarInterval(nBarResolution, nInterval)) {
    throw std::invalid_argument("a minute bar resolution needs an interval of at least one minute");
  }
  // AddOwnerKey runs only after the interval check has passed.
  AddOwnerKey(nOwnerKey);
}

CSymbol::~CSymbol() = default;

ISymbolInstance* CSymbol::GetInstance() const { return m_pGroup != nullptr ? m_pGroup->GetInstance() : nullptr; }

// With no instance, or a refresh interval of 0, changes propagate as they happen; otherwise they
// wait for the refresh timer.
bool CSymbol::PropagatesAtOnce() const {
  const ISymbolInstance* pInstance = GetInstance();
  return pInstance == nullptr || pInstance->GetRefreshInterval() == 0;
}

// --- quotes ---

void CSymbol::UpdateData(const tagsFundamentalData& quote) {
  std::uint32_t dwChanged = 0;
  const bool bHasTime = quote.Has(FD_TIME);
  // With no bars yet, any quote starts the first bar.
  bool bNewBar = m_dqBars.empty();
  // A quote without a time always merges into the newest bar.
  if (!bNewBar && bHasTime) {
    std::int64_t nQuoteBucket = 0;
    std::int64_t nNewestBucket = 0;
    // A newest bar without a time takes the first time that arrives instead of starting a bar.
    if (BucketNumber(*this, quote.tTime, nQuoteBucket) && BucketNumber(*this, m_dqBars.front().tTime, nNewestBucket)) {
      // A late quote from an earlier bucket must not put an older bar in front of the newest one.
      if (nQuoteBucket < nNewestBucket) return;
      // A later bucket starts a bar and the same bucket merges. With 5-minute bars and the newest
      // bar at 600 (bucket 2), a quote at 900 (bucket 3) starts a bar, while one at 850 merges.
      bNewBar = nQuoteBucket > nNewestBucket;
    }
  }

  if (bNewBar) {
    tagBAR bar;
    // A bar whose quote carries no open, high or low starts at the last price known, not at 0.0.
    // Its close starts as the previous close, so that the quote's last marks "RawLast" only when
    // the price really moved.
    if (!m_dqBars.empty()) bar.dOpen = bar.dHigh = bar.dLow = bar.dClose = m_dqBars.front().dClose;
    if (quote.Has(FD_LAST)) bar.dOpen = bar.dHigh = bar.dLow = quote.dLast;
    m_dqBars.push_front(bar);
    dwChanged |= RawBit(RAW_LAST_BARS_COUNT) | RawBit(RAW_LAST_BARS);
  }

  // The newest bar, new or existing, receives the quote.
  tagBAR& bar = m_dqBars.front();
  bool bTimeChanged = false;
  if (bHasTime && quote.tTime != bar.tTime) {
    bar.tTime = quote.tTime;
    bTimeChanged = true;
    dwChanged |= RawBit(RAW_TRADE_DATE) | RawBit(RAW_LAST_BARS);
  }
  MergeQuotePrices(quote, bar, dwChanged);
  MergeQuoteBook(quote, dwChanged);

  // The start is recomputed only for a new bar or a moved time, and is marked only on a new bar or
  // when the bucket start differs.
  if (bNewBar || bTimeChanged) {
    const std::int32_t tStart = BarBucketStart(*this, bar.tTime);
    if (bNewBar || tStart != m_nLastBarTime) {
      m_nLastBarTime = tStart;
      dwChanged |= RawBit(RAW_LAST_BAR_TIME);
    }
  }

  m_dwChangedRaw |= dwChanged;
  // A count of -1, left by a history merge, stays -1; new bars are then not counted.
  if (bNewBar && m_nPendingNewBars != -1) ++m_nPendingNewBars;
  if (PropagatesAtOnce()) PropagateChanges();
}

void CSymbol::MergeQuotePrices(const tagsFundamentalData& quote, tagBAR& bar, std::uint32_t& dwChanged) {
  auto mergePrice = [&](enumFundamentalField field, double dValue, double& dStored, std::uint32_t dwMarks) {
    if (quote.Has(field) && !SamePrice(dValue, dStored)) {
      dStored = dValue;
      dwChanged |= dwMarks;
    }
  };
  mergePrice(FD_OPEN, quote.dOpen, bar.dOpen, RawBit(RAW_LAST_BARS));
  mergePrice(FD_HIGH, quote.dHigh, bar.dHigh, RawBit(RAW_LAST_BARS));
  mergePrice(FD_LOW, quote.dLow, bar.dLow, RawBit(RAW_LAST_BARS));
  // Only an asset's last price also marks RawAsset, which every symbol reads through RAW_ASSET.
  const std::uint32_t dwLastMarks = RawBit(RAW_LAST_BARS) | RawBit(RAW_LAST) |
                                    (m_nKind == SYMBOL_KIND_ASSET ? RawBit(RAW_ASSET) : 0);
  mergePrice(FD_LAST, quote.dLast, bar.dClose, dwLastMarks);
  // The volume changes the bar list only: "RawVolume" follows the history merges.
  if (quote.Has(FD_VOLUME) && quote.nVolume != bar.nVolume) {
    bar.nVolume = quote.nVolume;
    dwChanged |= RawBit(RAW_LAST_BARS);
  }
}

void CSymbol::MergeQuoteBook(const tagsFundamentalData& quote, std::uint32_t& dwChanged) {
  // An ask or bid equal to the one held (0.0 before any) changes nothing, so a first 0.0 leaves
  // the symbol without one.
  auto mergeQuotePrice = [&](enumFundamentalField field, double dValue, tagBAR& holder, int nId) {
    if (quote.Has(field) && !SamePrice(dValue, holder.dClose)) {
      holder.dClose = dValue;
      // The tTime of 0 is what RAW_BID and RAW_ASK compare against VENDOR_NO_TIME to tell that a
      // price is held.
      holder.tTime = 0;
      dwChanged |= RawBit(nId);
    }
  };
  mergeQuotePrice(FD_ASK, quote.dAsk, m_barAsk, RAW_ASK);
  mergeQuotePrice(FD_BID, quote.dBid, m_barBid, RAW_BID);
  auto mergeCount = [&](enumFundamentalField field, std::int32_t nValue, std::int32_t& nStored, int nId) {
    // Counts compare exactly, with no tolerance.
    if (quote.Has(field) && nValue != nStored) {
      nStored = nValue;
      dwChanged |= RawBit(nId);
    }
  };
  mergeCount(FD_TOTAL_VOLUME, quote.nTotalVolume, m_nTotalVolume, RAW_TOTAL_VOLUME);
  mergeCount(FD_OPEN_INTEREST, quote.nOpenInterest, m_nOpenInterest, RAW_OPEN_INTEREST);
  mergeCount(FD_ASK_SIZE, quote.nAskSize, m_nAskSize, RAW_ASK_SIZE);
  mergeCount(FD_BID_SIZE, quote.nBidSize, m_nBidSize, RAW_BID_SIZE);
}

// --- history ---

void CSymbol::MergeBars(const tagBAR* pBars, int nCount) {
  // The request flag is cleared on every answer, even an empty one, so a later reader may ask
  // again.
  m_bHistoryRequested = 0;
  // An empty answer says nothing about the bars already held; replacing them would lose them.
  if (pBars == nullptr || nCount <= 0) return;
  // The bars are copied in the given order and front() is read as the newest, so pBars must start
  // with the newest bar.
  m_dqBars.assign(pBars, pBars + nCount);
  m_nLastBarTime = BarBucketStart(*this, m_dqBars.front().tTime);
  // nNewBars -1 sets the pending count to -1, telling dependants the list was replaced. nPropagate
  // 0 propagates now only without a refresh interval.
  MarkRawChanged(m_nKind == SYMBOL_KIND_ASSET ? RAW_ASSET_MERGE_MASK : RAW_MERGE_MASK, -1, 0);
}

bool CSymbol::AnswerLastBars(int nCount, void* pOut) {
  if (nCount < 0) return false;
  if (static_cast<std::size_t>(nCount) <= m_dqBars.size()) {
    // Zero bars succeed without touching pOut.
    if (nCount == 0) return true;
    if (pOut == nullptr) return false;
    std::copy_n(m_dqBars.begin(), nCount, static_cast<tagBAR*>(pOut));
    return true;
  }
  // With too few bars the read fails; only an asset also asks its source for more.
  if (m_nKind == SYMBOL_KIND_ASSET) RequestHistory(nCount);
  return false;
}

void CSymbol::RequestHistory(int nCount) {
  if (m_bHistoryRequested != 0) return;
  ISymbolInstance* pInstance = GetInstance();
  IDataVendor* pSource = pInstance != nullptr ? pInstance->GetDataSource() : nullptr;
  if (pSource == nullptr) return;
  // The request is for at least MIN_HISTORY_REQUEST bars, however few the reader wanted.
  const int nRequest = pSource->RequestLastBars(GetName(), static_cast<enumResolution>(m_nBarResolution), m_nInterval,
                                                std::max(nCount, MIN_HISTORY_REQUEST));
  // Nothing queued means no answer will come: leave the way open for the next reader to ask.
  if (nRequest != 0) m_bHistoryRequested = 1;
}

// --- propagation ---

void CSymbol::PropagateChanges() {
  // The state is captured and reset before the group is called, so marks made during the calls
  // wait for the next round.
  const std::uint32_t dwChanged = m_dwChangedRaw;
  const int nNewBars = m_nPendingNewBars;
  m_dwChangedRaw = 0;
  m_nPendingNewBars = 0;
  // Without a group, the captured changes are dropped.
  if (m_pGroup == nullptr) return;
  for (int nId = 0; nId < RAW_FIELD_COUNT; ++nId) {
    if ((dwChanged & RawBit(nId)) != 0) {
      // There is one call for each set bit, by field name, each with the same new-bar count.
      m_pGroup->InvalidateDependantSymbols(RawFieldName(nId), GetName(), nNewBars, m_nOwnerKey);
    }
  }
}

void CSymbol::MarkRawChanged(std::uint32_t dwMask, int nNewBars, int nPropagate) {
  m_dwChangedRaw |= dwMask;
  // A positive nNewBars adds one whatever its size, a negative one sets -1, and 0 leaves the count
  // alone.
  if (nNewBars > 0 && m_nPendingNewBars != -1) {
    ++m_nPendingNewBars;
  } else if (nNewBars < 0) {
    m_nPendingNewBars = -1;
  }
  // Above 0 propagates now, 0 lets the instance decide, and below 0 waits for the timer.
  if (nPropagate > 0 || (nPropagate == 0 && PropagatesAtOnce())) PropagateChanges();
}

void CSymbol::SetPointValue(double dValue) {
  m_dPointValue = dValue;
  // A point value change always propagates at once.
  MarkRawChanged(RAW_POINT_VALUE_MASK, 0, 1);
}

bool CSymbol::IsSymbol(int nKind, const char16_t* pszName) const {
  // A null name matches any symbol of the same kind.
  return nKind == m_nKind && (pszName == nullptr || m_strName == pszName);
}

// --- readers ---

bool CSymbol::GetRaw(const char16_t* pszName, CRawArgument argument, void* pOut, int nOwnerKey) {
  const int nId = RawFieldId(pszName);
  // Raw names go to GetRawById, which checks pOut for each field itself.
  if (nId != 0) return GetRawById(nId, pOut, argument);
  if (m_pGroup == nullptr || pszName == nullptr || pOut == nullptr) return false;
  // Any other name is read as a column of this symbol, answered only from a current record.
  const CValueRecord* pRecord = GetField(pszName, true, nOwnerKey);
  if (pRecord == nullptr || !pRecord->IsCurrent()) return false;
  // argument.Name() selects the value inside the record, and a bool is written as the int 0 or 1.
  const CFieldValue& value = pRecord->Values().FindByName(argument.Name());
  switch (value.Type()) {
    case FIELD_TYPE_INT:
      return PutInt(pOut, value.IntValue());
    case FIELD_TYPE_DOUBLE:
      return PutDouble(pOut, value.DoubleValue());
    case FIELD_TYPE_BOOL:
      return PutInt(pOut, value.BoolValue() ? 1 : 0);
    default:
      return false;
  }
}

bool CSymbol::GetRawById(int nId, void* pOut, CRawArgument argument) {
  // CanAnswer is the gate subclasses override; an option, for one, answers nothing without an
  // instance.
  if (!CanAnswer()) return false;
  ISymbolInstance* pInstance = GetInstance();
  auto groupOfKind = [pInstance](int nKind) { return pInstance != nullptr ? pInstance->GetGroup(nKind) : nullptr; };
  switch (nId) {
    case RAW_BAR_RESOLUTION:
      return PutInt(pOut, m_nBarResolution);
    case RAW_SESSION_START:
      return PutInt(pOut, kSessionStart);
    case RAW_SESSION_END:
      return PutInt(pOut, kSessionEnd);
    case RAW_LAST_BAR_TIME:
      return m_nLastBarTime != VENDOR_NO_TIME && PutInt(pOut, m_nLastBarTime);
    case RAW_ASSET_SYMBOL: {
      if (pInstance == nullptr) return false;
      const ISymbolGroup* pAssets = groupOfKind(SYMBOL_KIND_ASSET);
      // The first symbol of the asset group is taken as the asset.
      return PutSymbol(pOut, pAssets != nullptr ? pAssets->GetFirstSymbol() : nullptr);
    }
    case RAW_OPTION:
    case RAW_POSITION: {
      if (pInstance == nullptr) return false;
      const ISymbolGroup* pGroup = groupOfKind(nId == RAW_OPTION ? SYMBOL_KIND_OPTION : SYMBOL_KIND_POSITION);
      return PutSymbol(pOut, pGroup != nullptr ? pGroup->FindSymbol(argument.Name()) : nullptr);
    }
    case RAW_ASSET: {
      const ISymbolGroup* pAssets = groupOfKind(SYMBOL_KIND_ASSET);
      CSymbol* pAsset = pAssets != nullptr ? pAssets->GetFirstSymbol() : nullptr;
      // RAW_ASSET is the asset's last price, read through the asset's own GetRawById.
      return pAsset != nullptr && pAsset->GetRawById(RAW_LAST, pOut, nullptr);
    }
    case RAW_LAST:
      return !m_dqBars.empty() && PutDouble(pOut, m_dqBars.front().dClose);
    case RAW_VOLUME:
      return !m_dqBars.empty() && PutInt(pOut, m_dqBars.front().nVolume);
    case RAW_BID:
      return m_barBid.tTime != VENDOR_NO_TIME && PutDouble(pOut, m_barBid.dClose);
    case RAW_ASK:
      return m_barAsk.tTime != VENDOR_NO_TIME && PutDouble(pOut, m_barAsk.dClose);
    case RAW_SYMBOLS: {
      if (m_pGroup == nullptr || pOut == nullptr) return false;
      std::vector<CSymbol*> vSymbols;
      m_pGroup->GetSymbols(vSymbols);
      // The caller's array must hold RawSymbolsCount pointers.
      std::copy(vSymbols.begin(), vSymbols.end(), static_cast<CSymbol**>(pOut));
      return true;
    }
    case RAW_SYMBOLS_COUNT:
      return m_pGroup != nullptr && PutInt(pOut, m_pGroup->GetSymbolCount());
    case RAW_TRADE_DATE:
      return !m_dqBars.empty() && m_dqBars.front().tTime != VENDOR_NO_TIME && PutInt(pOut, m_dqBars.front().tTime);
    case RAW_LAST_BARS:
      return AnswerLastBars(argument.Count(), pOut);
    case RAW_LAST_BARS_COUNT:
      // Always answers, with 0 when no bars are held.
      return PutInt(pOut, static_cast<std::int32_t>(m_dqBars.size()));
    case RAW_TOTAL_VOLUME:
      // Counters read as missing while they are 0.
      return PutCounter(pOut, m_nTotalVolume);
    case RAW_OPEN_INTEREST:
      return PutCounter(pOut, m_nOpenInterest);
    case RAW_POINT_VALUE:
      return PutDouble(pOut, m_dPointValue);
    case RAW_ASK_SIZE:
      return PutCounter(pOut, m_nAskSize);
    case RAW_BID_SIZE:
      return PutCounter(pOut, m_nBidSize);
    // Ids this switch does not list, such as RAW_STRIKE or RAW_EXP_DATE, fail here.
    default:
      return false;
  }
}
