#include "engine/indicators/CalcValue.h"

#include <cmath>
#include <limits>

void ThrowCalcError() { throw kCalcError; }

int CCalcValue::ToInt() const {
  if (IsInteger()) return m_iValue;
  if (std::isnan(m_dValue)) return 0;
  constexpr double kLowest = static_cast<double>(std::numeric_limits<int>::min());
  constexpr double kHighest = static_cast<double>(std::numeric_limits<int>::max());
  if (m_dValue <= kLowest) return std::numeric_limits<int>::min();
  if (m_dValue >= kHighest) return std::numeric_limits<int>::max();
  return static_cast<int>(m_dValue);
}

// Integer results that do not fit 32 bits become the exact real result instead of wrapping: a sum
// of volumes over many bars must not turn negative.
CCalcValue operator+(const CCalcValue& a, const CCalcValue& b) {
  if (a.IsInteger() && b.IsInteger()) {
    int sum = 0;
    if (!__builtin_add_overflow(a.m_iValue, b.m_iValue, &sum)) return CCalcValue(sum);
  }
  return CCalcValue(a.AsDouble() + b.AsDouble());
}

CCalcValue operator-(const CCalcValue& a, const CCalcValue& b) {
  if (a.IsInteger() && b.IsInteger()) {
    int difference = 0;
    if (!__builtin_sub_overflow(a.m_iValue, b.m_iValue, &difference)) return CCalcValue(difference);
  }
  return CCalcValue(a.AsDouble() - b.AsDouble());
}

CCalcValue operator*(const CCalcValue& a, const CCalcValue& b) {
  if (a.IsInteger() && b.IsInteger()) {
    int product = 0;
    if (!__builtin_mul_overflow(a.m_iValue, b.m_iValue, &product)) return CCalcValue(product);
  }
  return CCalcValue(a.AsDouble() * b.AsDouble());
}

CCalcValue operator/(const CCalcValue& a, const CCalcValue& b) {
  if (a.IsInteger() && b.IsInteger()) {
    if (b.m_iValue == 0) ThrowCalcError();
    // The most negative int divided by -1 has no int quotient; it falls through to the real one.
    const bool overflows = a.m_iValue == std::numeric_limits<int>::min() && b.m_iValue == -1;
    if (!overflows && a.m_iValue % b.m_iValue == 0) return CCalcValue(a.m_iValue / b.m_iValue);
  }
  return CCalcValue(a.AsDouble() / b.AsDouble());
}

CCalcValue& CCalcValue::operator+=(const CCalcValue& other) { return *this = *this + other; }
CCalcValue& CCalcValue::operator-=(const CCalcValue& other) { return *this = *this - other; }
CCalcValue& CCalcValue::operator*=(const CCalcValue& other) { return *this = *this * other; }
CCalcValue& CCalcValue::operator/=(const CCalcValue& other) { return *this = *this / other; }

CCalcValue CCalcValue::operator++(int) {
  CCalcValue old = *this;
  *this += CCalcValue(1);
  return old;
}

CCalcValue CCalcValue::operator--(int) {
  CCalcValue old = *this;
  *this -= CCalcValue(1);
  return old;
}

bool operator<(const CCalcValue& a, const CCalcValue& b) {
  if (a.IsInteger() && b.IsInteger()) return a.m_iValue < b.m_iValue;
  return a.AsDouble() < b.AsDouble();
}

bool operator<=(const CCalcValue& a, const CCalcValue& b) {
  if (a.IsInteger() && b.IsInteger()) return a.m_iValue <= b.m_iValue;
  return a.AsDouble() <= b.AsDouble();
}

bool operator==(const CCalcValue& a, const CCalcValue& b) {
  if (a.IsInteger() && b.IsInteger()) return a.m_iValue == b.m_iValue;
  return a.AsDouble() == b.AsDouble();
}

bool operator!=(const CCalcValue& a, const CCalcValue& b) {
  if (a.IsInteger() && b.IsInteger()) return a.m_iValue != b.m_iValue;
  return a.AsDouble() != b.AsDouble();
}
