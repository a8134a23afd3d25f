/*
 * Declares the single-output columns, each a final TTechnicalColumn of itself, so its static
 * Describe goes to the CTechnicalColumn constructor and CreateInstance makes another of the same
 * class. Describe fixes the inputs by position. BarsNeeded turns a list of inputs into a
 * look-back, which AcceptsInputs checks against the bar window and MaxBarsBack reports. ComputeBar
 * fills the result record through the Publish helpers. An int input named Length, FastMA, SlowMA,
 * Fast, Slow, KAdjust, DAdjust or Avg1Len to Avg3Len is held to 1 .. window - 1, so renaming one
 * changes what is accepted.
 */
#pragma once
// The technical indicator columns with one output: each publishes the current value of one
// function of the indicator library, called with the column's inputs on its own bar history.

#include "columns/technical/TechnicalColumn.h"

// "Moving Average"
class CMovingAverageColumn final : public TTechnicalColumn<CMovingAverageColumn> {
 public:
  // The order of the inputs declared here is the contract for IntInput, DoubleInput and
  // SeriesInput in ComputeBar: inserting an input shifts every later index. The constructor flags
  // the bar-count inputs by these same positions.
  static void Describe(CColumnDescriber& describer);

 protected:
  // AcceptsInputs calls this with a candidate list that is not yet applied, and MaxBarsBack calls
  // it with the current Inputs(). It must therefore read from its argument, for example with
  // IntAt, and not with IntInput. In a 500-bar window a result of 499 is accepted and 500 rejects
  // the inputs.
  CCalcValue BarsNeeded(const CFieldValueList& inputs) const override;
  // Values are written through Publish, which skips an output index the record has no slot for. A
  // choice input naming nothing makes SeriesInput raise the calc error.
  void ComputeBar(CValueRecord& result) override;
};

// "XAverage"
class CXAverageColumn final : public TTechnicalColumn<CXAverageColumn> {
 public:
  static void Describe(CColumnDescriber& describer);

 protected:
  // Whatever this returns is the look-back MaxBarsBack reports for the column's current inputs.
  CCalcValue BarsNeeded(const CFieldValueList& inputs) const override;
  void ComputeBar(CValueRecord& result) override;
};

// "Average True Range"
class CAverageTrueRangeColumn final : public TTechnicalColumn<CAverageTrueRangeColumn> {
 public:
  // An int input declared here under a bar-count name is range-checked. An int under any other
  // name is not.
  static void Describe(CColumnDescriber& describer);

 protected:
  CCalcValue BarsNeeded(const CFieldValueList& inputs) const override;
  // SeriesInput gives the chosen base series standing at the context's bars ago, so Current()
  // reads that bar.
  void ComputeBar(CValueRecord& result) override;
};

// "True Range"
class CTrueRangeColumn final : public TTechnicalColumn<CTrueRangeColumn> {
 public:
  static void Describe(CColumnDescriber& describer);

 protected:
  // This is checked only after every input passed its own check, so it sees lengths in range and
  // finite reals.
  CCalcValue BarsNeeded(const CFieldValueList& inputs) const override;
  void ComputeBar(CValueRecord& result) override;
};

// "DMI Minus"
class CDMIMinusColumn final : public TTechnicalColumn<CDMIMinusColumn> {
 public:
  static void Describe(CColumnDescriber& describer);

 protected:
  CCalcValue BarsNeeded(const CFieldValueList& inputs) const override;
  // Publish converts the value with AsDouble, whatever kind of CCalcValue it holds.
  void ComputeBar(CValueRecord& result) override;
};

// "DMI Plus"
class CDMIPlusColumn final : public TTechnicalColumn<CDMIPlusColumn> {
 public:
  static void Describe(CColumnDescriber& describer);

 protected:
  // When two lengths compete, LargerOf returns the first argument on a tie.
  CCalcValue BarsNeeded(const CFieldValueList& inputs) const override;
  void ComputeBar(CValueRecord& result) override;
};

// "ADX"
class CADXColumn final : public TTechnicalColumn<CADXColumn> {
 public:
  // A real input declared here must be finite: NaN or infinity makes AcceptsInputs refuse the
  // whole list.
  static void Describe(CColumnDescriber& describer);

 protected:
  CCalcValue BarsNeeded(const CFieldValueList& inputs) const override;
  void ComputeBar(CValueRecord& result) override;
};

// "CCI"
class CCCIColumn final : public TTechnicalColumn<CCCIColumn> {
 public:
  static void Describe(CColumnDescriber& describer);

 protected:
  // IntAt reads the int at a position of the list given, so the result follows the candidate, not
  // the applied inputs.
  CCalcValue BarsNeeded(const CFieldValueList& inputs) const override;
  void ComputeBar(CValueRecord& result) override;
};

// "MACD"
class CMACDColumn final : public TTechnicalColumn<CMACDColumn> {
 public:
  static void Describe(CColumnDescriber& describer);

 protected:
  // An int named FastMA or SlowMA is range-checked on its own. The result here is then compared
  // with window - 1 separately.
  CCalcValue BarsNeeded(const CFieldValueList& inputs) const override;
  void ComputeBar(CValueRecord& result) override;
};

// "Momentum"
class CMomentumColumn final : public TTechnicalColumn<CMomentumColumn> {
 public:
  // The describe hook reaches the base constructor before the bar-count flags are built from
  // Inputs().
  static void Describe(CColumnDescriber& describer);

 protected:
  CCalcValue BarsNeeded(const CFieldValueList& inputs) const override;
  void ComputeBar(CValueRecord& result) override;
};

// "Money Flow"
class CMoneyFlowColumn final : public TTechnicalColumn<CMoneyFlowColumn> {
 public:
  static void Describe(CColumnDescriber& describer);

 protected:
  // The result must not exceed window - 1, or the inputs are rejected.
  CCalcValue BarsNeeded(const CFieldValueList& inputs) const override;
  void ComputeBar(CValueRecord& result) override;
};

// "On Balance Volume"
class COnBalanceVolumeColumn final : public TTechnicalColumn<COnBalanceVolumeColumn> {
 public:
  static void Describe(CColumnDescriber& describer);

 protected:
  CCalcValue BarsNeeded(const CFieldValueList& inputs) const override;
  // The Publish overload taking a series writes that series' Current() value.
  void ComputeBar(CValueRecord& result) override;
};

// "Price Oscillator"
class CPriceOscillatorColumn final : public TTechnicalColumn<CPriceOscillatorColumn> {
 public:
  static void Describe(CColumnDescriber& describer);

 protected:
  // Each bar-count input is checked alone. Only this result bounds their combined reach.
  CCalcValue BarsNeeded(const CFieldValueList& inputs) const override;
  void ComputeBar(CValueRecord& result) override;
};

// "Rate of change"
class CRateOfChangeColumn final : public TTechnicalColumn<CRateOfChangeColumn> {
 public:
  static void Describe(CColumnDescriber& describer);

 protected:
  // A Length of 0 or one equal to the window size is rejected before this is asked.
  CCalcValue BarsNeeded(const CFieldValueList& inputs) const override;
  void ComputeBar(CValueRecord& result) override;
};

// "RSI"
class CRSIColumn final : public TTechnicalColumn<CRSIColumn> {
 public:
  static void Describe(CColumnDescriber& describer);

 protected:
  CCalcValue BarsNeeded(const CFieldValueList& inputs) const override;
  // A choice input is read through SeriesInput at its declared position.
  void ComputeBar(CValueRecord& result) override;
};

// "Accumulation Distribution"
class CAccumulationDistributionColumn final : public TTechnicalColumn<CAccumulationDistributionColumn> {
 public:
  static void Describe(CColumnDescriber& describer);

 protected:
  // MaxBarsBack ignores the symbol and owner key and returns this for the current inputs.
  CCalcValue BarsNeeded(const CFieldValueList& inputs) const override;
  void ComputeBar(CValueRecord& result) override;
};

// "Volatility"
class CVolatilityColumn final : public TTechnicalColumn<CVolatilityColumn> {
 public:
  static void Describe(CColumnDescriber& describer);

 protected:
  CCalcValue BarsNeeded(const CFieldValueList& inputs) const override;
  // DoubleInput reads a real input by position as a CCalcValue.
  void ComputeBar(CValueRecord& result) override;
};

// "Chaikin Oscillator"
class CChaikinOscillatorColumn final : public TTechnicalColumn<CChaikinOscillatorColumn> {
 public:
  // KAdjust and DAdjust, when declared as ints, are range-checked like Length.
  static void Describe(CColumnDescriber& describer);

 protected:
  CCalcValue BarsNeeded(const CFieldValueList& inputs) const override;
  void ComputeBar(CValueRecord& result) override;
};

// "Parabolic"
class CParabolicColumn final : public TTechnicalColumn<CParabolicColumn> {
 public:
  static void Describe(CColumnDescriber& describer);

 protected:
  // With a window of 500, a result of 500 or more rejects the inputs.
  CCalcValue BarsNeeded(const CFieldValueList& inputs) const override;
  void ComputeBar(CValueRecord& result) override;
};

// "Detrended Price Osc"
class CDetrendedPriceOscColumn final : public TTechnicalColumn<CDetrendedPriceOscColumn> {
 public:
  static void Describe(CColumnDescriber& describer);

 protected:
  CCalcValue BarsNeeded(const CFieldValueList& inputs) const override;
  // BaseSeries offers "Open", "High", "Low", "Close" and "Volume" at the context's bar, besides
  // the chosen series.
  void ComputeBar(CValueRecord& result) override;
};

// "TRIX"
class CTRIXColumn final : public TTechnicalColumn<CTRIXColumn> {
 public:
  // Avg1Len, Avg2Len and Avg3Len count bars when declared as ints.
  static void Describe(CColumnDescriber& describer);

 protected:
  CCalcValue BarsNeeded(const CFieldValueList& inputs) const override;
  void ComputeBar(CValueRecord& result) override;
};

// "Ulcer Index"
class CUlcerIndexColumn final : public TTechnicalColumn<CUlcerIndexColumn> {
 public:
  static void Describe(CColumnDescriber& describer);

 protected:
  // AcceptsInputs applies this as its last check.
  CCalcValue BarsNeeded(const CFieldValueList& inputs) const override;
  void ComputeBar(CValueRecord& result) override;
};

// "Accumulation Swing Index"
class CAccumulationSwingIndexColumn final : public TTechnicalColumn<CAccumulationSwingIndexColumn> {
 public:
  static void Describe(CColumnDescriber& describer);

 protected:
  CCalcValue BarsNeeded(const CFieldValueList& inputs) const override;
  // ReadLastBars fetches the last bars from the symbol's "RawLastBars", and returns false without
  // a symbol.
  void ComputeBar(CValueRecord& result) override;
};

// "Mass Index"
class CMassIndexColumn final : public TTechnicalColumn<CMassIndexColumn> {
 public:
  static void Describe(CColumnDescriber& describer);

 protected:
  // Compared with window - 1, so a longer look-back refuses the inputs.
  CCalcValue BarsNeeded(const CFieldValueList& inputs) const override;
  void ComputeBar(CValueRecord& result) override;
};

// "Ultimate Oscillator"
class CUltimateOscillatorColumn final : public TTechnicalColumn<CUltimateOscillatorColumn> {
 public:
  static void Describe(CColumnDescriber& describer);

 protected:
  CCalcValue BarsNeeded(const CFieldValueList& inputs) const override;
  // Writes its values through Publish as doubles.
  void ComputeBar(CValueRecord& result) override;
};
