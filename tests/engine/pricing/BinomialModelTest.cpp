/*
 * Tests the binomial option pricer against QuantLib reference helpers. A tree's value must match
 * QuantLib's tree run with the same number of steps to rounding, and its greeks must match
 * European closed forms. Other tests cover worked examples, convergence to the closed form over
 * the tree's own year length (days x 0.002739), European put-call parity, a deep in-the-money put,
 * zero rate and carry, and the limits of 5 and 200 placed on the branch count. Further cases check
 * that inputs the tree cannot value fail and leave the outputs unchanged. Parameterised cases are
 * named and printed by their name field.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>

#include "engine/pricing/BinomialTree.h"
#include "engine/pricing/OptionModels.h"
#include "tests/engine/pricing/QuantLibReference.h"

namespace {

// opType 0 is a call; Reference treats any other value as a put. Rate and carry are percents.
// expectedSteps is the branch count after limiting: 1 gives 5, 1000 gives 200, and counts in
// between are kept.
struct CTreeCase {
  const char* name;
  bool isEuropean;
  int opType;
  double asset;
  double strike;
  double volatility;
  int days;
  double ratePercent;
  double carryPercent;
  int branches;
  int expectedSteps;  // after holding the branches to 5 ... 200
};

// Lets gtest print a failing case by its name rather than as raw bytes.
void PrintTo(const CTreeCase& c, std::ostream* os) { *os << c.name; }

// Strike comes first, then opType and asset; rate and carry go to BinomialModel separately.
COptionModelInputs Inputs(const CTreeCase& c) {
  return {c.strike, c.opType, c.asset, c.volatility, c.days};
}

// Carry is a parameter so that one case can feed both the tree comparison, with its own carry, and
// the greeks comparison, with carry set to the rate. Percents become fractions: 4.5 becomes 0.045.
CReferenceInputs Reference(const CTreeCase& c, double carryPercent) {
  return {c.opType != 0,      c.asset, c.strike, c.volatility, c.days, c.ratePercent * 0.01,
          carryPercent * 0.01};
}

class BinomialAgainstQuantLibTest : public testing::TestWithParam<CTreeCase> {};

// QuantLib rolls back the very same tree, so the values agree to rounding; the greeks are the
// European closed forms with the carry equal to the rate.
TEST_P(BinomialAgainstQuantLibTest, TreeValueAndClosedFormGreeksMatch) {
  const CTreeCase& c = GetParam();
  COptionModelValues ours;
  ASSERT_TRUE(
      BinomialModel(Inputs(c), c.isEuropean, c.branches, c.carryPercent, c.ratePercent, ours));
  const double tree =
      QuantLibExactBinomialValue(Reference(c, c.carryPercent), c.isEuropean, c.expectedSteps);
  // The tolerance grows with the larger price: for asset 100 and strike 100 it is 1e-7.
  EXPECT_NEAR(ours.value, tree, 1e-9 * std::max(c.asset, c.strike));

  const COptionModelValues european = QuantLibEuropean(Reference(c, c.ratePercent));
  EXPECT_NEAR(ours.delta, european.delta, 1e-6);
  EXPECT_NEAR(ours.gamma, european.gamma, 1e-6);
  EXPECT_NEAR(ours.theta, european.theta, 1e-6);
  EXPECT_NEAR(ours.vega, european.vega, 1e-6);
  EXPECT_NEAR(ours.rho, european.rho, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(
    Chain, BinomialAgainstQuantLibTest,
    testing::Values(
        CTreeCase{"EuroCallDefaults", true, 0, 100, 100, 0.30, 30, 4.5, 4.5, 10, 10},
        CTreeCase{"EuroPutDefaults", true, 1, 100, 100, 0.30, 30, 4.5, 4.5, 10, 10},
        CTreeCase{"AmericanPutDefaults", false, 1, 100, 100, 0.30, 30, 4.5, 4.5, 10, 10},
        CTreeCase{"AmericanCallLowCarry", false, 0, 100, 90, 0.25, 180, 5.0, 1.0, 50, 50},
        CTreeCase{"AmericanPutInTheMoney", false, 1, 90, 100, 0.25, 180, 6.0, 6.0, 200, 200},
        CTreeCase{"EuroCallFuturesZeroCarry", true, 0, 100, 105, 0.20, 90, 4.5, 0.0, 50, 50},
        CTreeCase{"AmericanPutFuturesZeroCarry", false, 1, 100, 105, 0.20, 90, 4.5, 0.0, 50, 50},
        CTreeCase{"EuroCallZeroRateAndCarry", true, 0, 100, 100, 0.30, 30, 0.0, 0.0, 10, 10},
        CTreeCase{"AmericanPutZeroRateAndCarry", false, 1, 100, 100, 0.30, 30, 0.0, 0.0, 10, 10},
        CTreeCase{"AmericanPutNegativeRate", false, 1, 100, 110, 0.25, 365, -0.5, -0.5, 100, 100},
        CTreeCase{"EuroPutNegativeRate", true, 1, 100, 110, 0.25, 365, -0.5, -0.5, 100, 100},
        CTreeCase{"AmericanCallCarryAboveRate", false, 0, 100, 100, 0.30, 60, 3.0, 6.0, 40, 40},
        // With a negative rate a put may be worth more than its strike.
        CTreeCase{"EuroPutAboveItsStrike", true, 1, 1, 100, 0.30, 365, -2.0, -2.0, 50, 50},
        CTreeCase{"AmericanPutAboveItsStrike", false, 1, 1, 100, 0.30, 365, -2.0, -2.0, 50, 50},
        CTreeCase{"EuroPutDeepInTheMoney", true, 1, 50, 100, 0.20, 365, 10.0, 10.0, 100, 100},
        CTreeCase{"OneBranchRunsFiveSteps", false, 1, 100, 100, 0.30, 30, 4.5, 4.5, 1, 5},
        CTreeCase{"ThousandBranchesRunTwoHundred", true, 0, 100, 95, 0.30, 30, 4.5, 4.5, 1000,
                  200}),
    [](const testing::TestParamInfo<CTreeCase>& info) { return std::string(info.param.name); });

// Uses EXPECT rather than ASSERT because ASSERT cannot be used in a function that returns a value.
// A failure is recorded, and whatever out.value holds is still returned.
double TreeValue(const COptionModelInputs& in, bool isEuropean, int branches, double ratePercent,
                 double carryPercent) {
  COptionModelValues out;
  EXPECT_TRUE(BinomialModel(in, isEuropean, branches, carryPercent, ratePercent, out));
  return out.value;
}

TEST(BinomialModelTest, ReproducesTheWorkedExamples) {
  // A call and an American put at 100/100, 30 % volatility, 30 days, 10 branches, 4.5 % rate and
  // carry.
  EXPECT_NEAR(TreeValue({100.0, 0, 100.0, 0.3, 30}, true, 10, 4.5, 4.5), 3.527, 5e-4);
  EXPECT_NEAR(TreeValue({100.0, 1, 100.0, 0.3, 30}, false, 10, 4.5, 4.5), 3.203, 5e-4);
}

TEST(BinomialModelTest, ConvergesToTheClosedFormOverItsOwnTime) {
  // The tree's years are days x 0.002739; the closed form over the same years is its limit.
  const double treeYearsRatio = 0.002739 * 365.0;
  // The helper's days become years at 1/365, so scaling the variance and the rates by 0.999735
  // (0.002739 x 365) gives the same sigma^2 T and r T as the tree. The volatility becomes 0.25 x
  // sqrt(0.999735), about 0.24997.
  const CReferenceInputs sameYears{false,
                                   100.0,
                                   110.0,
                                   0.25 * std::sqrt(treeYearsRatio),
                                   90,
                                   0.045 * treeYearsRatio,
                                   0.045 * treeYearsRatio};
  const double closedForm = QuantLibEuropean(sameYears).value;
  const double tree = TreeValue({110.0, 0, 100.0, 0.25, 90}, true, 200, 4.5, 4.5);
  EXPECT_NEAR(tree, 1.920, 5e-4);
  EXPECT_NEAR(closedForm, 1.916, 5e-4);
  EXPECT_NEAR(tree, closedForm, 0.01);
  // QuantLib's 200-step tree on ordinary years differs from ours only by the small gap between the
  // two year lengths, so 0.01 suffices.
  EXPECT_NEAR(tree, QuantLibBinomialValue({false, 100.0, 110.0, 0.25, 90, 0.045, 0.045}, true, 200),
              0.01);
}

TEST(BinomialModelTest, EuropeanTreeKeepsPutCallParityOverItsOwnTime) {
  // 120 x 0.002739 = 0.32868 years. Parity is checked with asset 95 and strike 100. The 77
  // branches lie inside the limits, so they are used as given.
  const double years = 120 * 0.002739;
  for (const auto& [ratePercent, carryPercent] :
       {std::pair{4.5, 4.5}, std::pair{4.5, 0.0}, std::pair{-0.5, 1.0}, std::pair{0.0, 0.0}}) {
    const double rate = ratePercent * 0.01;
    const double carry = carryPercent * 0.01;
    const double call = TreeValue({95.0, 0, 100.0, 0.35, 120}, true, 77, ratePercent, carryPercent);
    const double put = TreeValue({95.0, 1, 100.0, 0.35, 120}, true, 77, ratePercent, carryPercent);
    EXPECT_NEAR(call - put,
                100.0 * std::exp((carry - rate) * years) - 95.0 * std::exp(-rate * years), 1e-9)
        << "rate " << ratePercent << " carry " << carryPercent;
  }
}

TEST(BinomialModelTest, DeepInTheMoneyEuropeanPutIsWorthLessThanItsExercise) {
  // Strike 100, asset 50, 10 % rate and carry over a year: the European put comes to about 100
  // e^(-0.09997) - 50 = 40.49, below its exercise value of 50. The American put is exercised at
  // the root and is worth exactly 50.
  const COptionModelInputs put{100.0, 1, 50.0, 0.2, 365};
  const double european = TreeValue(put, true, 100, 10.0, 10.0);
  EXPECT_LT(european, 50.0);
  EXPECT_NEAR(european, 100.0 * std::exp(-0.1 * 365 * 0.002739) - 50.0, 0.01);
  EXPECT_EQ(TreeValue(put, false, 100, 10.0, 10.0), 50.0);
}

TEST(BinomialModelTest, ZeroRateAndCarryAreValued) {
  EXPECT_GT(TreeValue({100.0, 0, 100.0, 0.3, 30}, true, 10, 0.0, 0.0), 3.0);
  // An American put with a positive rate but zero carry.
  EXPECT_GT(TreeValue({100.0, 1, 100.0, 0.3, 30}, false, 10, 4.5, 0.0), 3.0);
}

TEST(BinomialModelTest, BranchesAreHeldToFiveAndTwoHundredSteps) {
  const COptionModelInputs in{100.0, 1, 97.0, 0.3, 45};
  // -3 and 1 both run as 5 steps and 1000 runs as 200. The check with 6 shows that counts just
  // inside the limits are not changed.
  EXPECT_EQ(TreeValue(in, false, -3, 4.5, 4.5), TreeValue(in, false, 5, 4.5, 4.5));
  EXPECT_EQ(TreeValue(in, false, 1, 4.5, 4.5), TreeValue(in, false, 5, 4.5, 4.5));
  EXPECT_EQ(TreeValue(in, false, 1000, 4.5, 4.5), TreeValue(in, false, 200, 4.5, 4.5));
  EXPECT_NE(TreeValue(in, false, 6, 4.5, 4.5), TreeValue(in, false, 5, 4.5, 4.5));
}

// Strike 100, a call, 365 days and an American tree are fixed in the test; only these fields vary.
struct CDeclineCase {
  const char* name;
  double asset;
  double volatility;
  double ratePercent;
  double carryPercent;
  int branches;
};

void PrintTo(const CDeclineCase& c, std::ostream* os) { *os << c.name; }

class BinomialDeclineTest : public testing::TestWithParam<CDeclineCase> {};

// Where the tree cannot value its input the model fails instead of reporting a value.
TEST_P(BinomialDeclineTest, FailsAndLeavesTheOutputsAlone) {
  const CDeclineCase& c = GetParam();
  COptionModelValues out;
  // Sentinels show that a failed call writes neither the value nor the greeks.
  out.value = -7.0;
  out.rho = -7.0;
  EXPECT_FALSE(BinomialModel({100.0, 0, c.asset, c.volatility, 365}, false, c.branches,
                             c.carryPercent, c.ratePercent, out));
  EXPECT_EQ(out.value, -7.0);
  EXPECT_EQ(out.rho, -7.0);
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Covers carries that push the up probability outside [0, 1], a vanishing volatility, and NaN or
// infinite inputs.
INSTANTIATE_TEST_SUITE_P(
    Inputs, BinomialDeclineTest,
    testing::Values(
        // sigma sqrt(dt) = 0.0045 against b dt = 0.04: the up probability passes 1.
        CDeclineCase{"CarryBeyondTheUpMove", 100.0, 0.01, 5.0, 20.0, 5},
        CDeclineCase{"CarryBelowTheDownMove", 100.0, 0.01, 5.0, -20.0, 5},
        CDeclineCase{"MovesCoincide", 100.0, 1e-9, 4.5, 4.5, 10},
        CDeclineCase{"VolatilityNotANumber", 100.0, kNaN, 4.5, 4.5, 10},
        CDeclineCase{"InfiniteAsset", kInfinity, 0.3, 4.5, 4.5, 10},
        CDeclineCase{"RateNotANumber", 100.0, 0.3, kNaN, 4.5, 10}),
    [](const testing::TestParamInfo<CDeclineCase>& info) { return std::string(info.param.name); });

// BinomialTree takes rate and carry as fractions (0.045), unlike BinomialModel's percents. Zero
// days, a zero in either price argument, or zero volatility each fail and leave value at -1. Zero
// rate and carry still succeed.
TEST(BinomialTreeTest, DeclinesWhatItCannotValueAndLeavesTheValueAlone) {
  double value = -1.0;
  EXPECT_FALSE(BinomialTree(0, false, true, value, 100.0, 100.0, 0.3, 0.045, 0.045, 10));
  EXPECT_FALSE(BinomialTree(30, false, true, value, 0.0, 100.0, 0.3, 0.045, 0.045, 10));
  EXPECT_FALSE(BinomialTree(30, false, true, value, 100.0, 0.0, 0.3, 0.045, 0.045, 10));
  EXPECT_FALSE(BinomialTree(30, false, true, value, 100.0, 100.0, 0.0, 0.045, 0.045, 10));
  EXPECT_EQ(value, -1.0);
  EXPECT_TRUE(BinomialTree(30, false, true, value, 100.0, 100.0, 0.3, 0.0, 0.0, 10));
  EXPECT_GT(value, 0.0);
}

}  // namespace
