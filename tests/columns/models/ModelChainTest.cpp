// The option analytics on a chain: every option column gets a value, each selector switches what
// the theoretical values and greeks are computed with, and a move of the asset reprices the chain.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "columns/models/ModelSelectors.h"
#include "engine/volatility/StatisticalVolatility.h"
#include "tests/columns/models/chain/OptionChainFixture.h"
#include "tests/engine/volatility/ChainTestSupport.h"

namespace {

// The expiration falls forty-five whole days plus twenty hours after kChainToday. The row's Days
// To Expiration is still expected to read kDays, that is 45.
constexpr std::int32_t kExpiration = kChainToday + 45 * kSecondsPerDay + 20 * 3600;
constexpr int kDays = 45;

// These are the columns SetUp activates on the options group. The first test checks every one of
// them on every row.
const std::vector<std::u16string> kOptionColumns = {u"Option Description",
                                                    u"Theoretical Value",
                                                    u"Delta",
                                                    u"Gamma",
                                                    u"Theta",
                                                    u"Vega",
                                                    u"Rho",
                                                    u"Days To Expiration",
                                                    u"Volatility Value",
                                                    u"Implied Volatility Bid",
                                                    u"Implied Volatility Ask",
                                                    u"Implied Volatility Close"};

// The order matters here. Outputs returns values in this order, so index 0 is Theoretical Value
// and index 1 is Delta wherever a test indexes a result.
const std::vector<std::u16string> kModelOutputs = {u"Theoretical Value", u"Delta", u"Gamma", u"Theta", u"Vega", u"Rho"};

// Thirty daily closes around 100, the newest 100.
std::vector<double> ThirtyDays() {
  std::vector<double> closes;
  // i runs from 29 down to 0, so the oldest close comes first. The newest close, at i = 0, is
  // exactly 100, and every close stays between 98 and 102.
  for (int i = 29; i >= 0; --i) closes.push_back(100.0 + 2.0 * std::sin(i * 0.9));
  return closes;
}

std::u16string Name(char16_t type, int strike) {
  const std::string digits = std::to_string(strike);
  // The ASCII digits are widened one character at a time into UTF-16. For example, u'P' with
  // strike 95 gives "XYZ P95", the row names the tests read.
  return std::u16string(u"XYZ ") + type + std::u16string(digits.begin(), digits.end());
}

// The textbook European value with a cost of carry equal to the rate.
double BlackScholesValue(bool isPut, double asset, double strike, int days, double rate, double volatility) {
  // Days are counted over a 365-day year; 45 days gives about 0.1233 years.
  const double years = days / 365.0;
  const double spread = volatility * std::sqrt(years);
  const double d1 = (std::log(asset / strike) + (rate + 0.5 * volatility * volatility) * years) / spread;
  const double d2 = d1 - spread;
  // The standard normal distribution function is written through erfc: N(x) = erfc(-x/√2) / 2.
  const auto normal = [](double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); };
  const double discount = std::exp(-rate * years);
  return isPut ? strike * discount * normal(-d2) - asset * normal(-d1)
               : asset * normal(d1) - strike * discount * normal(d2);
}

// SetUp builds, activates and serves a fresh chain for every test, so no selector switch or input
// change carries over from one test to the next.
class ModelChain : public testing::Test {
 protected:
  void SetUp() override {
    chain.AddAsset(ThirtyDays());
    // Five strikes from 90 to 110, each as a call and a put, give the ten rows the first test
    // counts.
    for (int strike = 90; strike <= 110; strike += 5) {
      for (const char16_t type : {u'C', u'P'}) {
        const std::u16string name = Name(type, strike);
        const bool isPut = type == u'P';
        // nType is 1 for a put and 0 for a call.
        chain.AddOption(name.c_str(), kExpiration, isPut ? 1 : 0, strike);
        // Each option quoted around a volatility of its own, so that the averages are not trivial.
        const double volatility = 0.22 + 0.004 * (strike - 90) + (isPut ? 0.01 : 0.0);
        // Each price uses an asset price of 100, which matches the newest close, and the 45 days
        // to expiration; only the volatility varies.
        const auto priceAt = [&](double v) { return ZeroRateValue(isPut, 100.0, strike, kDays, v); };
        // The bid is priced one volatility point below the option's own volatility, the ask one
        // point above, and the last at it. For XYZ P100 the volatility is 0.22 + 0.04 + 0.01 =
        // 0.27, so bid, ask and last are priced at 0.26, 0.28 and 0.27.
        chain.QuoteOption(name.c_str(), priceAt(volatility - 0.01), priceAt(volatility + 0.01), priceAt(volatility));
      }
    }
    // Activation schedules every row, and Serve runs those requests, so each test starts from
    // calculated columns.
    chain.Activate(kOptionColumns);
    chain.Serve();
  }

  // Reads each model output of the row in kModelOutputs order. A column without a current value
  // yields NaN.
  std::vector<double> Outputs(const char16_t* pszOption) {
    std::vector<double> values;
    for (const std::u16string& column : kModelOutputs) values.push_back(chain.Value(pszOption, column.c_str()));
    return values;
  }

  COptionChain chain;
};

TEST_F(ModelChain, EveryOptionColumnOfEveryRowGetsAValue) {
  std::vector<CSymbol*> rows;
  chain.Options().GetSymbols(rows);
  ASSERT_EQ(rows.size(), 10u);
  for (CSymbol* pRow : rows) {
    for (const std::u16string& column : kOptionColumns) {
      CValueRecord record;
      // Passing false reads the stored record without calculating it. IsCurrent therefore shows
      // that the pass Serve ran in SetUp filled this column.
      ASSERT_TRUE(chain.Options().GetFieldValue(pRow->GetName(), column.c_str(), &record, false, -1));
      EXPECT_TRUE(record.IsCurrent()) << std::string(column.begin(), column.end());
    }
  }
  EXPECT_EQ(chain.Value(u"XYZ C100", u"Days To Expiration"), kDays);
  CValueRecord description;
  chain.Options().GetFieldValue(u"XYZ P95", u"Option Description", &description, false, -1);
  EXPECT_EQ(description.Values().GetAt(0).Text(), u"Feb 2026 95.00 Put");
}

TEST_F(ModelChain, TheDefaultsPriceWithBlackScholesOnTheSeriesAverage) {
  // The series average of the close implied volatilities, each made at the option's own volatility.
  double sum = 0.0;
  // Each strike contributes a call at v and a put at v + 0.01, with v running 0.22, 0.24, 0.26,
  // 0.28 and 0.30. The sum is 2 × 1.30 + 0.05 = 2.65, and the average over ten rows is 0.265.
  for (int strike = 90; strike <= 110; strike += 5) sum += 2 * (0.22 + 0.004 * (strike - 90)) + 0.01;
  const double volatility = chain.Value(u"XYZ C95", u"Volatility Value");
  EXPECT_NEAR(volatility, sum / 10.0, 1e-5);
  for (const char16_t* pszName : {u"XYZ C95", u"XYZ P105"}) {
    // Index 4 is the type letter that follows "XYZ ".
    const bool isPut = pszName[4] == u'P';
    const double strike = isPut ? 105.0 : 95.0;
    // The expectation uses a rate of 0.045 and the chain's own Volatility Value, so only the
    // pricing formula is under test.
    EXPECT_NEAR(chain.Value(pszName, u"Theoretical Value"),
                BlackScholesValue(isPut, 100.0, strike, kDays, 0.045, volatility), 1e-5);
  }
  double bid = 0.0;
  // Under the default bid-ask choice, the model's Bid output equals the bid quoted on the row.
  ASSERT_TRUE(chain.Read(u"XYZ C100", u"Model Bid-Ask", u"Bid", bid));
  EXPECT_EQ(bid, chain.Value(u"XYZ C100", u"Bid"));
}

TEST_F(ModelChain, EachPricingModelGivesTheTheoreticalValueAndGreeks) {
  // seen holds one output vector per model, in loop order: 0 Bjerksund-Stensland, 1 Black, 2
  // Binomial, 3 Black-Scholes.
  std::vector<std::vector<double>> seen;
  for (const char16_t* pszModel :
       {u"Bjerksund-Stensland Model", u"Black Model", u"Binomial Model", u"Black-Scholes Model"}) {
    // The switch only marks the dependent columns; Serve is what recalculates them before they are
    // read.
    ASSERT_TRUE(chain.SelectModel(u"Model Price", pszModel));
    chain.Serve();
    const std::vector<double> outputs = Outputs(u"XYZ P105");
    // The option columns show exactly the chosen model's outputs.
    for (std::size_t i = 0; i < kModelOutputs.size(); ++i) {
      EXPECT_EQ(outputs[i], chain.Value(u"XYZ P105", pszModel, kModelOutputs[i].c_str()));
    }
    // Each model's theoretical value must differ from those of all earlier models, so a selector
    // stuck on a previous choice would fail here.
    for (const std::vector<double>& other : seen) EXPECT_NE(other[0], outputs[0]);
    seen.push_back(outputs);
  }
  // Black prices on the asset as a futures price: its put delta differs from Black-Scholes'.
  EXPECT_NE(seen[1][1], seen[3][1]);
  // The tree values the option; its greeks are the European ones.
  EXPECT_EQ(std::vector<double>(seen[2].begin() + 1, seen[2].end()),
            std::vector<double>(seen[3].begin() + 1, seen[3].end()));
}

TEST_F(ModelChain, EachVolatilityModelFeedsThePricing) {
  std::vector<double> values;
  for (const char16_t* pszModel : {u"Statistical Standard Deviation", u"Statistical Extreme Value",
                                   u"Implied Weighted Avg", u"Series Implied Weighted Avg"}) {
    // After the switch, Volatility Value mirrors the chosen column's first output and feeds the
    // default Black-Scholes pricing.
    ASSERT_TRUE(chain.SelectModel(u"Model Volatility", pszModel));
    chain.Serve();
    const double volatility = chain.Value(u"XYZ C100", u"Volatility Value");
    EXPECT_EQ(volatility, chain.Value(u"XYZ C100", pszModel));
    EXPECT_NEAR(chain.Value(u"XYZ C100", u"Theoretical Value"),
                BlackScholesValue(false, 100.0, 100.0, kDays, 0.045, volatility), 1e-5);
    // The four volatility models must give four distinct values.
    for (const double other : values) EXPECT_NE(other, volatility);
    values.push_back(volatility);
  }
}

TEST_F(ModelChain, AStatisticalVolatilityIsTheSameOnEveryRow) {
  ASSERT_TRUE(chain.SelectModel(u"Model Volatility", u"Statistical Standard Deviation"));
  chain.Serve();
  double expected = 0.0;
  // The expected value is computed straight from one row. A statistical volatility comes from the
  // asset's bars alone, so every row must show exactly this value.
  ASSERT_TRUE(StatisticalStdDevVolatility(&chain.Option(u"XYZ P90"), 0, 30, expected));
  std::vector<CSymbol*> rows;
  chain.Options().GetSymbols(rows);
  for (CSymbol* pRow : rows) EXPECT_EQ(chain.Value(pRow->GetName(), u"Volatility Value"), expected);
}

TEST_F(ModelChain, EachBidAskModelQuotesTheRow) {
  // This is the last price quoted in SetUp, read before any switch.
  const double last = chain.Value(u"XYZ C100", u"Last");
  ASSERT_TRUE(chain.SelectModel(u"Model Bid-Ask", u"Close Of Option"));
  chain.Serve();
  // Close Of Option spreads the option's last price by 0.05 on each side.
  EXPECT_NEAR(chain.Value(u"XYZ C100", u"Model Bid-Ask", u"Bid"), last - 0.05, 1e-12);
  EXPECT_NEAR(chain.Value(u"XYZ C100", u"Model Bid-Ask", u"Ask"), last + 0.05, 1e-12);

  ASSERT_TRUE(chain.SelectModel(u"Model Bid-Ask", u"Bid-Ask Theoretical Value"));
  chain.Serve();
  const double bidUnderBlackScholes = chain.Value(u"XYZ C100", u"Model Bid-Ask", u"Bid");
  // Bid-Ask Theoretical Value spreads the theoretical value by the same 0.05, under whichever
  // pricing model is selected.
  EXPECT_NEAR(bidUnderBlackScholes, chain.Value(u"XYZ C100", u"Theoretical Value") - 0.05, 1e-12);
  // It follows the chosen pricing model.
  ASSERT_TRUE(chain.SelectModel(u"Model Price", u"Binomial Model"));
  chain.Serve();
  // After the pricing model changes, the bid moves with the new theoretical value.
  EXPECT_NE(chain.Value(u"XYZ C100", u"Model Bid-Ask", u"Bid"), bidUnderBlackScholes);
  EXPECT_NEAR(chain.Value(u"XYZ C100", u"Model Bid-Ask", u"Bid"), chain.Value(u"XYZ C100", u"Theoretical Value") - 0.05,
              1e-12);
}

TEST_F(ModelChain, AnAssetMoveRepricesTheChain) {
  const double callBefore = chain.Value(u"XYZ C100", u"Theoretical Value");
  const double putBefore = chain.Value(u"XYZ P100", u"Theoretical Value");
  const double impliedBefore = chain.Value(u"XYZ C100", u"Implied Volatility Close");
  chain.QuoteAsset(102.0);
  // QuoteAsset schedules every group, so Serve has at least one request to run.
  EXPECT_GT(chain.Serve(), 0);
  CValueRecord record;
  chain.Options().GetFieldValue(u"XYZ C100", u"Theoretical Value", &record, false, -1);
  EXPECT_TRUE(record.IsCurrent());  // recalculated by the scheduled pass, not on this read
  const double volatility = chain.Value(u"XYZ C100", u"Volatility Value");
  // A tolerance of 0.0 makes this an exact comparison.
  EXPECT_NEAR(chain.Value(u"XYZ C100", u"Asset"), 102.0, 0.0);
  EXPECT_NEAR(chain.Value(u"XYZ C100", u"Theoretical Value"),
              BlackScholesValue(false, 102.0, 100.0, kDays, 0.045, volatility), 1e-5);
  // As the asset rises from 100 to 102, the call gains value and the put loses value.
  EXPECT_GT(chain.Value(u"XYZ C100", u"Theoretical Value"), callBefore);
  EXPECT_LT(chain.Value(u"XYZ P100", u"Theoretical Value"), putBefore);
  // The same call price at a higher asset price implies a lower volatility.
  EXPECT_LT(chain.Value(u"XYZ C100", u"Implied Volatility Close"), impliedBefore);
}

TEST_F(ModelChain, WhileTheChosenModelHasNoValueTheOutputsShowNone) {
  // Thirty bars, but the model asks for forty: no volatility, so no price.
  CFieldValueList inputs;
  // The input list is read, its first entry is changed, and the whole list is written back.
  ASSERT_TRUE(chain.Options().GetColumnInputs(u"Statistical Standard Deviation", inputs));
  inputs.MutableAt(0)->SetInt(40);
  ASSERT_TRUE(chain.Options().SetIndicatorInput(u"Statistical Standard Deviation", inputs));
  ASSERT_TRUE(chain.SelectModel(u"Model Volatility", u"Statistical Standard Deviation"));
  chain.Serve();
  for (const std::u16string& column : kModelOutputs) {
    CValueRecord record;
    chain.Options().GetFieldValue(u"XYZ C100", column.c_str(), &record, false, -1);
    EXPECT_FALSE(record.HasFlag(RECORD_FLAG_HAS_VALUE)) << std::string(column.begin(), column.end());
    // Each output is marked as failed, not merely left empty.
    EXPECT_TRUE(record.HasFlag(RECORD_FLAG_FAILED));
  }
  // The volatility model reports again: the outputs come back.
  ASSERT_TRUE(chain.SelectModel(u"Model Volatility", u"Series Implied Weighted Avg"));
  chain.Serve();
  // Value returns NaN unless the record is current, so a number here means the outputs were
  // recalculated.
  EXPECT_FALSE(std::isnan(chain.Value(u"XYZ C100", u"Theoretical Value")));
}

TEST_F(ModelChain, TheBinomialTreeIsEuropeanUntilEuroIsCleared) {
  ASSERT_TRUE(chain.SelectModel(u"Model Price", u"Binomial Model"));
  chain.Serve();
  // XYZ P110 is in the money, since its strike of 110 is above the asset price of 100. Its value
  // under the default, European tree is the baseline.
  const double european = chain.Value(u"XYZ P110", u"Theoretical Value");
  CFieldValueList inputs;
  ASSERT_TRUE(chain.Options().GetColumnInputs(u"Binomial Model", inputs));
  EXPECT_TRUE(inputs.FindByName(u"Euro").BoolValue());
  // The tree defaults to European exercise with ten branches; these are the settings the test
  // changes from.
  EXPECT_EQ(inputs.FindByName(u"Branches").IntValue(), 10);
  inputs.MutableByName(u"Euro")->SetBool(false);
  ASSERT_TRUE(chain.Options().SetIndicatorInput(u"Binomial Model", inputs));
  chain.Serve();
  // Early exercise of an in-the-money put is worth something.
  EXPECT_GT(chain.Value(u"XYZ P110", u"Theoretical Value"), european);
}

TEST_F(ModelChain, ATreeThatCannotValueTheOptionLeavesNoPrice) {
  // A cost of carry of 300 % a year outgrows the up move of a 4.5-day step at these volatilities:
  // the up probability passes 1 and the tree declines, which the model column records as a failure.
  CFieldValueList inputs;
  ASSERT_TRUE(chain.Options().GetColumnInputs(u"Binomial Model", inputs));
  inputs.MutableByName(u"Carrying Costs")->SetDouble(300.0);
  ASSERT_TRUE(chain.Options().SetIndicatorInput(u"Binomial Model", inputs));
  ASSERT_TRUE(chain.SelectModel(u"Model Price", u"Binomial Model"));
  chain.Serve();
  for (const std::u16string& column : kModelOutputs) {
    CValueRecord record;
    chain.Options().GetFieldValue(u"XYZ C100", column.c_str(), &record, false, -1);
    // None of the six outputs keeps a value once the tree declines.
    EXPECT_FALSE(record.HasFlag(RECORD_FLAG_HAS_VALUE)) << std::string(column.begin(), column.end());
  }
  CValueRecord model;
  chain.Options().GetFieldValue(u"XYZ C100", u"Binomial Model", &model, false, -1);
  // The failure is recorded on the model column itself, not only on the outputs that depend on it.
  EXPECT_TRUE(model.HasFlag(RECORD_FLAG_FAILED));
}

TEST_F(ModelChain, SwitchingASelectorMarksItsDependantsAtOnce) {
  ASSERT_TRUE(chain.SelectModel(u"Model Price", u"Black Model"));
  // Before any calculation: the option outputs wait for the new model.
  CValueRecord record;
  chain.Options().GetFieldValue(u"XYZ C100", u"Delta", &record, false, -1);
  // The selection alone marks the outputs as pending, before any Serve runs.
  EXPECT_TRUE(record.HasFlag(RECORD_FLAG_PENDING));
  // An unknown choice is refused and returns false.
  EXPECT_FALSE(chain.SelectModel(u"Model Price", u"No Such Model"));
}

}  // namespace
