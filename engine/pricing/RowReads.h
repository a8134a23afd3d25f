#pragma once
// Typed reads of an option row's raw fields and columns through CSymbol::GetRaw, under an owner
// key. Each answers false, leaving the out value untouched, when the value is not available (a raw
// field the symbol cannot answer, a column without a current value).

class CSymbol;

bool ReadRowInt(CSymbol* pRow, const char16_t* pszName, int nOwnerKey, int& nOut);
bool ReadRowDouble(CSymbol* pRow, const char16_t* pszName, int nOwnerKey, double& dOut);
// A symbol pointer, such as "RawAssetSymbol"; a null answer counts as not available.
bool ReadRowSymbol(CSymbol* pRow, const char16_t* pszName, int nOwnerKey, CSymbol*& pOut);
// The output of that name of a column (a model selector's "Theoretical Value", ...).
bool ReadRowOutput(CSymbol* pRow, const char16_t* pszColumn, const char16_t* pszOutput,
                   int nOwnerKey, double& dOut);
