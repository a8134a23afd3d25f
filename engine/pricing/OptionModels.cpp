/*
 * Runs the four pricing models over one set of row inputs. EuropeanModel is the shared path:
 * expired rows get their intrinsic value, rows without a positive strike, price or volatility get
 * zeros, and the rest go to the cost-of-carry formulas. The closed-form models differ only in the
 * rate and carry they pass, with percentages scaled by 0.01. The American models replace only the
 * value and keep the European greeks.
 */
#include "engine/pricing/OptionModels.h"

#include <algorithm>

#include "engine/pricing/BinomialTree.h"
#include "engine/pricing/BjerksundStensland.h"
#include "engine/pricing/EuropeanOption.h"

namespace {

bool IsPut(const COptionModelInputs& in) { return in.opType != 0; }

bool IsExpired(const COptionModelInputs& in) { return in.days <= 0; }

COptionModelValues ExpiredValues(const COptionModelInputs& in) {
  COptionModelValues out;
  out.value = IntrinsicValue(IsPut(in), in.asset, in.strike);
  return out;
}

bool LacksPriceInputs(const COptionModelInputs& in) {
  return in.strike <= 0.0 || in.asset <= 0.0 || in.volatility <= 0.0;
}

double Years(const COptionModelInputs& in) { return in.days * kYearsPerDay; }

// The shared path of the closed forms: expiry and missing inputs first, then the European formulas
// with the given cost of carry.
COptionModelValues EuropeanModel(const COptionModelInputs& in, double rate, double carry) {
  // Expiry is tested first, so an expired row with zero volatility still gets its intrinsic value
  // rather than zeros.
  if (IsExpired(in)) return ExpiredValues(in);
  if (LacksPriceInputs(in)) return {};
  return CostOfCarryValueAndGreeks(IsPut(in), in.asset, in.strike, Years(in), rate, carry,
                                   in.volatility);
}

}  // namespace

COptionModelValues BlackScholesModel(const COptionModelInputs& in, double ratePercent) {
  const double rate = ratePercent * 0.01;
  return EuropeanModel(in, rate, rate);
}

COptionModelValues BlackModel(const COptionModelInputs& in, double ratePercent) {
  return EuropeanModel(in, ratePercent * 0.01, 0.0);
}

COptionModelValues BjerksundStenslandModel(const COptionModelInputs& in, double ratePercent) {
  const double rate = ratePercent * 0.01;
  // A call keeps this European value: with carry equal to the rate, early exercise never pays.
  COptionModelValues out = EuropeanModel(in, rate, rate);
  if (IsPut(in) && !IsExpired(in) && !LacksPriceInputs(in)) {
    // Put-call transformation: asset and strike swap, the rate becomes r - b = 0 and the carry
    // becomes -b. Example: a put with S = 90, K = 100, r = 5% is valued as a call on 100 with
    // strike 90, rate 0 and carry -0.05.
    out.value = BjerksundStenslandCall(in.strike, in.asset, Years(in), 0.0, -rate, in.volatility);
  }
  // The European call's two terms can cancel to a hair below 0 far out of the money.
  out.value = std::max(out.value, 0.0);
  return out;
}

bool BinomialModel(const COptionModelInputs& in, bool isEuropean, int branches, double carryPercent,
                   double ratePercent, COptionModelValues& out) {
  if (IsExpired(in)) {
    out = ExpiredValues(in);
    return true;
  }
  if (LacksPriceInputs(in)) {
    out = {};
    return true;
  }
  const double rate = ratePercent * 0.01;
  double value = 0.0;
  // On failure this returns before `out` is assigned, so the caller's values remain.
  if (!BinomialTree(in.days, IsPut(in), isEuropean, value, in.asset, in.strike, in.volatility, rate,
                    carryPercent * 0.01, branches)) {
    return false;
  }
  out = CostOfCarryValueAndGreeks(IsPut(in), in.asset, in.strike, Years(in), rate, rate,
                                  in.volatility);
  // The tree's value replaces the closed form's, while the greeks just computed stay.
  out.value = value;
  return true;
}
