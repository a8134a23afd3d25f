// The request texts for each kind of symbol, the futures month and year codes, and the calendar
// arithmetic of quote times and expirations.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "marketdata/adapter/RequestTexts.h"
#include "marketdata/adapter/VendorTime.h"
#include "platform/text/Strings.h"
#include "tests/support/DecimalCommaLocale.h"

using namespace korvane;

TEST(RequestTexts, SubscriptionTextsForEachKindOfSymbolAndFlag) {
  struct Case {
    const char16_t* szSymbol;
    int nFlag;
    const char16_t* szText;
    bool bSnapshotFirst;
  } const aCases[] = {
      {u"IBM", 0, u"IBM", false},            // an equity
      {u"IBM", 1, u"IBM *", false},          // its options
      {u"$SPX", 0, u"$SPX", false},          // an index
      {u"$SPX", 1, u"$SPX *", false},
      {u"ES H4", 0, u"ES H4", true},         // a futures contract
      {u"ES H4", 1, u"ES *FO", true},        // the futures options of its root
      {u"ES Z9", 7, u"ES *FO", true},        // any nonzero flag
      {u"BRK B", 1, u"BRK B *", false},      // a space not followed by a month letter
      {u"BRK B", 0, u"BRK B", true},
      {u"ES ", 1, u"ES  *", false},          // nothing after the space
  };
  for (const auto& c : aCases) {
    const tagSUBSCRIPTION subscription = MakeSubscription(c.szSymbol, c.nFlag);
    EXPECT_EQ(subscription.strText, c.szText) << plat::Utf16ToUtf8(c.szSymbol) << " flag " << c.nFlag;
    EXPECT_EQ(subscription.bSnapshotFirst, c.bSnapshotFirst) << plat::Utf16ToUtf8(c.szSymbol) << " flag " << c.nFlag;
  }
}

TEST(RequestTexts, OptionSeriesRequestsByCategory) {
  struct Case {
    char cCategory;
    const char* szUnderlying;
    const char* szRequest;
    const char* szPending;
  } const aCases[] = {
      {'E', "IBM", "MUXCOMMAND_OPT(IBM)", "MUXCOMMAND_OPT(IBM)"},
      {'A', "$SPX", "MUXCOMMAND_OPT(SPX)", "MUXCOMMAND_OPT(SPX)"},  // an index loses its first character
      {'H', "ES H4", "101,59,MUXCOMMAND_OPT,13,ES *FO,7,9", "ES *FO"},
      {'H', "ES", "101,59,MUXCOMMAND_OPT,13,ES *FO,7,9", "ES *FO"},
      {'\0', "MSFT", "MUXCOMMAND_OPT(MSFT)", "MUXCOMMAND_OPT(MSFT)"},
      {'A', "", "MUXCOMMAND_OPT()", "MUXCOMMAND_OPT()"},
  };
  for (const auto& c : aCases) {
    const tagOPTIONSERIESREQUEST request = MakeOptionSeriesRequest(c.cCategory, c.szUnderlying);
    EXPECT_EQ(request.strRequest, c.szRequest) << c.szUnderlying;
    EXPECT_EQ(request.strPending, c.szPending) << c.szUnderlying;
  }
}

TEST(RequestTexts, StrikeListRequestsForRootsWindowsAndFuturesContracts) {
  struct Case {
    const char* szSeries;
    double dLow, dHigh;
    int nCurrentYear;
    const char* szRequest;  // null: nothing is sent
    bool bFutures;
  } const aCases[] = {
      {"IBM", 0, 0, 2026, "LIST_IBM *", false},
      {"IBM", 80, 90, 2026, "LIST_IBM * (STRIKE>=80.000000 STRIKE<=90.000000)", false},
      {"SPX", 5125.5, 5300.25, 2026, "LIST_SPX * (STRIKE>=5125.500000 STRIKE<=5300.250000)", false},
      {"IBM", 80, 0, 2026, "LIST_IBM *", false},  // no upper limit: every strike
      {"ES H4", 0, 0, 2004, "LIST_ES *FO (MAR2004)", true},
      {"ES Z7", 0, 0, 2026, "LIST_ES *FO (DEC2027)", true},
      {"ES F0", 0, 0, 2029, "LIST_ES *FO (JAN2030)", true},
      {"ES A4", 0, 0, 2026, nullptr, false},  // no month letter
      {"ES HX", 0, 0, 2026, nullptr, false},  // no year digit
      {"ES H", 0, 0, 2026, nullptr, false},
  };
  for (const auto& c : aCases) {
    const auto request = MakeStrikeRequest(c.szSeries, c.dLow, c.dHigh, c.nCurrentYear);
    if (c.szRequest == nullptr) {
      EXPECT_FALSE(request.has_value()) << c.szSeries;
      continue;
    }
    ASSERT_TRUE(request.has_value()) << c.szSeries;
    EXPECT_EQ(request->strRequest, c.szRequest);
    EXPECT_EQ(request->bFutures, c.bFutures) << c.szSeries;
  }
}

TEST(RequestTexts, StrikeWindowsAreWrittenWithAPointWhateverTheLocale) {
  // Under a locale with a decimal comma the text must not change.
  DecimalCommaLocale comma;
  ASSERT_TRUE(comma.Active()) << "no locale with a decimal comma could be made (localedef needs the locales package)";
  const auto request = MakeStrikeRequest("IBM", 80.5, 90, 2026);
  ASSERT_TRUE(request.has_value());
  EXPECT_EQ(request->strRequest, "LIST_IBM * (STRIKE>=80.500000 STRIKE<=90.000000)");
}

TEST(RequestTexts, FuturesYearDigitsNameTheNearestYear) {
  struct Case {
    int nDigit, nCurrentYear, nYear;
  } const aCases[] = {
      {4, 2004, 2004}, {0, 2004, 2000}, {9, 2004, 2009},  // within the decade
      {0, 2009, 2010}, {3, 2009, 2013},                   // next decade near its end, not 1990 to 1993
      {5, 2009, 2005}, {9, 2009, 2009},
      {7, 2026, 2027}, {2, 2026, 2022}, {0, 2026, 2030},
      {1, 2026, 2031},                                    // five years either way: the later one
      {9, 2030, 2029}, {6, 2030, 2026},
  };
  for (const auto& c : aCases) {
    EXPECT_EQ(FuturesYearOfDigit(c.nDigit, c.nCurrentYear), c.nYear) << c.nDigit << " in " << c.nCurrentYear;
  }
}

TEST(RequestTexts, MonthLettersAndNames) {
  const char* const aszNames[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
  const char szLetters[] = "FGHJKMNQUVXZ";
  for (int nMonth = 1; nMonth <= 12; ++nMonth) {
    EXPECT_EQ(FuturesMonthOfLetter(szLetters[nMonth - 1]), nMonth);
    EXPECT_EQ(FuturesLetterOfMonth(nMonth), szLetters[nMonth - 1]);
    EXPECT_STREQ(MonthName(nMonth), aszNames[nMonth - 1]);
    EXPECT_EQ(MonthOfName(aszNames[nMonth - 1]), nMonth);
  }
  for (char cNone : {'A', 'I', 'h', '\0', '4'}) EXPECT_EQ(FuturesMonthOfLetter(cNone), 0) << cNone;
  EXPECT_EQ(MonthOfName("Mar"), 0);
  EXPECT_EQ(MonthName(13), nullptr);
}

TEST(RequestTexts, OnlyTextsTheLibraryTakesAreSent) {
  EXPECT_TRUE(IsSendableText("IBM"));
  EXPECT_TRUE(IsSendableText(std::string(255, 'A')));
  EXPECT_FALSE(IsSendableText(std::string(256, 'A')));
  EXPECT_FALSE(IsSendableText(""));
  EXPECT_FALSE(IsSendableText(std::string_view("IB\0M", 4)));
}

// Values computed independently (calendar.timegm).
TEST(VendorTime, DatesAndTimesEncodeAsIfTheyWereUtc) {
  struct Case {
    tagVENDORDATETIME when;
    std::int32_t tTime;
  } const aCases[] = {
      {{1970, 1, 1, 0, 0, 0}, 0},
      {{2004, 3, 19, 0, 0, 0}, 1079654400},
      {{2024, 3, 10, 10, 30, 0}, 1710066600},   // the day summer time begins in New York
      {{2026, 11, 1, 1, 30, 15}, 1793496615},   // an hour that happens twice in New York
      {{2000, 2, 29, 23, 59, 59}, 951868799},
      {{2038, 1, 19, 3, 14, 7}, 2147483647},
      {{1901, 12, 13, 20, 45, 52}, -2147483647 - 1},
  };
  // The machine's time zone has no say.
  const char* szOldZone = std::getenv("TZ");
  const std::string strOldZone = szOldZone ? szOldZone : "";
  ::setenv("TZ", "America/New_York", 1);
  ::tzset();
  for (const auto& c : aCases) {
    EXPECT_EQ(EncodeVendorTime(c.when), c.tTime) << c.when.nYear << "-" << c.when.nMonth << "-" << c.when.nDay;
    const tagVENDORDATETIME back = DecodeVendorTime(c.tTime);
    EXPECT_EQ(EncodeVendorTime(back), c.tTime);
    EXPECT_EQ(back.nHour, c.when.nHour);
  }
  if (szOldZone) ::setenv("TZ", strOldZone.c_str(), 1); else ::unsetenv("TZ");
  ::tzset();
}

TEST(VendorTime, InvalidOrUnrepresentableFieldsHaveNoTime) {
  const tagVENDORDATETIME aInvalid[] = {
      {2026, 0, 1, 0, 0, 0}, {2026, 13, 1, 0, 0, 0}, {2026, 2, 29, 0, 0, 0}, {2026, 4, 31, 0, 0, 0},
      {2026, 1, 0, 0, 0, 0}, {2026, 1, 1, 24, 0, 0}, {2026, 1, 1, 0, 60, 0}, {2026, 1, 1, 0, 0, 60},
      {2038, 1, 19, 3, 14, 8},  // past the largest 32-bit time
      {0, 1, 1, 0, 0, 0},
  };
  for (const auto& when : aInvalid) EXPECT_EQ(EncodeVendorTime(when), -1) << when.nYear << "-" << when.nMonth;
}

TEST(VendorTime, ExpirationsFallOnTheThirdFriday) {
  struct Case {
    int nYear, nMonth;
    std::int32_t tMidnight;
  } const aCases[] = {
      {2004, 3, 1079654400},  // 19 March 2004: the month begins on a Monday
      {2026, 12, 1797552000},  // 18 December 2026: begins on a Tuesday
      {2027, 3, 1805414400},   // 19 March 2027: begins on a Monday
      {2025, 8, 1755216000},   // 15 August 2025: begins on a Friday
      {2026, 5, 1778803200},   // 15 May 2026: begins on a Friday
  };
  for (const auto& c : aCases) EXPECT_EQ(ThirdFridayOf(c.nYear, c.nMonth), c.tMidnight) << c.nYear << "-" << c.nMonth;
}
