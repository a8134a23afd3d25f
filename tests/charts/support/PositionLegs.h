#pragma once
// The legs of a test position and what it is worth by the textbook: each option leg at its
// Black-Scholes value at a zero rate, a stock leg at the price, less what the legs cost.

#include <cstdint>
#include <string>
#include <vector>

#include "app/document/VelmoraDoc.h"
#include "tests/engine/volatility/ChainTestSupport.h"

struct TestLeg {
  std::string symbol;
  bool bOption;
  bool bPut;
  int nStrike;
  int nUnits;
  double dPrice;
  bool bBuy;
};

inline constexpr double kSharesPerContract = 100.0;

// What the legs cost: paid for a long leg, received for a short one.
inline double LegsCost(const std::vector<TestLeg>& legs) {
  double dCost = 0.0;
  for (const TestLeg& leg : legs) {
    const double dAmount = leg.dPrice * leg.nUnits * (leg.bOption ? kSharesPerContract : 1.0);
    dCost += leg.bBuy ? dAmount : -dAmount;
  }
  return dCost;
}

// The legs' worth at an underlying price, days and volatility, less their cost.
inline double LegsPL(const std::vector<TestLeg>& legs, double dAsset, int nDays, double dVolatility) {
  double dWorth = 0.0;
  for (const TestLeg& leg : legs) {
    const double dValue = leg.bOption
                              ? kSharesPerContract * ZeroRateValue(leg.bPut, dAsset, leg.nStrike, nDays, dVolatility)
                              : dAsset;
    dWorth += (leg.bBuy ? 1.0 : -1.0) * leg.nUnits * dValue;
  }
  return dWorth - LegsCost(legs);
}

// Adds a position of the legs to the document, each trade made on tDay; false when the document
// refused the position or a trade.
inline bool AddLegsPosition(CVelmoraDoc& doc, const std::string& name, const std::vector<TestLeg>& legs,
                            std::int32_t tDay) {
  if (!doc.AddPositionByName(name.c_str(), 0)) return false;
  for (const TestLeg& leg : legs) {
    if (doc.AddTrade(name.c_str(), leg.symbol.c_str(), leg.nUnits, leg.dPrice, leg.bBuy, tDay) < 0) return false;
  }
  return true;
}
