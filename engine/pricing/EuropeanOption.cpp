/*
 * Values European options under the cost-of-carry Black-Scholes form and derives their greeks.
 * CarryTerms computes d1, d2, the carry factor and the discount once. EuropeanValue combines them
 * with N(d1) and N(d2) for either side, and both the value-only path and the value-and-greeks path
 * feed it. The greeks path gets N(d1) and the density at d1 from one NormalValuesAt call.
 * BlackScholesPrice checks its inputs before calling CostOfCarryValue with carry equal to the
 * rate.
 */
#include "engine/pricing/EuropeanOption.h"

#include <algorithm>
#include <cmath>

#include "engine/pricing/CumulativeNormal.h"

namespace {

// The quantities that the value and every greek share.
struct CCarryTerms {
  double sqrtYears;
  double d1;
  double d2;
  double carryFactor;  // e^((b - r) T)
  double discount;     // e^(-r T)
};

// Nothing is checked here, so years, volatility, asset and strike must be positive: d1 divides by
// volatility x sqrt(years) and takes log(asset / strike). Example: S = K = 100, T = 1, sigma =
// 0.2, b = 0.05 gives spread 0.2, d1 = (0 + 0.07) / 0.2 = 0.35 and d2 = 0.15.
CCarryTerms CarryTerms(double asset, double strike, double years, double rate, double carry,
                       double volatility) {
  CCarryTerms terms;
  terms.sqrtYears = std::sqrt(years);
  const double spread = volatility * terms.sqrtYears;
  terms.d1 = (std::log(asset / strike) + (carry + volatility * volatility / 2.0) * years) / spread;
  terms.d2 = terms.d1 - spread;
  terms.carryFactor = std::exp((carry - rate) * years);
  terms.discount = std::exp(-rate * years);
  return terms;
}

// N(-x) is taken as 1 - N(x) throughout, so that calls and puts use the same two evaluations.
double EuropeanValue(bool isPut, double asset, double strike, const CCarryTerms& terms, double nd1,
                     double nd2) {
  // S e^((b - r) T) is the discounted forward price; with b = r it is S itself.
  const double forwardPart = asset * terms.carryFactor;
  const double strikePart = strike * terms.discount;
  if (isPut) return strikePart * (1.0 - nd2) - forwardPart * (1.0 - nd1);
  return forwardPart * nd1 - strikePart * nd2;
}

}  // namespace

double IntrinsicValue(bool isPut, double asset, double strike) {
  return isPut ? std::max(strike - asset, 0.0) : std::max(asset - strike, 0.0);
}

double CostOfCarryValue(bool isPut, double asset, double strike, double years, double rate,
                        double carry, double volatility) {
  const CCarryTerms terms = CarryTerms(asset, strike, years, rate, carry, volatility);
  return EuropeanValue(isPut, asset, strike, terms, CumulativeNormal(terms.d1),
                       CumulativeNormal(terms.d2));
}

COptionModelValues CostOfCarryValueAndGreeks(bool isPut, double asset, double strike, double years,
                                             double rate, double carry, double volatility) {
  const CCarryTerms terms = CarryTerms(asset, strike, years, rate, carry, volatility);
  const CNormalValues at1 = NormalValuesAt(terms.d1);
  const double nd1 = at1.cumulative;
  const double nd2 = CumulativeNormal(terms.d2);
  const double forwardPart = asset * terms.carryFactor;
  const double strikePart = strike * terms.discount;
  // This time-decay term is the same for calls and puts; each side then adds its own carry and
  // discount terms.
  const double decay = -forwardPart * at1.density * volatility / (2.0 * terms.sqrtYears);

  COptionModelValues out;
  out.value = EuropeanValue(isPut, asset, strike, terms, nd1, nd2);
  out.gamma = terms.carryFactor * at1.density / (asset * volatility * terms.sqrtYears);
  // The factor 0.01 gives vega per percentage point of volatility; rho is scaled the same way
  // below.
  out.vega = forwardPart * at1.density * terms.sqrtYears * 0.01;
  double yearlyTheta;
  if (isPut) {
    // This equals -e^((b - r) T) N(-d1), by the same 1 - N(x) identity the value uses.
    out.delta = terms.carryFactor * (nd1 - 1.0);
    yearlyTheta =
        decay + (carry - rate) * forwardPart * (1.0 - nd1) + rate * strikePart * (1.0 - nd2);
    out.rho = -years * strikePart * (1.0 - nd2) * 0.01;
  } else {
    out.delta = terms.carryFactor * nd1;
    yearlyTheta = decay - (carry - rate) * forwardPart * nd1 - rate * strikePart * nd2;
    out.rho = years * strikePart * nd2 * 0.01;
  }
  // yearlyTheta is per year; kYearsPerDay turns it into the change per calendar day.
  out.theta = yearlyTheta * kYearsPerDay;
  return out;
}

bool BlackScholesPrice(int days, bool isPut, double strike, double asset, double rate,
                       double volatility, double& value) {
  if (days <= 0 || strike <= 0.0 || asset <= 0.0 || volatility <= 0.0) {
    value = 0.0;
    return false;
  }
  // Years are days / 365, so 30 days gives about 0.0822 years. The rate itself is never checked.
  value = CostOfCarryValue(isPut, asset, strike, days * kYearsPerDay, rate, rate, volatility);
  return true;
}
