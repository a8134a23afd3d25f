#pragma once
// The simulated market's universe: which underlyings exist, their starting prices and volatilities,
// their option roots with monthly expirations and strike grids, the futures contracts of a future,
// and names that the symbol lookup knows but the data manager does not. Read from a small text file;
// an embedded default serves when no file is given.
//
//   underlying <symbol> <equity|index|future> <price> <volatility> <company name...>
//   root <name> <strike step> <strike count> <months ahead: 1-6 or 13,18 or 1-3,9>
//   contracts <count of quarterly contracts> <strike step> <strikes per contract>   (futures only)
//   unknown <symbol> <company name...>
//
// Blank lines and text after '#' are ignored. An equity or index option's symbol is its root, one space,
// a month code (A-L calls, M-X puts, January to December) and a strike code (A-Z, the position in the
// root's strike grid): "IBM AL". Strikes listed later, as the price moves away from the grid, take the
// codes after the grid's in the order they are listed (through Z, then 0-9), so a root lists at most
// 36 strikes. A root's months lie within twelve consecutive months, so these symbols
// never repeat within a root, and a root of at most four letters keeps them within seven characters,
// the room an option block gives a symbol. The program keeps only options whose root begins their
// underlying's symbol (an index's without its '$'): a root that does not ("root MSQ" for MSFT) is
// still served, but its options never reach the chain.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dalmux {

enum class UnderlyingKind { Equity, Index, Future };

struct RootListing {
  std::string name;  // 1 to 4 capital letters
  double strikeStep = 0;
  int strikeCount = 0;  // 1 to 26
  std::vector<int> monthsAhead;  // 1 = the next monthly expiration
};

struct UnderlyingListing {
  std::string symbol;
  UnderlyingKind kind = UnderlyingKind::Equity;
  double price = 0;
  double volatility = 0;
  std::string name;
  std::vector<RootListing> roots;  // equities and indexes
  int futureContracts = 0;      // futures: quarterly contracts, each with options
  double futureStrikeStep = 0;
  int futureStrikeCount = 0;
};

struct LookupOnly {
  std::string symbol;
  std::string name;
};

struct Universe {
  std::vector<UnderlyingListing> underlyings;
  std::vector<LookupOnly> unknowns;
};

// Parses universe text; on failure returns nothing and error names the line and the fault.
std::optional<Universe> ParseUniverse(std::string_view text, std::string& error);
std::string_view DefaultUniverseText();

}  // namespace dalmux
