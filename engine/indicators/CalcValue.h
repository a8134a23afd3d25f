#pragma once
// The number of the indicator library: an integer or a real. Arithmetic stays integer while both
// operands are integers (a quotient only when the division is exact); comparisons work across the
// two kinds. A new value is integer 0.

#include <cstdint>
#include <limits>

// The calculation error: indicator functions throw this plain int on too few bars and on domain
// errors (negative root, logarithm of 0 or below, integer division by integer 0).
inline constexpr int kCalcError = 0;
[[noreturn]] void ThrowCalcError();

class CCalcValue {
 public:
  CCalcValue() = default;
  CCalcValue(int value) : m_iValue(value) {}  // NOLINT: an int literal is an integer value
  CCalcValue(double value) : m_bInteger(0), m_dValue(value) {}  // NOLINT: a double literal is a real value

  bool IsInteger() const { return m_bInteger != 0; }
  int IntValue() const { return m_iValue; }
  double RealValue() const { return m_dValue; }

  // The value as a double (an integer converted exactly).
  double AsDouble() const { return IsInteger() ? static_cast<double>(m_iValue) : m_dValue; }
  // The value as an int for lengths and bars-ago counts: a real is truncated toward zero; a real
  // beyond the int range saturates at its end, and not-a-number gives 0.
  int ToInt() const;

  CCalcValue& operator+=(const CCalcValue& other);
  CCalcValue& operator-=(const CCalcValue& other);
  CCalcValue& operator*=(const CCalcValue& other);
  CCalcValue& operator/=(const CCalcValue& other);
  CCalcValue operator++(int);  // adds integer 1, returns the old value
  CCalcValue operator--(int);  // subtracts integer 1, returns the old value

  friend CCalcValue operator+(const CCalcValue& a, const CCalcValue& b);
  friend CCalcValue operator-(const CCalcValue& a, const CCalcValue& b);
  friend CCalcValue operator*(const CCalcValue& a, const CCalcValue& b);
  friend CCalcValue operator/(const CCalcValue& a, const CCalcValue& b);

  // Two integers compare as integers, anything else as doubles. `>` is "not <=" and `>=` is "not <",
  // so against not-a-number `<`, `<=` and `==` are false while `>`, `>=` and `!=` are true.
  friend bool operator<(const CCalcValue& a, const CCalcValue& b);
  friend bool operator<=(const CCalcValue& a, const CCalcValue& b);
  friend bool operator>(const CCalcValue& a, const CCalcValue& b) { return !(a <= b); }
  friend bool operator>=(const CCalcValue& a, const CCalcValue& b) { return !(a < b); }
  friend bool operator==(const CCalcValue& a, const CCalcValue& b);
  friend bool operator!=(const CCalcValue& a, const CCalcValue& b);

 private:
  int m_bInteger = 1;
  std::int32_t m_iValue = 0;
  double m_dValue = 0.0;
};

// The operators are inline: the indicator functions run them in loops over their windows.

// Integer results that do not fit 32 bits become the exact real result instead of wrapping: a sum
// of volumes over many bars must not turn negative.
inline CCalcValue operator+(const CCalcValue& a, const CCalcValue& b) {
  if (a.IsInteger() && b.IsInteger()) {
    int sum = 0;
    if (!__builtin_add_overflow(a.m_iValue, b.m_iValue, &sum)) return CCalcValue(sum);
  }
  return CCalcValue(a.AsDouble() + b.AsDouble());
}

inline CCalcValue operator-(const CCalcValue& a, const CCalcValue& b) {
  if (a.IsInteger() && b.IsInteger()) {
    int difference = 0;
    if (!__builtin_sub_overflow(a.m_iValue, b.m_iValue, &difference)) return CCalcValue(difference);
  }
  return CCalcValue(a.AsDouble() - b.AsDouble());
}

inline CCalcValue operator*(const CCalcValue& a, const CCalcValue& b) {
  if (a.IsInteger() && b.IsInteger()) {
    int product = 0;
    if (!__builtin_mul_overflow(a.m_iValue, b.m_iValue, &product)) return CCalcValue(product);
  }
  return CCalcValue(a.AsDouble() * b.AsDouble());
}

inline CCalcValue operator/(const CCalcValue& a, const CCalcValue& b) {
  if (a.IsInteger() && b.IsInteger()) {
    if (b.m_iValue == 0) ThrowCalcError();
    // The most negative int divided by -1 has no int quotient; it falls through to the real one.
    const bool overflows = a.m_iValue == std::numeric_limits<int>::min() && b.m_iValue == -1;
    if (!overflows && a.m_iValue % b.m_iValue == 0) return CCalcValue(a.m_iValue / b.m_iValue);
  }
  return CCalcValue(a.AsDouble() / b.AsDouble());
}

inline CCalcValue& CCalcValue::operator+=(const CCalcValue& other) { return *this = *this + other; }
inline CCalcValue& CCalcValue::operator-=(const CCalcValue& other) { return *this = *this - other; }
inline CCalcValue& CCalcValue::operator*=(const CCalcValue& other) { return *this = *this * other; }
inline CCalcValue& CCalcValue::operator/=(const CCalcValue& other) { return *this = *this / other; }

inline CCalcValue CCalcValue::operator++(int) {
  CCalcValue old = *this;
  *this += CCalcValue(1);
  return old;
}

inline CCalcValue CCalcValue::operator--(int) {
  CCalcValue old = *this;
  *this -= CCalcValue(1);
  return old;
}

inline bool operator<(const CCalcValue& a, const CCalcValue& b) {
  if (a.IsInteger() && b.IsInteger()) return a.m_iValue < b.m_iValue;
  return a.AsDouble() < b.AsDouble();
}

inline bool operator<=(const CCalcValue& a, const CCalcValue& b) {
  if (a.IsInteger() && b.IsInteger()) return a.m_iValue <= b.m_iValue;
  return a.AsDouble() <= b.AsDouble();
}

inline bool operator==(const CCalcValue& a, const CCalcValue& b) {
  if (a.IsInteger() && b.IsInteger()) return a.m_iValue == b.m_iValue;
  return a.AsDouble() == b.AsDouble();
}

inline bool operator!=(const CCalcValue& a, const CCalcValue& b) {
  if (a.IsInteger() && b.IsInteger()) return a.m_iValue != b.m_iValue;
  return a.AsDouble() != b.AsDouble();
}
