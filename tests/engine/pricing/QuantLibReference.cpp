/*
 * Computes the QuantLib reference values for the pricing tests. Each function builds a process and
 * an option through the qlref helpers, attaches one pricing engine and reads NPV. The analytic and
 * Bjerksund-Stensland processes are given rate minus carry, while the tree process takes carry
 * directly. The two binomial functions share one template and differ only in the tree type.
 */
#include "tests/engine/pricing/QuantLibReference.h"

#include <string_view>

#include <ql/errors.hpp>
#include <ql/pricingengines/vanilla/analyticeuropeanengine.hpp>
#include <ql/pricingengines/vanilla/binomialengine.hpp>
#include <ql/pricingengines/vanilla/bjerksundstenslandengine.hpp>

#include "tests/support/quantlib/QuantLibInstruments.h"

namespace ql = QuantLib;

namespace {

ql::ext::shared_ptr<ql::VanillaOption> MakeOption(const CReferenceInputs& in, bool isEuropean) {
  return qlref::MakeOption(in.isPut, in.strike, in.days, isEuropean);
}

template <class Tree>
double BinomialValue(const CReferenceInputs& in, bool isEuropean, int steps) {
  auto process = qlref::MakeTreeProcess(in.asset, in.volatility, in.rate, in.carry);
  auto option = MakeOption(in, isEuropean);
  option->setPricingEngine(ql::ext::make_shared<ql::BinomialVanillaEngine<Tree>>(process, steps));
  return option->NPV();
}

}  // namespace

COptionModelValues QuantLibEuropean(const CReferenceInputs& in) {
  auto process = qlref::MakeProcess(in.asset, in.volatility, in.rate, in.rate - in.carry);
  auto option = MakeOption(in, true);
  option->setPricingEngine(ql::ext::make_shared<ql::AnalyticEuropeanEngine>(process));
  return qlref::EngineUnits(option->NPV(), *option);
}

std::optional<double> QuantLibBjerksundStenslandValue(const CReferenceInputs& in) {
  auto process = qlref::MakeProcess(in.asset, in.volatility, in.rate, in.rate - in.carry);
  auto option = MakeOption(in, false);
  option->setPricingEngine(ql::ext::make_shared<ql::BjerksundStenslandApproximationEngine>(process));
  try {
    return option->NPV();
  } catch (const ql::Error& error) {
    // Only the engine's "not applicable" error becomes nullopt. Any other QuantLib error is
    // rethrown, so a broken setup still fails the calling test.
    if (std::string_view(error.what()).find("not applicable") == std::string_view::npos) throw;
    return std::nullopt;
  }
}

double QuantLibExactBinomialValue(const CReferenceInputs& in, bool isEuropean, int steps) {
  return BinomialValue<qlref::ExactProbabilityTree>(in, isEuropean, steps);
}

double QuantLibBinomialValue(const CReferenceInputs& in, bool isEuropean, int steps) {
  return BinomialValue<ql::CoxRossRubinstein>(in, isEuropean, steps);
}
