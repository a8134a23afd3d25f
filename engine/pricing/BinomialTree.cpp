#include "engine/pricing/BinomialTree.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/pricing/EuropeanOption.h"

namespace {

// Below this distance between the up and the down move the up probability is no longer a number
// the tree can trust.
constexpr double kMinMoveSpread = 0.00001;

// One step of the tree: its moves, its up probability and its discount.
struct CTreeStep {
  double up;
  double down;
  double upProbability;
  double discount;
};

bool IsUsableInput(int days, double asset, double strike, double volatility, double rate,
                   double carry) {
  if (days <= 0 || !(asset > 0.0) || !(strike > 0.0) || !(volatility > 0.0)) return false;
  return std::isfinite(asset) && std::isfinite(strike) && std::isfinite(volatility) &&
         std::isfinite(rate) && std::isfinite(carry);
}

// False when the step cannot be valued: moves that coincide, or a probability outside 0 ... 1.
bool MakeStep(double stepYears, double volatility, double rate, double carry, CTreeStep& step) {
  step.up = std::exp(volatility * std::sqrt(stepYears));
  step.down = 1.0 / step.up;
  if (!(std::fabs(step.up - step.down) >= kMinMoveSpread)) return false;
  step.upProbability = (std::exp(carry * stepYears) - step.down) / (step.up - step.down);
  if (!(step.upProbability >= 0.0 && step.upProbability <= 1.0)) return false;
  step.discount = std::exp(-rate * stepYears);
  return true;
}

// The exercise value sign x (S u^k - K) of every price level k = -n ... n of the tree (index k +
// n). A node (t, j) lies at level 2j - t, since the down move is the inverse of the up move.
using CLevels = std::array<double, 2 * kBinomialMaxSteps + 1>;

void FillExerciseValues(int n, double asset, double strike, double sign, const CTreeStep& step,
                        CLevels& exercise) {
  double above = asset;
  double below = asset;
  exercise[n] = sign * (asset - strike);
  for (int k = 1; k <= n; ++k) {
    above *= step.up;
    below *= step.down;
    exercise[n + k] = sign * (above - strike);
    exercise[n - k] = sign * (below - strike);
  }
}

using CNodes = std::array<double, kBinomialMaxSteps + 1>;

void RollBackEuropean(int n, const CTreeStep& step, CNodes& values) {
  const double p = step.upProbability;
  const double q = 1.0 - p;
  const double g = step.discount;
  for (int t = n - 1; t >= 0; --t) {
    for (int j = 0; j <= t; ++j) values[j] = g * (p * values[j + 1] + q * values[j]);
  }
}

void RollBackAmerican(int n, const CTreeStep& step, const CLevels& exercise, CNodes& values) {
  const double p = step.upProbability;
  const double q = 1.0 - p;
  const double g = step.discount;
  for (int t = n - 1; t >= 0; --t) {
    const double* exerciseAtStep = exercise.data() + (n - t);  // level of node (t, j) is 2j - t
    for (int j = 0; j <= t; ++j) {
      values[j] = std::max(g * (p * values[j + 1] + q * values[j]), exerciseAtStep[2 * j]);
    }
  }
}

}  // namespace

bool BinomialTree(int days, bool isPut, bool isEuropean, double& value, double asset, double strike,
                  double volatility, double rate, double carry, int steps) {
  if (!IsUsableInput(days, asset, strike, volatility, rate, carry)) return false;
  const int n = std::clamp(steps, kBinomialMinSteps, kBinomialMaxSteps);
  CTreeStep step;
  if (!MakeStep(days * kBinomialYearsPerDay / n, volatility, rate, carry, step)) return false;

  const double sign = isPut ? -1.0 : 1.0;
  CLevels exercise;
  FillExerciseValues(n, asset, strike, sign, step, exercise);
  CNodes values;
  for (int i = 0; i <= n; ++i) values[i] = std::max(0.0, exercise[2 * i]);  // level 2i - n

  if (isEuropean) {
    RollBackEuropean(n, step, values);
    value = values[0];
  } else {
    RollBackAmerican(n, step, exercise, values);
    value = std::max(values[0], IntrinsicValue(isPut, asset, strike));
  }
  return true;
}
