/*
 * Prices European options in closed form. BlackScholesValue discounts the spot by the yield and
 * the strike by the rate. It then returns either the discounted intrinsic value or both terms
 * weighted by NormalCdf probabilities. SmileVolatility supplies the per-strike volatility that a
 * caller puts into OptionInputs.
 */
#include "tools/dalmux/OptionPricer.h"

#include <algorithm>
#include <cmath>

namespace dalmux {

double NormalCdf(double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); }

double BlackScholesValue(const OptionInputs& in) {
  const double discountRate = std::exp(-in.rate * in.years);
  const double discountYield = std::exp(-in.yield * in.years);
  const double forwardSpot = in.spot * discountYield;
  const double presentStrike = in.strike * discountRate;
  const double deviation = in.volatility * std::sqrt(std::max(in.years, 0.0));
  // With no time, no volatility or a non-positive price, the log and division below are undefined,
  // so the forward intrinsic value is used; e.g. a call with spot 100, strike 90 and zero rates
  // gives 10.
  if (deviation <= 0 || in.spot <= 0 || in.strike <= 0) {
    const double intrinsic = in.call ? forwardSpot - presentStrike : presentStrike - forwardSpot;
    return std::max(intrinsic, 0.0);
  }
  const double d1 = (std::log(in.spot / in.strike) + (in.rate - in.yield) * in.years) / deviation + 0.5 * deviation;
  const double d2 = d1 - deviation;
  if (in.call) return forwardSpot * NormalCdf(d1) - presentStrike * NormalCdf(d2);
  return presentStrike * NormalCdf(-d2) - forwardSpot * NormalCdf(-d1);
}

double SmileVolatility(double atmVolatility, double forward, double strike, double years) {
  constexpr double kSkew = -0.35;
  constexpr double kCurvature = 0.9;
  if (forward <= 0 || strike <= 0) return atmVolatility;
  // Time is floored at one day so expiring strikes are not divided by zero; e.g. strike 110,
  // forward 100, one year gives scaled 0.095 and factor about 0.975.
  const double scaled = std::log(strike / forward) / std::sqrt(std::max(years, 1.0 / 365.0));
  const double factor = 1.0 + kSkew * scaled + kCurvature * scaled * scaled;
  return atmVolatility * std::clamp(factor, 0.2, 3.0);
}

}  // namespace dalmux
