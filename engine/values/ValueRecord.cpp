/*
 * Keeps a record's calculation state in its flags: Invalidate marks it pending after an input
 * change, ApplyStoreOutcome settles it after a calculation, and IsCurrent and NeedsCalculation
 * read the outcome.
 */
#include "engine/values/ValueRecord.h"

#include <limits>

#include "engine/values/ColumnFlags.h"

bool CValueRecord::IsCurrent() const {
  return HasFlag(RECORD_FLAG_HAS_VALUE) && !HasFlag(RECORD_FLAG_PENDING);
}

bool CValueRecord::NeedsCalculation() const {
  // A failed record is not retried until Invalidate clears FAILED.
  return (!HasFlag(RECORD_FLAG_HAS_VALUE) || HasFlag(RECORD_FLAG_PENDING)) && !HasFlag(RECORD_FLAG_FAILED);
}

void CValueRecord::ApplyStoreOutcome(bool ok, unsigned columnFlags) {
  if (ok) {
    m_dwFlags = (m_dwFlags & ~(RECORD_FLAG_FAILED | RECORD_FLAG_PENDING)) | RECORD_FLAG_HAS_VALUE;
  } else {
    m_dwFlags |= RECORD_FLAG_FAILED;
    if (columnFlags & COLUMN_FLAG_CLEAR_ON_FAIL) {
      m_dwFlags &= ~RECORD_FLAG_HAS_VALUE;
    }
  }
  // Either outcome consumes the restart request and resets the new-bar count.
  m_dwFlags &= ~RECORD_FLAG_RESTART;
  m_nNewBarCount = 0;
}

void CValueRecord::Invalidate(int newBars) {
  if (newBars > 0) {
    // Saturate rather than overflow on an absurd count.
    const int room = std::numeric_limits<int>::max() - m_nNewBarCount;
    // A count of INT_MAX - 5 plus 10 new bars stops at INT_MAX.
    m_nNewBarCount += newBars < room ? newBars : room;
  } else if (newBars < 0) {
    m_nNewBarCount = 0;
    m_dwFlags |= RECORD_FLAG_RESTART;
  }
  // Any call, even with 0 bars, clears a failure and marks the record pending.
  m_dwFlags = (m_dwFlags & ~RECORD_FLAG_FAILED) | RECORD_FLAG_PENDING;
}
