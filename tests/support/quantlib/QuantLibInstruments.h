#pragma once
// QuantLib instruments on the engine's terms, for tests and benchmarks that compare the engine's
// models with QuantLib: a fixed evaluation date, Actual/365 Fixed so that `days` days are exactly
// days/365 years, the engine's binomial tree on QuantLib's lattice, and results in the engine's units.

#include <cmath>
#include <ql/instruments/vanillaoption.hpp>
#include <ql/methods/lattices/binomialtree.hpp>
#include <ql/processes/blackscholesprocess.hpp>

#include "engine/pricing/OptionModelValues.h"

namespace qlref {

namespace ql = QuantLib;

// A binomial tree with the exact Cox-Ross-Rubinstein up probability (e^(b dt) - d) / (u - d).
// QuantLib's drift per step is (r - q - sigma^2/2) dt, so the carry per step b dt is that drift plus
// half the step variance.
class ExactProbabilityTree : public ql::EqualJumpsBinomialTree<ExactProbabilityTree> {
 public:
  ExactProbabilityTree(const ql::ext::shared_ptr<ql::StochasticProcess1D>& process, ql::Time end, ql::Size steps,
                       ql::Real /*strike*/)
      : ql::EqualJumpsBinomialTree<ExactProbabilityTree>(process, end, steps) {
    dx_ = process->stdDeviation(0.0, x0_, dt_);
    const double carryPerStep = driftPerStep_ + 0.5 * dx_ * dx_;
    pu_ = (std::exp(carryPerStep) - std::exp(-dx_)) / (std::exp(dx_) - std::exp(-dx_));
    pd_ = 1.0 - pu_;
  }
};

// The evaluation date of every instrument here; made QuantLib's evaluation date on each call.
const ql::Date& Today();

// Black-Scholes-Merton with flat rate, dividend yield and volatility, per year as fractions.
ql::ext::shared_ptr<ql::GeneralizedBlackScholesProcess> MakeProcess(double asset, double volatility, double rate,
                                                                    double dividend);

// The process under which QuantLib's days/365 steps build the engine's tree, which steps
// days x 0.002739 years: variance, rate and dividend yield scaled by the ratio of the two.
ql::ext::shared_ptr<ql::GeneralizedBlackScholesProcess> MakeTreeProcess(double asset, double volatility, double rate,
                                                                        double carry);

// A vanilla option expiring `days` days after Today, exercisable until then unless European.
ql::ext::shared_ptr<ql::VanillaOption> MakeOption(bool isPut, double strike, int days, bool isEuropean);

// The value, and the greeks of a priced European option, in the engine's units: theta per
// calendar day, vega and rho per percentage point.
COptionModelValues EngineUnits(double value, const ql::VanillaOption& greeks);

}  // namespace qlref
