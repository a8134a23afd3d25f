/*
 * Derives two annualised volatilities from the asset's newest daily bars. One is a close-to-close
 * standard deviation; the other is a range estimate built from the extreme closes, highs and lows.
 * Both first confirm that the row's bar resolution is daily, then fetch numDays bars through the
 * row's asset symbol, and finally clamp the result with Limited.
 */
#include "engine/volatility/StatisticalVolatility.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "engine/pricing/RowReads.h"
#include "engine/symbols/Symbol.h"
#include "marketdata/contract/VendorEnums.h"
#include "marketdata/contract/VendorRecords.h"

namespace {

// Annualises a daily standard deviation (about the square root of 253).
constexpr double kDailyToYearly = 15.90957;

// A negative or oversized result is clipped to the range rather than rejected.
double Limited(double volatility) { return std::clamp(volatility, 0.0, kMaxStatisticalVolatility); }

bool IsDaily(CSymbol* pRow, int nOwnerKey) {
  int nResolution = 0;
  return ReadRowInt(pRow, u"RawBarResolution", nOwnerKey, nResolution) && nResolution == RES_DAILY;
}

// The numDays newest bars of the asset, newest first.
bool ReadDailyBars(CSymbol* pRow, int nOwnerKey, int numDays, std::vector<tagBAR>& vBars) {
  CSymbol* pAsset = nullptr;
  if (!ReadRowSymbol(pRow, u"RawAssetSymbol", nOwnerKey, pAsset)) return false;
  // The buffer is sized to numDays before the raw read fills it in place; the same count is passed
  // as the read's argument.
  vBars.assign(static_cast<std::size_t>(numDays), tagBAR{});
  return pAsset->GetRaw(u"RawLastBars", CRawArgument(numDays), vBars.data(), nOwnerKey);
}

}  // namespace

bool StatisticalStdDevVolatility(CSymbol* pRow, int nOwnerKey, int numDays, double& volatility) {
  if (!IsDaily(pRow, nOwnerKey)) return false;
  if (numDays < 2) return false;
  std::vector<tagBAR> vBars;
  if (!ReadDailyBars(pRow, nOwnerKey, numDays, vBars)) return false;
  std::vector<double> vChanges;
  for (std::size_t i = 0; i + 1 < vBars.size(); ++i)
    vChanges.push_back(std::log(vBars[i].dClose / vBars[i + 1].dClose));
  double dMean = 0.0;
  for (const double d : vChanges) dMean += d;
  dMean /= static_cast<double>(vChanges.size());
  double dSquares = 0.0;
  for (const double d : vChanges) dSquares += (d - dMean) * (d - dMean);
  // Divided by the number of bars, one more than the number of changes.
  const double dVariance = dSquares / numDays;
  // For example, a daily deviation of 0.01 becomes about 0.159, and any value above 3.99 is
  // reported as 3.99.
  volatility = Limited(std::sqrt(dVariance) * kDailyToYearly);
  return true;
}

bool StatisticalExtremeValueVolatility(CSymbol* pRow, int nOwnerKey, int numDays, double& volatility) {
  if (!IsDaily(pRow, nOwnerKey)) return false;
  if (numDays < 5) return false;
  std::vector<tagBAR> vBars;
  if (!ReadDailyBars(pRow, nOwnerKey, numDays, vBars)) return false;
  // Seeding the extremes from the first bar keeps them within the data. That bar exists because
  // numDays is at least 5 and the buffer holds numDays entries.
  double dHighClose = vBars.front().dClose;
  double dLowClose = vBars.front().dClose;
  double dHigh = vBars.front().dHigh;
  double dLow = vBars.front().dLow;
  for (const tagBAR& bar : vBars) {
    dHighClose = std::max(dHighClose, bar.dClose);
    dLowClose = std::min(dLowClose, bar.dClose);
    dHigh = std::max(dHigh, bar.dHigh);
    dLow = std::min(dLow, bar.dLow);
  }
  const double dRanges = std::log(dHighClose / dLowClose) + std::log(dHigh / dLow);
  volatility = Limited(dRanges * std::sqrt(252.0 / numDays) * 0.3);
  return true;
}
