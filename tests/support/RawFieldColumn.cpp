/*
 * Copies one raw field of a row into a field value, either as an int or as a double scaled by a
 * factor.
 */
#include "tests/support/RawFieldColumn.h"

#include <cstdint>

#include "engine/symbols/Symbol.h"
#include "engine/values/FieldValue.h"

bool CopyRawField(CSymbol& symbol, const char16_t* pszSource, int nOwnerKey, int nType, double dFactor,
                  CFieldValue& out) {
  // GetRaw fills this storage, and nType picks which member is read back.
  union {
    std::int32_t n;
    double d;
  } value{};
  if (!symbol.GetRaw(pszSource, nullptr, &value, nOwnerKey)) return false;
  if (nType == FIELD_TYPE_INT) {
    out.SetInt(value.n);
  } else {
    out.SetDouble(value.d * dFactor);
  }
  return true;
}
