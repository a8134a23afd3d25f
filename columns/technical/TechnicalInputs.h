#pragma once
// The parts the technical indicator columns declare themselves from: their kinds of input, their
// outputs and their dependency on the asset's bars.

#include <initializer_list>

#include "columns/base/IndicatorColumnBase.h"

inline constexpr char16_t kPriceToBeUsed[] = u"Price to be used";
inline constexpr char16_t kPriceInCalculation[] = u"Price to be used in calculation";
inline constexpr char16_t kBarsToCalculate[] = u"Number of bars to calculate";

// A price choice among "High", "Open", "Low", "Close" (indices 0 to 3); "Price" chooses "Close".
CFieldValue PriceChoiceInput(const char16_t* pszName, const char16_t* pszDescription, int nDefaultIndex);
inline CFieldValue PriceInput(const char16_t* pszDescription) {
  return PriceChoiceInput(u"Price", pszDescription, 3);
}
// "MyVol": the one choice "Volume".
CFieldValue VolumeInput(const char16_t* pszDescription);
inline CFieldValue LengthInput(int nDefault, const char16_t* pszDescription = kBarsToCalculate) {
  return MakeIntValue(u"Length", pszDescription, nDefault);
}

// Names the column (kind asset, flags 0, the description of its id) and declares its inputs in
// order and its dependency on the asset's bars.
void DescribeTechnical(CColumnDescriber& describer, const char16_t* pszName, int nId,
                       std::initializer_list<CFieldValue> inputs);
// The one output of a single-output column: named after the column, with its description.
void AddNamedOutput(CColumnDescriber& describer, const char16_t* pszName, int nId);
// Outputs without a description, in order.
void AddPlainOutputs(CColumnDescriber& describer, std::initializer_list<const char16_t*> names);
