#include "engine/pricing/BjerksundStensland.h"

#include <algorithm>
#include <cmath>

#include "engine/pricing/CumulativeNormal.h"
#include "engine/pricing/EuropeanOption.h"

double BjerksundStenslandPhi(double asset, double years, double gamma, double barrier,
                             double trigger, double rate, double carry, double volatility) {
  const double variance = volatility * volatility;
  const double spread = volatility * std::sqrt(years);
  const double lambda = -rate + gamma * carry + gamma * (gamma - 1.0) * variance / 2.0;
  const double d = -(std::log(asset / barrier) + (carry + (gamma - 0.5) * variance) * years) / spread;
  const double kappa = 2.0 * carry / variance + (2.0 * gamma - 1.0);
  const double ratio = trigger / asset;
  return std::exp(lambda * years) * std::pow(asset, gamma) *
         (CumulativeNormal(d) -
          std::pow(ratio, kappa) * CumulativeNormal(d - 2.0 * std::log(ratio) / spread));
}

double BjerksundStenslandCall(double asset, double strike, double years, double rate, double carry,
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
  if (asset >= trigger) return asset - strike;

  const double alpha = (trigger - strike) * std::pow(trigger, -beta);
  const auto phi = [&](double gamma, double barrier) {
    return BjerksundStenslandPhi(asset, years, gamma, barrier, trigger, rate, carry, volatility);
  };
  return alpha * std::pow(asset, beta) - alpha * phi(beta, trigger) + phi(1.0, trigger) -
         phi(1.0, strike) - strike * phi(0.0, trigger) + strike * phi(0.0, strike);
}
