/*
 * Builds the request texts sent to the data manager and converts between futures month letters,
 * month names and year digits. MakeSubscription reads a futures series name through
 * FuturesMonthOfLetter. MakeStrikeRequest also uses FuturesYearOfDigit and spells the month with
 * MonthName. The functions keep no state.
 */
#include "marketdata/adapter/RequestTexts.h"

#include <array>
#include <charconv>
#include <cstring>

namespace korvane {
namespace {

constexpr std::string_view FUTURES_MONTH_LETTERS = "FGHJKMNQUVXZ";
constexpr std::array<const char*, 12> MONTH_NAMES = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                                     "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
constexpr int CATEGORY_INDEX = 'A';
constexpr int CATEGORY_FUTURE = 'H';

// "%f": six decimals, whatever the process's locale says about the decimal point.
std::string FixedSix(double dValue) {
  char szBuffer[64];
  auto [pEnd, error] = std::to_chars(szBuffer, szBuffer + sizeof szBuffer, dValue, std::chars_format::fixed, 6);
  // A failed conversion, such as 1e100 whose digits do not fit 64 bytes, gives "0.000000" rather
  // than an empty text.
  return error == std::errc() ? std::string(szBuffer, pEnd) : std::string("0.000000");
}

// Without a space, find gives npos and substr keeps the whole text.
std::u16string_view BeforeFirstSpace(std::u16string_view strText) { return strText.substr(0, strText.find(u' ')); }

}  // namespace

bool IsSendableText(std::string_view strText) {
  return !strText.empty() && strText.size() <= MAX_REQUEST_TEXT && strText.find('\0') == std::string_view::npos;
}

tagSUBSCRIPTION MakeSubscription(std::u16string_view strSymbol, int nFlag) {
  const std::size_t nSpace = strSymbol.find(u' ');
  if (nSpace == std::u16string_view::npos) {
    // A plain symbol is subscribed as is for flag 0; any other flag appends " *", so "XYZ" becomes
    // "XYZ *".
    return {nFlag == 0 ? std::u16string(strSymbol) : std::u16string(strSymbol) + u" *", false};
  }
  if (nFlag == 0) return {std::u16string(strSymbol), true};
  // cAfter is 0 when the space is the last character, and FuturesMonthOfLetter maps 0 to no month.
  const char16_t cAfter = nSpace + 1 < strSymbol.size() ? strSymbol[nSpace + 1] : u'\0';
  // Characters at or above 0x80 are kept out before the narrowing cast, so they cannot pass for a
  // month letter. A month letter after the space marks a futures series: "ES H7" with a flag
  // becomes "ES *FO", subscribed with a snapshot first.
  if (cAfter < 0x80 && FuturesMonthOfLetter(static_cast<char>(cAfter)) != 0) {
    return {std::u16string(BeforeFirstSpace(strSymbol)) + u" *FO", true};
  }
  return {std::u16string(strSymbol) + u" *", false};
}

int FuturesMonthOfLetter(char cLetter) {
  if (cLetter == '\0') return 0;
  const std::size_t nAt = FUTURES_MONTH_LETTERS.find(cLetter);
  return nAt == std::string_view::npos ? 0 : static_cast<int>(nAt) + 1;
}

char FuturesLetterOfMonth(int nMonth) {
  return nMonth >= 1 && nMonth <= 12 ? FUTURES_MONTH_LETTERS[static_cast<std::size_t>(nMonth - 1)] : '\0';
}

const char* MonthName(int nMonth) {
  return nMonth >= 1 && nMonth <= 12 ? MONTH_NAMES[static_cast<std::size_t>(nMonth - 1)] : nullptr;
}

int MonthOfName(std::string_view strName) {
  for (std::size_t i = 0; i < MONTH_NAMES.size(); ++i) {
    if (strName == MONTH_NAMES[i]) return static_cast<int>(i) + 1;
  }
  return 0;
}

int FuturesYearOfDigit(int nDigit, int nCurrentYear) {
  // Takes the year of the current decade that ends in the digit, then moves a decade toward the
  // current year. Digit 9 in 2025 gives 2029. Digit 0 in 2026 gives 2020, which is below 2022, so
  // it becomes 2030.
  int nYear = nCurrentYear - nCurrentYear % 10 + nDigit;
  if (nYear < nCurrentYear - 4) nYear += 10;
  if (nYear > nCurrentYear + 5) nYear -= 10;
  return nYear;
}

tagOPTIONSERIESREQUEST MakeOptionSeriesRequest(char cCategory, std::string_view strUnderlying) {
  if (cCategory == CATEGORY_FUTURE) {
    const std::string strRoot(strUnderlying.substr(0, strUnderlying.find(' ')));
    // A futures underlying is asked by its root: "ES H7" gives "101,59,MUXCOMMAND_OPT,13,ES
    // *FO,7,9", answered under "ES *FO".
    return {"101,59,MUXCOMMAND_OPT,13," + strRoot + " *FO,7,9", strRoot + " *FO"};
  }
  // An index's options are asked without the '$' its own symbol begins with.
  const std::string_view strName =
      cCategory == CATEGORY_INDEX && !strUnderlying.empty() ? strUnderlying.substr(1) : strUnderlying;
  std::string strRequest = "MUXCOMMAND_OPT(" + std::string(strName) + ")";
  return {strRequest, strRequest};
}

std::optional<tagSTRIKEREQUEST> MakeStrikeRequest(std::string_view strSeries, double dLowStrike, double dHighStrike,
                                                  int nCurrentYear) {
  const std::size_t nSpace = strSeries.find(' ');
  if (nSpace == std::string_view::npos) {
    std::string strRequest = std::string(SNAPSHOT_PREFIX) + std::string(strSeries) + " *";
    // A high strike of 0 asks for the whole series ("LIST_XYZ *"); otherwise the range is
    // appended, e.g. " (STRIKE>=100.000000 STRIKE<=120.000000)".
    if (dHighStrike != 0.0) strRequest += " (STRIKE>=" + FixedSix(dLowStrike) + " STRIKE<=" + FixedSix(dHighStrike) + ")";
    return tagSTRIKEREQUEST{strRequest, false};
  }
  // A futures series needs a month letter and a year digit after the space; "ES H" stops here.
  if (nSpace + 2 >= strSeries.size()) return std::nullopt;
  const int nMonth = FuturesMonthOfLetter(strSeries[nSpace + 1]);
  const char cDigit = strSeries[nSpace + 2];
  if (nMonth == 0 || cDigit < '0' || cDigit > '9') return std::nullopt;
  const int nYear = FuturesYearOfDigit(cDigit - '0', nCurrentYear);
  // "ES H7" in 2025 gives month 3 and year 2027, so the request is "LIST_ES *FO (MAR2027)".
  std::string strRequest = std::string(SNAPSHOT_PREFIX) + std::string(strSeries.substr(0, nSpace)) + " *FO (" +
                           MonthName(nMonth) + std::to_string(nYear) + ")";
  return tagSTRIKEREQUEST{strRequest, true};
}

}  // namespace korvane
