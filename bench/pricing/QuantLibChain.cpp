#include "bench/pricing/QuantLibChain.h"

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

// The engine's tree: exact up probability (e^(b dt) - d) / (u - d) on QuantLib's lattice.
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

const ql::Date kToday(15, ql::January, 2025);

ql::ext::shared_ptr<ql::GeneralizedBlackScholesProcess> MakeProcess(double asset, double volatility,
                                                                    double rate, double dividend) {
  const ql::DayCounter dayCounter = ql::Actual365Fixed();
  ql::Handle<ql::Quote> spot(ql::ext::make_shared<ql::SimpleQuote>(asset));
  ql::Handle<ql::YieldTermStructure> riskFree(
      ql::ext::make_shared<ql::FlatForward>(kToday, rate, dayCounter));
  ql::Handle<ql::YieldTermStructure> dividends(
      ql::ext::make_shared<ql::FlatForward>(kToday, dividend, dayCounter));
  ql::Handle<ql::BlackVolTermStructure> vol(ql::ext::make_shared<ql::BlackConstantVol>(
      kToday, ql::NullCalendar(), volatility, dayCounter));
  return ql::ext::make_shared<ql::BlackScholesMertonProcess>(spot, dividends, riskFree, vol);
}

ql::ext::shared_ptr<ql::VanillaOption> MakeOption(const COptionModelInputs& in, bool isEuropean) {
  const ql::Date maturity = kToday + in.days;
  auto payoff = ql::ext::make_shared<ql::PlainVanillaPayoff>(
      in.opType != 0 ? ql::Option::Put : ql::Option::Call, in.strike);
  ql::ext::shared_ptr<ql::Exercise> exercise;
  if (isEuropean) {
    exercise = ql::ext::make_shared<ql::EuropeanExercise>(maturity);
  } else {
    exercise = ql::ext::make_shared<ql::AmericanExercise>(kToday, maturity);
  }
  return ql::ext::make_shared<ql::VanillaOption>(payoff, exercise);
}

}  // namespace

// Per option: the instrument whose NPV is the value, and the European instrument whose greeks are
// the greeks (the same instrument when the value is European too).
struct QuantLibChain::CInstruments {
  std::vector<ql::ext::shared_ptr<ql::VanillaOption>> values;
  std::vector<ql::ext::shared_ptr<ql::VanillaOption>> greeks;
};

QuantLibChain::QuantLibChain(const std::vector<COptionModelInputs>& chain, EChainModel model,
                             double ratePercent, double carryPercent, int steps)
    : m_instruments(std::make_unique<CInstruments>()) {
  ql::Settings::instance().evaluationDate() = kToday;
  const double rate = ratePercent * 0.01;
  const double carry = carryPercent * 0.01;
  const double treeYearsRatio = 0.002739 * 365.0;  // the tree's years per day against 1/365
  for (const COptionModelInputs& in : chain) {
    const bool isPut = in.opType != 0;
    const double dividend = model == EChainModel::Black ? rate : 0.0;
    auto european = MakeOption(in, true);
    european->setPricingEngine(ql::ext::make_shared<ql::AnalyticEuropeanEngine>(
        MakeProcess(in.asset, in.volatility, rate, dividend)));
    auto value = european;
    if (model == EChainModel::BjerksundStensland && isPut) {
      value = MakeOption(in, false);
      value->setPricingEngine(ql::ext::make_shared<ql::BjerksundStenslandApproximationEngine>(
          MakeProcess(in.asset, in.volatility, rate, 0.0)));
    } else if (model == EChainModel::BinomialEuropean || model == EChainModel::BinomialAmerican) {
      // Scaled so that QuantLib's days/365 steps build the tree of days x 0.002739 years.
      auto treeProcess = MakeProcess(in.asset, in.volatility * std::sqrt(treeYearsRatio),
                                     rate * treeYearsRatio, (rate - carry) * treeYearsRatio);
      value = MakeOption(in, model == EChainModel::BinomialEuropean);
      value->setPricingEngine(ql::ext::make_shared<ql::BinomialVanillaEngine<ExactProbabilityTree>>(
          treeProcess, steps));
    }
    m_instruments->values.push_back(value);
    m_instruments->greeks.push_back(european);
  }
}

QuantLibChain::~QuantLibChain() = default;

void QuantLibChain::Price(std::vector<COptionModelValues>& out) const {
  out.resize(m_instruments->values.size());
  for (size_t i = 0; i < out.size(); ++i) {
    ql::VanillaOption& value = *m_instruments->values[i];
    ql::VanillaOption& greeks = *m_instruments->greeks[i];
    value.recalculate();
    if (&greeks != &value) greeks.recalculate();
    out[i].value = value.NPV();
    out[i].delta = greeks.delta();
    out[i].gamma = greeks.gamma();
    out[i].theta = greeks.theta() / 365.0;
    out[i].vega = greeks.vega() * 0.01;
    out[i].rho = greeks.rho() * 0.01;
  }
}
