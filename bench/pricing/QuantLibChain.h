#pragma once
// The same option chain priced by QuantLib's engines, for comparison with the engine's models.
// Instruments are built once; each pricing recalculates every one of them, as a chain update would.

#include <memory>
#include <vector>

#include "engine/pricing/OptionModelValues.h"

enum class EChainModel {
  BlackScholes,
  Black,
  BjerksundStensland,
  BinomialEuropean,
  BinomialAmerican
};

class QuantLibChain {
 public:
  // ratePercent and carryPercent as the models take them; steps for the binomial models.
  QuantLibChain(const std::vector<COptionModelInputs>& chain, EChainModel model, double ratePercent,
                double carryPercent, int steps);
  ~QuantLibChain();

  // Values and greeks of every option, in the engine's units.
  void Price(std::vector<COptionModelValues>& out) const;

 private:
  struct CInstruments;
  std::unique_ptr<CInstruments> m_instruments;
};
