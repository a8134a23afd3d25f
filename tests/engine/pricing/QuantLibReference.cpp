#include "tests/engine/pricing/QuantLibReference.h"

#include <cmath>
#include <ql/exercise.hpp>
#include <ql/instruments/vanillaoption.hpp>
#include <ql/methods/lattices/binomialtree.hpp>
#include <ql/pricingengines/vanilla/analyticeuropeanengine.hpp>
#include <ql/pricingengines/vanilla/binomialengine.hpp>
#include <ql/pricingengines/vanilla/bjerksundstenslandengine.hpp>
#include <ql/processes/blackscholesprocess.hpp>
#include <ql/quotes/simplequote.hpp>
#include <ql/settings.hpp>
#include <ql/termstructures/volatility/equityfx/blackconstantvol.hpp>
#include <ql/termstructures/yield/flatforward.hpp>
#include <ql/time/calendars/nullcalendar.hpp>
#include <ql/time/daycounters/actual365fixed.hpp>

namespace ql = QuantLib;

namespace {

// A binomial tree with the exact Cox-Ross-Rubinstein up probability. QuantLib's drift per step is
// (r - q - sigma^2/2) dt, so the carry per step b dt is that drift plus half the step variance.
class ExactProbabilityTree : public ql::EqualJumpsBinomialTree<ExactProbabilityTree> {
 public:
  ExactProbabilityTree(const ql::ext::shared_ptr<ql::StochasticProcess1D>& process, ql::Time end,
                       ql::Size steps, ql::Real /*strike*/)
      : ql::EqualJumpsBinomialTree<ExactProbabilityTree>(process, end, steps) {
    dx_ = process->stdDeviation(0.0, x0_, dt_);
    const double carryPerStep = driftPerStep_ + 0.5 * dx_ * dx_;
    pu_ = (std::exp(carryPerStep) - std::exp(-dx_)) / (std::exp(dx_) - std::exp(-dx_));
    pd_ = 1.0 - pu_;
  }
};

const ql::Date& Today() {
  static const ql::Date today(15, ql::January, 2025);
  ql::Settings::instance().evaluationDate() = today;
  return today;
}

ql::ext::shared_ptr<ql::GeneralizedBlackScholesProcess> MakeProcess(double asset, double volatility,
                                                                    double rate, double dividend) {
  const ql::Date& today = Today();
  const ql::DayCounter dayCounter = ql::Actual365Fixed();
  ql::Handle<ql::Quote> spot(ql::ext::make_shared<ql::SimpleQuote>(asset));
  ql::Handle<ql::YieldTermStructure> riskFree(
      ql::ext::make_shared<ql::FlatForward>(today, rate, dayCounter));
  ql::Handle<ql::YieldTermStructure> dividends(
      ql::ext::make_shared<ql::FlatForward>(today, dividend, dayCounter));
  ql::Handle<ql::BlackVolTermStructure> vol(ql::ext::make_shared<ql::BlackConstantVol>(
      today, ql::NullCalendar(), volatility, dayCounter));
  return ql::ext::make_shared<ql::BlackScholesMertonProcess>(spot, dividends, riskFree, vol);
}

ql::VanillaOption MakeOption(const CReferenceInputs& in, bool isEuropean) {
  const ql::Date& today = Today();
  const ql::Date maturity = today + in.days;
  auto payoff = ql::ext::make_shared<ql::PlainVanillaPayoff>(
      in.isPut ? ql::Option::Put : ql::Option::Call, in.strike);
  ql::ext::shared_ptr<ql::Exercise> exercise;
  if (isEuropean) {
    exercise = ql::ext::make_shared<ql::EuropeanExercise>(maturity);
  } else {
    exercise = ql::ext::make_shared<ql::AmericanExercise>(today, maturity);
  }
  return ql::VanillaOption(payoff, exercise);
}

// The engine's tree steps days x 0.002739 years per day where QuantLib counts days / 365; scaling
// the variance, rate and dividend yield by the ratio of the two makes QuantLib build the same tree.
template <class Tree>
double BinomialValue(const CReferenceInputs& in, bool isEuropean, int steps) {
  const double timeRatio = 0.002739 * 365.0;
  auto process = MakeProcess(in.asset, in.volatility * std::sqrt(timeRatio), in.rate * timeRatio,
                             (in.rate - in.carry) * timeRatio);
  ql::VanillaOption option = MakeOption(in, isEuropean);
  option.setPricingEngine(ql::ext::make_shared<ql::BinomialVanillaEngine<Tree>>(process, steps));
  return option.NPV();
}

}  // namespace

COptionModelValues QuantLibEuropean(const CReferenceInputs& in) {
  auto process = MakeProcess(in.asset, in.volatility, in.rate, in.rate - in.carry);
  ql::VanillaOption option = MakeOption(in, true);
  option.setPricingEngine(ql::ext::make_shared<ql::AnalyticEuropeanEngine>(process));
  COptionModelValues out;
  out.value = option.NPV();
  out.delta = option.delta();
  out.gamma = option.gamma();
  out.theta = option.theta() / 365.0;
  out.vega = option.vega() * 0.01;
  out.rho = option.rho() * 0.01;
  return out;
}

double QuantLibBjerksundStenslandValue(const CReferenceInputs& in) {
  auto process = MakeProcess(in.asset, in.volatility, in.rate, in.rate - in.carry);
  ql::VanillaOption option = MakeOption(in, false);
  option.setPricingEngine(ql::ext::make_shared<ql::BjerksundStenslandApproximationEngine>(process));
  return option.NPV();
}

double QuantLibExactBinomialValue(const CReferenceInputs& in, bool isEuropean, int steps) {
  return BinomialValue<ExactProbabilityTree>(in, isEuropean, steps);
}

double QuantLibBinomialValue(const CReferenceInputs& in, bool isEuropean, int steps) {
  return BinomialValue<ql::CoxRossRubinstein>(in, isEuropean, steps);
}
