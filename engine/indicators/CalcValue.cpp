/*
 * Out-of-line parts of the calculation value: throwing the shared error and the saturating int
 * conversion.
 */
#include "engine/indicators/CalcValue.h"

#include <cmath>

void ThrowCalcError() { throw kCalcError; }

int CCalcValue::ToInt() const {
  if (IsInteger()) return m_iValue;
  if (std::isnan(m_dValue)) return 0;
  constexpr double kLowest = static_cast<double>(std::numeric_limits<int>::min());
  constexpr double kHighest = static_cast<double>(std::numeric_limits<int>::max());
  // The clamps come before the cast because converting an out-of-range double to int is undefined.
  if (m_dValue <= kLowest) return std::numeric_limits<int>::min();
  if (m_dValue >= kHighest) return std::numeric_limits<int>::max();
  return static_cast<int>(m_dValue);
}
