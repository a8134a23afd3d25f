#pragma once
// Option prices made at known volatilities, for the chain tests: the textbook European value at a
// zero rate with the exact normal distribution, independent of the engine's own formulas.

#include <cmath>

inline double ZeroRateValue(bool isPut, double asset, double strike, int days, double volatility) {
  const double years = days / 365.0;
  const double spread = volatility * std::sqrt(years);
  const double d1 = (std::log(asset / strike) + 0.5 * volatility * volatility * years) / spread;
  const double d2 = d1 - spread;
  const auto normal = [](double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); };
  return isPut ? strike * normal(-d2) - asset * normal(-d1) : asset * normal(d1) - strike * normal(d2);
}
