/*
 * Declares and computes the four hidden pricing model columns. Each has six double outputs, the
 * value and five greeks, that reuse the descriptions of option ids 7 to 12. Each depends on
 * Strike, OpType, Asset, Model Volatility and Days To Expiration. Each engine call fills a
 * COptionModelValues, which is written out only on success. Black-Scholes, Black and
 * Bjerksund-Stensland take only a Rate input, while Binomial takes four inputs.
 */
#include "columns/models/PricingModelColumns.h"

#include "columns/descriptions/ColumnDescriptions.h"
#include "engine/pricing/OptionRowModels.h"

namespace {

constexpr const char16_t* kRateText =
    u"Value representing the current risk-free interest rate, equal to the interest rate of 90-day T-Bills";
// This is the shared default of both the Rate and Carrying Costs inputs.
constexpr double kDefaultPercent = 4.5;

// The outputs, named and described like the option columns that show them (ids 7 to 12).
constexpr const char16_t* kOutputNames[] = {u"Theoretical Value", u"Delta", u"Gamma", u"Theta", u"Vega", u"Rho"};
constexpr int kFirstOutputId = 7;

void DescribePricingModel(CColumnDescriber& describer, const char16_t* pszName, int nId) {
  describer.Identify(pszName, nId, COLUMN_FLAG_HIDDEN);
  // Example: Theoretical Value gets the description of id 7, Delta id 8, and so on up to Rho at
  // 12. WriteModelValues must keep this same output order.
  int nOutputId = kFirstOutputId;
  for (const char16_t* pszOutput : kOutputNames) {
    describer.AddOutput(
        CFieldValue(pszOutput, LookupColumnDescription(COLUMN_KIND_OPTION, nOutputId++), FIELD_TYPE_DOUBLE, 0));
  }
  // Volatility is read through the "Model Volatility" selector, so the prices follow whichever
  // volatility model is chosen.
  for (const char16_t* pszInput : {u"Strike", u"OpType", u"Asset", u"Model Volatility", u"Days To Expiration"}) {
    describer.AddDependency(COLUMN_KIND_OPTION, pszInput);
  }
}

void DescribeRate(CColumnDescriber& describer) {
  describer.AddInput(MakeDoubleValue(u"Rate", kRateText, kDefaultPercent, 0));
}

// Indexes 0 to 5 follow the order of kOutputNames.
void WriteModelValues(CValueRecord* pResult, const COptionModelValues& values) {
  SetOutputDouble(pResult, 0, values.value);
  SetOutputDouble(pResult, 1, values.delta);
  SetOutputDouble(pResult, 2, values.gamma);
  SetOutputDouble(pResult, 3, values.theta);
  SetOutputDouble(pResult, 4, values.vega);
  SetOutputDouble(pResult, 5, values.rho);
}

// The outputs are written only when the computation succeeded.
bool Written(bool bOk, CValueRecord* pResult, const COptionModelValues& values) {
  if (bOk) WriteModelValues(pResult, values);
  return bOk;
}

}  // namespace

void CBlackScholesModelColumn::Describe(CColumnDescriber& describer) {
  DescribePricingModel(describer, u"Black-Scholes Model", 28);
  DescribeRate(describer);
}

bool CBlackScholesModelColumn::Compute(CSymbol* pSymbol, int nOwnerKey, CValueRecord* pResult) {
  COptionModelValues values;
  return Written(ComputeBlackScholes(pSymbol, nOwnerKey, InputDouble(0), values), pResult, values);
}

void CBlackModelColumn::Describe(CColumnDescriber& describer) {
  DescribePricingModel(describer, u"Black Model", 30);
  DescribeRate(describer);
}

bool CBlackModelColumn::Compute(CSymbol* pSymbol, int nOwnerKey, CValueRecord* pResult) {
  COptionModelValues values;
  return Written(ComputeBlack(pSymbol, nOwnerKey, InputDouble(0), values), pResult, values);
}

void CBjerksundStenslandModelColumn::Describe(CColumnDescriber& describer) {
  DescribePricingModel(describer, u"Bjerksund-Stensland Model", 29);
  DescribeRate(describer);
}

bool CBjerksundStenslandModelColumn::Compute(CSymbol* pSymbol, int nOwnerKey, CValueRecord* pResult) {
  COptionModelValues values;
  return Written(ComputeBjerksundStensland(pSymbol, nOwnerKey, InputDouble(0), values), pResult, values);
}

void CBinomialModelColumn::Describe(CColumnDescriber& describer) {
  DescribePricingModel(describer, u"Binomial Model", 27);
  describer.AddInput(
      MakeDoubleValue(u"Carrying Costs", u"The interest expense for establishing a position", kDefaultPercent, 0));
  // Euro defaults to true.
  describer.AddInput(
      MakeBoolValue(u"Euro", u"Calculate theoretical values for either  American or European options", true));
  describer.AddInput(MakeIntValue(u"Branches", u"Number of calculation branches", 10, 0));
  DescribeRate(describer);
}

bool CBinomialModelColumn::Compute(CSymbol* pSymbol, int nOwnerKey, CValueRecord* pResult) {
  COptionModelValues values;
  // Inputs are read by the position in which they were added: 0 Carrying Costs, 1 Euro, 2
  // Branches, 3 Rate. Rate is added last here, so it is index 3, while the other three models read
  // it at index 0.
  const bool bOk =
      ComputeBinomial(pSymbol, nOwnerKey, InputBool(1), InputInt(2), InputDouble(0), InputDouble(3), values);
  return Written(bOk, pResult, values);
}
