// The symbol operations that the shared column calculation calls, over CSymbol.

#include "columns/base/SymbolAccess.h"

#include <cstdint>

#include "engine/symbols/Symbol.h"
#include "engine/symbols/SymbolGroup.h"

int SymbolSetField(CSymbol* pSymbol, const char16_t* pszColumn, CValueRecord* pValues, bool bOk, int nOwnerKey,
                   bool bNotify) {
  if (pSymbol == nullptr) return 0;
  return pSymbol->SetField(pszColumn, pValues, bOk, nOwnerKey, bNotify);
}

bool SymbolGetRawInt(CSymbol* pSymbol, const char16_t* pszName, int* pnValue, int nOwnerKey) {
  if (pSymbol == nullptr || pnValue == nullptr) return false;
  // Room for the widest answer: a column named here that answers a double must not overrun an int.
  union {
    std::int32_t n;
    double d;
  } answer{};
  if (!pSymbol->GetRaw(pszName, nullptr, &answer, nOwnerKey)) return false;
  *pnValue = answer.n;
  return true;
}

bool SymbolGetRawSymbols(CSymbol* pSymbol, CSymbol** ppSymbols, int nCount, int nOwnerKey) {
  if (pSymbol == nullptr || ppSymbols == nullptr || pSymbol->GetGroup() == nullptr) return false;
  // The answer fills as many entries as the group holds, so the caller's room must match it.
  if (pSymbol->GetGroup()->GetSymbolCount() != nCount) return false;
  return pSymbol->GetRaw(u"RawSymbols", nullptr, ppSymbols, nOwnerKey);
}
