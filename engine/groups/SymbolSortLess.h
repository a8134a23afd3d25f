#pragma once
// The order of a group's symbol list. Each row carries the values it is sorted by, read once before
// sorting, so that the order cannot change while the rows are being sorted.

#include <string>
#include <vector>

#include "engine/values/FieldValue.h"

class CSymbol;

struct tagSYMBOLSORTROW {
  CSymbol* pSymbol = nullptr;
  std::u16string strName;
  // One per sort column: the first output of the row's record, or g_UnknownReturn when the record
  // has no value.
  std::vector<CFieldValue> vKeys;
};

// For each sort column in turn: a row with a value (an int, a double that is a number, or a text)
// comes before a row without one, whatever the direction; two values of one type order by it,
// ascending or descending; equal values go on to the next column. Rows equal in every column order
// by name, code unit by code unit, in either direction. This is a strict weak ordering (indeed a
// total order, names being unique), as sorting requires.
class CSymbolSortLess {
 public:
  explicit CSymbolSortLess(bool bAscending) : m_bAscending(bAscending) {}
  bool operator()(const tagSYMBOLSORTROW& a, const tagSYMBOLSORTROW& b) const;

  // Whether a value takes part in sorting.
  static bool IsSortable(const CFieldValue& value);
  // <0, 0 or >0: a before, level with or after b on one sort column.
  int CompareKey(const CFieldValue& a, const CFieldValue& b) const;

 private:
  bool m_bAscending;
};
