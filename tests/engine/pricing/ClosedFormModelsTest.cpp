#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>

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
// Delta carries the distribution function's error itself (7.5e-8), rho at most T K x 0.01 times it
// (about 2e-7 here), theta far less, gamma and vega none of it.
constexpr double kGreekTolerance = 1e-6;

class ClosedFormAgainstQuantLibTest : public testing::TestWithParam<CClosedFormCase> {};

TEST_P(ClosedFormAgainstQuantLibTest, ValueAndGreeksMatch) {
  const CClosedFormCase& c = GetParam();
  const COptionModelValues ours = Price(c);
  const COptionModelValues european = QuantLibEuropean(Reference(c));
  const bool american = c.model == EClosedForm::BjerksundStensland && c.opType != 0;
  const double expected = american ? QuantLibBjerksundStenslandValue(Reference(c)) : european.value;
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

TEST(ClosedFormModelsTest, BjerksundStenslandPutWithoutPositiveRateIsEuropean) {
  for (double ratePercent : {0.0, -1.0}) {
    const COptionModelInputs put{105.0, 1, 100.0, 0.3, 90};
    EXPECT_NEAR(BjerksundStenslandModel(put, ratePercent).value,
                BlackScholesModel(put, ratePercent).value, 1e-12);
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
