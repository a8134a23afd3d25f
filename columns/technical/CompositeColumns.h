#pragma once
// The technical indicator columns with several outputs or a computation of their own: Bollinger
// Bands, the two stochastics, Keltner Channel, 52 Week High-Low and Commodity Selection Index.

#include "columns/technical/TechnicalColumn.h"

// "Bollinger Bands": "Top Band" and "Bot Band", the average plus StdDevUp and plus StdDevDn
// deviations; both are computed before either is written.
class CBollingerBandsColumn final : public TTechnicalColumn<CBollingerBandsColumn> {
 public:
  static void Describe(CColumnDescriber& describer);

 protected:
  CCalcValue BarsNeeded(const CFieldValueList& inputs) const override;
  void ComputeBar(CValueRecord& result) override;
};

// "Stohastic Classic": "%K" and "%D".
class CStochasticClassicColumn final : public TTechnicalColumn<CStochasticClassicColumn> {
 public:
  static void Describe(CColumnDescriber& describer);

 protected:
  CCalcValue BarsNeeded(const CFieldValueList& inputs) const override;
  void ComputeBar(CValueRecord& result) override;
};

// "Stohastic Fast": "FastK" and "FastD" over the chosen high, low and close series.
class CStochasticFastColumn final : public TTechnicalColumn<CStochasticFastColumn> {
 public:
  static void Describe(CColumnDescriber& describer);

 protected:
  CCalcValue BarsNeeded(const CFieldValueList& inputs) const override;
  void ComputeBar(CValueRecord& result) override;
};

// "Keltner Channel": "CentLine", "K_Upper" and "K_Lower".
class CKeltnerChannelColumn final : public TTechnicalColumn<CKeltnerChannelColumn> {
 public:
  static void Describe(CColumnDescriber& describer);

 protected:
  CCalcValue BarsNeeded(const CFieldValueList& inputs) const override;
  void ComputeBar(CValueRecord& result) override;
};

// "52 Week High-Low": "High", "Low" and "% of Range" against the bars of 52 weeks before the newest
// bar, their number taken from the asset's bar resolution at every calculation.
class C52WeekHighLowColumn final : public TTechnicalColumn<C52WeekHighLowColumn> {
 public:
  static void Describe(CColumnDescriber& describer);
  // The bars that make up 52 weeks at a bar resolution (2 minutes, 3 days, 4 weeks); 0 for others.
  static int BarsPerYear(int nResolution);

 protected:
  CCalcValue BarsNeeded(const CFieldValueList& inputs) const override;
  CCalcValue MaxBarsBack(CSymbol* pSymbol, int nOwnerKey) override;
  void ComputeBar(CValueRecord& result) override;

 private:
  CCalcValue m_cvBarsPerYear;
};

// "Commodity Selection Index": the library's index divided by the close (0 on a close of 0).
class CCommoditySelectionIndexColumn final : public TTechnicalColumn<CCommoditySelectionIndexColumn> {
 public:
  static void Describe(CColumnDescriber& describer);

 protected:
  CCalcValue BarsNeeded(const CFieldValueList& inputs) const override;
  void ComputeBar(CValueRecord& result) override;
};
