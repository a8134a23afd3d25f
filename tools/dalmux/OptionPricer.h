#pragma once
// Closed-form European option values for the simulated market: Black-Scholes with a continuous
// yield (a future's options use a yield equal to the rate, which is Black's model), and the
// volatility smile that bends each underlying's at-the-money volatility by log-moneyness.

namespace dalmux {

struct OptionInputs {
  double spot = 0;        // underlying (or future) price
  double strike = 0;
  double years = 0;       // time to expiry
  double rate = 0;        // continuous risk-free rate
  double yield = 0;       // continuous dividend yield; equal to rate for options on futures
  double volatility = 0;  // annual
  bool call = true;
};

// Value of the option; the discounted intrinsic value when time or volatility is zero.
double BlackScholesValue(const OptionInputs& in);

// Volatility of a strike: the at-the-money volatility raised by a skew and a curvature in
// log-moneyness scaled by the square root of time, kept between a fifth and three times the
// at-the-money level.
double SmileVolatility(double atmVolatility, double forward, double strike, double years);

double NormalCdf(double x);

}  // namespace dalmux
