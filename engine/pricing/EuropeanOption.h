#pragma once
// European options under the cost-of-carry form of Black-Scholes: a cost of carry b equal to the
// rate r values an option on a stock without dividends, b = 0 an option on a futures price.

#include "engine/pricing/OptionModelValues.h"

// Years per calendar day of the closed-form models (1/365).
inline constexpr double kYearsPerDay = 0.0027397260273972603;

// Call max(S - K, 0), put max(K - S, 0).
double IntrinsicValue(bool isPut, double asset, double strike);

// Value of a European option; years > 0, volatility > 0, asset and strike > 0.
double CostOfCarryValue(bool isPut, double asset, double strike, double years, double rate,
                        double carry, double volatility);

// Value and greeks of a European option, in output units (theta per day, vega and rho per point).
COptionModelValues CostOfCarryValueAndGreeks(bool isPut, double asset, double strike, double years,
                                             double rate, double carry, double volatility);

// European value with carry = rate and years = days / 365. Gives 0 and false when days, strike,
// asset or volatility is not positive; any rate is accepted.
bool BlackScholesPrice(int days, bool isPut, double strike, double asset, double rate,
                       double volatility, double& value);
