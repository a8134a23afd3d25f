#pragma once
// How many units of a combination a capital buys: the per-count cost of its legs divided into the
// capital, rounded down to whole 100-unit contracts, never spending more than the capital.

#include <cstdint>

// 0 when the capital buys no whole contract, or when the cost is not positive and finite. The size is
// kept small enough that largestCount times it still fits a 32-bit quantity.
std::int32_t SizeToCapital(double costPerCount, std::int32_t capital, std::int32_t largestCount);
