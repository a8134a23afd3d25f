/*
 * Checks the engine's normal distribution functions against closed forms built from std::erfc and
 * std::exp. The cumulative polynomial must stay within its stated error over [-8, 8] and give
 * exactly 1 and 0 far out. The lower half must be the exact complement of the upper half.
 * NormalValuesAt must equal the two separate calls bit for bit.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/pricing/CumulativeNormal.h"

namespace {

// The polynomial's documented bound on its absolute error.
constexpr double kPolynomialError = 7.5e-8;

// The identity Φ(x) = erfc(−x/√2)/2 keeps precision in the lower tail, where 1 − erf would cancel.
double ExactCumulative(double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); }

double ExactDensity(double x) { return std::exp(-x * x / 2.0) / std::sqrt(2.0 * M_PI); }

TEST(CumulativeNormalTest, StaysWithinThePolynomialErrorOfTheExactDistribution) {
  EXPECT_NEAR(CumulativeNormal(0.0), 0.5, kPolynomialError);
  // About 1600 points. ASSERT stops at the first miss instead of flooding the log.
  for (double x = -8.0; x <= 8.0; x += 0.01) {
    ASSERT_NEAR(CumulativeNormal(x), ExactCumulative(x), kPolynomialError) << "x = " << x;
  }
  EXPECT_EQ(CumulativeNormal(40.0), 1.0);
  EXPECT_EQ(CumulativeNormal(-40.0), 0.0);
}

TEST(CumulativeNormalTest, LowerHalfIsTheComplementOfTheUpperHalf) {
  for (double x : {0.05, 0.3, 1.0, 1.7, 2.5, 4.0}) {
    // Exact equality, not a tolerance: the lower half must be computed as 1 minus the upper half.
    EXPECT_EQ(CumulativeNormal(-x), 1.0 - CumulativeNormal(x)) << "x = " << x;
  }
}

TEST(CumulativeNormalTest, DensityMatchesTheExactDensity) {
  for (double x : {-3.0, -1.2, 0.0, 0.4, 2.2}) {
    EXPECT_NEAR(NormalDensity(x), ExactDensity(x), 1e-11) << "x = " << x;
  }
}

TEST(CumulativeNormalTest, SharedEvaluationGivesTheSameNumbersAsTheSeparateOnes) {
  for (double x : {-2.3, -0.1, 0.0, 0.7, 3.1}) {
    const CNormalValues both = NormalValuesAt(x);
    EXPECT_EQ(both.cumulative, CumulativeNormal(x));
    EXPECT_EQ(both.density, NormalDensity(x));
  }
}

}  // namespace
