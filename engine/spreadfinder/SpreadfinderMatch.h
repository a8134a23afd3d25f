#pragma once
// tagSPREADFINDERMATCH: one combination found by a search: the strategy and one leg per strategy
// leg, in the strategy's leg order, each sized to the request's capital.

#include <cstdint>
#include <vector>

#include "engine/spreadfinder/StrategyDefinition.h"
#include "engine/spreadfinder/TradeLeg.h"

struct tagSPREADFINDERMATCH {
  tagSPREADFINDERMATCH() = default;
  tagSPREADFINDERMATCH(const tagSPREADFINDERMATCH&) = default;
  tagSPREADFINDERMATCH& operator=(const tagSPREADFINDERMATCH&) = default;
  virtual ~tagSPREADFINDERMATCH() = default;

  const CStrategyDefinition* definition = nullptr;  // belongs to the Spreadfinder service
  std::vector<CTradeLeg> legs;
  std::int32_t flag = 1;
};
