/*
 * Builds a trade leg from one chosen candidate: its identity fields are copied, and the price
 * comes from the side's quote or, when that quote is near zero, from the last price.
 */
#include "engine/spreadfinder/SpreadfinderCandidate.h"

#include <cmath>

namespace {
constexpr double kSmallestQuote = 0.0001;
}

CTradeLeg MakeTradeLeg(std::uint32_t candidatePosition, bool isBuy, std::int32_t count,
                       const SpreadfinderCandidateList& candidates) {
  // at() throws std::out_of_range when the position is past the end of the list.
  const tagSPREADFINDERCANDIDATE& candidate = candidates.at(candidatePosition);
  CTradeLeg leg;
  leg.symbol = candidate.symbol;
  leg.isStock = candidate.isStock;
  leg.isBuy = isBuy ? 1 : 0;
  leg.isPut = candidate.isPut;
  leg.quantity = count;
  leg.strike = candidate.strike;
  const double quote = isBuy ? candidate.ask : candidate.bid;
  leg.price = std::fabs(quote) < kSmallestQuote ? candidate.last : quote;
  leg.expiration = candidate.expiration;
  return leg;
}
