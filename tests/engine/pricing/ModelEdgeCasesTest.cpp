/*
 * Runs shared edge cases through all four option models via one Price dispatcher. On or past
 * expiration each model must return the intrinsic value. With days left but a missing or
 * non-positive input, it must return zero. In every edge case all five greeks must be exactly
 * zero. Further tests check that any non-zero OpType prices as a put, and that IntrinsicValue is
 * the exercise payoff or zero. They also check that BlackScholesPrice reports failure with a zero
 * value, and otherwise matches BlackScholesModel when given the rate as a fraction instead of a
 * percent.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "engine/pricing/EuropeanOption.h"
#include "engine/pricing/OptionModels.h"

namespace {

enum class EModel { BlackScholes, Black, BjerksundStensland, Binomial };

// The fallback "" is reached only for a value outside the enum. The names become the test-name
// prefixes.
const char* ModelName(EModel model) {
  switch (model) {
    case EModel::BlackScholes: return "BlackScholes";
    case EModel::Black: return "Black";
    case EModel::BjerksundStensland: return "BjerksundStensland";
    case EModel::Binomial: return "Binomial";
  }
  return "";
}

void PrintTo(EModel model, std::ostream* os) { *os << ModelName(model); }

// The three analytic models return their values. BinomialModel instead fills an out parameter and
// returns success, so it is handled after the switch.
COptionModelValues Price(EModel model, const COptionModelInputs& in) {
  constexpr double kRatePercent = 4.5;
  switch (model) {
    case EModel::BlackScholes: return BlackScholesModel(in, kRatePercent);
    case EModel::Black: return BlackModel(in, kRatePercent);
    case EModel::BjerksundStensland: return BjerksundStenslandModel(in, kRatePercent);
    case EModel::Binomial: break;
  }
  COptionModelValues out;
  // Preset to −99 so that any field BinomialModel leaves untouched fails the value and zero-greek
  // checks.
  out.value = out.delta = out.gamma = out.theta = out.vega = out.rho = -99.0;
  // Even the degenerate inputs must be reported as a success.
  EXPECT_TRUE(BinomialModel(in, false, 10, 4.5, kRatePercent, out));
  return out;
}

void ExpectZeroGreeks(const COptionModelValues& v) {
  EXPECT_EQ(v.delta, 0.0);
  EXPECT_EQ(v.gamma, 0.0);
  EXPECT_EQ(v.theta, 0.0);
  EXPECT_EQ(v.vega, 0.0);
  EXPECT_EQ(v.rho, 0.0);
}

struct CEdgeCase {
  const char* name;
  COptionModelInputs inputs;
  double value;  // expected value; the greeks are all 0
};

void PrintTo(const CEdgeCase& c, std::ostream* os) { *os << c.name; }

// Combine takes the cross product of 4 models and 9 cases, giving 36 tests named Model_Case by
// EdgeCaseName.
class ModelEdgeCaseTest : public testing::TestWithParam<std::tuple<EModel, CEdgeCase>> {};

TEST_P(ModelEdgeCaseTest, GivesTheExpectedValueWithZeroGreeks) {
  const auto& [model, edge] = GetParam();
  const COptionModelValues v = Price(model, edge.inputs);
  // Exact, not approximate: an expired call on strike 100 with the asset at 112.5 must return
  // exactly 12.5.
  EXPECT_EQ(v.value, edge.value);
  ExpectZeroGreeks(v);
}

std::string EdgeCaseName(const testing::TestParamInfo<std::tuple<EModel, CEdgeCase>>& info) {
  return std::string(ModelName(std::get<0>(info.param))) + "_" + std::get<1>(info.param).name;
}

// Inputs are strike, OpType, asset, volatility, days.
INSTANTIATE_TEST_SUITE_P(
    AllModels, ModelEdgeCaseTest,
    testing::Combine(testing::Values(EModel::BlackScholes, EModel::Black,
                                     EModel::BjerksundStensland, EModel::Binomial),
                     testing::Values(
                         // The expiration day: worth the intrinsic value, whatever else is missing.
                         CEdgeCase{"ExpiredCallInTheMoney", {100.0, 0, 112.5, 0.3, 0}, 12.5},
                         CEdgeCase{"ExpiredCallOutOfTheMoney", {100.0, 0, 90.0, 0.3, 0}, 0.0},
                         CEdgeCase{"ExpiredPutInTheMoney", {100.0, 1, 90.0, 0.3, 0}, 10.0},
                         CEdgeCase{"PastExpirationPutOpTypeTwo", {100.0, 2, 80.0, 0.3, -4}, 20.0},
                         CEdgeCase{"ExpiredWithoutVolatility", {100.0, 1, 95.0, 0.0, 0}, 5.0},
                         // Days remain but an input is missing: six zeros.
                         CEdgeCase{"ZeroVolatility", {100.0, 0, 110.0, 0.0, 30}, 0.0},
                         CEdgeCase{"NegativeVolatility", {100.0, 1, 90.0, -0.2, 30}, 0.0},
                         CEdgeCase{"ZeroStrike", {0.0, 0, 110.0, 0.3, 30}, 0.0},
                         CEdgeCase{"ZeroAsset", {100.0, 1, 0.0, 0.3, 30}, 0.0})),
    EdgeCaseName);

class AnyNonZeroOpTypeTest : public testing::TestWithParam<EModel> {};

// OpType 2 must match OpType 1 bit for bit, and a put's delta must be negative. The call at the
// same inputs must differ, so a model that ignored OpType would fail here.
TEST_P(AnyNonZeroOpTypeTest, IsAPut) {
  const COptionModelValues put = Price(GetParam(), {100.0, 1, 95.0, 0.3, 45});
  const COptionModelValues two = Price(GetParam(), {100.0, 2, 95.0, 0.3, 45});
  const COptionModelValues call = Price(GetParam(), {100.0, 0, 95.0, 0.3, 45});
  EXPECT_EQ(two.value, put.value);
  EXPECT_EQ(two.delta, put.delta);
  EXPECT_LT(put.delta, 0.0);
  EXPECT_NE(put.value, call.value);
}

std::string ModelParamName(const testing::TestParamInfo<EModel>& info) {
  return ModelName(info.param);
}

INSTANTIATE_TEST_SUITE_P(AllModels, AnyNonZeroOpTypeTest,
                         testing::Values(EModel::BlackScholes, EModel::Black,
                                         EModel::BjerksundStensland, EModel::Binomial),
                         ModelParamName);

// Arguments read as isPut, asset, strike: a call at 110 on 100 is worth 10, and a put at 110 on
// 100 is worth nothing.
TEST(IntrinsicValueTest, IsTheExerciseValueOrZero) {
  EXPECT_EQ(IntrinsicValue(false, 110.0, 100.0), 10.0);
  EXPECT_EQ(IntrinsicValue(false, 90.0, 100.0), 0.0);
  EXPECT_EQ(IntrinsicValue(true, 90.0, 100.0), 10.0);
  EXPECT_EQ(IntrinsicValue(true, 110.0, 100.0), 0.0);
}

// Zero days or zero volatility return false and also overwrite value with 0. The last two calls
// check only the false result, for a zero and a negative price argument.
TEST(BlackScholesPriceTest, ReportsZeroAndFalseWithoutUsableInputs) {
  double value = -1.0;
  EXPECT_FALSE(BlackScholesPrice(0, false, 100.0, 100.0, 0.045, 0.3, value));
  EXPECT_EQ(value, 0.0);
  value = -1.0;
  EXPECT_FALSE(BlackScholesPrice(30, true, 100.0, 100.0, 0.045, 0.0, value));
  EXPECT_EQ(value, 0.0);
  EXPECT_FALSE(BlackScholesPrice(30, true, 0.0, 100.0, 0.045, 0.3, value));
  EXPECT_FALSE(BlackScholesPrice(30, true, 100.0, -5.0, 0.045, 0.3, value));
}

TEST(BlackScholesPriceTest, IsTheBlackScholesModelValueForAnyRate) {
  // Zero and negative rates are included, so a non-positive rate must not be treated as missing.
  // The price takes the rate as a fraction and the model as a percent.
  for (double ratePercent : {4.5, 0.0, -2.0}) {
    double value = 0.0;
    ASSERT_TRUE(BlackScholesPrice(30, true, 100.0, 100.0, ratePercent * 0.01, 0.3, value));
    EXPECT_EQ(value, BlackScholesModel({100.0, 1, 100.0, 0.3, 30}, ratePercent).value);
  }
}

}  // namespace
