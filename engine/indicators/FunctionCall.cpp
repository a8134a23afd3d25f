/*
 * Converts a loop bound into its iteration count.
 */
#include "engine/indicators/FunctionCall.h"

#include <cmath>
#include <limits>

int LoopCount(const CCalcValue& n) {
  if (n.IsInteger()) return n.IntValue() > 0 ? n.IntValue() : 0;
  const double bound = n.RealValue();
  if (!(bound > 0.0)) return 0;
  // A real bound counts up: 2.3 runs i = 0, 1, 2, which is three times.
  const double count = std::ceil(bound);
  if (count >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  return static_cast<int>(count);
}
