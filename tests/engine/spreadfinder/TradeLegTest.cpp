/*
 * Tests the text and the cost of trade legs. Option and Share build CTradeLeg values on one
 * symbol, and Text renders a list through FormatTradeList and converts it to UTF-8 so that whole
 * lines can be compared. The TradeListText fixture pins the process time zone through TZ before
 * and after each test, because the month and year in option lines follow the local zone.
 * DecimalCommaText adds a comma-decimal locale on top of that fixture, and TradeLegsCost is
 * checked separately against hand-summed amounts.
 */
#include "engine/spreadfinder/TradeLeg.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <clocale>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <cmath>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "platform/text/Strings.h"
#include "tests/support/DecimalCommaLocale.h"

namespace {

constexpr std::int32_t kMar19th2004Utc = 1079654400;
constexpr std::int32_t kMar1st2004At2Utc = 1078106400;  // still February west of Greenwich

// Expiration is in seconds since 1970; a negative value is used below for a leg printed without
// month and year.
CTradeLeg Option(bool buy, bool put, int quantity, double strike, double price, std::int32_t expiration) {
  CTradeLeg leg;
  leg.symbol.Assign(u"XYZ");
  leg.isBuy = buy;
  leg.isPut = put;
  leg.quantity = quantity;
  leg.strike = strike;
  leg.price = price;
  leg.expiration = expiration;
  return leg;
}

CTradeLeg Share(bool buy, int quantity, double price) {
  CTradeLeg leg;
  leg.symbol.Assign(u"XYZ");
  leg.isStock = 1;
  leg.isBuy = buy;
  leg.quantity = quantity;
  leg.price = price;
  return leg;
}

std::string Text(const std::vector<CTradeLeg>& legs) { return plat::Utf16ToUtf8(FormatTradeList(legs)); }

class TradeListText : public ::testing::Test {
 protected:
  // Both SetUp and TearDown reset TZ to UTC0, so a test that changes the zone cannot leak it into
  // the next test.
  void SetUp() override { SetZone("UTC0"); }
  void TearDown() override { SetZone("UTC0"); }
  // setenv overwrites TZ, and tzset makes the C library read it again; local-time conversions only
  // see the new zone after that call.
  static void SetZone(const char* zone) {
    setenv("TZ", zone, 1);
    tzset();
  }
};

struct LineCase {
  const char* what;
  CTradeLeg leg;
  const char* expected;
};

// The cases show that "unit" is singular only for a quantity of exactly 1. Prices and strikes are
// printed with two decimals, rounded from the double's stored value, so 2.375, exact in binary,
// becomes 2.38 and 9.999 carries to 10.00.
TEST_F(TradeListText, OneLinePerLeg) {
  const LineCase cases[] = {
      {"bought call", Option(true, false, 500, 45, 2.35, kMar19th2004Utc), "Buy 500 units of XYZ (Mar 2004 45.00 Call) at price 2.35"},
      {"sold share", Share(false, 1, 50.10), "Sell 1 unit of XYZ at price 50.10"},
      {"quantity 0 is plural", Share(true, 0, 1), "Buy 0 units of XYZ at price 1.00"},
      {"quantity 2 is plural", Share(true, 2, 1), "Buy 2 units of XYZ at price 1.00"},
      {"sold put, half strike", Option(false, true, 100, 45.5, 1, kMar19th2004Utc), "Sell 100 units of XYZ (Mar 2004 45.50 Put) at price 1.00"},
      {"1.005 lies below the half", Share(true, 1, 1.005), "Buy 1 unit of XYZ at price 1.00"},
      {"2.375 is exact", Share(true, 1, 2.375), "Buy 1 unit of XYZ at price 2.38"},
      {"rounding carries into the whole part", Share(true, 1, 9.999), "Buy 1 unit of XYZ at price 10.00"},
      {"negative expiration has no month", Option(true, false, 100, 40, 1.5, -1), "Buy 100 units of XYZ (40.00 Call) at price 1.50"},
  };
  for (const LineCase& c : cases) EXPECT_EQ(Text({c.leg}), c.expected) << c.what;
}

// An empty list yields an empty string, and "\r\n" appears only between lines.
TEST_F(TradeListText, LinesAreJoinedByCrLfWithoutATrailingBreak) {
  EXPECT_EQ(Text({Share(true, 100, 50), Option(false, false, 100, 55, 1.25, kMar19th2004Utc)}),
            "Buy 100 units of XYZ at price 50.00\r\nSell 100 units of XYZ (Mar 2004 55.00 Call) at price 1.25");
  EXPECT_EQ(Text({}), "");
}

// The same instant prints as Feb under EST5 and as Mar under UTC0, so the month and year are taken
// from local time.
TEST_F(TradeListText, MonthAndYearAreThoseOfTheLocalZone) {
  SetZone("EST5");
  EXPECT_EQ(Text({Option(true, true, 100, 40, 1, kMar1st2004At2Utc)}), "Buy 100 units of XYZ (Feb 2004 40.00 Put) at price 1.00");
  SetZone("UTC0");
  EXPECT_EQ(Text({Option(true, true, 100, 40, 1, kMar1st2004At2Utc)}), "Buy 100 units of XYZ (Mar 2004 40.00 Put) at price 1.00");
}

// DBL_MAX is printed in fixed notation, not exponent form: 309 integer digits, the point and two
// decimals make 312 characters.
TEST_F(TradeListText, MissingPriceIsPrintedAsTheFullExpansionOfTheLargestDouble) {
  const std::string text = Text({Share(true, 1, DBL_MAX)});
  const std::string prefix = "Buy 1 unit of XYZ at price ";
  ASSERT_EQ(text.rfind(prefix, 0), 0u);
  const std::string number = text.substr(prefix.size());
  // 1.7976931348623157e308 has 309 digits before the point.
  EXPECT_EQ(number.size(), 309u + 3u);
  EXPECT_EQ(number.substr(0, 17), "17976931348623157");
  EXPECT_EQ(number.substr(number.size() - 3), ".00");
}

// The comparison is made on FormatTradeList's UTF-16 result directly, not through Text, so the
// lone surrogate is checked without any UTF-8 conversion.
TEST_F(TradeListText, SymbolKeepsItsCodeUnits) {
  CTradeLeg leg = Share(true, 1, 1);
  const char16_t symbol[] = {u'Z', 0xD800, u'Q', 0};  // an unpaired surrogate must survive unchanged
  leg.symbol.Assign(symbol);
  EXPECT_EQ(FormatTradeList({leg}), std::u16string(u"Buy 1 unit of ") + symbol + u" at price 1.00");
}

// A locale whose decimal separator is a comma must not leak into the text.
class DecimalCommaText : public TradeListText {
 protected:
  // Lives for the whole test; Active reports whether a comma-decimal locale could actually be made
  // on this machine.
  DecimalCommaLocale m_locale;
};

TEST_F(DecimalCommaText, NumbersKeepTheirPoint) {
  ASSERT_TRUE(m_locale.Active()) << "no locale with a decimal comma could be made (localedef needs the locales package)";
  EXPECT_EQ(Text({Option(true, false, 500, 45.5, 2.35, kMar19th2004Utc)}),
            "Buy 500 units of XYZ (Mar 2004 45.50 Call) at price 2.35");
}

struct CostCase {
  const char* what;
  std::vector<CTradeLeg> legs;
  double expected;
};

// Each leg adds quantity × price whatever its side: 100 × 2.0 + 100 × 1.5 = 350, and 300 × 0.25 =
// 75; two DBL_MAX legs overflow to infinity, which equals HUGE_VAL.
TEST(TradeLegsCost, IsTheGrossAmountOfTheLegs) {
  const CostCase cases[] = {
      {"no legs", {}, 0.0},
      {"the side does not change the sign", {Share(true, 100, 2.0), Share(false, 100, 1.5)}, 350.0},
      {"one leg", {Option(false, true, 300, 40, 0.25, 0)}, 75.0},
      {"a missing price makes the cost unlimited", {Share(true, 1, DBL_MAX), Share(true, 1, DBL_MAX)}, HUGE_VAL},
  };
  for (const CostCase& c : cases) EXPECT_EQ(TradeLegsCost(c.legs), c.expected) << c.what;
}

}  // namespace
