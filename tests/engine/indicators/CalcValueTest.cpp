/*
 * Checks the arithmetic, comparison and conversion rules of CCalcValue, which holds either an
 * integer or a real and reports which through IsInteger. A parameterized suite runs each case's
 * lambda, then checks the kind of the result, its value through AsDouble and, for integer results,
 * IntValue. Separate tests cover integer division by integer zero throwing kCalcError as an int,
 * construction clearing the unused field, comparisons across kinds and with NaN, and the
 * truncating, saturating ToInt.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <ostream>
#include <string>

#include "engine/indicators/CalcValue.h"

namespace {

constexpr int kIntMax = std::numeric_limits<int>::max();
constexpr int kIntMin = std::numeric_limits<int>::min();
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// One row of the table: the lambda builds the value under test, and expected is a double so that
// both kinds compare against one field.
struct ArithmeticCase {
  std::string name;
  std::function<CCalcValue()> compute;
  bool integer;
  double expected;
};

// Lets gtest print a failing parameter by its name instead of the raw bytes of the struct and its
// std::function.
void PrintTo(const ArithmeticCase& c, std::ostream* out) { *out << c.name; }

class CalcValueArithmetic : public testing::TestWithParam<ArithmeticCase> {};

TEST_P(CalcValueArithmetic, GivesKindAndValue) {
  const ArithmeticCase& c = GetParam();
  const CCalcValue result = c.compute();
  EXPECT_EQ(result.IsInteger(), c.integer);
  // Infinite expectations are compared exactly with EXPECT_EQ, and finite ones with the small
  // tolerance of EXPECT_DOUBLE_EQ.
  if (std::isinf(c.expected)) {
    EXPECT_EQ(result.AsDouble(), c.expected);
  } else {
    EXPECT_DOUBLE_EQ(result.AsDouble(), c.expected);
  }
  // The cast is exact for every integer case in the table, since each holds a whole number within
  // int range, down to kIntMin.
  if (c.integer) {
    EXPECT_EQ(result.IntValue(), static_cast<int>(c.expected));
  }
}

// The last argument names each instantiation after its case, for example
// Cases/CalcValueArithmetic.GivesKindAndValue/IntPlusInt, so the names must stay unique
// identifiers.
INSTANTIATE_TEST_SUITE_P(
    Cases, CalcValueArithmetic,
    testing::Values(
        ArithmeticCase{"NewValueIsIntegerZero", [] { return CCalcValue(); }, true, 0},
        ArithmeticCase{"IntPlusInt", [] { return CCalcValue(2) + CCalcValue(3); }, true, 5},
        ArithmeticCase{"IntPlusReal", [] { return CCalcValue(2) + CCalcValue(0.5); }, false, 2.5},
        ArithmeticCase{"IntTimesRealWholeStaysReal", [] { return CCalcValue(2) * CCalcValue(2.0); }, false, 4},
        ArithmeticCase{"IntMinusInt", [] { return CCalcValue(2) - CCalcValue(5); }, true, -3},
        ArithmeticCase{"ExactQuotient", [] { return CCalcValue(6) / CCalcValue(2); }, true, 3},
        ArithmeticCase{"InexactQuotientIsReal", [] { return CCalcValue(7) / CCalcValue(2); }, false, 3.5},
        ArithmeticCase{"NegativeInexactQuotient", [] { return CCalcValue(-7) / CCalcValue(2); }, false, -3.5},
        ArithmeticCase{"RealDividend", [] { return CCalcValue(7.0) / CCalcValue(2); }, false, 3.5},
        ArithmeticCase{"RealByZeroIsInfinite", [] { return CCalcValue(7.0) / CCalcValue(0); }, false, kInf},
        ArithmeticCase{"IntByRealZeroIsInfinite", [] { return CCalcValue(7) / CCalcValue(0.0); }, false, kInf},
        // Integer results beyond 32 bits become the exact real result instead of wrapping.
        ArithmeticCase{"SumPastIntMax", [] { return CCalcValue(kIntMax) + CCalcValue(1); }, false, 2147483648.0},
        ArithmeticCase{"DifferencePastIntMin", [] { return CCalcValue(kIntMin) - CCalcValue(1); }, false,
                       -2147483649.0},
        ArithmeticCase{"ProductPast32Bits", [] { return CCalcValue(65536) * CCalcValue(65536); }, false,
                       4294967296.0},
        ArithmeticCase{"IntMinByMinusOne", [] { return CCalcValue(kIntMin) / CCalcValue(-1); }, false, 2147483648.0},
        ArithmeticCase{"IntMinByOne", [] { return CCalcValue(kIntMin) / CCalcValue(1); }, true, kIntMin},
        ArithmeticCase{"CompoundAdd", [] { CCalcValue v(1); v += CCalcValue(0.25); return v; }, false, 1.25},
        ArithmeticCase{"CompoundDivideExact", [] { CCalcValue v(9); v /= CCalcValue(3); return v; }, true, 3},
        ArithmeticCase{"PostIncrementKeepsReal", [] { CCalcValue v(1.5); v++; return v; }, false, 2.5},
        ArithmeticCase{"PostIncrementReturnsOld", [] { CCalcValue v(4); return v++; }, true, 4},
        ArithmeticCase{"PostDecrementInt", [] { CCalcValue v(4); v--; return v; }, true, 3},
        ArithmeticCase{"PostIncrementAtIntMax", [] { CCalcValue v(kIntMax); v++; return v; }, false, 2147483648.0}),
    [](const testing::TestParamInfo<ArithmeticCase>& info) { return info.param.name; });

// Real division by zero gives infinity, but integer by integer zero throws an int. The catch
// checks that the thrown value is kCalcError, and the second check expects the compound operator
// to throw too.
TEST(CalcValue, IntegerDivisionByIntegerZeroIsTheCalculationError) {
  try {
    (void)(CCalcValue(7) / CCalcValue(0));
    FAIL() << "no error";
  } catch (int error) {
    EXPECT_EQ(error, kCalcError);
  }
  CCalcValue zero(0);
  EXPECT_THROW(zero /= CCalcValue(0), int);
}

TEST(CalcValue, ConstructionFromEachKindClearsTheOtherField) {
  const CCalcValue integer(5);
  EXPECT_TRUE(integer.IsInteger());
  EXPECT_EQ(integer.RealValue(), 0.0);
  const CCalcValue real(2.5);
  EXPECT_FALSE(real.IsInteger());
  EXPECT_EQ(real.IntValue(), 0);
  // Pins the size of the value at 16 bytes.
  EXPECT_EQ(sizeof(CCalcValue), 16u);
}

TEST(CalcValue, ComparesAcrossKinds) {
  const CCalcValue two(2);
  const CCalcValue twoReal(2.0);
  EXPECT_TRUE(two == twoReal);
  EXPECT_TRUE(two <= twoReal);
  EXPECT_FALSE(two != twoReal);
  EXPECT_FALSE(two < twoReal);
  EXPECT_TRUE(CCalcValue(1) < CCalcValue(1.5));
  EXPECT_TRUE(CCalcValue(2.5) > CCalcValue(2));
  EXPECT_TRUE(CCalcValue(kIntMax) > CCalcValue(kIntMax - 1));
}

// Here > and >= act as the negations of <= and <, not as IEEE comparisons: nan > one and one > nan
// are both expected true.
TEST(CalcValue, NotANumberMakesLessEqualAndEqualFalseAndTheirNegationsTrue) {
  const CCalcValue nan(kNaN);
  const CCalcValue one(1);
  EXPECT_FALSE(nan < one);
  EXPECT_FALSE(nan <= one);
  EXPECT_FALSE(nan == one);
  EXPECT_TRUE(nan != one);
  EXPECT_TRUE(nan > one);
  EXPECT_TRUE(nan >= one);
  EXPECT_TRUE(one > nan);
}

struct ConversionCase {
  CCalcValue value;
  int expected;
};

// Reals truncate toward zero, so -2.9 gives -2. Values past the int range clamp to kIntMax or
// kIntMin, infinity gives kIntMax and NaN gives 0; 2147483647.5 truncates to kIntMax.
TEST(CalcValue, ConvertsToIntTruncatingAndSaturating) {
  const ConversionCase cases[] = {
      {CCalcValue(7), 7},        {CCalcValue(2.9), 2},          {CCalcValue(-2.9), -2},
      {CCalcValue(1e20), kIntMax}, {CCalcValue(-1e20), kIntMin}, {CCalcValue(kInf), kIntMax},
      {CCalcValue(kNaN), 0},     {CCalcValue(2147483647.5), kIntMax},
  };
  // Streams the input as a double so that a failing row can be told apart.
  for (const ConversionCase& c : cases) EXPECT_EQ(c.value.ToInt(), c.expected) << c.value.AsDouble();
}

}  // namespace
