// The implied volatility search: prices made at a known volatility come back, and the cases in
// which no volatility, or none above the floor, explains the price.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/pricing/EuropeanOption.h"
#include "engine/volatility/ImpliedVolatility.h"
#include "tests/engine/volatility/ChainTestSupport.h"

namespace {

struct CRoundTrip {
  bool isPut;
  double strike;
  int days;
  double volatility;
};

class ImpliedVolatilityRoundTrip : public testing::TestWithParam<CRoundTrip> {};

TEST_P(ImpliedVolatilityRoundTrip, APriceMadeAtAVolatilityGivesItBack) {
  const CRoundTrip& c = GetParam();
  const double asset = 100.0;
  const double price = ZeroRateValue(c.isPut, asset, c.strike, c.days, c.volatility);
  double found = -1.0;
  ASSERT_TRUE(ImpliedVolatility(c.days, c.isPut, found, c.strike, asset, 0.0, price));
  // The search stops once the value is within 0.00001 of the price; its value at the volatility it
  // answers must be that close, and the volatility itself close to the one the price was made at.
  double value = 0.0;
  ASSERT_TRUE(BlackScholesPrice(c.days, c.isPut, c.strike, asset, 0.0, found, value));
  EXPECT_LE(std::fabs(value - price), kImpliedVolatilityTolerance);
  EXPECT_NEAR(found, c.volatility, 2e-4);
}

INSTANTIATE_TEST_SUITE_P(StrikesDaysAndVolatilities, ImpliedVolatilityRoundTrip,
                         testing::Values(CRoundTrip{false, 100.0, 30, 0.25}, CRoundTrip{true, 100.0, 30, 0.25},
                                         CRoundTrip{false, 90.0, 30, 0.40}, CRoundTrip{true, 110.0, 30, 0.40},
                                         CRoundTrip{false, 110.0, 90, 0.15}, CRoundTrip{true, 90.0, 90, 0.15},
                                         CRoundTrip{false, 105.0, 7, 0.60}, CRoundTrip{true, 95.0, 7, 0.60},
                                         CRoundTrip{false, 120.0, 365, 0.35}, CRoundTrip{true, 80.0, 365, 0.35},
                                         CRoundTrip{false, 100.0, 180, 0.90}, CRoundTrip{true, 100.0, 180, 1.50},
                                         // At the first bound of the bracket: the bound itself, not half of it.
                                         CRoundTrip{false, 100.0, 60, 0.3}, CRoundTrip{true, 97.0, 45, 0.3}));

TEST(ImpliedVolatility, ThePriceAtTheFirstBoundAnswersThatBound) {
  double price = 0.0;
  ASSERT_TRUE(BlackScholesPrice(30, false, 100.0, 100.0, 0.0, kImpliedVolatilityFirstBound, price));
  double found = -1.0;
  ASSERT_TRUE(ImpliedVolatility(30, false, found, 100.0, 100.0, 0.0, price));
  EXPECT_EQ(found, kImpliedVolatilityFirstBound);
}

TEST(ImpliedVolatility, AnswersZeroWhereNoVolatilityAboveTheFloorIsNeeded) {
  struct Case {
    const char* what;
    int days;
    double strike;
    double asset;
    double price;
  };
  const Case cases[] = {
      {"expired", 0, 100.0, 100.0, 3.0},
      {"no strike", 30, 0.0, 100.0, 3.0},
      {"no asset price", 30, 100.0, 0.0, 3.0},
      {"quoted at 0", 30, 100.0, 100.0, 0.0},
      {"deep out of the money quoted at 0", 30, 150.0, 100.0, 0.0},
      {"below the intrinsic value", 30, 80.0, 100.0, 19.0},
  };
  for (const Case& c : cases) {
    double found = -1.0;
    EXPECT_TRUE(ImpliedVolatility(c.days, false, found, c.strike, c.asset, 0.0, c.price)) << c.what;
    EXPECT_EQ(found, 0.0) << c.what;
  }
}

TEST(ImpliedVolatility, ACallPricedAboveTheAssetHasNone) {
  double found = -1.0;
  EXPECT_FALSE(ImpliedVolatility(30, false, found, 100.0, 100.0, 0.0, 100.5));
  EXPECT_EQ(found, -1.0);  // untouched
}

}  // namespace
