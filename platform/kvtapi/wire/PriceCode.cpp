/*
 * Converts between packed int32 prices and doubles: decimal codes scale by a power of ten, binary
 * codes by a power of two via ldexp.
 */
#include "platform/kvtapi/wire/PriceCode.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace plat::kvt {

bool IsKnownPriceCode(std::uint8_t code) { return code <= 9 || (code >= 0x11 && code <= 0x18); }

double PriceUnit(std::uint8_t code) {
  if (code <= 9) return std::pow(10.0, -static_cast<int>(code));
  if (code >= 0x11 && code <= 0x18) return std::ldexp(1.0, -(code - 0x10));
  return 0.0;
}

double PackedToDouble(std::int32_t packed, std::uint8_t code) {
  if (!IsKnownPriceCode(code)) return std::numeric_limits<double>::max();
  // Dividing by 10^code avoids the inexact 10^-code: packed 12345 with code 2 gives 123.45.
  if (code <= 9) return static_cast<double>(packed) / std::pow(10.0, code);  // exact decimal division
  return std::ldexp(static_cast<double>(packed), -(code - 0x10));
}

bool DoubleToPacked(double price, std::uint8_t code, std::int32_t& packed) {
  const double unit = PriceUnit(code);
  if (unit == 0.0 || !std::isfinite(price)) return false;
  // Rounds to the nearest unit: 1.26 with code 0x12 (unit 0.25) gives 5.04, packed 5.
  const double units = std::round(price / unit);
  if (units < std::numeric_limits<std::int32_t>::min() || units > std::numeric_limits<std::int32_t>::max()) return false;
  packed = static_cast<std::int32_t>(units);
  return true;
}

}  // namespace plat::kvt
