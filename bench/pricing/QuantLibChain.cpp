/*
 * Prices the benchmark's option chain with QuantLib engines built once in the constructor. For
 * each option, a European instrument on an analytic engine always supplies the greeks. Where the
 * model's value is not that European value, a second instrument priced by Bjerksund-Stensland or a
 * binomial tree supplies the value. Price recalculates every instrument and converts the NPV and
 * greeks into the engine's units, keeping QuantLib types behind the private struct.
 */
#include "bench/pricing/QuantLibChain.h"

#include <ql/pricingengines/vanilla/analyticeuropeanengine.hpp>
#include <ql/pricingengines/vanilla/binomialengine.hpp>
#include <ql/pricingengines/vanilla/bjerksundstenslandengine.hpp>

#include "tests/support/quantlib/QuantLibInstruments.h"

namespace ql = QuantLib;

namespace {

ql::ext::shared_ptr<ql::VanillaOption> MakeOption(const COptionModelInputs& in, bool isEuropean) {
  return qlref::MakeOption(in.opType != 0, in.strike, in.days, isEuropean);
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
  // Percent to a fraction: 4.5 becomes 0.045.
  const double rate = ratePercent * 0.01;
  const double carry = carryPercent * 0.01;
  for (const COptionModelInputs& in : chain) {
    const bool isPut = in.opType != 0;
    // For Black's model a dividend yield equal to the rate makes the drift zero, so the underlying
    // behaves as a forward.
    const double dividend = model == EChainModel::Black ? rate : 0.0;
    auto european = MakeOption(in, true);
    european->setPricingEngine(ql::ext::make_shared<ql::AnalyticEuropeanEngine>(
        qlref::MakeProcess(in.asset, in.volatility, rate, dividend)));
    auto value = european;
    // Only puts get an American instrument: with no dividend an early exercise of a call is never
    // worth it, so the European value stands.
    if (model == EChainModel::BjerksundStensland && isPut) {
      value = MakeOption(in, false);
      value->setPricingEngine(ql::ext::make_shared<ql::BjerksundStenslandApproximationEngine>(
          qlref::MakeProcess(in.asset, in.volatility, rate, 0.0)));
    } else if (model == EChainModel::BinomialEuropean || model == EChainModel::BinomialAmerican) {
      // The binomial tree takes the carry through its own process; its greeks still come from the
      // analytic European instrument.
      value = MakeOption(in, model == EChainModel::BinomialEuropean);
      value->setPricingEngine(ql::ext::make_shared<ql::BinomialVanillaEngine<qlref::ExactProbabilityTree>>(
          qlref::MakeTreeProcess(in.asset, in.volatility, rate, carry), steps));
    }
    m_instruments->values.push_back(value);
    m_instruments->greeks.push_back(european);
  }
}

QuantLibChain::~QuantLibChain() = default;

void QuantLibChain::Price(std::vector<COptionModelValues>& out) const {
  // Resizing lets callers pass an empty vector, as the benchmark's first measurement does.
  out.resize(m_instruments->values.size());
  for (size_t i = 0; i < out.size(); ++i) {
    ql::VanillaOption& value = *m_instruments->values[i];
    ql::VanillaOption& greeks = *m_instruments->greeks[i];
    value.recalculate();
    // Skips a second recalculation when value and greeks share one instrument.
    if (&greeks != &value) greeks.recalculate();
    out[i] = qlref::EngineUnits(value.NPV(), greeks);
  }
}
