// The option output columns that stand on their own: the description, the days to expiration
// with the end of the trading session, the implied volatility of unusual prices, and an expired
// option's values.

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "columns/options/OptionDescription.h"
#include "tests/columns/models/chain/OptionChainFixture.h"
#include "tests/support/DecimalCommaLocale.h"

namespace {

constexpr std::int32_t k19June2004 = 1087603200;     // 2004-06-19 00:00 UTC
constexpr std::int32_t k21January2005 = 1106265600;  // 2005-01-21 00:00 UTC

TEST(OptionDescription, NamesTheMonthTheStrikeAndTheType) {
  struct Case {
    std::int32_t expiration;
    double strike;
    int opType;
    const char16_t* text;
  };
  const Case cases[] = {
      {k19June2004, 25.0, 0, u"Jun 2004 25.00 Call"},         {k21January2005, 7.5, 1, u"Jan 2005 7.50 Put"},
      {k21January2005 + 86399, 7.5, 2, u"Jan 2005 7.50 Put"},  // any type but 0 is a put
      {1767225599, 1234.567, 0, u"Dec 2025 1234.57 Call"},     // the last second of 2025
      {1767225600, 0.004, 0, u"Jan 2026 0.00 Call"},          {-1, 100.0, 0, u"Dec 1969 100.00 Call"},
  };
  for (const Case& c : cases) EXPECT_EQ(OptionDescriptionText(c.expiration, c.strike, c.opType), c.text);
}

TEST(OptionDescription, HoldsTheLargestStrikeInFull) {
  const std::u16string text = OptionDescriptionText(k19June2004, DBL_MAX, 0);
  // "Jun 2004 ", the 309 digits of the largest double, ".00 Call".
  ASSERT_EQ(text.size(), 9u + 309u + 3u + 5u);
  EXPECT_EQ(text.substr(0, 12), u"Jun 2004 179");
  EXPECT_EQ(text.substr(text.size() - 8), u".00 Call");
}

// A process locale whose numbers use a decimal comma does not reach the description.
TEST(OptionDescription, IgnoresTheProcessLocale) {
  DecimalCommaLocale comma;
  ASSERT_TRUE(comma.Active()) << "no locale with a decimal comma could be made (localedef needs the locales package)";
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%.2f", 7.5);
  EXPECT_STREQ(buffer, "7,50");  // the locale is in force
  EXPECT_EQ(OptionDescriptionText(k21January2005, 7.5, 1), u"Jan 2005 7.50 Put");
}

constexpr std::int32_t kToday = kChainToday;
constexpr std::int32_t kTomorrow = kChainToday + kSecondsPerDay + 15 * 3600;

// An option expiring tomorrow, with the asset's minute bars ending at a given time today.
double DaysWithLastBarAt(int hour, int minute) {
  COptionChain chain;
  tagBAR bar;
  bar.dOpen = bar.dHigh = bar.dLow = bar.dClose = 100.0;
  chain.AddAssetBars({bar}, kToday + hour * 3600 + minute * 60, RES_MINUTE);
  chain.AddOption(u"XYZ C100", kTomorrow, 0, 100.0);
  return chain.Value(u"XYZ C100", u"Days To Expiration");
}

TEST(DaysToExpiration, LosesTheDayFromTwoMinutesBeforeTheSessionEnd) {
  EXPECT_EQ(DaysWithLastBarAt(10, 0), 1.0);
  EXPECT_EQ(DaysWithLastBarAt(17, 57), 1.0);
  EXPECT_EQ(DaysWithLastBarAt(17, 58), 0.0);
  EXPECT_EQ(DaysWithLastBarAt(23, 0), 0.0);
}

TEST(DaysToExpiration, AnExpirationBeforeTheLastBarsDayIsZero) {
  COptionChain chain;
  chain.AddAsset({100.0});
  chain.AddOption(u"XYZ C100", kToday - 3 * kSecondsPerDay, 0, 100.0);
  EXPECT_EQ(chain.Value(u"XYZ C100", u"Days To Expiration"), 0.0);
}

TEST(DaysToExpiration, NeedsTheAssetsBars) {
  COptionChain chain;
  chain.Assets().AddAssetSymbol(u"XYZ", RES_DAILY, 1, true, false, 0, 1.0);
  chain.AddOption(u"XYZ C100", kTomorrow, 0, 100.0);
  EXPECT_TRUE(std::isnan(chain.Value(u"XYZ C100", u"Days To Expiration")));
}

TEST(ImpliedVolatilityColumns, AZeroPriceHasNoneAndACallAboveTheAssetFails) {
  COptionChain chain;
  chain.AddAsset({100.0});
  chain.AddOption(u"XYZ C100", kToday + 30 * kSecondsPerDay, 0, 100.0);
  chain.AddOption(u"XYZ C090", kToday + 30 * kSecondsPerDay, 0, 90.0);
  // The option's "Last" is 0 once a bar exists: its first quote carries only bid and ask.
  chain.QuoteOption(u"XYZ C100", 2.0, 2.4, -1.0);
  chain.QuoteOption(u"XYZ C090", 2.0, 2.4, 101.0);
  EXPECT_EQ(chain.Value(u"XYZ C100", u"Implied Volatility Close"), 0.0);
  EXPECT_GT(chain.Value(u"XYZ C100", u"Implied Volatility Ask"), 0.0);
  CValueRecord record;
  chain.Options().GetFieldValue(u"XYZ C090", u"Implied Volatility Close", &record, true, -1);
  EXPECT_TRUE(record.HasFlag(RECORD_FLAG_FAILED));
  EXPECT_FALSE(record.HasFlag(RECORD_FLAG_HAS_VALUE));
  EXPECT_EQ(record.Values().GetAt(0).DoubleValue(), 0.0);  // the column's starting value
}

TEST(ExpiredOption, IsWorthItsIntrinsicValueWithoutGreeks) {
  COptionChain chain;
  chain.AddAsset({100.0});
  chain.AddOption(u"XYZ P110", kToday - kSecondsPerDay, 1, 110.0);
  chain.AddOption(u"XYZ C090", kToday - kSecondsPerDay, 0, 90.0);
  chain.QuoteOption(u"XYZ P110", 9.8, 10.2, 10.0);
  chain.QuoteOption(u"XYZ C090", 9.8, 10.2, 10.0);
  EXPECT_EQ(chain.Value(u"XYZ P110", u"Theoretical Value"), 10.0);
  EXPECT_EQ(chain.Value(u"XYZ C090", u"Theoretical Value"), 10.0);
  for (const char16_t* pszGreek : {u"Delta", u"Gamma", u"Theta", u"Vega", u"Rho"}) {
    EXPECT_EQ(chain.Value(u"XYZ P110", pszGreek), 0.0);
  }
}

}  // namespace
