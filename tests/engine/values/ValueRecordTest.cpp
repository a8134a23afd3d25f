/*
 * These tests check the flag transitions of CValueRecord on a store outcome and on invalidation,
 * and what NeedsCalculation and IsCurrent report along the way. Each case sets raw flags and a
 * new-bar count, makes one call, and compares the whole flag word and the count.
 */
#include "engine/values/ValueRecord.h"

#include <gtest/gtest.h>

#include <climits>

#include "engine/values/ColumnFlags.h"

namespace {

constexpr unsigned HAS_VALUE = RECORD_FLAG_HAS_VALUE;
constexpr unsigned FAILED = RECORD_FLAG_FAILED;
constexpr unsigned PENDING = RECORD_FLAG_PENDING;
constexpr unsigned RESTART = RECORD_FLAG_RESTART;

TEST(ValueRecordTest, StoreOutcomeFollowsSuccessAndTheColumnsClearOnFailFlag) {
  struct Case {
    const char* what;
    unsigned before;
    bool ok;
    unsigned columnFlags;
    unsigned after;
  };
  // Success always leaves exactly HAS_VALUE. Failure adds FAILED, drops RESTART and keeps PENDING.
  // HAS_VALUE goes away only under COLUMN_FLAG_CLEAR_ON_FAIL.
  const Case cases[] = {
      {"success after a failure", FAILED | PENDING | RESTART, true, 0, HAS_VALUE},
      {"success on a fresh record", 0, true, COLUMN_FLAG_CLEAR_ON_FAIL, HAS_VALUE},
      {"failure keeps the value", HAS_VALUE | PENDING | RESTART, false, 0, HAS_VALUE | FAILED | PENDING},
      {"failure drops the value", HAS_VALUE | PENDING, false, COLUMN_FLAG_CLEAR_ON_FAIL, FAILED | PENDING},
      {"failure without pending", HAS_VALUE, false, COLUMN_FLAG_HIDDEN, HAS_VALUE | FAILED},
      {"other column flags do not clear", HAS_VALUE, false, COLUMN_FLAG_AGGREGATE | COLUMN_FLAG_ALL_SYMBOLS,
       HAS_VALUE | FAILED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CValueRecord record;
    record.SetFlags(c.before);
    record.SetNewBarCount(4);
    record.ApplyStoreOutcome(c.ok, c.columnFlags);
    EXPECT_EQ(record.Flags(), c.after);
    // Whatever the outcome, the count set to 4 above returns to 0.
    EXPECT_EQ(record.NewBarCount(), 0);
  }
}

TEST(ValueRecordTest, InvalidationCountsNewBarsOrRestarts) {
  struct Case {
    unsigned before;
    int count;
    int newBars;
    unsigned after;
    int countAfter;
  };
  // Invalidate sets PENDING and clears FAILED, and adds newBars to the count. A negative newBars
  // sets RESTART and zeroes the count instead. The sum stops at INT_MAX: INT_MAX - 1 plus 5 gives
  // INT_MAX.
  const Case cases[] = {
      {HAS_VALUE | FAILED, 2, 3, HAS_VALUE | PENDING, 5},
      {HAS_VALUE, 2, 0, HAS_VALUE | PENDING, 2},
      {HAS_VALUE | FAILED, 2, -1, HAS_VALUE | PENDING | RESTART, 0},
      {RESTART, 0, 1, RESTART | PENDING, 1},
      {HAS_VALUE, INT_MAX - 1, 5, HAS_VALUE | PENDING, INT_MAX},
  };
  for (const Case& c : cases) {
    CValueRecord record;
    record.SetFlags(c.before);
    record.SetNewBarCount(c.count);
    record.Invalidate(c.newBars);
    EXPECT_EQ(record.Flags(), c.after) << "new bars " << c.newBars;
    EXPECT_EQ(record.NewBarCount(), c.countAfter) << "new bars " << c.newBars;
  }
}

TEST(ValueRecordTest, FailedRecordWaitsForInvalidation) {
  CValueRecord record;
  EXPECT_TRUE(record.NeedsCalculation());
  EXPECT_FALSE(record.IsCurrent());

  // Once failed, a record is not retried until Invalidate marks it pending again.
  record.ApplyStoreOutcome(false, COLUMN_FLAG_CLEAR_ON_FAIL);
  EXPECT_FALSE(record.NeedsCalculation());
  record.Invalidate(0);
  EXPECT_TRUE(record.NeedsCalculation());

  record.ApplyStoreOutcome(true, 0);
  EXPECT_TRUE(record.IsCurrent());
  EXPECT_FALSE(record.NeedsCalculation());
  record.Invalidate(2);
  EXPECT_FALSE(record.IsCurrent());
  EXPECT_TRUE(record.NeedsCalculation());
  record.ApplyStoreOutcome(false, 0);  // keeps its old value, still pending, but not retried
  EXPECT_FALSE(record.IsCurrent());
  EXPECT_FALSE(record.NeedsCalculation());
}

}  // namespace
