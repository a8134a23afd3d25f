/*
 * Wraps the standard square root and logarithm for calculation values, throwing the calculation
 * error outside their domains. It also takes bounded minima and maxima of a leading count of
 * doubles, using TakenCount to decide how many to read.
 */
#include "engine/indicators/CalcMath.h"

#include <algorithm>
#include <cmath>

namespace {

// How many of the values a count takes: the count truncated, at most the values given.
std::size_t TakenCount(double count, std::size_t available) {
  const double truncated = std::trunc(count);
  // The negated test also turns a NaN count into 0. A count of 2.7 over five values truncates to
  // 2, so two are read.
  if (!(truncated >= 1.0)) return 0;
  if (truncated >= static_cast<double>(available)) return available;
  return static_cast<std::size_t>(truncated);
}

}  // namespace

CCalcValue SquareRoot(const CCalcValue& value) {
  if (value < CCalcValue(0)) ThrowCalcError();
  return CCalcValue(std::sqrt(value.AsDouble()));
}

CCalcValue NaturalLog(const CCalcValue& value) {
  if (value <= CCalcValue(0)) ThrowCalcError();
  return CCalcValue(std::log(value.AsDouble()));
}

CCalcValue AbsoluteValue(const CCalcValue& value) {
  if (value < CCalcValue(0)) return value * CCalcValue(-1);
  return value;
}

CCalcValue MinimumOf(double count, std::initializer_list<double> values) {
  // A count above 0 but below 1 passes this test yet takes no value, so it yields 9999999.
  if (count <= 0.0) return CCalcValue(0.0);
  const std::size_t taken = TakenCount(count, values.size());
  double smallest = 9999999.0;
  for (std::size_t i = 0; i < taken; ++i) smallest = std::min(smallest, values.begin()[i]);
  return CCalcValue(smallest);
}

CCalcValue MaximumOf(double count, std::initializer_list<double> values) {
  const std::size_t taken = TakenCount(count, values.size());
  if (taken == 0) return CCalcValue(0.0);
  double largest = 0.0;
  for (std::size_t i = 0; i < taken; ++i) largest = std::max(largest, values.begin()[i]);
  return CCalcValue(largest);
}
