/*
 * Describes and computes the technical columns that each publish one value from one library
 * indicator. DescribeSingle declares a column's inputs and then one output carrying the column's
 * own name and identifier, so each class here writes only slot 0. BarsNeeded reads the declared
 * inputs by their position in Describe to size the history, and ComputeBar reads the same
 * positions through SeriesInput, IntInput and DoubleInput, calls the library with m_context, and
 * publishes into slot 0. Reordering the inputs in a Describe therefore means changing both sets of
 * indexes to match.
 */
#include "columns/technical/SingleOutputColumns.h"

#include "columns/technical/TechnicalInputs.h"
#include "engine/indicators/IndicatorLibrary.h"

namespace {

// Declares a single-output column: its inputs, then its one output named after it.
void DescribeSingle(CColumnDescriber& describer, const char16_t* pszName, int nId,
                    std::initializer_list<CFieldValue> inputs) {
  // Inputs are declared before the output, and the output reuses pszName and nId, so the column
  // and its only value share one label.
  DescribeTechnical(describer, pszName, nId, inputs);
  AddNamedOutput(describer, pszName, nId);
}

// Returned by BarsNeeded of every column here that asks for a single bar, whatever its inputs.
const CCalcValue kOneBar(1);

}  // namespace

// ---- Moving Average: Price, Length ----

void CMovingAverageColumn::Describe(CColumnDescriber& describer) {
  // Price is input 0 and Length input 1; the default Length asks for 9 bars.
  DescribeSingle(describer, u"Moving Average", 7, {PriceInput(kPriceToBeUsed), LengthInput(9)});
}
CCalcValue CMovingAverageColumn::BarsNeeded(const CFieldValueList& inputs) const { return IntAt(inputs, 1); }
void CMovingAverageColumn::ComputeBar(CValueRecord& result) {
  // SeriesInput(0) turns the Price choice into the series to average; IntInput(1) is the same
  // Length that BarsNeeded used.
  Publish(result, 0, MovingAverage(SeriesInput(0), IntInput(1), &m_context));
}

// ---- XAverage: Price, Length ----

void CXAverageColumn::Describe(CColumnDescriber& describer) {
  // Same input layout as Moving Average, Price at 0 and Length at 1, with its own price default
  // constant.
  DescribeSingle(describer, u"XAverage", 8, {PriceInput(kPriceInCalculation), LengthInput(9)});
}
CCalcValue CXAverageColumn::BarsNeeded(const CFieldValueList& inputs) const { return IntAt(inputs, 1); }
void CXAverageColumn::ComputeBar(CValueRecord& result) {
  // XAverage gets the same Length used for the history; only the library call differs from Moving
  // Average.
  Publish(result, 0, XAverage(SeriesInput(0), IntInput(1), &m_context));
}

// ---- Average True Range: Length ----

void CAverageTrueRangeColumn::Describe(CColumnDescriber& describer) {
  DescribeSingle(describer, u"Average True Range", 10, {LengthInput(9)});
}
// With Length as the only input it sits at index 0, unlike the Price-first columns.
CCalcValue CAverageTrueRangeColumn::BarsNeeded(const CFieldValueList& inputs) const { return IntAt(inputs, 0); }
void CAverageTrueRangeColumn::ComputeBar(CValueRecord& result) {
  // No series is passed: the library call gets only the length and the context.
  Publish(result, 0, AvgTrueRange(IntInput(0), &m_context));
}

// ---- True Range: no inputs ----

void CTrueRangeColumn::Describe(CColumnDescriber& describer) { DescribeSingle(describer, u"True Range", 11, {}); }
// No input can set a length, so one bar is requested.
CCalcValue CTrueRangeColumn::BarsNeeded(const CFieldValueList&) const { return kOneBar; }
void CTrueRangeColumn::ComputeBar(CValueRecord& result) { Publish(result, 0, TrueRange(&m_context)); }

// ---- DMI Minus, DMI Plus, ADX, CCI: Length ----

void CDMIMinusColumn::Describe(CColumnDescriber& describer) {
  // DMI Minus, DMI Plus, ADX and CCI share one layout: Length at index 0, default 9, which is also
  // their history.
  DescribeSingle(describer, u"DMI Minus", 12, {LengthInput(9)});
}
CCalcValue CDMIMinusColumn::BarsNeeded(const CFieldValueList& inputs) const { return IntAt(inputs, 0); }
// Each of the four reads Length with IntInput(0) and passes only it and the context.
void CDMIMinusColumn::ComputeBar(CValueRecord& result) { Publish(result, 0, DMIMinus(IntInput(0), &m_context)); }

void CDMIPlusColumn::Describe(CColumnDescriber& describer) {
  DescribeSingle(describer, u"DMI Plus", 13, {LengthInput(9)});
}
CCalcValue CDMIPlusColumn::BarsNeeded(const CFieldValueList& inputs) const { return IntAt(inputs, 0); }
void CDMIPlusColumn::ComputeBar(CValueRecord& result) { Publish(result, 0, DMIPlus(IntInput(0), &m_context)); }

void CADXColumn::Describe(CColumnDescriber& describer) { DescribeSingle(describer, u"ADX", 14, {LengthInput(9)}); }
CCalcValue CADXColumn::BarsNeeded(const CFieldValueList& inputs) const { return IntAt(inputs, 0); }
void CADXColumn::ComputeBar(CValueRecord& result) { Publish(result, 0, ADX(IntInput(0), &m_context)); }

void CCCIColumn::Describe(CColumnDescriber& describer) { DescribeSingle(describer, u"CCI", 15, {LengthInput(9)}); }
CCalcValue CCCIColumn::BarsNeeded(const CFieldValueList& inputs) const { return IntAt(inputs, 0); }
void CCCIColumn::ComputeBar(CValueRecord& result) { Publish(result, 0, CCI(IntInput(0), &m_context)); }

// ---- MACD: FastMA, SlowMA; always over the closes ----

void CMACDColumn::Describe(CColumnDescriber& describer) {
  DescribeSingle(describer, u"MACD", 16,
                 {MakeIntValue(u"FastMA", u"Number of bars to calculate fast EMA", 12),
                  MakeIntValue(u"SlowMA", u"Number of bars to calculate slow EMA", 26)});
}
CCalcValue CMACDColumn::BarsNeeded(const CFieldValueList& inputs) const {
  // The history is the longer of the two averages: FastMA 12 and SlowMA 26 give 26 bars.
  return LargerOf(IntAt(inputs, 0), IntAt(inputs, 1));
}
void CMACDColumn::ComputeBar(CValueRecord& result) {
  // The closes are fetched by name from the base series rather than chosen by an input, so MACD
  // has no Price input.
  Publish(result, 0, MACD(BaseSeries(u"Close"), IntInput(0), IntInput(1), &m_context));
}

// ---- Momentum: Price, Length ----

void CMomentumColumn::Describe(CColumnDescriber& describer) {
  DescribeSingle(describer, u"Momentum", 17, {PriceInput(kPriceInCalculation), LengthInput(10)});
}
CCalcValue CMomentumColumn::BarsNeeded(const CFieldValueList& inputs) const { return IntAt(inputs, 1); }
void CMomentumColumn::ComputeBar(CValueRecord& result) {
  Publish(result, 0, Momentum(SeriesInput(0), IntInput(1), &m_context));
}

// ---- Money Flow: Length ----

void CMoneyFlowColumn::Describe(CColumnDescriber& describer) {
  DescribeSingle(describer, u"Money Flow", 18, {LengthInput(14)});
}
CCalcValue CMoneyFlowColumn::BarsNeeded(const CFieldValueList& inputs) const { return IntAt(inputs, 0); }
void CMoneyFlowColumn::ComputeBar(CValueRecord& result) { Publish(result, 0, MoneyFlow(IntInput(0), &m_context)); }

// ---- On Balance Volume: no inputs ----

void COnBalanceVolumeColumn::Describe(CColumnDescriber& describer) {
  DescribeSingle(describer, u"On Balance Volume", 19, {});
}
CCalcValue COnBalanceVolumeColumn::BarsNeeded(const CFieldValueList&) const { return kOneBar; }
void COnBalanceVolumeColumn::ComputeBar(CValueRecord& result) { Publish(result, 0, OBV(&m_context)); }

// ---- Price Oscillator: Price, Fast, Slow ----

void CPriceOscillatorColumn::Describe(CColumnDescriber& describer) {
  DescribeSingle(describer, u"Price Oscillator", 20,
                 {PriceInput(kPriceInCalculation), MakeIntValue(u"Fast", u"Number of bars to calculate fast EMA", 14),
                  MakeIntValue(u"Slow", u"Number of bars to calculate slow EMA", 21)});
}
// The indexes are 1 and 2 because Price takes index 0; Fast 14 and Slow 21 give 21 bars.
CCalcValue CPriceOscillatorColumn::BarsNeeded(const CFieldValueList& inputs) const {
  return LargerOf(IntAt(inputs, 1), IntAt(inputs, 2));
}
void CPriceOscillatorColumn::ComputeBar(CValueRecord& result) {
  Publish(result, 0, PriceOscillator(SeriesInput(0), IntInput(1), IntInput(2), &m_context));
}

// ---- Rate of change, RSI: Price, Length ----

void CRateOfChangeColumn::Describe(CColumnDescriber& describer) {
  DescribeSingle(describer, u"Rate of change", 21, {PriceInput(kPriceInCalculation), LengthInput(10)});
}
// Rate of change and RSI keep the Price-first layout, so the length is index 1 in both.
CCalcValue CRateOfChangeColumn::BarsNeeded(const CFieldValueList& inputs) const { return IntAt(inputs, 1); }
void CRateOfChangeColumn::ComputeBar(CValueRecord& result) {
  Publish(result, 0, ROC(SeriesInput(0), IntInput(1), &m_context));
}

void CRSIColumn::Describe(CColumnDescriber& describer) {
  DescribeSingle(describer, u"RSI", 22, {PriceInput(kPriceInCalculation), LengthInput(14)});
}
CCalcValue CRSIColumn::BarsNeeded(const CFieldValueList& inputs) const { return IntAt(inputs, 1); }
void CRSIColumn::ComputeBar(CValueRecord& result) { Publish(result, 0, RSI(SeriesInput(0), IntInput(1), &m_context)); }

// ---- Accumulation Distribution: MyVol ----

void CAccumulationDistributionColumn::Describe(CColumnDescriber& describer) {
  // The single input selects the volume series, read back in ComputeBar as SeriesInput(0).
  DescribeSingle(describer, u"Accumulation Distribution", 23, {VolumeInput(u"Volume used to calculate")});
}
CCalcValue CAccumulationDistributionColumn::BarsNeeded(const CFieldValueList&) const { return kOneBar; }
void CAccumulationDistributionColumn::ComputeBar(CValueRecord& result) {
  Publish(result, 0, AccumDist(SeriesInput(0), &m_context));
}

// ---- Volatility: Length ----

void CVolatilityColumn::Describe(CColumnDescriber& describer) {
  DescribeSingle(describer, u"Volatility", 25, {LengthInput(10)});
}
CCalcValue CVolatilityColumn::BarsNeeded(const CFieldValueList& inputs) const { return IntAt(inputs, 0); }
// Volatility gets only the length; no price series is selected for it.
void CVolatilityColumn::ComputeBar(CValueRecord& result) { Publish(result, 0, Volatility(IntInput(0), &m_context)); }

// ---- Chaikin Oscillator: MyVol, Fast, Slow ----

void CChaikinOscillatorColumn::Describe(CColumnDescriber& describer) {
  DescribeSingle(describer, u"Chaikin Oscillator", 26,
                 {VolumeInput(u"Volume to use in calculation"),
                  MakeIntValue(u"Fast", u"Number of bars to calculate fast EMA", 3),
                  MakeIntValue(u"Slow", u"Number of bars to calculate slow EMA", 13)});
}
// MyVol occupies index 0, so Fast and Slow are 1 and 2; the defaults 3 and 13 give 13 bars.
CCalcValue CChaikinOscillatorColumn::BarsNeeded(const CFieldValueList& inputs) const {
  return LargerOf(IntAt(inputs, 1), IntAt(inputs, 2));
}
void CChaikinOscillatorColumn::ComputeBar(CValueRecord& result) {
  // The chosen volume series and both averaging lengths go to the library in declared order.
  Publish(result, 0, ChaikinOsc(SeriesInput(0), IntInput(1), IntInput(2), &m_context));
}

// ---- Parabolic: AF ----

void CParabolicColumn::Describe(CColumnDescriber& describer) {
  DescribeSingle(describer, u"Parabolic", 28,
                 {MakeDoubleValue(u"AF", u"Acceleration factor used to calculate the Parabolic", 0.02)});
}
// AF is a factor, not a bar count, so it does not size the history; one bar is requested.
CCalcValue CParabolicColumn::BarsNeeded(const CFieldValueList&) const { return kOneBar; }
// DoubleInput reads AF as a real number, 0.02 by default.
void CParabolicColumn::ComputeBar(CValueRecord& result) { Publish(result, 0, Parabolic(DoubleInput(0), &m_context)); }

// ---- Detrended Price Osc, TRIX, Ulcer Index: Price, Length ----

void CDetrendedPriceOscColumn::Describe(CColumnDescriber& describer) {
  DescribeSingle(describer, u"Detrended Price Osc", 29, {PriceInput(kPriceInCalculation), LengthInput(14)});
}
CCalcValue CDetrendedPriceOscColumn::BarsNeeded(const CFieldValueList& inputs) const { return IntAt(inputs, 1); }
void CDetrendedPriceOscColumn::ComputeBar(CValueRecord& result) {
  Publish(result, 0, Detrend(SeriesInput(0), IntInput(1), &m_context));
}

void CTRIXColumn::Describe(CColumnDescriber& describer) {
  DescribeSingle(describer, u"TRIX", 30, {PriceInput(kPriceInCalculation), LengthInput(18)});
}
// The triple average seeds itself, so one bar before the first value is enough.
CCalcValue CTRIXColumn::BarsNeeded(const CFieldValueList&) const { return kOneBar; }
void CTRIXColumn::ComputeBar(CValueRecord& result) {
  // Length still reaches the library here even though BarsNeeded ignores it.
  Publish(result, 0, TRIX(SeriesInput(0), IntInput(1), &m_context));
}

void CUlcerIndexColumn::Describe(CColumnDescriber& describer) {
  DescribeSingle(describer, u"Ulcer Index", 31, {PriceInput(kPriceInCalculation), LengthInput(20)});
}
// Length defaults to 20, which is also the history asked for.
CCalcValue CUlcerIndexColumn::BarsNeeded(const CFieldValueList& inputs) const { return IntAt(inputs, 1); }
void CUlcerIndexColumn::ComputeBar(CValueRecord& result) {
  Publish(result, 0, UlcerIndex(SeriesInput(0), IntInput(1), &m_context));
}

// ---- Accumulation Swing Index, Mass Index: no inputs ----

void CAccumulationSwingIndexColumn::Describe(CColumnDescriber& describer) {
  DescribeSingle(describer, u"Accumulation Swing Index", 32, {});
}
CCalcValue CAccumulationSwingIndexColumn::BarsNeeded(const CFieldValueList&) const { return kOneBar; }
// Accumulation Swing Index takes no inputs and passes only the context.
void CAccumulationSwingIndexColumn::ComputeBar(CValueRecord& result) {
  Publish(result, 0, AccumSwingIndex(&m_context));
}

void CMassIndexColumn::Describe(CColumnDescriber& describer) { DescribeSingle(describer, u"Mass Index", 34, {}); }
CCalcValue CMassIndexColumn::BarsNeeded(const CFieldValueList&) const { return kOneBar; }
void CMassIndexColumn::ComputeBar(CValueRecord& result) {
  // The two lengths are fixed in code rather than declared as inputs, which is why the column
  // declares none and asks for one bar.
  Publish(result, 0, MassIndex(CCalcValue(9), CCalcValue(25), &m_context));
}

// ---- Ultimate Oscillator: Avg1Len, Avg2Len, Avg3Len ----

void CUltimateOscillatorColumn::Describe(CColumnDescriber& describer) {
  DescribeSingle(describer, u"Ultimate Oscillator", 35,
                 {MakeIntValue(u"Avg1Len", u"Number of bars to calculate shortest MA", 7),
                  MakeIntValue(u"Avg2Len", u"Price to be used in calculation intermediate MA", 14),
                  MakeIntValue(u"Avg3Len", u"Number of bars to calculate longest MA", 28)});
}
CCalcValue CUltimateOscillatorColumn::BarsNeeded(const CFieldValueList& inputs) const {
  // MaximumOf takes a count and doubles, so the three lengths are converted with AsDouble; 7, 14
  // and 28 give 28 bars.
  return MaximumOf(3, {IntAt(inputs, 0).AsDouble(), IntAt(inputs, 1).AsDouble(), IntAt(inputs, 2).AsDouble()});
}
void CUltimateOscillatorColumn::ComputeBar(CValueRecord& result) {
  // The three lengths go to the library in declared order, shortest first with the defaults.
  Publish(result, 0, UltimateOsc(IntInput(0), IntInput(1), IntInput(2), &m_context));
}
