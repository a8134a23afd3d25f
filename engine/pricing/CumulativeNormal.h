#pragma once
// The standard normal distribution as the pricing models use it. The distribution function is the
// Abramowitz and Stegun polynomial (26.2.17, absolute error below 7.5e-8): every model value and
// greek of the engine is computed with it, so that they agree with each other and over time.

// Standard normal distribution function.
double CumulativeNormal(double x);

// Standard normal density, as the greeks use it.
double NormalDensity(double x);

// Both of the above at one point, sharing their exponential (d1 needs both).
struct CNormalValues {
  double cumulative;
  double density;
};
CNormalValues NormalValuesAt(double x);
