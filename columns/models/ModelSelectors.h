#pragma once
// The three model selectors of the options group. Other columns read a model's results through a
// selector's name, so that choosing another model changes every dependent value at once.

#include "columns/base/ModelSelectorColumn.h"

// The choice tables: the default first, then the choices offered (the default among them).
extern const char16_t* const g_ModelPriceChoices[];
extern const char16_t* const g_ModelVolatilityChoices[];
extern const char16_t* const g_ModelBidAskChoices[];

// Mirrors the selector's current choice on the symbol: the chosen column's record, calculated
// first when stale, is stored again under the selector's name, which the symbol resolves to the
// chosen column; a chosen record without a current value is thereby marked failed. Answers
// whether the chosen record has a value and is not pending.
bool MirrorSelectorChoice(CSymbol* pSymbol, const char16_t* pszSelector, const char16_t* pszChoice, int nOwnerKey);

template <class TSelector>
class TModelSelector : public CModelSelectorColumn {
 public:
  TModelSelector() : CModelSelectorColumn(&Describe, TSelector::kTable) {}
  IIndicatorColumn* CreateInstance() const override { return NewColumnInstance<TSelector>(); }
  // The current record is not read.
  bool Calculate(CSymbol* pSymbol, CValueRecord*, int nOwnerKey) override {
    return MirrorSelectorChoice(pSymbol, GetName(), m_pszCurrentChoice, nOwnerKey);
  }

  static void Describe(CColumnDescriber& describer) {
    DescribeModelSelector(describer, TSelector::kName, TSelector::kId, TSelector::kTable);
  }
};

// "Model Price": the pricing model.
class CModelPriceColumn final : public TModelSelector<CModelPriceColumn> {
 public:
  static constexpr const char16_t* kName = u"Model Price";
  static constexpr int kId = 24;
  static constexpr const char16_t* const* kTable = g_ModelPriceChoices;
};

// "Model Volatility": the volatility model.
class CModelVolatilityColumn final : public TModelSelector<CModelVolatilityColumn> {
 public:
  static constexpr const char16_t* kName = u"Model Volatility";
  static constexpr int kId = 25;
  static constexpr const char16_t* const* kTable = g_ModelVolatilityChoices;
};

// "Model Bid-Ask": the bid-ask model.
class CModelBidAskColumn final : public TModelSelector<CModelBidAskColumn> {
 public:
  static constexpr const char16_t* kName = u"Model Bid-Ask";
  static constexpr int kId = 26;
  static constexpr const char16_t* const* kTable = g_ModelBidAskChoices;
};
