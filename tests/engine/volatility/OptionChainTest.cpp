// The option chain as a row sees it: finding the option of a series a number of strikes away from
// the asset price, and the averages of implied volatilities over the chain and over one series.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ChainTestSupport.h"
#include "engine/symbols/Symbol.h"
#include "engine/volatility/ChainAverages.h"
#include "engine/volatility/OptionChain.h"
#include "tests/columns/models/chain/OptionChainFixture.h"

namespace {

// Three series 30, 58 and 86 days after today, each at 16:00 (16 * 3600 seconds into the day).
constexpr std::int32_t kNear = kChainToday + 30 * kSecondsPerDay + 16 * 3600;
constexpr std::int32_t kMiddle = kChainToday + 58 * kSecondsPerDay + 16 * 3600;
constexpr std::int32_t kFar = kChainToday + 86 * kSecondsPerDay + 16 * 3600;

// For example, ('C', 95, 0) gives "XYZ C_0_95". The series becomes a single digit, so only 0 to 9
// make distinct names.
std::u16string OptionName(char16_t type, int strike, int series) {
  const std::string digits = std::to_string(strike);
  return std::u16string(u"XYZ ") + type + u"_" + static_cast<char16_t>(u'0' + series) + u"_" +
         std::u16string(digits.begin(), digits.end());
}

// Calls and puts at 90, 95, 100, 105 in the given series.
void AddStrikes(COptionChain& chain, std::int32_t nExpiration, int nSeries) {
  // Type 0 is a call and type 1 is a put.
  for (const int strike : {90, 95, 100, 105}) {
    chain.AddOption(OptionName(u'C', strike, nSeries).c_str(), nExpiration, 0, strike);
    chain.AddOption(OptionName(u'P', strike, nSeries).c_str(), nExpiration, 1, strike);
  }
}

// The strike of the option found, or -1 when none is.
double FoundStrike(COptionChain& chain, int series, int offset, int type) {
  CSymbol* pFound = nullptr;
  // Every search starts from the 90 call of series 0, whatever series it asks for.
  CSymbol& row = chain.Option(OptionName(u'C', 90, 0).c_str());
  if (!FindSeriesOption(&row, 0, series, offset, type, pFound)) return -1.0;
  double strike = 0.0;
  pFound->GetRaw(u"RawStrike", nullptr, &strike, 0);
  return strike;
}

TEST(FindSeriesOption, CountsStrikesFromTheAssetPrice) {
  COptionChain chain;
  chain.AddAsset({97.0});
  AddStrikes(chain, kNear, 0);
  struct Case {
    int type;
    int offset;
    double strike;  // -1: not found
  };
  // With the asset at 97, a call at offset 0 gives 95, and positive offsets step up through the
  // strikes. For puts, positive offsets step down, and offsets 0 and 1 both give 95. Stepping past
  // 90 or 105 finds nothing.
  const Case cases[] = {
      {0, 0, 95.0}, {0, 1, 100.0}, {0, 2, 105.0}, {0, -1, 95.0},  {0, -2, 90.0},  {0, 3, -1.0}, {0, -3, -1.0},
      {1, 0, 95.0}, {1, 1, 95.0},  {1, 2, 90.0},  {1, -1, 100.0}, {1, -2, 105.0}, {1, 3, -1.0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FoundStrike(chain, 0, c.offset, c.type), c.strike) << "type " << c.type << " offset " << c.offset;
  }
}

TEST(FindSeriesOption, ACallFarAboveTheStrikesIsTakenOneStrikeLower) {
  COptionChain chain;
  // 105 lies 15 points from 120, much more than the 5-point strike interval plus half a point.
  chain.AddAsset({120.0});
  AddStrikes(chain, kNear, 0);
  // The nearest strike, 105, lies farther away than one strike interval and a half point.
  EXPECT_EQ(FoundStrike(chain, 0, 0, 0), 100.0);
  EXPECT_EQ(FoundStrike(chain, 0, 0, 1), 105.0);  // puts are not moved
}

TEST(FindSeriesOption, ChoosesTheSeriesByIndexAndTheFarthestOutOfRange) {
  COptionChain chain;
  chain.AddAsset({97.0});
  AddStrikes(chain, kNear, 0);
  AddStrikes(chain, kMiddle, 1);
  AddStrikes(chain, kFar, 2);
  const auto expirationOf = [&](int series) {
    CSymbol* pFound = nullptr;
    if (!FindSeriesOption(&chain.Option(OptionName(u'C', 90, 0).c_str()), 0, series, 0, 0, pFound)) return -1;
    int nExpiration = 0;
    pFound->GetRaw(u"RawExpDate", nullptr, &nExpiration, 0);
    return nExpiration;
  };
  EXPECT_EQ(expirationOf(0), kNear);
  EXPECT_EQ(expirationOf(1), kMiddle);
  // Any index past the last series, and -1, choose the farthest series.
  EXPECT_EQ(expirationOf(7), kFar);
  EXPECT_EQ(expirationOf(-1), kFar);
}

TEST(FindSeriesOption, FailsWithoutAnOptionOfTheType) {
  COptionChain chain;
  chain.AddAsset({97.0});
  chain.AddOption(u"XYZ C100", kNear, 0, 100.0);
  CSymbol* pFound = nullptr;
  // The chain holds only a call, so a put search fails, and a call search returns the starting row
  // itself.
  EXPECT_FALSE(FindSeriesOption(&chain.Option(u"XYZ C100"), 0, 0, 0, 1, pFound));
  EXPECT_TRUE(FindSeriesOption(&chain.Option(u"XYZ C100"), 0, 0, 0, 0, pFound));
  EXPECT_EQ(pFound, &chain.Option(u"XYZ C100"));
}

// A chain of two series, each option quoted at prices made from its own bid, ask and close
// volatilities.
struct CQuotedOption {
  const char16_t* name;
  std::int32_t expiration;
  int type;
  double strike;
  double bidVolatility;
  double askVolatility;
  double closeVolatility;
};

// N P100 has equal bid and ask volatilities, and F P100 has its ask below its bid. The
// chain-average tests filter on these two rows.
const CQuotedOption kTwoSeries[] = {
    {u"XYZ N C090", kNear, 0, 90.0, 0.20, 0.22, 0.21},    {u"XYZ N C100", kNear, 0, 100.0, 0.24, 0.26, 0.25},
    {u"XYZ N C110", kNear, 0, 110.0, 0.28, 0.30, 0.29},   {u"XYZ N P090", kNear, 1, 90.0, 0.30, 0.34, 0.32},
    {u"XYZ N P100", kNear, 1, 100.0, 0.26, 0.26, 0.26},   {u"XYZ N P110", kNear, 1, 110.0, 0.23, 0.27, 0.24},
    {u"XYZ F C090", kMiddle, 0, 90.0, 0.35, 0.37, 0.36},  {u"XYZ F C100", kMiddle, 0, 100.0, 0.33, 0.35, 0.34},
    {u"XYZ F C110", kMiddle, 0, 110.0, 0.31, 0.33, 0.32}, {u"XYZ F P090", kMiddle, 1, 90.0, 0.40, 0.44, 0.42},
    {u"XYZ F P100", kMiddle, 1, 100.0, 0.38, 0.36, 0.37}, {u"XYZ F P110", kMiddle, 1, 110.0, 0.30, 0.34, 0.33},
};

class ChainAverages : public testing::Test {
 protected:
  void SetUp() override {
    chain.AddAsset({100.0});
    for (const CQuotedOption& o : kTwoSeries) {
      chain.AddOption(o.name, o.expiration, o.type, o.strike);
      // The days are the difference of whole days after integer division, so the 16:00 offset
      // drops out (30 and 58).
      const int days = static_cast<int>(o.expiration / kSecondsPerDay - kChainToday / kSecondsPerDay);
      const auto priceAt = [&](double v) { return ZeroRateValue(o.type != 0, 100.0, o.strike, days, v); };
      // Each price is made at its own volatility, so the engine's implied volatilities should give
      // those values back.
      chain.QuoteOption(o.name, priceAt(o.bidVolatility), priceAt(o.askVolatility), priceAt(o.closeVolatility));
    }
  }
  CSymbol* Row(const char16_t* pszName) { return &chain.Option(pszName); }

  COptionChain chain;
};

// 1 at the asset price (100), 0.5 at the strikes 10 points away, with "MaxPointProximity" 20.
double Weight(double strike) { return 1.0 - std::fabs(strike - 100.0) / 20.0; }

TEST_F(ChainAverages, TheSeriesAverageTakesTheCloseVolatilitiesOfTheRowsSeries) {
  // Unweighted, the near series averages to 1.57 / 6, about 0.2617. Weighted (0.5, 1, 0.5 at 90,
  // 100, 110), it averages to 1.04 / 4 = 0.26.
  for (const bool useWeight : {false, true}) {
    double expectedNear = 0.0, weightNear = 0.0, expectedFar = 0.0, weightFar = 0.0;
    for (const CQuotedOption& o : kTwoSeries) {
      const double w = useWeight ? Weight(o.strike) : 1.0;
      (o.expiration == kNear ? expectedNear : expectedFar) += o.closeVolatility * w;
      (o.expiration == kNear ? weightNear : weightFar) += w;
    }
    CProximity proximity;
    proximity.useWeight = useWeight;
    double near = 0.0;
    double far = 0.0;
    // N P110 belongs to the near series and F C090 to the middle one. Each average covers only the
    // row's own series.
    ASSERT_TRUE(SeriesImpliedWeightedAverage(Row(u"XYZ N P110"), 0, proximity, near));
    ASSERT_TRUE(SeriesImpliedWeightedAverage(Row(u"XYZ F C090"), 0, proximity, far));
    // The 1e-4 tolerance allows for the engine recovering volatilities from prices.
    EXPECT_NEAR(near, expectedNear / weightNear, 1e-4) << "weighted " << useWeight;
    EXPECT_NEAR(far, expectedFar / weightFar, 1e-4) << "weighted " << useWeight;
  }
}

TEST_F(ChainAverages, TheChainAverageTakesTheMidVolatilitiesOfTheWholeChain) {
  // Without weights every option counts whose ask volatility is not below its bid volatility.
  double sum = 0.0;
  int count = 0;
  for (const CQuotedOption& o : kTwoSeries) {
    if (o.askVolatility < o.bidVolatility) continue;
    sum += (o.bidVolatility + o.askVolatility) / 2.0;
    ++count;
  }
  double found = 0.0;
  // Only F P100 fails the ask-not-below-bid test, so 11 mid volatilities are averaged.
  ASSERT_TRUE(ComputeImpliedWeightedAverage(Row(u"XYZ N C090"), 0, 3, CProximity{}, found));
  EXPECT_NEAR(found, sum / count, 1e-4);
}

TEST_F(ChainAverages, WeightedTheChainAverageKeepsToTheNearSeriesAndStrictSpreads) {
  // "MaxSeriesProximity" 0: only the nearest series; an ask volatility equal to the bid's no longer
  // counts with weights.
  double sum = 0.0;
  double weight = 0.0;
  for (const CQuotedOption& o : kTwoSeries) {
    // N P100 drops out because its spread is not strict. The remaining five options give 0.785 /
    // 3, about 0.2617, even though the starting row is in the middle series.
    if (o.expiration != kNear || !(o.askVolatility > o.bidVolatility)) continue;
    sum += (o.bidVolatility + o.askVolatility) / 2.0 * Weight(o.strike);
    weight += Weight(o.strike);
  }
  CProximity proximity;
  proximity.useWeight = true;
  double found = 0.0;
  ASSERT_TRUE(ComputeImpliedWeightedAverage(Row(u"XYZ F P110"), 0, 0, proximity, found));
  EXPECT_NEAR(found, sum / weight, 1e-4);

  // Up to the second series: both count.
  sum = weight = 0.0;
  for (const CQuotedOption& o : kTwoSeries) {
    if (!(o.askVolatility > o.bidVolatility)) continue;
    sum += (o.bidVolatility + o.askVolatility) / 2.0 * Weight(o.strike);
    weight += Weight(o.strike);
  }
  ASSERT_TRUE(ComputeImpliedWeightedAverage(Row(u"XYZ F P110"), 0, 1, proximity, found));
  EXPECT_NEAR(found, sum / weight, 1e-4);
}

TEST(ChainAveragesWithoutData, AnOptionWithoutQuotesDoesNotCountAndNoneGivesZero) {
  COptionChain chain;
  chain.AddAsset({100.0});
  chain.AddOption(u"XYZ C100", kNear, 0, 100.0);
  double found = -1.0;
  // With no quotes the averages still succeed but report 0.
  ASSERT_TRUE(SeriesImpliedWeightedAverage(&chain.Option(u"XYZ C100"), 0, CProximity{}, found));
  EXPECT_EQ(found, 0.0);
  found = -1.0;
  ASSERT_TRUE(ComputeImpliedWeightedAverage(&chain.Option(u"XYZ C100"), 0, 3, CProximity{}, found));
  EXPECT_EQ(found, 0.0);
}

TEST(ChainAveragesWithoutData, WithoutAnAssetPriceTheAveragesFail) {
  COptionChain chain;
  // Without bars the asset has no "Last", so both averages fail and leave found untouched.
  chain.Assets().AddAssetSymbol(u"XYZ", RES_DAILY, 1, true, false, 0, 1.0);  // no bars: no "Last"
  chain.AddOption(u"XYZ C100", kNear, 0, 100.0);
  double found = -1.0;
  EXPECT_FALSE(SeriesImpliedWeightedAverage(&chain.Option(u"XYZ C100"), 0, CProximity{}, found));
  EXPECT_FALSE(ComputeImpliedWeightedAverage(&chain.Option(u"XYZ C100"), 0, 3, CProximity{}, found));
  EXPECT_EQ(found, -1.0);
}

}  // namespace
