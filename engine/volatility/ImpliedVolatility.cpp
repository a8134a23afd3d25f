#include "engine/volatility/ImpliedVolatility.h"

#include <cmath>

#include "engine/pricing/EuropeanOption.h"
#include "engine/pricing/RowReads.h"

namespace {

// The European value at a volatility; the callers have checked days, strike and asset already.
double ValueAt(int days, bool isPut, double strike, double asset, double rate, double volatility) {
  double value = 0.0;
  BlackScholesPrice(days, isPut, strike, asset, rate, volatility, value);
  return value;
}

}  // namespace

bool ImpliedVolatility(int days, bool isPut, double& volatility, double strike, double asset, double rate,
                       double price) {
  if (days <= 0 || strike <= 0.0 || asset <= 0.0) {
    volatility = 0.0;
    return true;
  }
  auto valueAt = [&](double sigma) { return ValueAt(days, isPut, strike, asset, rate, sigma); };
  if (valueAt(kImpliedVolatilityFloor) >= price) {
    volatility = 0.0;
    return true;
  }
  double hi = kImpliedVolatilityFirstBound;
  double p = valueAt(hi);
  while (p < price) {
    hi *= 2.0;
    p = valueAt(hi);
    if (hi > kImpliedVolatilityMaxBound) return false;
  }
  double lo = kImpliedVolatilityFloor;
  // The volatility whose value p is: the bound at first, then each midpoint as it is valued.
  double valued = hi;
  double mid = (hi + kImpliedVolatilityFloor) / 2.0;
  int n = 0;
  while (std::fabs(p - price) > kImpliedVolatilityTolerance && n < kImpliedVolatilityMaxHalvings) {
    p = valueAt(mid);
    valued = mid;
    if (p >= price) {
      hi = mid;
    } else {
      lo = mid;
    }
    mid = (lo + hi) / 2.0;
    ++n;
  }
  // The volatility that met the tolerance is the one valued last; only a search that ran out of
  // halvings answers the bracket's last midpoint.
  volatility = std::fabs(p - price) <= kImpliedVolatilityTolerance ? valued : mid;
  return true;
}

bool GetAssetLastPrice(CSymbol* pRow, int nOwnerKey, double& asset) {
  CSymbol* pAsset = nullptr;
  return ReadRowSymbol(pRow, u"RawAssetSymbol", nOwnerKey, pAsset) && ReadRowDouble(pAsset, u"Last", nOwnerKey, asset);
}

namespace {

bool ImpliedVolatilityOfPrice(CSymbol* pRow, int nOwnerKey, const char16_t* pszPrice, double& volatility) {
  double strike = 0.0;
  int opType = 0;
  double price = 0.0;
  int days = 0;
  double asset = 0.0;
  if (!ReadRowDouble(pRow, u"Strike", nOwnerKey, strike) || !ReadRowInt(pRow, u"OpType", nOwnerKey, opType) ||
      !ReadRowDouble(pRow, pszPrice, nOwnerKey, price) || !ReadRowInt(pRow, u"Days To Expiration", nOwnerKey, days) ||
      !GetAssetLastPrice(pRow, nOwnerKey, asset)) {
    return false;
  }
  // Implied volatilities are taken at a zero rate.
  return ImpliedVolatility(days, opType != 0, volatility, strike, asset, 0.0, price);
}

}  // namespace

bool ComputeImpliedVolatilityBid(CSymbol* pRow, int nOwnerKey, double& volatility) {
  return ImpliedVolatilityOfPrice(pRow, nOwnerKey, u"Bid", volatility);
}

bool ComputeImpliedVolatilityAsk(CSymbol* pRow, int nOwnerKey, double& volatility) {
  return ImpliedVolatilityOfPrice(pRow, nOwnerKey, u"Ask", volatility);
}

bool ComputeImpliedVolatilityClose(CSymbol* pRow, int nOwnerKey, double& volatility) {
  return ImpliedVolatilityOfPrice(pRow, nOwnerKey, u"Last", volatility);
}
