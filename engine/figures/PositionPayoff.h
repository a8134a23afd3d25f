#pragma once
// tagLEGPAYOFF: what one leg of a position is worth at expiration less what it cost, as two straight
// lines in the underlying price x: one below the strike and one at and above it. Amounts are money:
// the slopes and intercepts already carry 100 shares per option contract and the leg's point value.

#include <vector>

struct tagLEGPAYOFF {
  double dSlopeBelow = 0.0;
  double dSlopeAbove = 0.0;
  double dInterceptBelow = 0.0;
  double dInterceptAbove = 0.0;
  double dStrike = 0.0;

  double At(double x) const {
    return x < dStrike ? dInterceptBelow + dSlopeBelow * x : dInterceptAbove + dSlopeAbove * x;
  }
};

// nUnits open units, dCost what they cost (units times price), bLong the side.
tagLEGPAYOFF StockPayoff(double dUnits, double dCost, bool bLong, double dPointValue);
tagLEGPAYOFF OptionPayoff(bool bPut, double dUnits, double dCost, double dStrike, bool bLong, double dPointValue);

// The highest and lowest sum of the lines at the breakpoints and beyond the highest of them; the
// largest double (either sign) when the sum grows without bound above the highest strike.
void PayoffExtremes(const std::vector<tagLEGPAYOFF>& vLines, const std::vector<double>& vBreakpoints,
                    double& dMax, double& dMin);
