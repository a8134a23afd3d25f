/*
 * Describes and computes six technical columns that publish several outputs or do work beyond one
 * library call. Each Describe declares inputs and outputs under a name and identifier, and
 * BarsNeeded turns the declared inputs into the history required. ComputeBar reads inputs by their
 * Describe position through SeriesInput, IntInput and DoubleInput, calls the indicator library
 * with m_context, and writes each output slot with Publish. The 52 Week High-Low column instead
 * sizes its window in MaxBarsBack from the asset's bar resolution and keeps that count for
 * ComputeBar.
 */
#include "columns/technical/CompositeColumns.h"

#include "columns/base/SymbolAccess.h"
#include "columns/technical/TechnicalInputs.h"
#include "engine/indicators/IndicatorLibrary.h"

// ---- Bollinger Bands: Price, Length, StdDevUp, StdDevDn ----

void CBollingerBandsColumn::Describe(CColumnDescriber& describer) {
  DescribeTechnical(describer, u"Bollinger Bands", 9,
                    {PriceInput(kPriceToBeUsed), LengthInput(9),
                     MakeIntValue(u"StdDevUp", u"Number of std. deviations added to MA for upper band", 2),
                     MakeIntValue(u"StdDevDn", u"Number of std. deviations added to MA for Lower band", -2)});
  AddPlainOutputs(describer, {u"Top Band", u"Bot Band"});
}
// Length, input 1, alone sets the history; the two deviation counts do not widen it.
CCalcValue CBollingerBandsColumn::BarsNeeded(const CFieldValueList& inputs) const { return IntAt(inputs, 1); }
void CBollingerBandsColumn::ComputeBar(CValueRecord& result) {
  CCalcValue upBand;
  CCalcValue downBand;
  // The band made with the down multiplier comes back first.
  BollingerBand(SeriesInput(0), IntInput(1), IntInput(2), IntInput(3), downBand, upBand, &m_context);
  // The slots are swapped against the call's order, so slot 0, "Top Band", gets the band made with
  // StdDevUp.
  Publish(result, 0, upBand);
  Publish(result, 1, downBand);
}

// ---- Stohastic Classic: Length, KAdjust, DAdjust ----

void CStochasticClassicColumn::Describe(CColumnDescriber& describer) {
  DescribeTechnical(describer, u"Stohastic Classic", 24,
                    {LengthInput(5, u"Number of bars of Stochastic values to average"),
                     MakeIntValue(u"KAdjust", u"Number of bars used to calculate %K", 3),
                     MakeIntValue(u"DAdjust", u"Number of bars used to calculate %D", 3)});
  AddPlainOutputs(describer, {u"%K", u"%D"});
}
CCalcValue CStochasticClassicColumn::BarsNeeded(const CFieldValueList& inputs) const {
  // Enough bars to average Length values of the longer of %K and %D. With the defaults that is 5 +
  // max(3, 3) = 8.
  return IntAt(inputs, 0) + LargerOf(IntAt(inputs, 1), IntAt(inputs, 2));
}
void CStochasticClassicColumn::ComputeBar(CValueRecord& result) {
  // KAdjust and DAdjust are the lengths of the %K and %D; Length is how many of them are averaged.
  Publish(result, 0, SlowKClassic(IntInput(1), IntInput(0), &m_context));
  Publish(result, 1, SlowDClassic(IntInput(2), IntInput(0), &m_context));
}

// ---- Stohastic Fast: HighValue, LowValue, CloseValue, Length ----

void CStochasticFastColumn::Describe(CColumnDescriber& describer) {
  DescribeTechnical(describer, u"Stohastic Fast", 27,
                    {PriceChoiceInput(u"HighValue", u"Price used as the upper end of range to calculate FastK", 0),
                     PriceChoiceInput(u"LowValue", u"Price used as the lower end of range to calculate FastK", 2),
                     PriceChoiceInput(u"CloseValue", u"Value used as current price to calculate FastK", 3),
                     LengthInput(14, u"Number of bars used to calculate FastK")});
  AddPlainOutputs(describer, {u"FastK", u"FastD"});
}
CCalcValue CStochasticFastColumn::BarsNeeded(const CFieldValueList& inputs) const { return IntAt(inputs, 3); }
void CStochasticFastColumn::ComputeBar(CValueRecord& result) {
  // Inputs 0 to 2 select the high, low and close series. FastD is given the same series and length
  // as FastK, not FastK's value.
  Publish(result, 0, FastKCustom(SeriesInput(0), SeriesInput(1), SeriesInput(2), IntInput(3), &m_context));
  Publish(result, 1, FastDCustom(SeriesInput(0), SeriesInput(1), SeriesInput(2), IntInput(3), &m_context));
}

// ---- Keltner Channel: Price, Length, Const ----

void CKeltnerChannelColumn::Describe(CColumnDescriber& describer) {
  DescribeTechnical(
      describer, u"Keltner Channel", 33,
      {PriceInput(kPriceInCalculation), LengthInput(10),
       MakeDoubleValue(u"Const", u"Factor the range is multiplied by to plot the upper and lower Keltner Channel bands",
                       1.5)});
  AddPlainOutputs(describer, {u"CentLine", u"K_Upper", u"K_Lower"});
}
// Length is input 1 because Price is declared first; the factor Const does not change the history.
CCalcValue CKeltnerChannelColumn::BarsNeeded(const CFieldValueList& inputs) const { return IntAt(inputs, 1); }
void CKeltnerChannelColumn::ComputeBar(CValueRecord& result) {
  Publish(result, 0, MovingAverage(SeriesInput(0), IntInput(1), &m_context));
  Publish(result, 1, KeltnerChannel(SeriesInput(0), IntInput(1), DoubleInput(2), &m_context));
  // The lower band reuses the channel call with the factor negated: with Const 1.5 it asks for
  // -1.5 times the range.
  Publish(result, 2, KeltnerChannel(SeriesInput(0), IntInput(1), DoubleInput(2) * CCalcValue(-1), &m_context));
}

// ---- 52 Week High-Low: no inputs ----

void C52WeekHighLowColumn::Describe(CColumnDescriber& describer) {
  describer.Identify(u"52 Week High-Low", 36, 0);
  AddPlainOutputs(describer, {u"High", u"Low", u"% of Range"});
  describer.AddDependency(COLUMN_KIND_ASSET, u"RawBarResolution");
  // As every technical column: the bars, including the newest one while it forms.
  describer.AddDependency(COLUMN_KIND_ASSET, u"RawLastBars");
}

int C52WeekHighLowColumn::BarsPerYear(int nResolution) {
  switch (nResolution) {
    case 2:  // intraday bars
      return 253;
    case 3:  // daily bars
      return 52;
    case 4:  // weekly bars
      return 12;
    default:
      return 0;
  }
}

// The column has no inputs to size its history; the window count comes from MaxBarsBack instead.
CCalcValue C52WeekHighLowColumn::BarsNeeded(const CFieldValueList&) const { return CCalcValue(0); }

CCalcValue C52WeekHighLowColumn::MaxBarsBack(CSymbol* pSymbol, int nOwnerKey) {
  // When the lookup fails the default 4 stays, which BarsPerYear turns into a 12-bar window.
  int nResolution = 4;  // kept when the symbol cannot tell
  SymbolGetRawInt(pSymbol, u"RawBarResolution", &nResolution, nOwnerKey);
  // Stored because ComputeBar uses the same count, so MaxBarsBack must run before ComputeBar for
  // the window to match the current resolution.
  m_cvBarsPerYear = CCalcValue(BarsPerYear(nResolution));
  return m_cvBarsPerYear;
}

void C52WeekHighLowColumn::ComputeBar(CValueRecord& result) {
  // The window is the bars before the newest one, so the newest bar can break out of it.
  const CCalcValue high = Highest(BaseSeries(u"High")->BarsAgo(1), m_cvBarsPerYear, &m_context)->Current();
  const CCalcValue low = Lowest(BaseSeries(u"Low")->BarsAgo(1), m_cvBarsPerYear, &m_context)->Current();
  // The ratio uses the window's high and low before the newest bar is folded in, so a breakout
  // reads above 1. For example, high 110, low 90 and close 115 give 25 / 20 = 1.25.
  const CCalcValue ratio = (BaseSeries(u"Close")->Current() - low) / (high - low);
  // The published extremes do include the newest bar: a newest high of 112 over a window high of
  // 110 publishes 112.
  const CCalcValue newHigh = MaximumOf(2, {BaseSeries(u"High")->Current().AsDouble(), high.AsDouble()});
  const CCalcValue newLow = MinimumOf(2, {BaseSeries(u"Low")->Current().AsDouble(), low.AsDouble()});
  Publish(result, 0, newHigh);
  Publish(result, 1, newLow);
  Publish(result, 2, ratio);
}

// ---- Commodity Selection Index: Mgn, Comm, Length ----

void CCommoditySelectionIndexColumn::Describe(CColumnDescriber& describer) {
  DescribeTechnical(describer, u"Commodity Selection Index", 37,
                    {MakeDoubleValue(u"Mgn", u"Margin required in dollars", 0.1),
                     MakeIntValue(u"Comm", u"Commission amount in dollars", 30), LengthInput(14)});
  // The single output carries the column's own name and identifier.
  AddNamedOutput(describer, u"Commodity Selection Index", 37);
}
CCalcValue CCommoditySelectionIndexColumn::BarsNeeded(const CFieldValueList& inputs) const {
  return IntAt(inputs, 2);
}
void CCommoditySelectionIndexColumn::ComputeBar(CValueRecord& result) {
  const CCalcValue close = BaseSeries(u"Close")->Current();
  // With a close of 0 the division below cannot be made, so 0 is published and the library is not
  // called for this bar.
  if (close == CCalcValue(0)) {
    Publish(result, 0, CCalcValue(0));
    return;
  }
  // Mgn, Comm and Length go to the library by position, and its current value is scaled by the
  // close. For example, an index of 50 at a close of 25 publishes 2.
  Publish(result, 0, CSI(DoubleInput(0), IntInput(1), IntInput(2), &m_context)->Current() / close);
}
