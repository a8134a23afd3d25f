#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <ostream>
#include <string>

#include "engine/pricing/BjerksundStensland.h"
#include "engine/pricing/OptionModels.h"
#include "tests/engine/pricing/QuantLibReference.h"

namespace {

enum class EClosedForm { BlackScholes, Black, BjerksundStensland };

struct CClosedFormCase {
  const char* name;
  EClosedForm model;
  int opType;
  double asset;
  double strike;
  double volatility;
  int days;
  double ratePercent;
};

void PrintTo(const CClosedFormCase& c, std::ostream* os) { *os << c.name; }

COptionModelInputs Inputs(const CClosedFormCase& c) {
  return {c.strike, c.opType, c.asset, c.volatility, c.days};
}

COptionModelValues Price(const CClosedFormCase& c) {
  switch (c.model) {
    case EClosedForm::BlackScholes: return BlackScholesModel(Inputs(c), c.ratePercent);
    case EClosedForm::Black: return BlackModel(Inputs(c), c.ratePercent);
    case EClosedForm::BjerksundStensland: return BjerksundStenslandModel(Inputs(c), c.ratePercent);
  }
  return {};
}

CReferenceInputs Reference(const CClosedFormCase& c) {
  const double rate = c.ratePercent * 0.01;
  const double carry = c.model == EClosedForm::Black ? 0.0 : rate;
  return {c.opType != 0, c.asset, c.strike, c.volatility, c.days, rate, carry};
}

// Each value takes two evaluations of the distribution function (error below 7.5e-8 each), weighted
// by at most the price and the strike; the approximation's value takes six, weighted likewise.
double ValueTolerance(const CClosedFormCase& c) {
  const double evaluations = c.model == EClosedForm::BjerksundStensland ? 6.0 : 2.0;
  return evaluations * 7.5e-8 * std::max(c.asset, c.strike);
}
double Intrinsic(const CReferenceInputs& in) {
  return std::max(in.isPut ? in.strike - in.asset : in.asset - in.strike, 0.0);
}

// QuantLib's approximation where it applies; elsewhere the larger of the European and the exercise
// value, the two lower bounds of an American value. Either way never below the exercise value: the
// approximation can fall below it at low volatility over long times, where an American holder would
// simply exercise.
double AmericanReference(const CReferenceInputs& in, double european) {
  return std::max(QuantLibBjerksundStenslandValue(in).value_or(european), Intrinsic(in));
}

// Delta carries the distribution function's error itself (7.5e-8), rho at most T K x 0.01 times it
// (about 2e-7 here), theta far less, gamma and vega none of it.
constexpr double kGreekTolerance = 1e-6;

class ClosedFormAgainstQuantLibTest : public testing::TestWithParam<CClosedFormCase> {};

TEST_P(ClosedFormAgainstQuantLibTest, ValueAndGreeksMatch) {
  const CClosedFormCase& c = GetParam();
  const COptionModelValues ours = Price(c);
  const COptionModelValues european = QuantLibEuropean(Reference(c));
  const bool american = c.model == EClosedForm::BjerksundStensland && c.opType != 0;
  const double expected = american ? AmericanReference(Reference(c), european.value) : european.value;
  EXPECT_NEAR(ours.value, expected, ValueTolerance(c));
  EXPECT_NEAR(ours.delta, european.delta, kGreekTolerance);
  EXPECT_NEAR(ours.gamma, european.gamma, kGreekTolerance);
  EXPECT_NEAR(ours.theta, european.theta, kGreekTolerance);
  EXPECT_NEAR(ours.vega, european.vega, kGreekTolerance);
  EXPECT_NEAR(ours.rho, european.rho, kGreekTolerance);
}

constexpr EClosedForm kBS = EClosedForm::BlackScholes;
constexpr EClosedForm kBlack = EClosedForm::Black;
constexpr EClosedForm kBjS = EClosedForm::BjerksundStensland;

INSTANTIATE_TEST_SUITE_P(
    Chain, ClosedFormAgainstQuantLibTest,
    testing::Values(CClosedFormCase{"BsCallAtTheMoney", kBS, 0, 100, 100, 0.30, 30, 4.5},
                    CClosedFormCase{"BsPutAtTheMoney", kBS, 1, 100, 100, 0.30, 30, 4.5},
                    CClosedFormCase{"BsCallInTheMoney", kBS, 0, 100, 80, 0.25, 90, 5.0},
                    CClosedFormCase{"BsPutOutOfTheMoney", kBS, 1, 100, 80, 0.25, 90, 5.0},
                    CClosedFormCase{"BsCallLongDated", kBS, 0, 100, 120, 0.40, 365, 2.0},
                    CClosedFormCase{"BsPutOneWeek", kBS, 1, 50, 55, 0.60, 7, 4.5},
                    CClosedFormCase{"BsPutNegativeRate", kBS, 1, 100, 105, 0.20, 180, -0.5},
                    CClosedFormCase{"BsCallZeroRate", kBS, 0, 100, 95, 0.35, 60, 0.0},
                    CClosedFormCase{"BlackCallAtTheMoney", kBlack, 0, 100, 100, 0.30, 30, 4.5},
                    CClosedFormCase{"BlackPutInTheMoney", kBlack, 1, 95, 105, 0.22, 120, 4.5},
                    CClosedFormCase{"BlackCallLongDated", kBlack, 0, 80, 70, 0.35, 540, 6.0},
                    CClosedFormCase{"BlackPutNegativeRate", kBlack, 1, 100, 100, 0.25, 90, -0.5},
                    CClosedFormCase{"BjsCallEqualsEuropean", kBjS, 0, 100, 100, 0.30, 90, 4.5},
                    CClosedFormCase{"BjsPutAtTheMoney", kBjS, 1, 100, 100, 0.30, 90, 4.5},
                    CClosedFormCase{"BjsPutInTheMoney", kBjS, 1, 90, 100, 0.25, 180, 6.0},
                    CClosedFormCase{"BjsPutOutOfTheMoney", kBjS, 1, 110, 100, 0.35, 365, 8.0},
                    CClosedFormCase{"BjsPutShortDated", kBjS, 1, 98, 100, 0.45, 10, 4.5},
                    // Low volatility drives the exponent beta into the hundreds.
                    CClosedFormCase{"BjsPutLowVolatility", kBjS, 1, 100, 100, 0.02, 90, 5.0},
                    CClosedFormCase{"BjsPutVeryLowVolatility", kBjS, 1, 101, 100, 0.015, 90, 5.0},
                    CClosedFormCase{"BjsPutBeyondTrigger", kBjS, 1, 50, 100, 0.20, 180, 5.0},
                    // A rate large against the volatility puts the trigger below the strike,
                    // where the approximation does not apply.
                    CClosedFormCase{"BjsPutTriggerBelowStrikeFiveYears", kBjS, 1, 110, 100, 0.10, 1825, 10.0},
                    CClosedFormCase{"BjsPutTriggerBelowStrikeOneYear", kBjS, 1, 104, 100, 0.02, 365, 5.0},
                    CClosedFormCase{"BjsPutTriggerBelowStrikeInTheMoney", kBjS, 1, 95, 100, 0.02, 365, 10.0},
                    CClosedFormCase{"BjsPutTriggerBelowStrikeOnePercent", kBjS, 1, 168.19, 100, 0.01, 30, 10.0},
                    // Ten years at 5 % volatility: the approximation alone gives 13.6907, below
                    // the 13.6932 that exercising at once gives.
                    CClosedFormCase{"BjsPutBelowItsExerciseValue", kBjS, 1, 86.3068, 100, 0.05, 3650, 0.5},
                    CClosedFormCase{"BjsPutZeroRate", kBjS, 1, 100, 105, 0.30, 90, 0.0},
                    CClosedFormCase{"BjsPutNegativeRate", kBjS, 1, 100, 105, 0.30, 90, -1.0}),
    [](const testing::TestParamInfo<CClosedFormCase>& info) {
      return std::string(info.param.name);
    });

TEST(ClosedFormModelsTest, BlackScholesReproducesTheWorkedExample) {
  const COptionModelInputs call{100.0, 0, 100.0, 0.3, 30};
  const COptionModelValues c = BlackScholesModel(call, 4.5);
  EXPECT_NEAR(c.value, 3.6116, 5e-5);
  EXPECT_NEAR(c.delta, 0.5343, 5e-5);
  EXPECT_NEAR(c.gamma, 0.0462, 5e-5);
  EXPECT_NEAR(c.theta, -0.0631, 5e-5);
  EXPECT_NEAR(c.vega, 0.1140, 5e-5);
  EXPECT_NEAR(c.rho, 0.0409, 5e-5);
  COptionModelInputs put = call;
  put.opType = 1;
  EXPECT_NEAR(BlackScholesModel(put, 4.5).value, 3.2424, 5e-5);
}

TEST(ClosedFormModelsTest, BjerksundStenslandPutIsWorthMoreThanTheEuropeanPut) {
  const COptionModelInputs put{100.0, 1, 100.0, 0.3, 90};
  EXPECT_NEAR(BjerksundStenslandModel(put, 4.5).value, 5.414, 5e-4);
  EXPECT_NEAR(BlackScholesModel(put, 4.5).value, 5.369, 5e-4);
}

TEST(ClosedFormModelsTest, BjerksundStenslandCallAndGreeksAreTheBlackScholesOnes) {
  for (int opType : {0, 1}) {
    const COptionModelInputs in{105.0, opType, 100.0, 0.28, 75};
    const COptionModelValues american = BjerksundStenslandModel(in, 4.5);
    const COptionModelValues european = BlackScholesModel(in, 4.5);
    if (opType == 0) {
      EXPECT_EQ(american.value, european.value);
    }
    EXPECT_EQ(american.delta, european.delta);
    EXPECT_EQ(american.gamma, european.gamma);
    EXPECT_EQ(american.theta, european.theta);
    EXPECT_EQ(american.vega, european.vega);
    EXPECT_EQ(american.rho, european.rho);
  }
}

TEST(ClosedFormModelsTest, BjerksundStenslandPutBeyondTheTriggerIsWorthItsExercise) {
  EXPECT_EQ(BjerksundStenslandModel({100.0, 1, 50.0, 0.2, 180}, 5.0).value, 50.0);
}

// Far out of the money at a fraction of a percent of volatility, where powers of the approximation
// leave the range of a double: the asset would have to fall hundreds of standard deviations
// (ln(K/S) / (sigma sqrt(T))) to reach the strike, so the put is worth 0.
TEST(ClosedFormModelsTest, BjerksundStenslandPutStaysFiniteWhereItsPowersOverflow) {
  struct {
    double asset;
    double volatility;
    int days;
    double ratePercent;
  } const kFarOut[] = {{120.0, 0.005, 1, 5.0}, {110.0, 0.003, 7, 5.0}, {300.0, 0.005, 1, 1.0}};
  for (const auto& c : kFarOut) {
    SCOPED_TRACE(testing::Message() << "S " << c.asset << " vol " << c.volatility);
    const double years = c.days / 365.0;
    ASSERT_LT(std::log(100.0 / c.asset) / (c.volatility * std::sqrt(years)), -200.0);
    const double value = BjerksundStenslandModel({100.0, 1, c.asset, c.volatility, c.days}, c.ratePercent).value;
    EXPECT_TRUE(std::isfinite(value));
    EXPECT_NEAR(value, 0.0, 1e-12);
  }
}

TEST(ClosedFormModelsTest, BjerksundStenslandPutWithoutPositiveRateIsEuropean) {
  for (double ratePercent : {0.0, -1.0}) {
    const COptionModelInputs put{105.0, 1, 100.0, 0.3, 90};
    EXPECT_NEAR(BjerksundStenslandModel(put, ratePercent).value,
                BlackScholesModel(put, ratePercent).value, 1e-12);
  }
}

// Over volatilities, rates, carries, days and moneyness, calls and puts: every value is finite and
// not below the exercise value (nor 0), and where the approximation does not apply (as QuantLib finds) it is not below the
// European value nor the exercise value. Where it applies it may lie a little below the European
// value, as QuantLib's does.
TEST(ClosedFormModelsTest, BjerksundStenslandIsFiniteAndBoundedBelowAcrossInputs) {
  constexpr double kStrike = 100.0;
  constexpr double kDistributionError = 7.5e-8;
  int notApplicable = 0;
  for (double volatility : {0.003, 0.01, 0.02, 0.1, 0.3, 0.8, 2.0})
    for (double rate : {-0.02, 0.0, 0.01, 0.05, 0.1, 0.2})
      for (double carry : {-0.1, -0.02, 0.0, 0.03, 0.1})
        for (int days : {1, 30, 365, 1095, 3650})
          for (double moneyness : {0.25, 0.8, 0.95, 1.0, 1.05, 1.25, 4.0})
            for (bool isPut : {false, true}) {
              const double asset = kStrike * moneyness;
              const double years = days / 365.0;
              // P(S, K, T, r, b) = C(K, S, T, r - b, -b): the put-call transformation.
              const double value =
                  isPut ? BjerksundStenslandCall(kStrike, asset, years, rate - carry, -carry, volatility)
                        : BjerksundStenslandCall(asset, kStrike, years, rate, carry, volatility);
              SCOPED_TRACE(testing::Message() << (isPut ? "put" : "call") << " S " << asset << " vol " << volatility
                                              << " r " << rate << " b " << carry << " days " << days);
              ASSERT_TRUE(std::isfinite(value)) << value;
              ASSERT_GE(value, 0.0);
              const CReferenceInputs in{isPut, asset, kStrike, volatility, days, rate, carry};
              EXPECT_GE(value, Intrinsic(in));
              if (QuantLibBjerksundStenslandValue(in)) continue;
              ++notApplicable;
              // The European value's two distribution values, each off by up to 7.5e-8, weigh
              // S e^((b - r) T) and K e^(-r T).
              const double tolerance =
                  2.0 * kDistributionError * (asset * std::exp((carry - rate) * years) + kStrike * std::exp(-rate * years));
              EXPECT_GE(value, QuantLibEuropean(in).value - tolerance);
            }
  EXPECT_GT(notApplicable, 0);
}

TEST(ClosedFormModelsTest, BjerksundStenslandModelIsFiniteAndNotBelowZero) {
  for (double volatility : {0.003, 0.01, 0.02, 0.1, 0.5})
    for (double ratePercent : {-1.0, 1.0, 5.0, 10.0, 20.0})
      for (int days : {1, 7, 30, 365, 1825})
        for (double asset : {25.0, 80.0, 95.0, 100.0, 104.0, 110.0, 168.19, 400.0})
          for (int opType : {0, 1}) {
            SCOPED_TRACE(testing::Message() << "opType " << opType << " S " << asset << " vol " << volatility
                                            << " rate " << ratePercent << " days " << days);
            const double value = BjerksundStenslandModel({100.0, opType, asset, volatility, days}, ratePercent).value;
            ASSERT_TRUE(std::isfinite(value)) << value;
            ASSERT_GE(value, 0.0);
          }
}

struct CParityCase {
  double asset;
  double strike;
  double volatility;
  int days;
  double ratePercent;
};

void PrintTo(const CParityCase& c, std::ostream* os) {
  *os << "S " << c.asset << " K " << c.strike << " vol " << c.volatility << " days " << c.days
      << " rate " << c.ratePercent;
}

// C - P = S e^((b - r) T) - K e^(-r T), and the deltas differ by e^((b - r) T): b = r for
// Black-Scholes, b = 0 for Black.
class PutCallParityTest : public testing::TestWithParam<CParityCase> {};

TEST_P(PutCallParityTest, HoldsForBlackScholesAndBlack) {
  const CParityCase& c = GetParam();
  const double years = c.days / 365.0;
  const double rate = c.ratePercent * 0.01;
  const double discount = std::exp(-rate * years);
  const COptionModelInputs call{c.strike, 0, c.asset, c.volatility, c.days};
  const COptionModelInputs put{c.strike, 1, c.asset, c.volatility, c.days};

  const COptionModelValues bsCall = BlackScholesModel(call, c.ratePercent);
  const COptionModelValues bsPut = BlackScholesModel(put, c.ratePercent);
  EXPECT_NEAR(bsCall.value - bsPut.value, c.asset - c.strike * discount, 1e-10);
  EXPECT_NEAR(bsCall.delta - bsPut.delta, 1.0, 1e-12);

  const COptionModelValues blackCall = BlackModel(call, c.ratePercent);
  const COptionModelValues blackPut = BlackModel(put, c.ratePercent);
  EXPECT_NEAR(blackCall.value - blackPut.value, discount * (c.asset - c.strike), 1e-10);
  EXPECT_NEAR(blackCall.delta - blackPut.delta, discount, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(Chain, PutCallParityTest,
                         testing::Values(CParityCase{100, 100, 0.3, 30, 4.5},
                                         CParityCase{100, 130, 0.5, 400, 7.0},
                                         CParityCase{40, 35, 0.15, 3, -0.5}));

}  // namespace
