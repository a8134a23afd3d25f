#include "engine/values/Rounding.h"

#include <cfloat>
#include <cmath>
#include <cstdint>

namespace {

constexpr int kMaxDecimalsInInt = 9;  // 10^9 is the largest power of ten in a 32-bit int

// At or past this magnitude a double has no fractional digits left to round.
constexpr double kNoFractionBits = 4503599627370496.0;  // 2^52

double RoundToWhole(double integral, double fraction) {
  if (std::fabs(fraction) >= 0.5) {
    return integral + std::copysign(1.0, fraction);
  }
  return integral;
}

double PowerOfTen(int decimals) {
  if (decimals <= kMaxDecimalsInInt) {
    return IntPower(10, decimals);
  }
  double power = 1.0;
  for (int i = 0; i < decimals && std::isfinite(power); ++i) {
    power *= 10.0;
  }
  return power;
}

}  // namespace

double RoundTo(double value, int decimals) {
  if (value == DBL_MAX) {
    return value;
  }
  double integral = 0.0;
  const double fraction = std::modf(value, &integral);
  if (decimals <= 0) {
    return RoundToWhole(integral, fraction);
  }
  const double power = PowerOfTen(decimals);
  const double scaled = std::fabs(fraction) * power;
  if (!std::isfinite(scaled) || scaled >= kNoFractionBits) {
    return value;  // finer than the value's own precision: nothing to round
  }
  const double rounded = RoundTo(scaled, 0);
  return integral + std::copysign(rounded / power, fraction);
}

int IntPower(int base, int exponent) {
  std::uint32_t result = 1;
  std::uint32_t factor = static_cast<std::uint32_t>(base);
  // The magnitude of INT_MIN does not fit an int; take it unsigned.
  std::uint32_t remaining = exponent < 0 ? 0u - static_cast<std::uint32_t>(exponent)
                                         : static_cast<std::uint32_t>(exponent);
  while (remaining != 0) {
    if (remaining & 1u) {
      result *= factor;
    }
    factor *= factor;
    remaining >>= 1;
  }
  const int power = static_cast<int>(result);
  if (exponent >= 0) {
    return power;
  }
  if (power == 1 || power == -1) {
    return power;  // 1 / power, exactly
  }
  return 0;  // |power| > 1, or a zero base whose reciprocal does not exist
}
