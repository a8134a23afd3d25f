#pragma once
// What a pricing model reads from an option row and what it gives back.

// The inputs of one option row: "Strike", "OpType", "Asset", "Model Volatility" and
// "Days To Expiration".
struct COptionModelInputs {
  double strike = 0.0;
  int opType = 0;  // 0 is a call, any other value a put
  double asset = 0.0;
  double volatility = 0.0;  // per year, as a fraction
  int days = 0;             // whole calendar days to expiration
};

// The six outputs of every pricing model, per unit of the option, in the units the option columns
// show: theta per calendar day, vega per percentage point of volatility, rho per percentage point
// of the rate.
struct COptionModelValues {
  double value = 0.0;
  double delta = 0.0;
  double gamma = 0.0;
  double theta = 0.0;
  double vega = 0.0;
  double rho = 0.0;
};
