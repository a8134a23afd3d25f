#pragma once
// The operations of a symbol that the shared column calculation uses. The symbol family defines
// them over its CSymbol; the column base only declares them, so the columns compile and are tested
// without the symbols, and a symbol is never more to a column than these calls.

class CSymbol;
class CValueRecord;

// CSymbol::SetField: stores pValues (with bOk) as the symbol's record of the column named
// pszColumn under nOwnerKey, through the store rule; notifies dependants when bNotify is set.
int SymbolSetField(CSymbol* pSymbol, const char16_t* pszColumn, CValueRecord* pValues, bool bOk, int nOwnerKey,
                   bool bNotify);

// CSymbol::GetRaw of a raw field or column answering an int (such as "RawSymbolsCount"), with no
// output name; false when the value is not available.
bool SymbolGetRawInt(CSymbol* pSymbol, const char16_t* pszName, int* pnValue, int nOwnerKey);

// CSymbol::GetRaw of "RawSymbols": fills ppSymbols, room for nCount pointers, with every symbol of
// pSymbol's group (pSymbol included) in the group's order; false, and the array in an unspecified
// state, when the group cannot be read or does not hold exactly nCount symbols.
bool SymbolGetRawSymbols(CSymbol* pSymbol, CSymbol** ppSymbols, int nCount, int nOwnerKey);
