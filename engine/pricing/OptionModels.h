#pragma once
// The four pricing models offered for an option row. Each takes the row's inputs and the model's
// own settings ("Rate" and "Carrying Costs" in percent per year) and gives the value and the five
// greeks. An expired option (days <= 0) is worth its intrinsic value with zero greeks; a strike,
// price or volatility that is not positive gives six zeros. Neither is a failure.

#include "engine/pricing/OptionModelValues.h"

// European option on a stock without dividends (cost of carry = rate).
COptionModelValues BlackScholesModel(const COptionModelInputs& in, double ratePercent);

// European option on a futures price (cost of carry 0). Its rho is that of the cost-of-carry
// formula (the discount's share), not -T x value.
COptionModelValues BlackModel(const COptionModelInputs& in, double ratePercent);

// American option by the Bjerksund-Stensland approximation (cost of carry = rate): a call is worth
// the European call, a put the approximation (where it does not apply, the larger of the European
// and the exercise value), never below its exercise value; the greeks are the European ones, also
// where the exercise value stands in. The value is never below 0.
COptionModelValues BjerksundStenslandModel(const COptionModelInputs& in, double ratePercent);

// Value from the binomial tree (its own carry, American or European, `branches` steps held to
// 5 ... 200); greeks from the European closed forms with cost of carry = rate, whatever the carry
// and the exercise style. Returns false, with `out` untouched, when the tree cannot value the
// option (see BinomialTree).
bool BinomialModel(const COptionModelInputs& in, bool isEuropean, int branches, double carryPercent,
                   double ratePercent, COptionModelValues& out);
