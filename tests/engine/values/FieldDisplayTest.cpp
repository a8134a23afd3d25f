/*
 * Checks FormatFieldValue, which turns a field value and a digit count into display text, a
 * negative-red flag and a missing flag for each field type and display format. Also checks
 * ChangeColourOf, which picks a colour from the field's last comparison. The fixture sets the time
 * zone to UTC before every test, and one test then moves west of it.
 */
#include "engine/values/FieldDisplay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <string>

namespace {

class FieldDisplayTest : public ::testing::Test {
 protected:
  // setenv and tzset are POSIX, and tzset makes the C time functions read the new TZ.
  void SetUp() override {
    setenv("TZ", "UTC", 1);  // local-time formats then read like UTC
    tzset();
  }
};

CFieldValue IntOf(int v, int format) {
  CFieldValue f(u"V", nullptr, FIELD_TYPE_INT, format);
  f.SetInt(v);
  return f;
}

CFieldValue DoubleOf(double v, int format) {
  CFieldValue f(u"V", nullptr, FIELD_TYPE_DOUBLE, format);
  f.SetDouble(v);
  return f;
}

// The largest int and a zero date both show "unavailable", while a plain zero shows "0". Percent
// scales by 100 before rounding, so 0.1234 at one digit gives 12.3%. Accounting brackets negatives
// and sets red. ±1e33 shows Unlimited in any format, and a choice shows its current name.
TEST_F(FieldDisplayTest, FormatsEachTypeAndFormat) {
  struct Case {
    CFieldValue value;
    int precision;
    std::u16string text;
    bool red;
  };
  CFieldValue text(u"V", nullptr, FIELD_TYPE_STRING, 0);
  text.SetString(u"IBM 240119C150");
  const char16_t* const names[] = {u"Close", u"Open", nullptr};
  const Case cases[] = {
      {IntOf(-42, 0), 2, u"-42", false},
      {IntOf(2147483647, 0), 2, u"unavailable", false},
      {IntOf(0, DISPLAY_FORMAT_DATE), 2, u"unavailable", false},
      {IntOf(0, 0), 2, u"0", false},
      {IntOf(1700000000, DISPLAY_FORMAT_UTC_DATE_TIME), 2, u"2023.11.14 22:13:20", false},
      {IntOf(1700000000, DISPLAY_FORMAT_DATE), 2, u"2023.11.14", false},
      {IntOf(1700000000, DISPLAY_FORMAT_TIME), 2, u"22:13:20", false},
      {DoubleOf(1.23456, 0), 2, u"1.23", false},
      {DoubleOf(0.1234, DISPLAY_FORMAT_PERCENT), 1, u"12.3%", false},
      {DoubleOf(5.0, DISPLAY_FORMAT_CURRENCY), 2, u"$5.00", false},
      {DoubleOf(5.5, DISPLAY_FORMAT_ACCOUNTING), 2, u"$5.50", false},
      {DoubleOf(-5.5, DISPLAY_FORMAT_ACCOUNTING), 2, u"($5.50)", true},
      {DoubleOf(1e33, DISPLAY_FORMAT_CURRENCY), 2, u"Unlimited", false},
      {DoubleOf(-1e33, 0), 2, u"Unlimited", false},
      {text, 2, u"IBM 240119C150", false},
      {MakeBoolValue(u"B", nullptr, true), 2, u"true", false},
      {MakeChoiceValue(u"C", nullptr, MakeChoiceList(names, 1)), 2, u"Open", false},
      {g_UnknownReturn, 2, u"", false},
  };
  for (const Case& c : cases) {
    const tagFIELDDISPLAY shown = FormatFieldValue(c.value, c.precision);
    EXPECT_EQ(shown.text, c.text);
    EXPECT_EQ(shown.negativeRed, c.red);
  }
}

// Currency writes the sign after the dollar, as in $-0.02, while accounting brackets a negative.
// -0.0005001 keeps its sign because it rounds to -0.001.
TEST_F(FieldDisplayTest, AValueThatRoundsToZeroShowsNoSign) {
  // A delta of -0.0004 is nothing at three decimals: no minus (nor red brackets) on a zero; values
  // that keep a digit keep their sign.
  const struct {
    double value;
    int format;
    int precision;
    const char16_t* text;
    bool red;
  } kCases[] = {
      {-0.0004, 0, 3, u"0.000", false},
      {0.0004, 0, 3, u"0.000", false},
      {-0.0, 0, 3, u"0.000", false},
      {-0.004, 0, 2, u"0.00", false},
      {-0.4, 0, 0, u"0", false},
      {-1e-9, 0, 6, u"0.000000", false},
      {-0.0005001, 0, 3, u"-0.001", false},
      {-0.0006, 0, 3, u"-0.001", false},
      {0.0006, 0, 3, u"0.001", false},
      {-0.6, 0, 0, u"-1", false},
      {-1.25, 0, 2, u"-1.25", false},
      {-0.00004, DISPLAY_FORMAT_PERCENT, 2, u"0.00%", false},
      {-0.0004, DISPLAY_FORMAT_PERCENT, 2, u"-0.04%", false},
      {-0.001, DISPLAY_FORMAT_CURRENCY, 2, u"$0.00", false},
      {-0.02, DISPLAY_FORMAT_CURRENCY, 2, u"$-0.02", false},
      {-0.001, DISPLAY_FORMAT_ACCOUNTING, 2, u"$0.00", false},
      {-0.0, DISPLAY_FORMAT_ACCOUNTING, 2, u"$0.00", false},
      {-0.02, DISPLAY_FORMAT_ACCOUNTING, 2, u"($0.02)", true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::to_string(c.value) + " format " + std::to_string(c.format) + " digits " +
                 std::to_string(c.precision));
    const tagFIELDDISPLAY shown = FormatFieldValue(DoubleOf(c.value, c.format), c.precision);
    EXPECT_EQ(shown.text, c.text);
    EXPECT_EQ(shown.negativeRed, c.red);
  }
}

// NaN, the largest int and a zero time count as missing, but a plain zero does not. The 2^100 text
// is 1 + 31 + 1 + 100 = 133 units long.
TEST_F(FieldDisplayTest, MissingValuesDenormalsAndDigitsBeyondAnyDisplay) {
  const tagFIELDDISPLAY nan = FormatFieldValue(DoubleOf(std::nan(""), 0), 2);
  EXPECT_TRUE(nan.missing);
  EXPECT_TRUE(FormatFieldValue(IntOf(2147483647, 0), 2).missing);
  EXPECT_TRUE(FormatFieldValue(IntOf(0, DISPLAY_FORMAT_TIME), 2).missing);
  EXPECT_FALSE(FormatFieldValue(IntOf(0, 0), 2).missing);
  EXPECT_EQ(FormatFieldValue(DoubleOf(4.9e-324, 0), 2).text, u"0.00") << "a denormal shows as 0";
  // 2^100 with a thousand digits asked: its 31 exact whole digits, the point and at most 100 decimals.
  const std::u16string wide = FormatFieldValue(DoubleOf(std::ldexp(1.0, 100), DISPLAY_FORMAT_ACCOUNTING), 1000).text;
  EXPECT_EQ(wide.size(), 1u + 31u + 1u + 100u);
  EXPECT_EQ(wide.substr(0, 33), u"$1267650600228229401496703205376.");
  EXPECT_EQ(FormatFieldValue(DoubleOf(2.5, 0), -3).text, u"2") << "negative digits count as none";
}

// EST5 replaces the fixture's UTC for this test. Date and time formats still break the value down
// as UTC: 3723 seconds is 1 h, 2 min and 3 s, which shows as 01:02:03.
TEST_F(FieldDisplayTest, DatesShowTheirUtcBreakdownWestOfUtc) {
  setenv("TZ", "EST5", 1);  // five hours west, no daylight saving
  tzset();
  // 2024.03.15 00:00:00 as the data source encodes it: local midnight written as UTC.
  EXPECT_EQ(FormatFieldValue(IntOf(1710460800, DISPLAY_FORMAT_DATE), 2).text, u"2024.03.15");
  EXPECT_EQ(FormatFieldValue(IntOf(1710460800 + 3723, DISPLAY_FORMAT_TIME), 2).text, u"01:02:03");
}

// The first value has nothing to compare with, so there is no colour. 9.5 after 10 went down.
// Setting 9.5 again compares equal, which clears went-down, so the went-up colour shows.
TEST_F(FieldDisplayTest, ColourOnlyAfterAComparison) {
  CFieldValue last(u"Last", nullptr, FIELD_TYPE_DOUBLE, 0);
  last.SetDouble(10.0);
  EXPECT_FALSE(ChangeColourOf(last).has_value());
  last.SetDouble(9.5);
  EXPECT_EQ(ChangeColourOf(last), kWentDownColour);
  last.SetDouble(9.5);
  EXPECT_EQ(ChangeColourOf(last), kWentUpColour);
}

}  // namespace
