/*
 * Turns universe text into a Universe one line at a time. Run cuts each line at '#', splits it
 * into words and passes it, by its first word, to Underlying, Root, Contracts or Unknown; each
 * checks its words and appends to the universe being built. A root or contracts line belongs to
 * the underlying listed most recently, so it must come after that underlying's line. Symbols from
 * underlying and unknown lines share one set and root names share another, so neither can repeat
 * anywhere in the text. The first faulty line ends parsing with its line number in the error, and
 * the finished universe gets a last check after the final line.
 */
#include "tools/dalmux/Universe.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <set>
#include <sstream>

namespace dalmux {

namespace {

// Root, space and two code characters fill the seven characters an option symbol may have.
constexpr std::size_t kMaxRootLength = 4;

// Every root begins its underlying's symbol, so the program shows all of them (see Universe.h); IB
// holds IBM's long-dated months apart from its near root.
constexpr std::string_view kDefaultUniverse = R"(# The default simulated market.
underlying IBM equity 152.40 0.28 International Business Machines Corp
root IBM 5 17 1-6
root IB 10 15 13,18
underlying MSFT equity 415.10 0.25 Microsoft Corp
root MSFT 10 17 1-4
underlying $SPX index 5200.00 0.18 S and P 500 Index
root SPX 25 19 1-6
underlying ES future 5230.00 0.17 E-mini S and P 500 Future
contracts 4 25 17
)";

// Splits on any run of whitespace; a blank line, or one left empty once its comment is cut, gives
// no words and Run skips it.
std::vector<std::string> Words(std::string_view line) {
  std::vector<std::string> words;
  std::istringstream in{std::string(line)};
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// Accepts only when from_chars uses the whole word, so "1.5x" and a leading '+' are refused, and
// isfinite drops "inf" and "nan".
bool ParseNumber(const std::string& word, double& value) {
  const char* end = word.data() + word.size();
  auto [ptr, ec] = std::from_chars(word.data(), end, value);
  return ec == std::errc() && ptr == end && std::isfinite(value);
}

// The whole word must be the integer; a value beyond int gives an error code and is refused.
bool ParseInt(const std::string& word, int& value) {
  const char* end = word.data() + word.size();
  auto [ptr, ec] = std::from_chars(word.data(), end, value);
  return ec == std::errc() && ptr == end;
}

// One to fifteen characters of capital letters, digits or '.', with '$' allowed only first: "$SPX"
// passes, while "S$PX" and "ibm" do not.
bool IsSymbol(std::string_view s) {
  if (s.empty() || s.size() > 15) return false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (!(std::isupper(c) || std::isdigit(c) || c == '.' || (c == '$' && i == 0))) return false;
  }
  return true;
}

// Capital letters only, one to maxLength of them; called with 3 for a future's symbol and
// kMaxRootLength for a root.
bool IsRootName(std::string_view s, std::size_t maxLength) {
  return !s.empty() && s.size() <= maxLength &&
         std::all_of(s.begin(), s.end(), [](char c) { return std::isupper(static_cast<unsigned char>(c)); });
}

// "1-6", "13,18", "1-3,9": sorted distinct months ahead, each 1 to 60.
bool ParseMonths(const std::string& word, std::vector<int>& months) {
  // The set sorts the months and drops repeats from overlapping pieces: "1-3,2-4" gives 1, 2, 3,
  // 4.
  std::set<int> set;
  std::istringstream in(word);
  // An empty piece, as in "1,,3", fails ParseInt and refuses the whole word.
  for (std::string part; std::getline(in, part, ',');) {
    const auto dash = part.find('-');
    int first = 0, last = 0;
    if (dash == std::string::npos) {
      if (!ParseInt(part, first)) return false;
      last = first;
    } else if (!ParseInt(part.substr(0, dash), first) || !ParseInt(part.substr(dash + 1), last)) {
      return false;
    }
    // Each piece must lie in 1..60 and run forwards, so "6-1" is refused.
    if (first < 1 || last > 60 || first > last) return false;
    for (int m = first; m <= last; ++m) set.insert(m);
  }
  months.assign(set.begin(), set.end());
  // The months must span fewer than twelve: "13,18" spans 5 and passes, while "1,13" spans 12 and
  // is refused.
  return !months.empty() && months.back() - months.front() < 12;
}

// Rejoins the name words with single spaces, so runs of blanks inside a name collapse to one.
std::string JoinFrom(const std::vector<std::string>& words, std::size_t first) {
  std::string joined;
  for (std::size_t i = first; i < words.size(); ++i) joined += (joined.empty() ? "" : " ") + words[i];
  return joined;
}

class Parser {
 public:
  std::optional<Universe> Run(std::string_view text, std::string& error) {
    std::istringstream in{std::string(text)};
    int number = 0;
    for (std::string line; std::getline(in, line);) {
      ++number;
      // The comment is cut before splitting, so a '#' inside a company name ends the name there.
      if (const auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
      const auto words = Words(line);
      if (words.empty()) continue;
      std::string fault = Line(words);
      if (!fault.empty()) {
        error = "universe line " + std::to_string(number) + ": " + fault;
        return std::nullopt;
      }
    }
    // These checks wait for the last line because a future's contracts line comes after its
    // underlying line.
    if (universe_.underlyings.empty()) {
      error = "the universe names no underlying";
      return std::nullopt;
    }
    for (const auto& u : universe_.underlyings) {
      // A futureContracts of 0 means no contracts line was read, since Contracts accepts only 1 to
      // 8.
      if (u.kind == UnderlyingKind::Future && u.futureContracts == 0) {
        error = "future " + u.symbol + " has no 'contracts' line";
        return std::nullopt;
      }
    }
    return universe_;
  }

 private:
  std::string Line(const std::vector<std::string>& w) {
    if (w[0] == "underlying") return Underlying(w);
    if (w[0] == "root") return Root(w);
    if (w[0] == "contracts") return Contracts(w);
    if (w[0] == "unknown") return Unknown(w);
    return "unknown keyword '" + w[0] + "'";
  }

  std::string Underlying(const std::vector<std::string>& w) {
    if (w.size() < 6) return "underlying needs symbol, kind, price, volatility and name";
    UnderlyingListing u;
    u.symbol = w[1];
    // symbols_ is shared with Unknown, so one symbol cannot be both an underlying and a
    // lookup-only name.
    if (!IsSymbol(u.symbol) || !symbols_.insert(u.symbol).second) return "bad or repeated symbol '" + w[1] + "'";
    if (w[2] == "equity") u.kind = UnderlyingKind::Equity;
    else if (w[2] == "index") u.kind = UnderlyingKind::Index;
    else if (w[2] == "future") u.kind = UnderlyingKind::Future;
    else return "kind must be equity, index or future";
    // The '$' goes with the index kind in both directions: "$SPX" must be an index, and an index
    // must start with '$'.
    if (u.kind == UnderlyingKind::Index && u.symbol[0] != '$') return "an index symbol begins with '$'";
    if (u.kind != UnderlyingKind::Index && u.symbol[0] == '$') return "only an index symbol begins with '$'";
    // A future's symbol is 1 to 3 capital letters, as in "ES".
    if (u.kind == UnderlyingKind::Future && !IsRootName(u.symbol, 3)) return "a future's symbol is 1 to 3 letters";
    // Price must lie in (0, 1e6] and volatility in (0, 3].
    if (!ParseNumber(w[3], u.price) || u.price <= 0 || u.price > 1e6) return "price must be a positive number";
    if (!ParseNumber(w[4], u.volatility) || u.volatility <= 0 || u.volatility > 3) return "volatility must be in (0, 3]";
    u.name = JoinFrom(w, 5);
    universe_.underlyings.push_back(u);
    return {};
  }

  std::string Root(const std::vector<std::string>& w) {
    // A root attaches to the last underlying listed, which must not be a future.
    if (universe_.underlyings.empty()) return "root before any underlying";
    auto& u = universe_.underlyings.back();
    if (u.kind == UnderlyingKind::Future) return "a future's options are given by 'contracts'";
    if (w.size() != 5) return "root needs name, strike step, strike count and months";
    RootListing r;
    r.name = w[1];
    // roots_ covers the whole universe, so two underlyings never share a root name.
    if (!IsRootName(r.name, kMaxRootLength) || !roots_.insert(r.name).second) return "bad or repeated root '" + w[1] + "'";
    if (!ParseNumber(w[2], r.strikeStep) || r.strikeStep <= 0) return "strike step must be positive";
    if (!ParseInt(w[3], r.strikeCount) || r.strikeCount < 1 || r.strikeCount > 26) return "strike count must be 1 to 26";
    if (!ParseMonths(w[4], r.monthsAhead)) return "months must be 1 to 60 and lie within twelve months";
    u.roots.push_back(r);
    return {};
  }

  // Sets the option grid of the last underlying, which must be a future; a second contracts line
  // for it overwrites the first.
  std::string Contracts(const std::vector<std::string>& w) {
    if (universe_.underlyings.empty() || universe_.underlyings.back().kind != UnderlyingKind::Future)
      return "contracts only follow a future";
    auto& u = universe_.underlyings.back();
    if (w.size() != 4) return "contracts needs count, strike step and strike count";
    if (!ParseInt(w[1], u.futureContracts) || u.futureContracts < 1 || u.futureContracts > 8)
      return "contract count must be 1 to 8";
    if (!ParseNumber(w[2], u.futureStrikeStep) || u.futureStrikeStep <= 0) return "strike step must be positive";
    if (!ParseInt(w[3], u.futureStrikeCount) || u.futureStrikeCount < 1 || u.futureStrikeCount > 60)
      return "strike count must be 1 to 60";
    return {};
  }

  std::string Unknown(const std::vector<std::string>& w) {
    // Needs a symbol and at least one name word, and the symbol must be new among both underlyings
    // and unknowns.
    if (w.size() < 3 || !IsSymbol(w[1]) || !symbols_.insert(w[1]).second) return "unknown needs a new symbol and a name";
    universe_.unknowns.push_back({w[1], JoinFrom(w, 2)});
    return {};
  }

  Universe universe_;
  std::set<std::string> symbols_;
  std::set<std::string> roots_;
};

}  // namespace

// Makes a new Parser for each call, so its symbol and root sets start empty.
std::optional<Universe> ParseUniverse(std::string_view text, std::string& error) { return Parser().Run(text, error); }

// The view refers to a constexpr literal, so it stays valid for the whole run.
std::string_view DefaultUniverseText() { return kDefaultUniverse; }

}  // namespace dalmux
