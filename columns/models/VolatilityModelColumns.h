#pragma once
// The four volatility model columns: two averages of the chain's implied volatilities and two
// statistical volatilities of the underlying. "Model Volatility" chooses among them; the pricing
// models read their volatility through it. The averages over the whole chain and the statistical
// volatilities are the same for every option, so one calculation stores its result on every row.

#include "columns/models/ModelColumn.h"

// "Implied Weighted Avg": bid and ask implied volatilities over the chain.
class CImpliedWeightedAvgColumn final : public TModelColumn<CImpliedWeightedAvgColumn> {
 public:
  static void Describe(CColumnDescriber& describer);

 protected:
  bool Compute(CSymbol* pSymbol, int nOwnerKey, CValueRecord* pResult) override;
};

// "Series Implied Weighted Avg": close implied volatilities over the row's own series.
class CSeriesImpliedWeightedAvgColumn final : public TModelColumn<CSeriesImpliedWeightedAvgColumn> {
 public:
  static void Describe(CColumnDescriber& describer);

 protected:
  bool Compute(CSymbol* pSymbol, int nOwnerKey, CValueRecord* pResult) override;
};

// "Statistical Extreme Value": from the ranges of the underlying's daily bars.
class CStatisticalExtremeValueColumn final : public TModelColumn<CStatisticalExtremeValueColumn> {
 public:
  static void Describe(CColumnDescriber& describer);

 protected:
  bool Compute(CSymbol* pSymbol, int nOwnerKey, CValueRecord* pResult) override;
};

// "Statistical Standard Deviation": from the underlying's daily log changes.
class CStatisticalStandardDeviationColumn final : public TModelColumn<CStatisticalStandardDeviationColumn> {
 public:
  static void Describe(CColumnDescriber& describer);

 protected:
  bool Compute(CSymbol* pSymbol, int nOwnerKey, CValueRecord* pResult) override;
};
