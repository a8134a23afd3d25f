#pragma once
// Reads one column (or raw field) of the options of a chain. A walk over the chain reads the same
// few columns of every option; the reader finds the column's place in the group once, and then
// reads each option's record directly, with the same outcome as CSymbol::GetRaw by name: the
// record calculated first when stale, a model selector followed, false without a current value.

class CFieldValue;
class CSymbol;

class CChainColumnReader {
 public:
  // pRow: any symbol of the chain's group.
  CChainColumnReader(CSymbol* pRow, const char16_t* pszName);

  bool ReadInt(CSymbol* pOption, int nOwnerKey, int& nOut) const;
  bool ReadDouble(CSymbol* pOption, int nOwnerKey, double& dOut) const;

 private:
  // The column's record of the option, when it has a current value; null otherwise (also when the
  // option is outside the row's group, which the caller then reads by name).
  const CFieldValue* CurrentValue(CSymbol* pOption, int nOwnerKey) const;
  bool IsDirect(const CSymbol* pOption) const;

  const char16_t* m_pszName;
  const void* m_pGroup = nullptr;  // the group whose column index m_nIndex is
  int m_nIndex = -1;
  bool m_bSelector = false;  // a model selector's record is that of the column it chose
};
