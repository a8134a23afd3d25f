#pragma once
// The computation of the tests' stand-in columns that show one raw field of their row.

class CFieldValue;
class CSymbol;

// Reads pszSource (a raw field, or a column of the row's kind) of the row under the owner key into
// out: an int when nType is FIELD_TYPE_INT, else a double times dFactor. False when the row has no
// such value, and out is left as it was.
bool CopyRawField(CSymbol& symbol, const char16_t* pszSource, int nOwnerKey, int nType, double dFactor,
                  CFieldValue& out);
