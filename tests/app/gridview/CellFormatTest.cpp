// The formatting of a grid view's data cell, one table over types, display formats, change flags,
// view kinds and the trade flag, each row written out by hand: text, colour, alignment and font.
// It runs five hours west of UTC, where a local breakdown of a date would show the day before.

#include <gtest/gtest.h>

#include <QApplication>
#include <QPalette>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <set>

#include "uikit/grid/GridStyle.h"
#include "app/gridview/CellFormat.h"
#include "engine/values/ValueRecord.h"
#include "tests/support/DecimalCommaLocale.h"

namespace {

// The view kinds as FormatGridCell takes them: asset, options and positions.
constexpr int kAsset = 1, kOptions = 2, kPositions = 3;
// How a case's record is flagged (see the flags line in the table loop): current has a value,
// stale has a value and is pending, and no value has neither flag.
enum Record { kCurrent, kStale, kNoValue };
// Whether the value had an earlier value and in which direction it moved to the case's number;
// kFirst means it was set only once.
enum Change { kFirst, kUp, kDown, kSame };

// The colours the table expects: black plain, green and dark red for ticks, pure red for missing
// values, white for trade cells.
const QColor kBlack(0, 0, 0), kDarkRed(180, 0, 0), kGreen(0, 180, 0), kRed(255, 0, 0), kWhite(255, 255, 255);

struct Case {
  const char* what;
  int kind;
  const char* column;
  const char* output;
  int type;
  int format;
  double number;  // int values are taken from it
  const char16_t* text;
  Record state;
  Change change;
  bool trade;
  // expected; an empty text with no colour means "only the text was set, to empty"
  const char* shown;
  QColor colour;
  bool right;
  bool missingFont;
};

// The value is named as its output in lower case (the lookup ignores case), except where the case
// asks for an output the record does not have.
CFieldValue MakeValue(const Case& c) {
  // For the "Nothing" output the value is named "Delta", so the record holds nothing under the
  // requested name; the "unknown output" row then expects empty text in black.
  const std::string name = std::string(c.output) == "Nothing" ? "Delta" : QString::fromUtf8(c.output).toLower().toStdString();
  // A value keeps a pointer to its name, as the engine's values point to their columns' names.
  static std::set<std::u16string> names;
  // A std::set never moves its elements, so the c_str of each inserted name stays valid for the
  // whole run. Inserting a name already present returns the existing string, so repeated names
  // share one copy.
  const std::u16string& wide = *names.insert(QString::fromStdString(name).toStdU16String()).first;
  CFieldValue value(wide.c_str(), nullptr, c.type, c.format);
  // Writes only int and double values; for other types the call does nothing.
  const auto set = [&](double number) {
    if (c.type == FIELD_TYPE_INT) value.SetInt(static_cast<int>(number));
    if (c.type == FIELD_TYPE_DOUBLE) value.SetDouble(number);
  };
  // An earlier value is set one below, one above or equal to the final number. For "last up" that
  // is 100.5 then 101.5, a rise of one, which shows Last in green. "last unchanged" sets 101.5
  // twice and also expects green.
  if (c.change == kUp) set(c.number - 1);
  if (c.change == kDown) set(c.number + 1);
  if (c.change == kSame) set(c.number);
  // Strings and bools are set once, so the change field has no effect on them.
  if (c.type == FIELD_TYPE_STRING) value.SetString(c.text);
  if (c.type == FIELD_TYPE_BOOL) value.SetBool(c.number != 0);
  set(c.number);
  return value;
}

class CellFormatTest : public ::testing::Test {
 protected:
  // The test runs five hours west of UTC with no daylight saving; tzset makes the C library reread
  // TZ. hadTz_ tells an unset TZ from an empty one so TearDown can restore either.
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    savedTz_ = tz ? tz : "";
    hadTz_ = tz != nullptr;
    setenv("TZ", "EST5", 1);
    tzset();
  }
  void TearDown() override {
    if (hadTz_)
      setenv("TZ", savedTz_.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }
  std::string savedTz_;
  bool hadTz_ = false;
};

TEST_F(CellFormatTest, EachTypeFormatFlagKindAndTradeFlagAsTheGridShowsIt) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // 2024.03.15 09:30:05, the data source's local time written as UTC.
  const double when = 1710495005;
  // The formats these rows use are: 1 date, 2 time, 3 date and time, 4 percent, 5 money, 6 money
  // in parentheses. Missing values (NaN, the largest int, date 0, no value in options) show "-" in
  // red, while positions show them as empty text.
  const Case cases[] = {
      {"last first quote", kAsset, "Last", "Last", FIELD_TYPE_DOUBLE, 0, 101.5, nullptr, kCurrent, kFirst, false, "101.50", kBlack, true, false},
      {"last up", kAsset, "Last", "Last", FIELD_TYPE_DOUBLE, 0, 101.5, nullptr, kCurrent, kUp, false, "101.50", kGreen, true, false},
      {"last down", kOptions, "Last", "Last", FIELD_TYPE_DOUBLE, 0, 101.5, nullptr, kCurrent, kDown, false, "101.50", kDarkRed, true, false},
      {"last unchanged", kAsset, "Last", "Last", FIELD_TYPE_DOUBLE, 0, 101.5, nullptr, kCurrent, kSame, false, "101.50", kGreen, true, false},
      {"bid down stays black", kAsset, "Bid", "Bid", FIELD_TYPE_DOUBLE, 0, 101.5, nullptr, kCurrent, kDown, false, "101.50", kBlack, true, false},
      {"date", kOptions, "Expiration Date", "Expiration Date", FIELD_TYPE_INT, 1, when, nullptr, kCurrent, kFirst, false, "2024.03.15", kBlack, true, false},
      {"time", kAsset, "Time", "Time", FIELD_TYPE_INT, 2, when, nullptr, kCurrent, kFirst, false, "09:30:05", kBlack, true, false},
      {"date and time", kAsset, "Time", "Time", FIELD_TYPE_INT, 3, when, nullptr, kCurrent, kFirst, false, "2024.03.15 09:30:05", kBlack, true, false},
      {"date 0 is missing", kOptions, "Expiration Date", "Expiration Date", FIELD_TYPE_INT, 1, 0, nullptr, kCurrent, kFirst, false, "-", kRed, true, true},
      {"plain int", kOptions, "Days To Expiration", "Days To Expiration", FIELD_TYPE_INT, 0, -12, nullptr, kCurrent, kFirst, false, "-12", kBlack, true, false},
      {"largest int is missing", kAsset, "Volume", "Volume", FIELD_TYPE_INT, 0, 2147483647, nullptr, kCurrent, kFirst, false, "-", kRed, true, true},
      {"percent", kOptions, "Implied Volatility Ask", "Implied Volatility Ask", FIELD_TYPE_DOUBLE, 4, 0.1234, nullptr, kCurrent, kFirst, false, "12.34%", kBlack, true, false},
      {"money", kPositions, "Gross P&L", "Gross P&L", FIELD_TYPE_DOUBLE, 5, -5, nullptr, kCurrent, kFirst, false, "$-5.00", kBlack, true, false},
      {"money in parentheses", kPositions, "Gross P&L", "Gross P&L", FIELD_TYPE_DOUBLE, 6, -5, nullptr, kCurrent, kFirst, false, "($5.00)", kRed, true, false},
      {"money in parentheses, zero", kPositions, "Gross P&L", "Gross P&L", FIELD_TYPE_DOUBLE, 6, 0, nullptr, kCurrent, kFirst, false, "$0.00", kBlack, true, false},
      {"unlimited", kPositions, "Max Gain-Loss", "Max Gain-Loss", FIELD_TYPE_DOUBLE, 0, 1e40, nullptr, kCurrent, kFirst, false, "Unlimited", kBlack, true, false},
      {"infinite", kPositions, "Max Gain-Loss", "Max Gain-Loss", FIELD_TYPE_DOUBLE, 5, -inf, nullptr, kCurrent, kFirst, false, "Unlimited", kBlack, true, false},
      {"1e31 shows its digits", kOptions, "Vega", "Vega", FIELD_TYPE_DOUBLE, 0, 1e31, nullptr, kCurrent, kFirst, false, "9999999999999999635896294965248.00", kBlack, true, false},
      {"NaN is missing", kOptions, "Delta", "Delta", FIELD_TYPE_DOUBLE, 0, nan, nullptr, kCurrent, kFirst, false, "-", kRed, true, true},
      {"NaN in positions is empty", kPositions, "Position Delta$", "Position Delta$", FIELD_TYPE_DOUBLE, 0, nan, nullptr, kCurrent, kFirst, false, "", QColor(), true, false},
      {"denormal", kOptions, "Gamma", "Gamma", FIELD_TYPE_DOUBLE, 0, 4.9e-324, nullptr, kCurrent, kFirst, false, "0.00", kBlack, true, false},
      {"string", kOptions, "Option Description", "Option Description", FIELD_TYPE_STRING, 0, 0, u"XYZ Mar 100 Call", kCurrent, kFirst, false, "XYZ Mar 100 Call", kBlack, false, false},
      {"bool", kAsset, "Flag", "Flag", FIELD_TYPE_BOOL, 0, 1, nullptr, kCurrent, kFirst, false, "true", kBlack, false, false},
      {"bool false", kAsset, "Flag", "Flag", FIELD_TYPE_BOOL, 0, 0, nullptr, kCurrent, kFirst, false, "false", kBlack, false, false},
      {"blob shows nothing", kAsset, "Data", "Data", FIELD_TYPE_BLOB, 0, 0, nullptr, kCurrent, kFirst, false, "", kBlack, true, false},
      {"no value in options", kOptions, "Delta", "Delta", FIELD_TYPE_DOUBLE, 0, 0.5, nullptr, kNoValue, kFirst, false, "-", kRed, true, true},
      {"no value in positions", kPositions, "Gross P&L", "Gross P&L", FIELD_TYPE_DOUBLE, 5, 1, nullptr, kNoValue, kFirst, false, "", QColor(), true, false},
      {"stale options keep value", kOptions, "Delta", "Delta", FIELD_TYPE_DOUBLE, 0, 0.5, nullptr, kStale, kFirst, false, "0.50", kBlack, true, false},
      {"stale positions blank", kPositions, "Gross P&L", "Gross P&L", FIELD_TYPE_DOUBLE, 5, 1, nullptr, kStale, kFirst, false, "", QColor(), true, false},
      {"trade units", kOptions, "Pos1", "Units", FIELD_TYPE_INT, 0, -3, nullptr, kCurrent, kFirst, true, "-3", kWhite, true, false},
      {"trade price", kAsset, "Pos1", "Price", FIELD_TYPE_DOUBLE, 0, 2.5, nullptr, kCurrent, kFirst, true, "2.50", kWhite, true, false},
      {"unknown output", kOptions, "Delta", "Nothing", FIELD_TYPE_DOUBLE, 0, 0.5, nullptr, kCurrent, kFirst, false, "", kBlack, true, false},
      {"inoperative", kPositions, "Position Status", "Position Status", FIELD_TYPE_STRING, 0, 0, u"Inoperative", kCurrent, kFirst, false, "Inoperative", QColor(), false, false},
      {"active", kPositions, "Position Status", "Position Status", FIELD_TYPE_STRING, 0, 0, u"Active", kCurrent, kFirst, false, "Active", kBlack, false, false},
  };
  // The colour expected where a row's colour is invalid but its text is not empty, as with
  // "Inoperative".
  const QColor grey = QApplication::palette().color(QPalette::Disabled, QPalette::WindowText);
  // The grid font handed to every cell; each cell not shown as missing must carry exactly this
  // font.
  QFont standard(QStringLiteral("Tahoma"));
  standard.setPointSize(8);
  // Formatted anew, then twice through a kept text slot of each case: once filling it, once from
  // the text it kept.
  std::vector<CCellTextSlot> kept(std::size(cases));
  // Three passes must all give the same result: one with no slot, one that fills each slot, and
  // one that reads back the kept text.
  for (const bool bSlots : {false, true, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(bSlots ? "through the kept text" : "formatted anew");
      // The case's index is its distance from the start of the array, which selects its own slot.
      CCellTextSlot* pSlot = bSlots ? &kept[static_cast<std::size_t>(&c - cases)] : nullptr;
      CValueRecord record;
      record.Values().Add(MakeValue(c));
      record.SetFlags((c.state != kNoValue ? RECORD_FLAG_HAS_VALUE : 0u) | (c.state == kStale ? RECORD_FLAG_PENDING : 0u));
      const std::string column = c.column;
      const std::string outputName = c.output;
      CGridStyle style;
      // Kind and trade flag come from the case; the digits are fixed at 2.
      FormatGridCell(style, {&column, &outputName, &record, c.trade, c.kind, 2, &standard, nullptr, pSlot});
      // Every case sets a text, even the ones whose expected text is empty.
      ASSERT_TRUE(style.HasText()) << c.what;
      EXPECT_EQ(style.Text().toStdString(), c.shown) << c.what;
      // This covers the three positions rows that blank a cell (NaN, no value, stale). For them
      // only the text may change; no colour or font may be set.
      const bool onlyText = std::string(c.shown).empty() && !c.colour.isValid();
      if (onlyText) {
        EXPECT_FALSE(style.HasTextColor()) << c.what << ": nothing but the text changes";
        EXPECT_FALSE(style.HasFont()) << c.what;
        continue;
      }
      const QColor expected = c.colour.isValid() ? c.colour : grey;
      EXPECT_EQ(style.TextColor(), expected) << c.what;
      EXPECT_EQ(bool(style.Alignment() & Qt::AlignRight), c.right) << c.what;
      EXPECT_EQ(bool(style.Alignment() & Qt::AlignLeft), !c.right) << c.what;
      // Missing values switch to the Symbol font at 7 points instead of the grid font.
      if (c.missingFont) {
        EXPECT_EQ(style.Font().family(), QStringLiteral("Symbol")) << c.what;
        EXPECT_EQ(style.Font().pointSize(), 7) << c.what;
      } else {
        EXPECT_EQ(style.Font(), standard) << c.what;
      }
    }
  }
}

// One cell's kept text follows every change of its value, its format and the digits: it is the
// text of its value under its own format and digits only.
TEST_F(CellFormatTest, AKeptTextFollowsTheValueTheFormatAndTheDigits) {
  struct Step {
    int type;
    int format;
    double number;
    int digits;
    const char* shown;
  };
  // One slot runs through all the steps, so each step checks that a kept text is dropped when the
  // digits, the format, the value or the type changes. A step such as 0.1235 that gives the same
  // text as the step before still goes through. Ints ignore the digits (five digits still give
  // "1710495005"), and zero digits print a double with no decimal point.
  const Step steps[] = {
      {FIELD_TYPE_DOUBLE, DISPLAY_FORMAT_PERCENT, 0.1234, 2, "12.34%"},
      {FIELD_TYPE_DOUBLE, DISPLAY_FORMAT_PERCENT, 0.1234, 3, "12.340%"},
      {FIELD_TYPE_DOUBLE, 0, 0.1234, 3, "0.123"},
      {FIELD_TYPE_DOUBLE, 0, 0.1234, 2, "0.12"},
      {FIELD_TYPE_DOUBLE, 0, 0.1235, 2, "0.12"},
      {FIELD_TYPE_DOUBLE, 0, 0.1334, 2, "0.13"},
      {FIELD_TYPE_INT, 0, 1710495005, 2, "1710495005"},
      {FIELD_TYPE_INT, 1, 1710495005, 2, "2024.03.15"},
      {FIELD_TYPE_INT, 0, 1710495005, 5, "1710495005"},
      {FIELD_TYPE_DOUBLE, 0, 1710495005, 0, "1710495005"},
      {FIELD_TYPE_DOUBLE, 0, 0.1234, 2, "0.12"},
  };
  static const char16_t kName[] = u"Value";
  const std::string column = "Value";
  QFont font;
  // Shared by every step, unlike the fresh slot per case in the table test.
  CCellTextSlot slot;
  for (const Step& step : steps) {
    CFieldValue value(kName, nullptr, step.type, step.format);
    if (step.type == FIELD_TYPE_INT) value.SetInt(static_cast<int>(step.number));
    if (step.type == FIELD_TYPE_DOUBLE) value.SetDouble(step.number);
    CValueRecord record;
    record.Values().Add(value);
    record.SetFlags(RECORD_FLAG_HAS_VALUE);
    CGridStyle style;
    FormatGridCell(style, {&column, &column, &record, false, 2, step.digits, &font, nullptr, &slot});
    EXPECT_EQ(style.Text().toStdString(), step.shown) << step.number << " format " << step.format << " digits " << step.digits;
  }
}

TEST_F(CellFormatTest, NumbersReadTheSameWhateverTheLocale) {
  // Even with a decimal-comma locale active, the percent must read "12.34%" with a point.
  DecimalCommaLocale comma;
  ASSERT_TRUE(comma.Active()) << "no locale with a decimal comma could be made (localedef needs the locales package)";
  static const char16_t kName[] = u"Percent";
  CFieldValue value(kName, nullptr, FIELD_TYPE_DOUBLE, DISPLAY_FORMAT_PERCENT);
  value.SetDouble(0.1234);
  CValueRecord record;
  record.Values().Add(value);
  record.SetFlags(RECORD_FLAG_HAS_VALUE);
  const std::string column = "Percent";
  QFont font;
  CGridStyle style;
  FormatGridCell(style, {&column, &column, &record, false, 2, 2, &font});
  EXPECT_EQ(style.Text(), QStringLiteral("12.34%"));
}

}  // namespace
