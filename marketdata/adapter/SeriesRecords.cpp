/*
 * Decodes the option and series data of the data manager's records into tagOPTIONSYMBOL and
 * tagSERIESSELECTION values. Binary blocks are read with explicit little-endian loads and
 * length-bounded text slots. Texts are split into words and parsed with from_chars, which ignores
 * the process locale. ExpirationOfDigits and ParseFuturesOption turn dates into vendor times. The
 * futures parsers share the month letter, month name and year digit rules of the request texts,
 * and no function keeps state.
 */
#include "marketdata/adapter/SeriesRecords.h"

#include <charconv>
#include <cstring>

#include "marketdata/adapter/RequestTexts.h"
#include "marketdata/adapter/VendorTime.h"
#include "platform/text/Strings.h"

namespace korvane {
namespace {

constexpr std::string_view SERIES_REQUEST_PREFIX = "MUXCOMMAND_OPT(";
constexpr std::string_view FUTURES_SUFFIX = " *FO";
constexpr std::string_view EL_MARKER = "EL";

// A null-terminated text in a slot of nMax bytes; unterminated texts end with the slot.
std::string TextInSlot(const unsigned char* pSlot, std::size_t nMax) {
  const auto* szText = reinterpret_cast<const char*>(pSlot);
  // strnlen stops at nMax, so a slot filled without a null gives all nMax bytes and nothing past
  // the slot is read.
  return std::string(szText, ::strnlen(szText, nMax));
}

std::int32_t LoadInt32(const unsigned char* p) {
  // Assembled byte by byte, so the value is little-endian whatever the host's byte order and needs
  // no alignment: bytes 01 02 00 00 give 513.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
                                   static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24);
}

double LoadDouble(const unsigned char* p) {
  double dValue = 0.0;
  // memcpy reads the eight bytes without an unaligned or type-punned access; they are taken in
  // host byte order.
  std::memcpy(&dValue, p, sizeof dValue);
  return dValue;
}

std::vector<std::string_view> Words(std::string_view strText) {
  std::vector<std::string_view> vWords;
  std::size_t nAt = 0;
  while (nAt < strText.size()) {
    // Runs of spaces and commas count as one separator, so "A,, B" gives two words and a text of
    // separators alone gives none.
    const std::size_t nStart = strText.find_first_not_of(" ,", nAt);
    if (nStart == std::string_view::npos) break;
    // The last word has no separator after it; find gives npos, which min turns into the text's
    // end.
    const std::size_t nEnd = std::min(strText.find_first_of(" ,", nStart), strText.size());
    vWords.push_back(strText.substr(nStart, nEnd - nStart));
    nAt = nEnd;
  }
  return vWords;
}

template <class Number>
bool ParseNumber(std::string_view strWord, Number& value) {
  auto [pEnd, error] = std::from_chars(strWord.data(), strWord.data() + strWord.size(), value);
  // The whole word must be a number: "12x" fails because pEnd stops before the 'x', and an empty
  // word fails too.
  return error == std::errc() && pEnd == strWord.data() + strWord.size();
}

// The leading decimal number of a text (strtod-like), 0 when there is none.
double LeadingReal(std::string_view strText) {
  double dValue = 0.0;
  // The result code is ignored: with no number at the start dValue stays 0, and "3.5abc" gives
  // 3.5.
  std::from_chars(strText.data(), strText.data() + strText.size(), dValue);
  return dValue;
}

}  // namespace

std::int32_t ExpirationOfDigits(std::string_view strDigits) {
  int nDate = 0;
  // Only exactly eight digits are taken; "20270319" gives year 2027, month 3, day 19 at midnight.
  if (strDigits.size() != 8 || !ParseNumber(strDigits, nDate)) return VENDOR_NO_TIME;
  return EncodeVendorTime({nDate / 10000, nDate / 100 % 100, nDate % 100, 0, 0, 0});
}

std::vector<tagOPTIONSYMBOL> ReadOptionBlock(const unsigned char* pBlock, std::size_t nSize) {
  std::vector<tagOPTIONSYMBOL> vContracts;
  if (pBlock == nullptr || nSize < OptionBlock::FIRST) return vContracts;
  const std::int32_t nCount = LoadInt32(pBlock + OptionBlock::COUNT);
  // Contracts are read only as far as both the count and the size allow: a 600-byte block holds
  // (600 - 64) / 232 = 2 contracts, even when the header says 5.
  const std::size_t nFits = (nSize - OptionBlock::FIRST) / OptionBlock::STRIDE;
  const std::size_t nRead = nCount <= 0 ? 0 : std::min(static_cast<std::size_t>(nCount), nFits);
  for (std::size_t i = 0; i < nRead; ++i) {
    const unsigned char* pContract = pBlock + OptionBlock::FIRST + i * OptionBlock::STRIDE;
    tagOPTIONSYMBOL option;
    option.strSymbol = plat::Utf8ToUtf16(TextInSlot(pContract + OptionBlock::SYMBOL, OptionBlock::SERIES));
    option.strSeries =
        plat::Utf8ToUtf16(TextInSlot(pContract + OptionBlock::SERIES, OptionBlock::TYPE - OptionBlock::SERIES));
    // Only a type text of exactly "C" is a call; any other text, an empty one included, reads as a
    // put.
    option.nPut = TextInSlot(pContract + OptionBlock::TYPE, OptionBlock::EXPIRY - OptionBlock::TYPE) == "C" ? 0 : 1;
    option.tExpiration =
        ExpirationOfDigits(TextInSlot(pContract + OptionBlock::EXPIRY, OptionBlock::STRIKE - OptionBlock::EXPIRY));
    option.fStrike = static_cast<float>(LoadDouble(pContract + OptionBlock::STRIKE));
    vContracts.push_back(std::move(option));
  }
  return vContracts;
}

std::optional<tagSERIESSELECTION> ParseOptionRootText(std::string_view strText) {
  const std::vector<std::string_view> vWords = Words(strText);
  if (vWords.empty()) return std::nullopt;
  tagSERIESSELECTION selection;
  selection.strName = plat::Utf8ToUtf16(vWords[0]);
  // The marker is compared case-sensitively; a missing second word leaves 0.
  selection.nElMarker = vWords.size() > 1 && vWords[1] == EL_MARKER ? 1 : 0;
  if (vWords.size() > 2) selection.fFirstValue = static_cast<float>(LeadingReal(vWords[2]));
  if (vWords.size() > 3) selection.fSecondValue = static_cast<float>(LeadingReal(vWords[3]));
  int nMonths = 0;
  // Months are read only when the fifth word is a whole number N. At most N words after it are
  // looked at, and a skipped word still counts toward N. "X EL 1 2 2 202703 202713" keeps only
  // 2027-03, because month 13 is skipped.
  if (vWords.size() > 4 && ParseNumber(vWords[4], nMonths)) {
    for (std::size_t i = 5; i < vWords.size() && static_cast<int>(i - 5) < nMonths; ++i) {
      int nYearMonth = 0;
      if (vWords[i].size() != 6 || !ParseNumber(vWords[i], nYearMonth)) continue;
      const int nMonth = nYearMonth % 100;
      if (nMonth < 1 || nMonth > 12) continue;
      selection.setMonths.insert({static_cast<std::uint16_t>(nYearMonth / 100), static_cast<std::uint16_t>(nMonth)});
    }
  }
  return selection;
}

std::optional<tagSERIESSELECTION> ParseFuturesContractText(std::u16string_view strRoot, std::string_view strText) {
  // Three letters of month name and at least one year digit.
  if (strText.size() < 4) return std::nullopt;
  const int nMonth = MonthOfName(strText.substr(0, 3));
  int nYear = 0;
  if (nMonth == 0 || !ParseNumber(strText.substr(3), nYear) || nYear < 0 || nYear > 9999) return std::nullopt;
  tagSERIESSELECTION selection;
  // Root "ES" with "MAR2027" gives month 3, so the letter is 'H' and the last year digit is '7':
  // the name is "ES H7", with the month 2027-03.
  selection.strName = std::u16string(strRoot) + u' ' + static_cast<char16_t>(FuturesLetterOfMonth(nMonth)) +
                      static_cast<char16_t>(u'0' + nYear % 10);
  selection.setMonths.insert({static_cast<std::uint16_t>(nYear), static_cast<std::uint16_t>(nMonth)});
  return selection;
}

std::optional<std::string> SeriesListSymbolOf(std::string_view strRequest) {
  if (strRequest.substr(0, SERIES_REQUEST_PREFIX.size()) == SERIES_REQUEST_PREFIX) {
    std::string_view strRest = strRequest.substr(SERIES_REQUEST_PREFIX.size());
    // The last character, the closing parenthesis of a text as MakeOptionSeriesRequest builds it,
    // is dropped: "MUXCOMMAND_OPT(XYZ)" gives "XYZ".
    if (!strRest.empty()) strRest.remove_suffix(1);
    return std::string(strRest);
  }
  const std::size_t nSpace = strRequest.find(' ');
  // The rest from the first space must be exactly " *FO" and the root must not be empty: "ES *FO"
  // gives "ES", while " *FO" gives nothing.
  if (nSpace != std::string_view::npos && nSpace > 0 && strRequest.substr(nSpace) == FUTURES_SUFFIX) {
    return std::string(strRequest.substr(0, nSpace));
  }
  return std::nullopt;
}

std::optional<std::string> FuturesSeriesOf(std::string_view strSymbol) {
  const std::size_t nSpace = strSymbol.find(' ');
  // Keeps the space, the month letter and the year digit: "ES H7C5200" gives "ES H7".
  if (nSpace == std::string_view::npos || nSpace + 3 > strSymbol.size()) return std::nullopt;
  return std::string(strSymbol.substr(0, nSpace + 3));
}

std::optional<tagOPTIONSYMBOL> ParseFuturesOption(std::string_view strSymbol, int nCurrentYear) {
  const std::size_t nSpace = strSymbol.find(' ');
  // Three characters must follow the space: the month letter, the year digit and the type letter.
  if (nSpace == std::string_view::npos || nSpace + 3 >= strSymbol.size()) return std::nullopt;
  const int nMonth = FuturesMonthOfLetter(strSymbol[nSpace + 1]);
  const char cDigit = strSymbol[nSpace + 2];
  if (nMonth == 0 || cDigit < '0' || cDigit > '9') return std::nullopt;
  const int nYear = FuturesYearOfDigit(cDigit - '0', nCurrentYear);
  tagOPTIONSYMBOL option;
  option.strSymbol = plat::Utf8ToUtf16(strSymbol);
  option.strSeries = plat::Utf8ToUtf16(strSymbol.substr(0, nSpace));
  option.tExpiration = ThirdFridayOf(nYear, nMonth);
  option.nPut = strSymbol[nSpace + 3] == 'C' ? 0 : 1;
  // The strike is the number that starts after the type letter: "ES H7C5200" gives 5200, and a
  // missing strike gives 0.
  option.fStrike = static_cast<float>(LeadingReal(strSymbol.substr(nSpace + 4)));
  return option;
}

}  // namespace korvane
