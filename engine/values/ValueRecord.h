#pragma once
// CValueRecord: the computed outputs of one column on one symbol, with the count of bars that
// arrived since its last calculation and its calculation state.

#include "engine/values/FieldValueList.h"

constexpr unsigned RECORD_FLAG_HAS_VALUE = 0x1;  // the values hold a calculated result
constexpr unsigned RECORD_FLAG_FAILED = 0x2;     // the last calculation failed; wait for invalidation
constexpr unsigned RECORD_FLAG_PENDING = 0x4;    // an input changed since the last calculation
constexpr unsigned RECORD_FLAG_RESTART = 0x8;    // rebuild the bar history from the start

class CValueRecord {
 public:
  CFieldValueList& Values() { return m_values; }
  const CFieldValueList& Values() const { return m_values; }
  int NewBarCount() const { return m_nNewBarCount; }
  void SetNewBarCount(int count) { m_nNewBarCount = count; }
  unsigned Flags() const { return m_dwFlags; }
  void SetFlags(unsigned flags) { m_dwFlags = flags; }
  bool HasFlag(unsigned flag) const { return (m_dwFlags & flag) != 0; }

  // Readers accept only a current record: it has a value and no input changed since.
  bool IsCurrent() const;
  // Lacks a value or is pending, and has not failed since the last invalidation.
  bool NeedsCalculation() const;

  // Records the outcome of a calculation. The caller takes the values over on success; a failure
  // keeps them, unless the column's flags hold COLUMN_FLAG_CLEAR_ON_FAIL, which drops the value.
  void ApplyStoreOutcome(bool ok, unsigned columnFlags);

  // An input changed: n > 0 new bars add to the count, n < 0 restarts the history, 0 keeps the count.
  void Invalidate(int newBars);

 private:
  CFieldValueList m_values;
  int m_nNewBarCount = 0;
  unsigned m_dwFlags = 0;
};
