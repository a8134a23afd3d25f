#pragma once
// The four pricing model columns: each values the option row and gives its five greeks, reading
// its volatility through "Model Volatility". "Model Price" chooses among them.

#include "columns/models/ModelColumn.h"

// "Black-Scholes Model": European, cost of carry = rate.
class CBlackScholesModelColumn final : public TModelColumn<CBlackScholesModelColumn> {
 public:
  static void Describe(CColumnDescriber& describer);

 protected:
  bool Compute(CSymbol* pSymbol, int nOwnerKey, CValueRecord* pResult) override;
};

// "Black Model": European on a futures price (cost of carry 0).
class CBlackModelColumn final : public TModelColumn<CBlackModelColumn> {
 public:
  static void Describe(CColumnDescriber& describer);

 protected:
  bool Compute(CSymbol* pSymbol, int nOwnerKey, CValueRecord* pResult) override;
};

// "Bjerksund-Stensland Model": American puts by the Bjerksund-Stensland approximation.
class CBjerksundStenslandModelColumn final : public TModelColumn<CBjerksundStenslandModelColumn> {
 public:
  static void Describe(CColumnDescriber& describer);

 protected:
  bool Compute(CSymbol* pSymbol, int nOwnerKey, CValueRecord* pResult) override;
};

// "Binomial Model": a Cox-Ross-Rubinstein tree, European or American, with its own cost of carry.
class CBinomialModelColumn final : public TModelColumn<CBinomialModelColumn> {
 public:
  static void Describe(CColumnDescriber& describer);

 protected:
  bool Compute(CSymbol* pSymbol, int nOwnerKey, CValueRecord* pResult) override;
};
