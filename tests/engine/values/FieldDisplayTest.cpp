#include "engine/values/FieldDisplay.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace {

class FieldDisplayTest : public ::testing::Test {
 protected:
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
