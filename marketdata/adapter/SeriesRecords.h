#pragma once
// Reading the option contracts and option series the data manager sends: the option block of a data
// record, the option root and futures contract texts of an info record, the underlying named by the
// request text an info record answers, and the symbols of futures options.
// Every reader is bounded by the bytes it is given.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "marketdata/contract/VendorRecords.h"

namespace korvane {

// The option block: a 16-byte header whose second int32 is the number of contracts; the first
// contract 64 bytes into the block, each 232 bytes long. Contracts that do not lie wholly inside the
// block are not read.
struct OptionBlock {
  static constexpr std::size_t COUNT = 4, FIRST = 64, STRIDE = 232;
  static constexpr std::size_t SYMBOL = 0, SERIES = 8, TYPE = 16, EXPIRY = 36, STRIKE = 48;
};
std::vector<tagOPTIONSYMBOL> ReadOptionBlock(const unsigned char* pBlock, std::size_t nSize);

// Midnight of a YYYYMMDD date given as digits; -1 when it is no valid date.
std::int32_t ExpirationOfDigits(std::string_view strDigits);

// An option root text: name, marker, two reals, a count N, then N months as YYYYMM, words separated
// by spaces or commas. Nothing when the text holds no name.
std::optional<tagSERIESSELECTION> ParseOptionRootText(std::string_view strText);
// A futures contract text such as MAR2027 of the underlying's root: the selection "ES H7" with that
// one month. Nothing when the text begins with no month name or has no year.
std::optional<tagSERIESSELECTION> ParseFuturesContractText(std::u16string_view strRoot, std::string_view strText);

// The underlying an info record's request text names: X of "MUXCOMMAND_OPT(X)" or of "X *FO";
// nothing for any other text.
std::optional<std::string> SeriesListSymbolOf(std::string_view strRequest);

// The awaited futures series a futures option symbol belongs to: the text up to the third character
// after its first space (ES H7C5200 -> ES H7). Nothing without a space or when too short.
std::optional<std::string> FuturesSeriesOf(std::string_view strSymbol);
// A futures option symbol (root, space, month letter, year digit, 'C' or another letter for a put,
// strike): the contract, expiring on the third Friday of its month. Nothing when the month letter or
// the year digit is not valid or the type letter is missing.
std::optional<tagOPTIONSYMBOL> ParseFuturesOption(std::string_view strSymbol, int nCurrentYear);

}  // namespace korvane
