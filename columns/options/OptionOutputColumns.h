#pragma once
// The visible option columns that present an option row's analytics: its theoretical value and
// greeks under the chosen pricing model ("Model Price"), the volatility of the chosen volatility
// model ("Model Volatility"), the implied volatilities of its bid, ask and last price, its days to
// expiration and a one-line description. Each has one output, named like the column.

#include "columns/base/IndicatorColumnBase.h"

template <class TColumn>
class TOptionOutputColumn : public CIndicatorColumnBase {
 public:
  TOptionOutputColumn() : CIndicatorColumnBase(COLUMN_KIND_OPTION, &TColumn::Describe) {}
  IIndicatorColumn* CreateInstance() const override { return NewColumnInstance<TColumn>(); }
};

// An output of the chosen pricing model, read through "Model Price" by the column's own name; the
// stored value is dropped while the model has none.
template <class TColumn>
class TModelPriceOutputColumn : public TOptionOutputColumn<TColumn> {
 public:
  static void Describe(CColumnDescriber& describer);

 protected:
  bool Compute(CSymbol* pSymbol, int nOwnerKey, CValueRecord* pResult) override;
};

#define VELMORA_MODEL_PRICE_OUTPUT(CLASS, NAME, ID)           \
  class CLASS final : public TModelPriceOutputColumn<CLASS> { \
   public:                                                    \
    static constexpr const char16_t* kName = NAME;            \
    static constexpr int kId = ID;                            \
  }

VELMORA_MODEL_PRICE_OUTPUT(CTheoreticalValueColumn, u"Theoretical Value", 7);
VELMORA_MODEL_PRICE_OUTPUT(CDeltaColumn, u"Delta", 8);
VELMORA_MODEL_PRICE_OUTPUT(CGammaColumn, u"Gamma", 9);
VELMORA_MODEL_PRICE_OUTPUT(CThetaColumn, u"Theta", 10);
VELMORA_MODEL_PRICE_OUTPUT(CVegaColumn, u"Vega", 11);
VELMORA_MODEL_PRICE_OUTPUT(CRhoColumn, u"Rho", 12);

#undef VELMORA_MODEL_PRICE_OUTPUT

// "Volatility Value": the first output of the chosen volatility model.
class CVolatilityValueColumn final : public TOptionOutputColumn<CVolatilityValueColumn> {
 public:
  static void Describe(CColumnDescriber& describer);

 protected:
  bool Compute(CSymbol* pSymbol, int nOwnerKey, CValueRecord* pResult) override;
};

// "Implied Volatility Bid", "... Ask", "... Close": the implied volatility of the row's "Bid",
// "Ask" and "Last" at a zero rate.
class CImpliedVolatilityBidColumn final : public TOptionOutputColumn<CImpliedVolatilityBidColumn> {
 public:
  static void Describe(CColumnDescriber& describer);

 protected:
  bool Compute(CSymbol* pSymbol, int nOwnerKey, CValueRecord* pResult) override;
};

class CImpliedVolatilityAskColumn final : public TOptionOutputColumn<CImpliedVolatilityAskColumn> {
 public:
  static void Describe(CColumnDescriber& describer);

 protected:
  bool Compute(CSymbol* pSymbol, int nOwnerKey, CValueRecord* pResult) override;
};

class CImpliedVolatilityCloseColumn final : public TOptionOutputColumn<CImpliedVolatilityCloseColumn> {
 public:
  static void Describe(CColumnDescriber& describer);

 protected:
  bool Compute(CSymbol* pSymbol, int nOwnerKey, CValueRecord* pResult) override;
};

// "Days To Expiration": whole days from the asset's last bar, less the day once its session is over.
class CDaysToExpirationColumn final : public TOptionOutputColumn<CDaysToExpirationColumn> {
 public:
  static void Describe(CColumnDescriber& describer);

 protected:
  bool Compute(CSymbol* pSymbol, int nOwnerKey, CValueRecord* pResult) override;
};

// "Option Description": "Jun 2004 25.00 Call".
class COptionDescriptionColumn final : public TOptionOutputColumn<COptionDescriptionColumn> {
 public:
  static void Describe(CColumnDescriber& describer);

 protected:
  bool Compute(CSymbol* pSymbol, int nOwnerKey, CValueRecord* pResult) override;
};

class CColumnPrototypeRegistry;

// Registers a prototype of each of the twelve classes above.
void RegisterOptionOutputColumns(CColumnPrototypeRegistry& registry);
