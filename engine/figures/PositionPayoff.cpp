/*
 * Reduces each leg of a position to a two-piece line of its payoff at expiration less its cost,
 * and finds the position's largest gain and loss from the summed lines. ComputeMaxGainLoss reads
 * the legs, builds one line per stock or option leg and collects 0 and every strike as
 * breakpoints. PayoffExtremes evaluates the sum at those points and then checks the slope beyond
 * the highest strike, since between breakpoints the sum is straight.
 */
#include "engine/figures/PositionPayoff.h"

#include <cfloat>
#include <cmath>

#include "engine/figures/PositionFigures.h"
#include "engine/figures/PositionLegReads.h"
#include "engine/symbols/Symbol.h"

namespace {

void TakeExtreme(double dValue, double& dMax, double& dMin) {
  if (dValue > dMax) dMax = dValue;
  if (dValue < dMin) dMin = dValue;
}

}  // namespace

tagLEGPAYOFF StockPayoff(double dUnits, double dCost, bool bLong, double dPointValue) {
  // Long 100 shares costing 5000 at point value 1 give 100x - 5000, worth 500 at a price of 55.
  const double dSlope = (bLong ? dUnits : -dUnits) * dPointValue;
  const double dIntercept = (bLong ? -dCost : dCost) * dPointValue;
  return {dSlope, dSlope, dIntercept, dIntercept, 0.0};
}

tagLEGPAYOFF OptionPayoff(bool bPut, double dUnits, double dCost, double dStrike, bool bLong, double dPointValue) {
  // G turns premium into money with the sign of the cash flow; H = -G is the sign of the holding.
  const double G = (bLong ? -kSharesPerContract : kSharesPerContract) * dPointValue;
  const double H = -G;
  tagLEGPAYOFF line;
  line.dStrike = dStrike;
  if (bPut) {
    line.dSlopeBelow = dUnits * G;
    line.dInterceptBelow = (dUnits * dStrike - dCost) * H;
    line.dSlopeAbove = 0.0;
    // Long put, 1 contract, cost 3, strike 50: G is -100, so below 50 the line is 4700 - 100x,
    // worth 700 at 40, and above it -300.
    line.dInterceptAbove = dCost * G;
  } else {
    line.dSlopeBelow = 0.0;
    line.dInterceptBelow = dCost * G;
    line.dSlopeAbove = dUnits * H;
    // Long call, 1 contract, cost 2, strike 50: below 50 the line is -200, above it 100x - 5200,
    // worth 800 at 60.
    line.dInterceptAbove = (dCost + dUnits * dStrike) * G;
  }
  return line;
}

void PayoffExtremes(const std::vector<tagLEGPAYOFF>& vLines, const std::vector<double>& vBreakpoints, double& dMax,
                    double& dMin) {
  dMax = -DBL_MAX;
  dMin = DBL_MAX;
  for (const double x : vBreakpoints) {
    double dSum = 0.0;
    for (const tagLEGPAYOFF& line : vLines) dSum += line.At(x);
    TakeExtreme(dSum, dMax, dMin);
  }
  double dSlope = 0.0;
  double dScale = 0.0;
  double dIntercept = 0.0;
  // Beyond the highest strike every line is on its above piece, so these sums describe the
  // straight tail of the total.
  for (const tagLEGPAYOFF& line : vLines) {
    dSlope += line.dSlopeAbove;
    dScale += std::fabs(line.dSlopeAbove);
    dIntercept += line.dInterceptAbove;
  }
  // Slopes that cancel out may leave a rounding residue once scaled by a point value.
  if (std::fabs(dSlope) <= dScale * 1e-12) {
    TakeExtreme(dIntercept, dMax, dMin);
  } else if (dSlope > 0.0) {
    dMax = DBL_MAX;
  } else {
    dMin = -DBL_MAX;
  }
}

bool ComputeMaxGainLoss(CSymbol& position, int nOwnerKey, double& dMaxGain, double& dMaxLoss) {
  int nCount = 0;
  if (!CPositionLegs::ReadCount(position, nOwnerKey, nCount)) return false;
  dMaxGain = 0.0;
  dMaxLoss = 0.0;
  CPositionLegs legs;
  if (nCount <= 0 || !legs.ReadLegs(position, nCount, nOwnerKey)) return false;
  std::vector<tagLEGPAYOFF> vLines;
  // Price 0 is always a breakpoint, so the value of the legs at a worthless underlying is counted.
  std::vector<double> vBreakpoints{0.0};
  for (int i = 0; i < legs.Count(); ++i) {
    const tagPOSITIONLEG leg = legs.At(i);
    if (leg.pSymbol == nullptr) return false;
    const double dPointValue = LegPointValue(*leg.pSymbol, nOwnerKey);
    const double dCost = leg.pHolding->GetCost();
    if (leg.IsStock()) {
      vLines.push_back(StockPayoff(leg.Units(), dCost, leg.IsLong(), dPointValue));
    } else if (leg.IsOption()) {
      bool bPut = false;
      double dStrike = 0.0;
      if (!ReadIsPut(*leg.pSymbol, nOwnerKey, bPut) || !ReadLegDouble(*leg.pSymbol, u"Strike", nOwnerKey, dStrike)) {
        return false;
      }
      vBreakpoints.push_back(dStrike);
      vLines.push_back(OptionPayoff(bPut, leg.Units(), dCost, dStrike, leg.IsLong(), dPointValue));
    }
  }
  PayoffExtremes(vLines, vBreakpoints, dMaxGain, dMaxLoss);
  return true;
}
