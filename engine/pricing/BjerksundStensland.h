#pragma once
// The Bjerksund-Stensland (1993) approximation of American options: a flat early-exercise boundary
// (the trigger price) chosen to maximise the value. Puts are valued as calls through the put-call
// transformation P(S, K, T, r, b, sigma) = C(K, S, T, r - b, -b, sigma).

// The phi function of the approximation.
double BjerksundStenslandPhi(double asset, double years, double gamma, double barrier,
                             double trigger, double rate, double carry, double volatility);

// American call value. With carry >= rate early exercise never pays and the value is European.
// Where the trigger price does not lie above the strike the approximation does not apply and the
// value is the larger of the European value and the exercise value. Never below the exercise value
// max(asset - strike, 0), and finite for finite positive inputs.
double BjerksundStenslandCall(double asset, double strike, double years, double rate, double carry,
                              double volatility);
