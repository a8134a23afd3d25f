#pragma once
// The three bid-ask model columns: the row's own quotes, a spread around its last price, and a
// spread around the theoretical value of the chosen pricing model. "Model Bid-Ask" chooses among
// them.

#include "columns/models/ModelColumn.h"

// "Raw Bid-Ask"
class CRawBidAskColumn final : public TModelColumn<CRawBidAskColumn> {
 public:
  static void Describe(CColumnDescriber& describer);

 protected:
  bool Compute(CSymbol* pSymbol, int nOwnerKey, CValueRecord* pResult) override;
};

// "Close Of Option"
class CCloseOfOptionColumn final : public TModelColumn<CCloseOfOptionColumn> {
 public:
  static void Describe(CColumnDescriber& describer);

 protected:
  bool Compute(CSymbol* pSymbol, int nOwnerKey, CValueRecord* pResult) override;
};

// "Bid-Ask Theoretical Value"
class CBidAskTheoreticalValueColumn final : public TModelColumn<CBidAskTheoreticalValueColumn> {
 public:
  static void Describe(CColumnDescriber& describer);

 protected:
  bool Compute(CSymbol* pSymbol, int nOwnerKey, CValueRecord* pResult) override;
};
