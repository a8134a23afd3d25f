#pragma once
// tagSPREADFINDERCANDIDATE: one instrument (the underlying or one option) that a caller offers to a
// strategy search, and MakeTradeLeg, which turns a candidate chosen for a strategy leg into a leg.

#include <cstdint>
#include <vector>

#include "engine/spreadfinder/TradeLeg.h"
#include "engine/values/HashedString.h"

struct tagSPREADFINDERCANDIDATE {
  CHashedString symbol;
  std::int32_t isStock = 0;  // 1 for the underlying
  std::int32_t isPut = 0;    // options: nonzero for a put
  double strike = 0.0;       // options: the strike; the underlying: its last price
  double last = 0.0;
  double bid = 0.0;
  double ask = 0.0;
  std::int32_t expiryKey = 0;   // what expiration relations compare and expiration grouping uses
  std::int32_t expiration = 0;  // copied into the legs made from this candidate
};

// A candidate list is referred to by position; a chosen leg is the candidate position in the low 31
// bits of a word and the buy flag in bit 31.
using SpreadfinderCandidateList = std::vector<tagSPREADFINDERCANDIDATE>;

constexpr std::uint32_t kChosenLegBuyBit = 0x80000000u;

constexpr std::uint32_t MakeChosenLegWord(std::uint32_t position, bool isBuy) {
  return (position & ~kChosenLegBuyBit) | (isBuy ? kChosenLegBuyBit : 0u);
}
constexpr std::uint32_t ChosenLegPosition(std::uint32_t word) { return word & ~kChosenLegBuyBit; }
constexpr bool ChosenLegIsBuy(std::uint32_t word) { return (word & kChosenLegBuyBit) != 0; }

// A bought leg is priced at the ask, a sold one at the bid; a quote of magnitude below 0.0001 counts
// as missing and the last price is taken instead. The quantity is the count.
CTradeLeg MakeTradeLeg(std::uint32_t candidatePosition, bool isBuy, std::int32_t count,
                       const SpreadfinderCandidateList& candidates);
