/*
 * Computes an option row's bid and ask three ways: from its own quotes, or as a band around its
 * last price or its model's theoretical value. Each returns false and leaves out untouched when a
 * read fails.
 */
#include "engine/volatility/BidAskModels.h"

#include <algorithm>

#include "engine/pricing/RowReads.h"

namespace {

// A negative spread counts as none.
CBidAsk AroundPrice(double price, double spread) {
  // Both sides are clamped at 0: price 1.0 with spread 4.0 gives bid 0 and ask 3.0.
  const double half = std::max(0.0, spread / 2.0);
  return CBidAsk{std::max(0.0, price - half), std::max(0.0, price + half)};
}

}  // namespace

bool ComputeRawBidAsk(CSymbol* pRow, int nOwnerKey, CBidAsk& out) {
  double bid = 0.0;
  double ask = 0.0;
  if (!ReadRowDouble(pRow, u"Bid", nOwnerKey, bid) || !ReadRowDouble(pRow, u"Ask", nOwnerKey, ask)) return false;
  out.bid = std::max(0.0, bid);
  // Raising the ask to the bid keeps the pair from crossing: bid 2, ask 1.5 gives ask 2.
  out.ask = std::max(out.bid, std::max(0.0, ask));
  return true;
}

bool ComputeCloseOfOptionBidAsk(CSymbol* pRow, int nOwnerKey, double spread, CBidAsk& out) {
  double last = 0.0;
  if (!ReadRowDouble(pRow, u"Last", nOwnerKey, last) || last <= 0.0) return false;
  out = AroundPrice(last, spread);
  return true;
}

bool ComputeTheoreticalBidAsk(CSymbol* pRow, int nOwnerKey, double spread, CBidAsk& out) {
  double value = 0.0;
  // The model price column selects which model's output is read.
  if (!ReadRowOutput(pRow, u"Model Price", u"Theoretical Value", nOwnerKey, value)) return false;
  out = AroundPrice(value, spread);
  return true;
}
