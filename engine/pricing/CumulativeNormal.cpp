#include "engine/pricing/CumulativeNormal.h"

#include <cmath>

namespace {

// 1/sqrt(2 pi) in full double precision, inside the distribution function.
constexpr double kDistributionScale = 0.39894228034270457;
// The shorter constant the greeks have always used for the density.
constexpr double kDensityScale = 0.398942280407;

double HalfSquareExponential(double x) { return std::exp(-x * x / 2.0); }

double CumulativeFromExponential(double x, double exponential) {
  const double t = 1.0 / (1.0 + 0.2316419 * std::fabs(x));
  const double z = kDistributionScale * exponential;
  const double c =
      1.0 - z * t *
                (0.31938153 +
                 t * (-0.356563782 + t * (1.781477937 + t * (-1.821255978 + t * 1.330274429))));
  return x >= 0.0 ? c : 1.0 - c;
}

}  // namespace

double CumulativeNormal(double x) { return CumulativeFromExponential(x, HalfSquareExponential(x)); }

double NormalDensity(double x) { return kDensityScale * HalfSquareExponential(x); }

CNormalValues NormalValuesAt(double x) {
  const double exponential = HalfSquareExponential(x);
  return {CumulativeFromExponential(x, exponential), kDensityScale * exponential};
}
