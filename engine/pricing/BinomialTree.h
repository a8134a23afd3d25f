#pragma once
// The Cox-Ross-Rubinstein binomial tree for American and European options.

// The tree's step count is held to this range, so that its work stays bounded.
inline constexpr int kBinomialMinSteps = 5;
inline constexpr int kBinomialMaxSteps = 200;
// The tree's years per calendar day (slightly shorter than the closed forms' 1/365).
inline constexpr double kBinomialYearsPerDay = 0.002739;

// Values the option on a tree of `steps` steps (held to 5 ... 200) with up move e^(sigma sqrt(dt)).
// Any rate and cost of carry are accepted (a zero carry values an option on a futures price).
// Returns false, leaving `value` untouched, when the tree cannot value the input: a price, strike,
// volatility or day count that is not positive, an input that is not finite, or a step whose up
// and down moves are too close together or whose up probability falls outside 0 ... 1 (a cost of
// carry too large for the volatility and the step length).
// A European value is the discounted tree value, which may lie below the intrinsic value (a deep
// in-the-money put); an American value is never below the intrinsic value.
bool BinomialTree(int days, bool isPut, bool isEuropean, double& value, double asset, double strike,
                  double volatility, double rate, double carry, int steps);
