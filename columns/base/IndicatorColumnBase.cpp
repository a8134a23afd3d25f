/*
 * Runs a class's Describe hook through a describer that writes straight into the column being
 * built, and gives every column the same calculate-and-store path. Calculate primes the working
 * result from the symbol's current record, lets the class's Compute fill it, and stores it on the
 * symbol or on its whole group. There is one working result per column object, so each Calculate
 * overwrites whatever the previous symbol left in it.
 */
#include "columns/base/IndicatorColumnBase.h"

#include "columns/base/SymbolAccess.h"
#include "columns/descriptions/ColumnDescriptions.h"

int CColumnDescriber::Kind() const { return m_column.m_nKind; }

void CColumnDescriber::Identify(const char16_t* pszName, int nId, unsigned dwFlags) {
  m_column.m_pszName = pszName ? pszName : u"";
  m_column.m_pszDescription = LookupColumnDescription(m_column.m_nKind, nId);
  m_column.m_dwFlags = dwFlags;
  m_column.m_nId = nId;
}

void CColumnDescriber::AddOutput(const CFieldValue& value) { m_column.m_outputs.Values().Add(value); }

void CColumnDescriber::AddInput(const CFieldValue& value) { m_column.m_inputs.Add(value); }

void CColumnDescriber::AddDependency(int nKind, const char16_t* pszName) {
  m_column.m_dependencies.push_back(tagCOLUMNDEPENDENCY{nKind, pszName});
}

CIndicatorColumnBase::CIndicatorColumnBase(int nKind, ColumnDescribeHook describe) : m_nKind(nKind) {
  if (describe) {
    CColumnDescriber describer(*this);
    describe(describer);
  }
  m_result = m_outputs;
  // This runs after the hook, so a selector flag that a hook passes to Identify is dropped;
  // CModelSelectorColumn sets it again in its own constructor, which runs after this one.
  m_dwFlags &= ~COLUMN_FLAG_SELECTOR;
}

bool CIndicatorColumnBase::Calculate(CSymbol* pSymbol, CValueRecord* pCurrent, int nOwnerKey) {
  m_result.SetNewBarCount(pCurrent->NewBarCount());
  m_result.SetFlags(pCurrent->Flags());
  // The result is stored even when Compute fails, so that the store rule can mark the record
  // failed.
  const bool bOk = Compute(pSymbol, nOwnerKey, &m_result);
  return StoreResult(pSymbol, bOk, nOwnerKey);
}

bool CIndicatorColumnBase::Aggregate(CSymbol*, CValueRecord*, int) { return false; }

bool CIndicatorColumnBase::GetDependency(unsigned nIndex, int* pnKind, const char16_t** ppszName) const {
  if (nIndex >= m_dependencies.size()) return false;
  *pnKind = m_dependencies[nIndex].kind;
  *ppszName = m_dependencies[nIndex].name;
  return true;
}

bool CIndicatorColumnBase::StoreResult(CSymbol* pSymbol, bool bOk, int nOwnerKey) {
  if (HasFlag(COLUMN_FLAG_ALL_SYMBOLS)) return StoreOnGroup(pSymbol, bOk, nOwnerKey);
  SymbolSetField(pSymbol, m_pszName, &m_result, bOk, nOwnerKey, false);
  return bOk;
}

bool CIndicatorColumnBase::StoreOnGroup(CSymbol* pSymbol, bool bOk, int nOwnerKey) {
  int nCount = 0;
  if (!SymbolGetRawInt(pSymbol, u"RawSymbolsCount", &nCount, nOwnerKey)) return false;
  // The calculated symbol is always one of its group's, so a group that reports no symbols is
  // read as unavailable: nothing is stored and the record stays stale for the next pass.
  if (nCount <= 0) return false;
  // Sized to exactly the count, because the symbols read fails unless the group holds that many.
  std::vector<CSymbol*> vSymbols(static_cast<std::size_t>(nCount), nullptr);
  if (!SymbolGetRawSymbols(pSymbol, vSymbols.data(), nCount, nOwnerKey)) return false;
  for (CSymbol* pMember : vSymbols) {
    if (pMember) SymbolSetField(pMember, m_pszName, &m_result, bOk, nOwnerKey, false);
  }
  return bOk;
}
