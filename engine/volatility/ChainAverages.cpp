/*
 * Averages implied volatility over an asset's option chain. ComputeImpliedWeightedAverage takes
 * the mean of ask and bid volatility across expirations up to a target series;
 * SeriesImpliedWeightedAverage takes close volatility at the row's own expiration. Both read
 * options through column readers built once per row. With proximity weighting on, strikes must lie
 * near the asset's last price and weigh by closeness; otherwise every accepted option weighs 1. A
 * failed read of expiration or strike fails the whole call, while a missing volatility only skips
 * the option.
 */
#include "engine/volatility/ChainAverages.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/pricing/RowReads.h"
#include "engine/symbols/Symbol.h"
#include "engine/volatility/ChainReader.h"
#include "engine/volatility/ImpliedVolatility.h"
#include "engine/volatility/OptionChain.h"

namespace {

// Type codes TargetExpiration tries in turn: call first, then put.
constexpr int kCallType = 0;
constexpr int kPutType = 1;

double MaxDistance(const CProximity& proximity, double dLast) {
  // The wider bound wins: maxPercent 5 on a last of 200 gives 10, so with maxPoints 4 the distance
  // allowed is 10.
  return std::max({proximity.maxPercent * 0.01 * dLast, proximity.maxPoints, 0.0});
}

// 1 at the asset price, falling to 0 at maxPoints away.
double ProximityWeight(const CProximity& proximity, double dDistance) {
  // With maxPoints 4, a distance of 1 weighs 0.75 and a distance of 4 or more weighs 0.
  return std::max(0.0, 1.0 - std::fabs(dDistance / proximity.maxPoints));
}

struct CWeightedSum {
  double sum = 0.0;
  double weight = 0.0;
  void Add(double dValue, double dWeight) {
    sum += dValue * dWeight;
    weight += dWeight;
  }
  // A sum with no weight averages to 0 instead of dividing by zero.
  double Mean() const { return weight > 0.0 ? sum / weight : 0.0; }
};

// The expiration of the nearest call (else put) of the series at maxSeries; 0 when neither exists.
int TargetExpiration(CSymbol* pRow, int nOwnerKey, int maxSeries) {
  CSymbol* pOption = nullptr;
  if (!FindSeriesOption(pRow, nOwnerKey, maxSeries, 0, kCallType, pOption) &&
      !FindSeriesOption(pRow, nOwnerKey, maxSeries, 0, kPutType, pOption)) {
    return 0;
  }
  int nExpiration = 0;
  // A failed expiration read also yields 0, and a target of 0 makes weighting skip every option
  // with a positive expiration.
  return ReadRowInt(pOption, u"Expiration Date", nOwnerKey, nExpiration) ? nExpiration : 0;
}

}  // namespace

bool ComputeImpliedWeightedAverage(CSymbol* pRow, int nOwnerKey, int maxSeries, const CProximity& proximity,
                                   double& volatility) {
  double dLast = 0.0;
  if (!GetAssetLastPrice(pRow, nOwnerKey, dLast)) return false;
  double dMaxDistance = 0.0;
  int nTarget = 0;
  if (proximity.useWeight) {
    // Target and distance are needed only when weighting; unweighted, every expiration and strike
    // is accepted.
    dMaxDistance = MaxDistance(proximity, dLast);
    nTarget = TargetExpiration(pRow, nOwnerKey, maxSeries);
  }
  int nCount = 0;
  if (!ReadRowInt(pRow, u"RawSymbolsCount", nOwnerKey, nCount)) return false;
  // An empty chain or a non-positive last price is a success with volatility 0, not a failure.
  if (nCount <= 0 || dLast <= 0.0) {
    volatility = 0.0;
    return true;
  }
  std::vector<CSymbol*> vChain;
  if (!ReadChainSymbols(pRow, nOwnerKey, vChain)) return false;

  const CChainColumnReader expiration(pRow, u"Expiration Date");
  const CChainColumnReader strike(pRow, u"Strike");
  const CChainColumnReader askVolatility(pRow, u"Implied Volatility Ask");
  const CChainColumnReader bidVolatility(pRow, u"Implied Volatility Bid");
  CWeightedSum total;
  for (CSymbol* pOption : vChain) {
    int nExpiration = 0;
    if (!expiration.ReadInt(pOption, nOwnerKey, nExpiration)) return false;
    double dStrike = 0.0;
    if (proximity.useWeight) {
      if (!strike.ReadDouble(pOption, nOwnerKey, dStrike)) return false;
      // Options expiring after the target series or striking farther than the allowed distance are
      // left out.
      if (nExpiration > nTarget || std::fabs(dStrike - dLast) > dMaxDistance) continue;
    }
    double dAsk = 0.0;
    double dBid = 0.0;
    if (!askVolatility.ReadDouble(pOption, nOwnerKey, dAsk) || !bidVolatility.ReadDouble(pOption, nOwnerKey, dBid)) {
      continue;
    }
    // An option with a non-positive ask or bid volatility is skipped.
    if (dAsk <= 0.0 || dBid <= 0.0) continue;
    const double dMean = (dAsk + dBid) / 2.0;
    if (proximity.useWeight) {
      // Weighted mode needs the ask strictly above the bid, so an ask and bid both at 0.30 count
      // only when unweighted.
      if (!(dAsk > dBid) || dMean <= 0.0) continue;
      total.Add(dMean, ProximityWeight(proximity, std::fabs(dStrike - dLast)));
    } else {
      if (dAsk < dBid) continue;  // equal values count
      total.Add(dMean, 1.0);
    }
  }
  volatility = total.Mean();
  return true;
}

bool SeriesImpliedWeightedAverage(CSymbol* pRow, int nOwnerKey, const CProximity& proximity, double& volatility) {
  double dLast = 0.0;
  if (!GetAssetLastPrice(pRow, nOwnerKey, dLast)) return false;
  // The series is fixed by the row's own expiration, so no target expiration is looked up.
  const double dMaxDistance = proximity.useWeight ? MaxDistance(proximity, dLast) : 0.0;
  int nRowExpiration = 0;
  int nCount = 0;
  if (!ReadRowInt(pRow, u"Expiration Date", nOwnerKey, nRowExpiration) ||
      !ReadRowInt(pRow, u"RawSymbolsCount", nOwnerKey, nCount)) {
    return false;
  }
  if (nCount <= 0 || dLast <= 0.0) {
    volatility = 0.0;
    return true;
  }
  std::vector<CSymbol*> vChain;
  if (!ReadChainSymbols(pRow, nOwnerKey, vChain)) return false;

  const CChainColumnReader expiration(pRow, u"Expiration Date");
  const CChainColumnReader strike(pRow, u"Strike");
  const CChainColumnReader closeVolatility(pRow, u"Implied Volatility Close");
  CWeightedSum total;
  for (CSymbol* pOption : vChain) {
    int nExpiration = 0;
    if (!expiration.ReadInt(pOption, nOwnerKey, nExpiration)) return false;
    // Only options of the row's own expiration enter the average.
    if (nExpiration != nRowExpiration) continue;
    double dStrike = 0.0;
    // The strike is read only when weighting; a failed read fails the call.
    if (proximity.useWeight && !strike.ReadDouble(pOption, nOwnerKey, dStrike)) return false;
    double dValue = 0.0;
    if (!closeVolatility.ReadDouble(pOption, nOwnerKey, dValue)) continue;
    if (proximity.useWeight) {
      // Weighted, an option must be within the allowed distance and have a positive close
      // volatility.
      if (std::fabs(dStrike - dLast) > dMaxDistance || dValue <= 0.0) continue;
      total.Add(dValue, ProximityWeight(proximity, std::fabs(dStrike - dLast)));
    } else {
      if (dValue <= 0.0) continue;
      total.Add(dValue, 1.0);
    }
  }
  volatility = total.Mean();
  return true;
}
