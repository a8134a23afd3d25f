/*
 * Divides the capital by the per-count cost and caps the result by a 32-bit quantity limit. It
 * then rounds down to whole 100-unit contracts, stepping down until the product fits the capital.
 */
#include "engine/spreadfinder/CapitalSizing.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
constexpr std::int64_t kContract = 100;
}

std::int32_t SizeToCapital(double costPerCount, std::int32_t capital, std::int32_t largestCount) {
  // A NaN cost fails the > test and sizes to 0.
  if (!(costPerCount > 0.0) || !std::isfinite(costPerCount) || capital <= 0) return 0;
  const double affordable = std::floor(static_cast<double>(capital) / costPerCount);
  // A largestCount below 1 divides as 1.
  const std::int64_t quantityLimit = std::numeric_limits<std::int32_t>::max() / std::max<std::int32_t>(largestCount, 1);
  std::int64_t size = static_cast<std::int64_t>(std::min(affordable, static_cast<double>(quantityLimit)));
  // Capital 10000 at cost 33 gives 303, which becomes 300; 300 × 33 = 9900 fits.
  size -= size % kContract;
  // The quotient may round up across a whole number; the product decides.
  while (size > 0 && static_cast<double>(size) * costPerCount > static_cast<double>(capital)) size -= kContract;
  return static_cast<std::int32_t>(size);
}
