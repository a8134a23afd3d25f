#pragma once
// Reference values from QuantLib for the same inputs as the engine's models, converted to the
// engine's units: theta per calendar day, vega and rho per percentage point. Dates are counted
// Actual/365 Fixed from a fixed evaluation date, so that `days` days are exactly days/365 years.

#include <optional>

#include "engine/pricing/OptionModelValues.h"

struct CReferenceInputs {
  bool isPut = false;
  double asset = 0.0;
  double strike = 0.0;
  double volatility = 0.0;
  int days = 0;
  double rate = 0.0;   // per year, as a fraction
  double carry = 0.0;  // per year, as a fraction
};

// Analytic European value and greeks under the given cost of carry.
COptionModelValues QuantLibEuropean(const CReferenceInputs& in);

// QuantLib's Bjerksund-Stensland (1993) American value under the given cost of carry; none where
// QuantLib finds that the approximation does not apply (its trigger price would not lie above the
// strike of the call it values).
std::optional<double> QuantLibBjerksundStenslandValue(const CReferenceInputs& in);

// QuantLib's binomial engine on a Cox-Ross-Rubinstein tree whose up probability is the exact
// (e^(b dt) - d) / (u - d), over a step of days x 0.002739 / steps years: the same tree as the
// engine's, built and rolled back by QuantLib's lattice.
double QuantLibExactBinomialValue(const CReferenceInputs& in, bool isEuropean, int steps);

// QuantLib's own Cox-Ross-Rubinstein tree (first-order up probability) over the same time.
double QuantLibBinomialValue(const CReferenceInputs& in, bool isEuropean, int steps);
