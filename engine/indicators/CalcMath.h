#pragma once
// Maths helpers of the indicator library; results are calculation values.

#include <initializer_list>

#include "engine/indicators/CalcValue.h"

// The real square root; a value below 0 is a calculation error.
CCalcValue SquareRoot(const CCalcValue& value);
// The real natural logarithm; a value of 0 or below is a calculation error.
CCalcValue NaturalLog(const CCalcValue& value);
// A negative value times integer -1 (an integer stays integer); any other value unchanged.
CCalcValue AbsoluteValue(const CCalcValue& value);
// The smallest of 9999999 and the first `count` (truncated) values, as a real; real 0 when count is
// 0 or below. Never above 9999999.
CCalcValue MinimumOf(double count, std::initializer_list<double> values);
// The largest of 0 and the first `count` (truncated) values, as a real; real 0 when count is below
// 1. Never below 0.
CCalcValue MaximumOf(double count, std::initializer_list<double> values);
