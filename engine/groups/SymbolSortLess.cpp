/*
 * Orders prepared sort rows column by column and falls back to the name when every key is level.
 * IsSortable decides which keys count as values. CompareKey puts non-values last before it looks
 * at direction, and it flips only the order between two values when descending.
 */
#include "engine/groups/SymbolSortLess.h"

#include <algorithm>
#include <cmath>

bool CSymbolSortLess::IsSortable(const CFieldValue& value) {
  switch (value.Type()) {
    case FIELD_TYPE_INT:
    case FIELD_TYPE_STRING:
      return true;
    case FIELD_TYPE_DOUBLE:
      // NaN compares false both ways, so it is treated as no value to keep the ordering
      // consistent.
      return !std::isnan(value.DoubleValue());
    default:
      return false;
  }
}

int CSymbolSortLess::CompareKey(const CFieldValue& a, const CFieldValue& b) const {
  const bool bHasA = IsSortable(a);
  const bool bHasB = IsSortable(b);
  if (bHasA != bHasB) return bHasA ? -1 : 1;  // rows without a value go last in either direction
  if (!bHasA) return 0;
  if (a.Type() != b.Type()) return a.Type() < b.Type() ? -1 : 1;  // one column gives one type; never mixed
  int nOrder = 0;
  if (a.IsLess(b)) {
    nOrder = -1;
  } else if (a.IsGreater(b)) {
    nOrder = 1;
  }
  return m_bAscending ? nOrder : -nOrder;
}

bool CSymbolSortLess::operator()(const tagSYMBOLSORTROW& a, const tagSYMBOLSORTROW& b) const {
  // Rows built for one list carry the same number of keys, so the minimum is normally every
  // column.
  const std::size_t nKeys = std::min(a.vKeys.size(), b.vKeys.size());
  for (std::size_t i = 0; i < nKeys; ++i) {
    const int nOrder = CompareKey(a.vKeys[i], b.vKeys[i]);
    if (nOrder != 0) return nOrder < 0;
  }
  return a.strName < b.strName;
}
