#pragma once
// Packed prices: an int32 count of price units, and a base code that names the unit.
//   codes 0 to 9:          a unit of 10^-code (code 2: cents)
//   codes 0x11 to 0x18:    a unit of 2^-(code-0x10) (0x12: quarters, 0x15: 32nds, 0x18: 256ths)
// Any other code has no unit: its prices convert to the missing value (the largest double).

#include <cstdint>

namespace plat::kvt {

inline constexpr std::uint8_t kPriceCodeCents = 2;
inline constexpr std::uint8_t kPriceCodeQuarters = 0x12;

bool IsKnownPriceCode(std::uint8_t code);
// The size of one unit of the code; 0 for an unknown code.
double PriceUnit(std::uint8_t code);
double PackedToDouble(std::int32_t packed, std::uint8_t code);
// The nearest packed value (half away from zero); false when the code is unknown or the price does
// not fit in 32 bits.
bool DoubleToPacked(double price, std::uint8_t code, std::int32_t& packed);

}  // namespace plat::kvt
