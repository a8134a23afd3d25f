#pragma once
// CTradeLeg: one leg of a position or of a Spreadfinder proposal, with the two helpers every user of
// legs shares: their gross cost and the text that lists them as trades.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/values/HashedString.h"

struct CTradeLeg {
  CHashedString symbol;
  std::int32_t isStock = 0;  // 1 for the underlying (stock, index or future), 0 for an option
  std::int32_t isBuy = 0;    // the side is carried by this flag alone
  std::int32_t isPut = 0;    // options: nonzero for a put
  std::int32_t quantity = 0; // units of the underlying: an option contract counts 100 units
  double strike = 0.0;
  double price = 0.0;        // per unit; the largest double marks a missing price
  std::int32_t expiration = 0;  // options: seconds since 1970-01-01 UTC
};

// The gross amount of the legs: the sum of quantity times price. The side does not change the sign.
double TradeLegsCost(const std::vector<CTradeLeg>& legs);

// One line per leg ("Buy 500 units of XYZ (Mar 2004 45.00 Call) at price 2.35"), joined by CR LF.
// Numbers are written with a '.' whatever the process locale says.
std::u16string FormatTradeList(const std::vector<CTradeLeg>& legs);
