#include "engine/values/Rounding.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

namespace {

TEST(RoundToTest, RoundsHalfAwayFromZeroOnTheFraction) {
  struct Case {
    double value;
    int decimals;
    double expected;
  };
  const Case cases[] = {
      {2.5, 0, 3.0},
      {-2.5, 0, -3.0},
      {0.5, 0, 1.0},
      {-0.5, 0, -1.0},
      {2.4999, 0, 2.0},
      {-1.005, 0, -1.0},
      {-1.5, 0, -2.0},
      {2.375, 2, 2.38},   // exact half in binary
      {-2.375, 2, -2.38},
      {-0.125, 2, -0.13},
      // The decision is taken on the fraction times 10^n, so the binary value decides:
      {2.345, 2, 2.35},   // stored as 2.34500000000000019..., just above the half
      {2.675, 2, 2.67},   // stored as 2.67499999999999982..., just below
      {-2.675, 2, -2.67},
      {1.005, 2, 1.0},    // stored as 1.00499999999999989...
      {1234567.125, 2, 1234567.13},
      {1.2, 3, 1.2},
      {2.5, -1, 3.0},     // a negative count rounds to whole numbers
      // Counts past a 32-bit power of ten.
      {3.14159265358979, 12, 3.14159265359},
      {-3.14159265358979, 12, -3.14159265359},
      {0.123456789012344, 13, 0.1234567890123},
      {1.25, 30, 1.25},
      {-1.25, 400, -1.25},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(RoundTo(c.value, c.decimals), c.expected) << c.value << " to " << c.decimals;
  }
}

TEST(RoundToTest, MissingValueAndNonFiniteValuesPassThrough) {
  for (int decimals : {0, 2, 9, 10, 20}) {
    EXPECT_EQ(RoundTo(DBL_MAX, decimals), DBL_MAX) << decimals;
    EXPECT_EQ(RoundTo(std::numeric_limits<double>::infinity(), decimals),
              std::numeric_limits<double>::infinity());
    EXPECT_TRUE(std::isnan(RoundTo(std::numeric_limits<double>::quiet_NaN(), decimals)));
  }
}

TEST(IntPowerTest, SquareAndMultiplyWithIntegerReciprocals) {
  struct Case {
    int base;
    int exponent;
    int expected;
  };
  const Case cases[] = {
      {10, 3, 1000}, {10, 9, 1000000000}, {2, 0, 1}, {3, 4, 81}, {-2, 3, -8}, {-2, 4, 16},
      {10, -1, 0},   {-1, -3, -1},        {-1, -2, 1}, {1, -5, 1}, {0, -1, 0}, {0, 0, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IntPower(c.base, c.exponent), c.expected) << c.base << "^" << c.exponent;
  }
}

}  // namespace
