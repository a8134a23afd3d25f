/*
 * Gives the option output columns their descriptions and calculations. Each Describe declares one
 * output and the row fields it depends on. Each Compute reads through an engine routine or another
 * column and writes output 0 only when that read succeeds. The six model price outputs share one
 * template whose members are defined here, so the explicit instantiations at the end must name
 * each class built on it. RegisterOptionOutputColumns makes a prototype of each column known to
 * the registry.
 */
#include "columns/options/OptionOutputColumns.h"

#include <string>

#include "columns/descriptions/ColumnDescriptions.h"
#include "columns/options/OptionDescription.h"
#include "columns/registry/ColumnPrototypeRegistry.h"
#include "engine/pricing/OptionRowModels.h"
#include "engine/pricing/RowReads.h"
#include "engine/volatility/ImpliedVolatility.h"

namespace {

// Identifies the column and declares its one output, named and described like the column.
void DescribeSingleOutput(CColumnDescriber& describer, const char16_t* pszName, int nId, unsigned dwFlags, int nType,
                          int nFormat) {
  describer.Identify(pszName, nId, dwFlags);
  // The description is looked up by id in the option kind's table; the type and display format are
  // left to the caller.
  describer.AddOutput(CFieldValue(pszName, LookupColumnDescription(COLUMN_KIND_OPTION, nId), nType, nFormat));
}

// An implied volatility output starts at 0.0.
void DescribeImpliedVolatility(CColumnDescriber& describer, const char16_t* pszName, int nId,
                               const char16_t* pszPrice) {
  describer.Identify(pszName, nId, 0);
  // The output starts at 0.0 and shows as a percentage. The flags are 0, so these columns carry no
  // COLUMN_FLAG_CLEAR_ON_FAIL, unlike the model price outputs.
  describer.AddOutput(
      MakeDoubleValue(pszName, LookupColumnDescription(COLUMN_KIND_OPTION, nId), 0.0, DISPLAY_FORMAT_PERCENT));
  describer.AddDependency(COLUMN_KIND_ASSET, u"Last");
  // The comparison goes through u16string_view, so it compares contents, not pointers. For "Last"
  // the strike is declared before the price, and for "Bid" and "Ask" after it; apart from name and
  // id, that order is the only difference among the three columns.
  if (pszPrice == std::u16string_view(u"Last")) {
    describer.AddDependency(COLUMN_KIND_OPTION, u"Strike");
    describer.AddDependency(COLUMN_KIND_OPTION, pszPrice);
  } else {
    describer.AddDependency(COLUMN_KIND_OPTION, pszPrice);
    describer.AddDependency(COLUMN_KIND_OPTION, u"Strike");
  }
  describer.AddDependency(COLUMN_KIND_OPTION, u"OpType");
  describer.AddDependency(COLUMN_KIND_OPTION, u"Days To Expiration");
}

bool WrittenDouble(bool bOk, CValueRecord* pResult, double dValue) {
  if (bOk) {
    // MutableAt can return null when the record has no output 0. The write is then skipped, but
    // bOk is still returned.
    if (CFieldValue* pValue = pResult->Values().MutableAt(0)) pValue->SetDouble(dValue);
  }
  return bOk;
}

}  // namespace

template <class TColumn>
void TModelPriceOutputColumn<TColumn>::Describe(CColumnDescriber& describer) {
  // With COLUMN_FLAG_CLEAR_ON_FAIL and a single dependency on "Model Price", each of the six
  // outputs follows whichever pricing model that column has chosen.
  DescribeSingleOutput(describer, TColumn::kName, TColumn::kId, COLUMN_FLAG_CLEAR_ON_FAIL, FIELD_TYPE_DOUBLE, 0);
  describer.AddDependency(COLUMN_KIND_OPTION, u"Model Price");
}

template <class TColumn>
bool TModelPriceOutputColumn<TColumn>::Compute(CSymbol* pSymbol, int nOwnerKey, CValueRecord* pResult) {
  double dValue = 0.0;
  // Reads the output of "Model Price" named TColumn::kName, for example "Delta" for CDeltaColumn,
  // whose id is 8.
  const bool bOk = ReadRowOutput(pSymbol, u"Model Price", TColumn::kName, nOwnerKey, dValue);
  return WrittenDouble(bOk, pResult, dValue);
}

void CVolatilityValueColumn::Describe(CColumnDescriber& describer) {
  DescribeSingleOutput(describer, u"Volatility Value", 16, COLUMN_FLAG_CLEAR_ON_FAIL, FIELD_TYPE_DOUBLE,
                       DISPLAY_FORMAT_PERCENT);
  describer.AddDependency(COLUMN_KIND_OPTION, u"Model Volatility");
}

bool CVolatilityValueColumn::Compute(CSymbol* pSymbol, int nOwnerKey, CValueRecord* pResult) {
  double dValue = 0.0;
  // Reads "Model Volatility" by column name alone, with no output name as ReadRowOutput takes.
  const bool bOk = ReadRowDouble(pSymbol, u"Model Volatility", nOwnerKey, dValue);
  return WrittenDouble(bOk, pResult, dValue);
}

void CImpliedVolatilityBidColumn::Describe(CColumnDescriber& describer) {
  DescribeImpliedVolatility(describer, u"Implied Volatility Bid", 17, u"Bid");
}

bool CImpliedVolatilityBidColumn::Compute(CSymbol* pSymbol, int nOwnerKey, CValueRecord* pResult) {
  double dValue = 0.0;
  const bool bOk = ComputeImpliedVolatilityBid(pSymbol, nOwnerKey, dValue);
  return WrittenDouble(bOk, pResult, dValue);
}

void CImpliedVolatilityAskColumn::Describe(CColumnDescriber& describer) {
  DescribeImpliedVolatility(describer, u"Implied Volatility Ask", 18, u"Ask");
}

bool CImpliedVolatilityAskColumn::Compute(CSymbol* pSymbol, int nOwnerKey, CValueRecord* pResult) {
  double dValue = 0.0;
  const bool bOk = ComputeImpliedVolatilityAsk(pSymbol, nOwnerKey, dValue);
  return WrittenDouble(bOk, pResult, dValue);
}

void CImpliedVolatilityCloseColumn::Describe(CColumnDescriber& describer) {
  DescribeImpliedVolatility(describer, u"Implied Volatility Close", 19, u"Last");
}

bool CImpliedVolatilityCloseColumn::Compute(CSymbol* pSymbol, int nOwnerKey, CValueRecord* pResult) {
  double dValue = 0.0;
  const bool bOk = ComputeImpliedVolatilityClose(pSymbol, nOwnerKey, dValue);
  return WrittenDouble(bOk, pResult, dValue);
}

void CDaysToExpirationColumn::Describe(CColumnDescriber& describer) {
  // This is an integer output with flags 0, unlike the model price outputs, which carry
  // COLUMN_FLAG_CLEAR_ON_FAIL.
  DescribeSingleOutput(describer, u"Days To Expiration", 13, 0, FIELD_TYPE_INT, 0);
  describer.AddDependency(COLUMN_KIND_ASSET, u"RawLastBarTime");
  describer.AddDependency(COLUMN_KIND_OPTION, u"Expiration Date");
  // These two name neither a column nor a raw field; nothing invalidates through them.
  describer.AddDependency(COLUMN_KIND_OPTION, u"Session Start");
  describer.AddDependency(COLUMN_KIND_OPTION, u"Session End");
}

bool CDaysToExpirationColumn::Compute(CSymbol* pSymbol, int nOwnerKey, CValueRecord* pResult) {
  int nDays = 0;
  // Returns false without writing when the engine cannot produce a day count.
  if (!ComputeDaysToExpiration(pSymbol, nOwnerKey, true, nDays)) return false;
  if (CFieldValue* pValue = pResult->Values().MutableAt(0)) pValue->SetInt(nDays);
  return true;
}

void COptionDescriptionColumn::Describe(CColumnDescriber& describer) {
  // Id 0 with a string output; the text rests only on strike, expiration date and option type.
  DescribeSingleOutput(describer, u"Option Description", 0, 0, FIELD_TYPE_STRING, 0);
  describer.AddDependency(COLUMN_KIND_OPTION, u"Strike");
  describer.AddDependency(COLUMN_KIND_OPTION, u"Expiration Date");
  describer.AddDependency(COLUMN_KIND_OPTION, u"OpType");
}

bool COptionDescriptionColumn::Compute(CSymbol* pSymbol, int nOwnerKey, CValueRecord* pResult) {
  std::u16string text;
  // Nothing is written when any of the three row reads fails.
  if (!FormatOptionDescription(pSymbol, nOwnerKey, text)) return false;
  if (CFieldValue* pValue = pResult->Values().MutableAt(0)) pValue->SetString(text);
  return true;
}

void RegisterOptionOutputColumns(CColumnPrototypeRegistry& registry) {
  // Registers twelve prototypes: the description, the six model price outputs, days to expiration,
  // volatility value and the three implied volatilities.
  RegisterPrototypeOf<COptionDescriptionColumn>(registry);
  RegisterPrototypeOf<CTheoreticalValueColumn>(registry);
  RegisterPrototypeOf<CDeltaColumn>(registry);
  RegisterPrototypeOf<CGammaColumn>(registry);
  RegisterPrototypeOf<CThetaColumn>(registry);
  RegisterPrototypeOf<CVegaColumn>(registry);
  RegisterPrototypeOf<CRhoColumn>(registry);
  RegisterPrototypeOf<CDaysToExpirationColumn>(registry);
  RegisterPrototypeOf<CVolatilityValueColumn>(registry);
  RegisterPrototypeOf<CImpliedVolatilityBidColumn>(registry);
  RegisterPrototypeOf<CImpliedVolatilityAskColumn>(registry);
  RegisterPrototypeOf<CImpliedVolatilityCloseColumn>(registry);
}

// The template's Describe and Compute are defined only in this file, so each class built on it
// needs an instantiation here, or the linker finds no definition.
template class TModelPriceOutputColumn<CTheoreticalValueColumn>;
template class TModelPriceOutputColumn<CDeltaColumn>;
template class TModelPriceOutputColumn<CGammaColumn>;
template class TModelPriceOutputColumn<CThetaColumn>;
template class TModelPriceOutputColumn<CVegaColumn>;
template class TModelPriceOutputColumn<CRhoColumn>;
