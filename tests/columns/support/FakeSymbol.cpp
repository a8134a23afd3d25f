/*
 * Implements the fake symbol's store and the group reads that the column base calls as free
 * functions. A store logs the call, then runs the store rule on the symbol's record for that
 * column and owner key. The count and list reads answer from the shared FakeGroup, and fail as its
 * switches say.
 */
#include "FakeSymbol.h"

#include <cstring>

#include "columns/base/StoreRule.h"
#include "columns/base/SymbolAccess.h"

int CSymbol::SetField(const char16_t* pszColumn, CValueRecord* pValues, bool bOk, int nOwnerKey, bool bNotify) {
  const std::u16string column(pszColumn);
  storeCalls.push_back({column, bOk, nOwnerKey, bNotify});
  // The template copies the incoming values, so a first store creates a record that already holds
  // them. Later stores to the same column and key reuse the existing record.
  CValueRecord empty;
  empty.Values() = pValues->Values();
  CValueRecord& record = Record(column, nOwnerKey, empty);
  // operator[] inserts a flags entry of 0 for a column the test never configured.
  ApplyStoreRule(record, pValues->Values(), bOk, m_group.columnFlags[column]);
  return 1;
}

int SymbolSetField(CSymbol* pSymbol, const char16_t* pszColumn, CValueRecord* pValues, bool bOk, int nOwnerKey,
                   bool bNotify) {
  return pSymbol->SetField(pszColumn, pValues, bOk, nOwnerKey, bNotify);
}

bool SymbolGetRawInt(CSymbol* pSymbol, const char16_t* pszName, int* pnValue, int) {
  FakeGroup& group = pSymbol->Group();
  if (std::u16string_view(pszName) != u"RawSymbolsCount" || !group.countAvailable) return false;
  *pnValue = group.countReported != -1 ? group.countReported : static_cast<int>(group.symbols.size());
  return true;
}

bool SymbolGetRawSymbols(CSymbol* pSymbol, CSymbol** ppSymbols, int nCount, int) {
  FakeGroup& group = pSymbol->Group();
  // The list read fails unless the caller asks for exactly the group's size, so a count overridden
  // by countReported makes this read fail.
  if (!group.listAvailable || nCount != static_cast<int>(group.symbols.size())) return false;
  for (int i = 0; i < nCount; ++i) ppSymbols[i] = group.symbols[static_cast<std::size_t>(i)];
  return true;
}
