/*
 * Holds the selectors' choice tables and the calculation they share. That calculation copies the
 * chosen model column's record and stores it again under the selector's own name, together with
 * whether it is current.
 */
#include "columns/models/ModelSelectors.h"

#include "engine/symbols/Symbol.h"

// Each table ends with nullptr. Entry 0 is the default and appears again among the choices, which
// is why "Black-Scholes Model" is listed twice.
const char16_t* const g_ModelPriceChoices[] = {u"Black-Scholes Model", u"Bjerksund-Stensland Model",
                                               u"Black Model",         u"Black-Scholes Model",
                                               u"Binomial Model",      nullptr};

const char16_t* const g_ModelVolatilityChoices[] = {u"Series Implied Weighted Avg", u"Statistical Standard Deviation",
                                                    u"Statistical Extreme Value",   u"Series Implied Weighted Avg",
                                                    u"Implied Weighted Avg",        nullptr};

const char16_t* const g_ModelBidAskChoices[] = {u"Raw Bid-Ask", u"Bid-Ask Theoretical Value", u"Raw Bid-Ask",
                                                u"Close Of Option", nullptr};

bool MirrorSelectorChoice(CSymbol* pSymbol, const char16_t* pszSelector, const char16_t* pszChoice, int nOwnerKey) {
  if (pSymbol == nullptr || pszChoice == nullptr) return false;
  // A missing chosen record still leads to a store: an empty record with bOk false.
  const CValueRecord* pChosen = pSymbol->GetField(pszChoice, true, nOwnerKey);
  const bool bOk =
      pChosen != nullptr && pChosen->HasFlag(RECORD_FLAG_HAS_VALUE) && !pChosen->HasFlag(RECORD_FLAG_PENDING);
  // A copy: storing writes into the chosen record itself.
  const CValueRecord values = pChosen != nullptr ? *pChosen : CValueRecord();
  // bOk is what marks the stored record as current or failed; a chosen record that is pending or
  // has no value gives false.
  pSymbol->SetField(pszSelector, &values, bOk, nOwnerKey, false);
  return bOk;
}
