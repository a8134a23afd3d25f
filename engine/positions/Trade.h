#pragma once
// tagTRADE: one trade the user recorded in a position; tagTRADELOT: what is still open of a trade in
// a first-in first-out holding.

#include <cmath>
#include <cstdint>
#include <string>

struct tagTRADE {
  std::int32_t nUnits = 0;   // shares, or option contracts; always above 0 in a position
  double dPrice = 0.0;       // per share, or per option share; finite and never exactly 0.0 in a position
  std::int32_t bIsBuy = 0;   // nonzero for a buy
  std::int32_t tTime = 0;    // seconds since 1970-01-01
  std::u16string strSymbol;  // the traded symbol: the asset's name or an option's; never empty in a position

  bool operator==(const tagTRADE&) const = default;
};

struct tagTRADELOT {
  std::int32_t nUnits = 0;  // still open
  double dPrice = 0.0;      // the trade's price
  std::int32_t bIsBuy = 0;
  std::int32_t tTime = 0;

  bool operator==(const tagTRADELOT&) const = default;
};

// Whether a position takes the trade. The side is carried by bIsBuy alone, so units of 0 or below
// would only corrupt the holdings built from it; a price of exactly 0.0 is no price at all, and
// neither is one that is not a finite number, which would turn every cost and profit built from it
// into NaN or infinity (a negative price is a credit and is taken).
inline bool IsAcceptableTrade(const tagTRADE& trade) {
  return !trade.strSymbol.empty() && trade.nUnits > 0 && trade.dPrice != 0.0 && std::isfinite(trade.dPrice);
}
