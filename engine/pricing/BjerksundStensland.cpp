#include "engine/pricing/BjerksundStensland.h"

#include <algorithm>
#include <cmath>

#include "engine/pricing/CumulativeNormal.h"
#include "engine/pricing/EuropeanOption.h"

namespace {

// e^logFactor x probability, formed in logarithms: at low volatility the factor alone leaves the
// range of a double (and a probability of 0 beside an infinite factor would give NaN) while the
// product stays small.
double ScaledProbability(double logFactor, double probability) {
  if (probability <= 0.0) return 0.0;
  return std::exp(logFactor + std::log(probability));
}

// phi / base^gamma: the power of the asset is taken relative to `base`. With gamma = beta, which
// reaches the hundreds at low volatility, asset^beta overflows while (asset / trigger)^beta does
// not; so do (trigger / asset)^kappa and e^(lambda T), which the two terms take in logarithms.
double RelativePhi(double asset, double base, double years, double gamma, double barrier,
                   double trigger, double rate, double carry, double volatility) {
  const double variance = volatility * volatility;
  const double spread = volatility * std::sqrt(years);
  const double lambda = -rate + gamma * carry + gamma * (gamma - 1.0) * variance / 2.0;
  const double d =
      -(std::log(asset / barrier) + (carry + (gamma - 0.5) * variance) * years) / spread;
  const double kappa = 2.0 * carry / variance + (2.0 * gamma - 1.0);
  const double logRatio = std::log(trigger / asset);
  const double logScale = lambda * years + gamma * std::log(asset / base);
  return ScaledProbability(logScale, CumulativeNormal(d)) -
         ScaledProbability(logScale + kappa * logRatio,
                           CumulativeNormal(d - 2.0 * logRatio / spread));
}

double CallApproximation(double asset, double strike, double years, double rate, double carry,
                         double volatility) {
  if (carry >= rate) return CostOfCarryValue(false, asset, strike, years, rate, carry, volatility);

  const double variance = volatility * volatility;
  const double beta = (0.5 - carry / variance) +
                      std::sqrt(std::pow(carry / variance - 0.5, 2.0) + 2.0 * rate / variance);
  const double boundaryAtInfinity = beta / (beta - 1.0) * strike;
  const double boundaryAtExpiry = std::max(strike, rate * strike / (rate - carry));
  const double h = -(carry * years + 2.0 * volatility * std::sqrt(years)) * boundaryAtExpiry /
                   (boundaryAtInfinity - boundaryAtExpiry);
  const double trigger =
      boundaryAtExpiry + (boundaryAtInfinity - boundaryAtExpiry) * (1.0 - std::exp(h));
  // A trigger at or below the strike (a carry far below the rate against the volatility) would
  // exercise at a loss: the approximation does not apply. The European value and the exercise
  // value are both lower bounds of the American value; the larger of the two stands in.
  if (!(trigger > strike)) {
    return std::max(CostOfCarryValue(false, asset, strike, years, rate, carry, volatility),
                    IntrinsicValue(false, asset, strike));
  }
  if (asset >= trigger) return asset - strike;

  // alpha S^beta - alpha phi(S, T, beta, I, I) with alpha = (I - K) I^-beta, both terms taken
  // relative to the trigger so that neither power leaves the range of a double.
  const auto phi = [&](double gamma, double barrier) {
    return RelativePhi(asset, 1.0, years, gamma, barrier, trigger, rate, carry, volatility);
  };
  const double exerciseTerms =
      (trigger - strike) *
      (std::pow(asset / trigger, beta) -
       RelativePhi(asset, trigger, years, beta, trigger, trigger, rate, carry, volatility));
  return exerciseTerms + phi(1.0, trigger) - phi(1.0, strike) - strike * phi(0.0, trigger) +
         strike * phi(0.0, strike);
}

}  // namespace

double BjerksundStenslandPhi(double asset, double years, double gamma, double barrier,
                             double trigger, double rate, double carry, double volatility) {
  return RelativePhi(asset, 1.0, years, gamma, barrier, trigger, rate, carry, volatility);
}

double BjerksundStenslandCall(double asset, double strike, double years, double rate, double carry,
                              double volatility) {
  // The holder may exercise at once and may abandon the option, so its value is never below the
  // exercise value nor below nothing. The approximation's flat boundary can leave it a little
  // under the exercise value (low volatility over long times), and far out of the money its terms
  // cancel to rounding noise a hair below 0.
  return std::max(CallApproximation(asset, strike, years, rate, carry, volatility),
                  IntrinsicValue(false, asset, strike));
}
