/*
 * Defines how the four volatility model columns describe themselves and compute their one
 * "Volatility" output. Each Describe identifies the column by name, id and flags, declares its
 * inputs in a fixed order and lists the asset and option fields it depends on. Each Compute reads
 * those inputs by position, hands them to an engine routine and stores the result through Written.
 * The two implied averages share the proximity inputs and the two statistical volatilities share
 * the day count, so the input indices read in Compute must follow the order in which the shared
 * helpers declare them.
 */
#include "columns/models/VolatilityModelColumns.h"

#include "columns/descriptions/ColumnDescriptions.h"
#include "engine/volatility/ChainAverages.h"
#include "engine/volatility/StatisticalVolatility.h"

namespace {

// The output is named "Volatility" whatever the column is called, and its description is looked up
// by the describer's own kind and the column id, so ids 31 to 34 each get their own text.
void DescribeVolatilityModel(CColumnDescriber& describer, const char16_t* pszName, int nId, unsigned dwFlags) {
  describer.Identify(pszName, nId, dwFlags);
  describer.AddOutput(CFieldValue(u"Volatility", LookupColumnDescription(describer.Kind(), nId), FIELD_TYPE_DOUBLE,
                                  DISPLAY_FORMAT_PERCENT));
}

// Inputs come in this order: 0 MaxPointProximity (default 20), 1 MaxPercentProximity (default 10),
// then MaxSeriesProximity (default 3) only when bWithSeries is set, and UseProximityWeight
// (default false) last. The weighting flag is therefore at index 3 with the series input and at
// index 2 without it.
void DescribeProximityInputs(CColumnDescriber& describer, bool bWithSeries) {
  describer.AddInput(
      MakeDoubleValue(u"MaxPointProximity",
                      u"The Maximum number of points, for strike prices to be considered in the weighting", 20.0, 0));
  describer.AddInput(
      MakeDoubleValue(u"MaxPercentProximity",
                      u"The Maximum point percentage, for strike prices to be considered in the weighting", 10.0, 0));
  if (bWithSeries) {
    describer.AddInput(MakeIntValue(
        u"MaxSeriesProximity",
        u"The maximum number of series out, from the near series to be considered in the weighting", 3, 0));
  }
  describer.AddInput(MakeBoolValue(
      u"UseProximityWeight", u"Choose to use weighting, or ignore it and average all options in each month", false));
}

// Input 0 is NumDays, default 30, which both statistical columns read as InputInt(0).
void DescribeNumDays(CColumnDescriber& describer) {
  describer.AddInput(MakeIntValue(
      u"NumDays", u"Number of days of the underlying asset's price data to use when calculating the volatility", 30,
      0));
  describer.AddDependency(COLUMN_KIND_ASSET, u"RawLastBars");
  describer.AddDependency(COLUMN_KIND_OPTION, u"RawBarResolution");
}

// Output 0 is written only on success, so a failed calculation leaves the record's value as it
// was; bOk passes through unchanged as the column's result.
bool Written(bool bOk, CValueRecord* pResult, double dVolatility) {
  if (bOk) SetOutputDouble(pResult, 0, dVolatility);
  return bOk;
}

}  // namespace

void CImpliedWeightedAvgColumn::Describe(CColumnDescriber& describer) {
  DescribeVolatilityModel(describer, u"Implied Weighted Avg", 31, COLUMN_FLAG_HIDDEN | COLUMN_FLAG_ALL_SYMBOLS);
  DescribeProximityInputs(describer, true);
  describer.AddDependency(COLUMN_KIND_ASSET, u"Last");
  for (const char16_t* pszName : {u"Implied Volatility Ask", u"Implied Volatility Bid", u"Days To Expiration",
                                  u"Strike", u"OpType", u"RawSymbolsCount"}) {
    describer.AddDependency(COLUMN_KIND_OPTION, pszName);
  }
}

bool CImpliedWeightedAvgColumn::Compute(CSymbol* pSymbol, int nOwnerKey, CValueRecord* pResult) {
  CProximity proximity;
  proximity.maxPoints = InputDouble(0);
  proximity.maxPercent = InputDouble(1);
  // The weighting flag is at index 3 because this column declares MaxSeriesProximity at 2.
  proximity.useWeight = InputBool(3);
  double dVolatility = 0.0;
  // InputInt(2) is MaxSeriesProximity, passed beside the proximity settings rather than inside
  // them.
  const bool bOk = ComputeImpliedWeightedAverage(pSymbol, nOwnerKey, InputInt(2), proximity, dVolatility);
  return Written(bOk, pResult, dVolatility);
}

void CSeriesImpliedWeightedAvgColumn::Describe(CColumnDescriber& describer) {
  // Unlike the other three, this column lacks COLUMN_FLAG_ALL_SYMBOLS, and it depends on the close
  // implied volatility rather than on bid and ask.
  DescribeVolatilityModel(describer, u"Series Implied Weighted Avg", 32, COLUMN_FLAG_HIDDEN);
  DescribeProximityInputs(describer, false);
  describer.AddDependency(COLUMN_KIND_ASSET, u"Last");
  for (const char16_t* pszName : {u"Implied Volatility Close", u"Days To Expiration", u"Expiration Date", u"Strike",
                                  u"OpType", u"RawSymbolsCount"}) {
    describer.AddDependency(COLUMN_KIND_OPTION, pszName);
  }
}

bool CSeriesImpliedWeightedAvgColumn::Compute(CSymbol* pSymbol, int nOwnerKey, CValueRecord* pResult) {
  CProximity proximity;
  proximity.maxPoints = InputDouble(0);
  proximity.maxPercent = InputDouble(1);
  // The flag is at index 2 here because this column declares no MaxSeriesProximity, so the
  // weighting flag moves up one place.
  proximity.useWeight = InputBool(2);
  double dVolatility = 0.0;
  const bool bOk = SeriesImpliedWeightedAverage(pSymbol, nOwnerKey, proximity, dVolatility);
  return Written(bOk, pResult, dVolatility);
}

void CStatisticalExtremeValueColumn::Describe(CColumnDescriber& describer) {
  DescribeVolatilityModel(describer, u"Statistical Extreme Value", 33, COLUMN_FLAG_HIDDEN | COLUMN_FLAG_ALL_SYMBOLS);
  DescribeNumDays(describer);
}

bool CStatisticalExtremeValueColumn::Compute(CSymbol* pSymbol, int nOwnerKey, CValueRecord* pResult) {
  double dVolatility = 0.0;
  // InputInt(0) is NumDays; dVolatility stays 0.0 unless the routine sets it, and Written stores
  // it only when bOk is true.
  const bool bOk = StatisticalExtremeValueVolatility(pSymbol, nOwnerKey, InputInt(0), dVolatility);
  return Written(bOk, pResult, dVolatility);
}

void CStatisticalStandardDeviationColumn::Describe(CColumnDescriber& describer) {
  DescribeVolatilityModel(describer, u"Statistical Standard Deviation", 34,
                          COLUMN_FLAG_HIDDEN | COLUMN_FLAG_ALL_SYMBOLS);
  DescribeNumDays(describer);
}

bool CStatisticalStandardDeviationColumn::Compute(CSymbol* pSymbol, int nOwnerKey, CValueRecord* pResult) {
  double dVolatility = 0.0;
  const bool bOk = StatisticalStdDevVolatility(pSymbol, nOwnerKey, InputInt(0), dVolatility);
  return Written(bOk, pResult, dVolatility);
}
