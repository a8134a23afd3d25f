/*
 * Checks ApplyStoreRule, which writes the outcome of a calculation into a column's record. On
 * success it copies the result values by position and leaves only the has-value flag. On failure
 * it keeps the old value, adds the failed flag and drops the restart flag. It drops the has-value
 * flag only when the column flags include clear-on-fail. Every case also expects the new-bar count
 * to be reset to zero.
 */
#include "columns/base/StoreRule.h"

#include <gtest/gtest.h>

#include "engine/values/ColumnFlags.h"

namespace {

// Builds a record with one double field and the chosen flags and new-bar count, so each case
// starts from a known state.
CValueRecord RecordHolding(double value, unsigned flags, int newBars) {
  CValueRecord record;
  record.Values().Add(CFieldValue(u"Value", nullptr, FIELD_TYPE_DOUBLE, 0));
  record.Values().MutableAt(0)->SetDouble(value);
  record.SetFlags(flags);
  record.SetNewBarCount(newBars);
  return record;
}

TEST(StoreRule, AppliesTheOutcomeOfACalculationToARecord) {
  constexpr unsigned HAS = RECORD_FLAG_HAS_VALUE;
  constexpr unsigned FAILED = RECORD_FLAG_FAILED;
  constexpr unsigned PENDING = RECORD_FLAG_PENDING;
  constexpr unsigned RESTART = RECORD_FLAG_RESTART;
  struct Case {
    const char* what;
    unsigned before;
    bool ok;
    unsigned columnFlags;
    unsigned after;
    double value;  // the record holds 1.5, the result 2.5
  };
  // Each row gives the flags before, whether the calculation succeeded, the column flags, the
  // flags expected after and the value expected after. For example, the clear-on-fail failure
  // starts with HAS|PENDING and ends with PENDING|FAILED, and 1.5 is still stored: only the
  // has-value mark goes, not the number.
  const Case cases[] = {
      {"success after a failure", FAILED | PENDING | RESTART, true, 0, HAS, 2.5},
      {"success on a fresh record", 0, true, COLUMN_FLAG_CLEAR_ON_FAIL, HAS, 2.5},
      {"success on a failed value", HAS | FAILED, true, 0, HAS, 2.5},
      {"failure keeps the value and the pending mark", HAS | PENDING, false, 0, HAS | PENDING | FAILED, 1.5},
      {"failure without pending stays not pending", HAS, false, 0, HAS | FAILED, 1.5},
      {"failure of a clear-on-fail column drops the value", HAS | PENDING, false, COLUMN_FLAG_CLEAR_ON_FAIL,
       PENDING | FAILED, 1.5},
      {"clear-on-fail among other flags", HAS, false, COLUMN_FLAG_CLEAR_ON_FAIL | COLUMN_FLAG_HIDDEN, FAILED, 1.5},
      {"failure clears the restart mark", PENDING | RESTART, false, 0, PENDING | FAILED, 1.5},
      {"other column flags do not clear the value", HAS, false, COLUMN_FLAG_AGGREGATE | COLUMN_FLAG_ALL_SYMBOLS,
       HAS | FAILED, 1.5},
  };
  for (const Case& c : cases) {
    CValueRecord record = RecordHolding(1.5, c.before, 4);
    // The result holds 2.5 and a new-bar count of 9. A stored 2.5 shows the value was copied, and
    // an expected count of 0 shows the count is not taken from the result.
    const CValueRecord result = RecordHolding(2.5, 0, 9);
    ApplyStoreRule(record, result.Values(), c.ok, c.columnFlags);
    EXPECT_EQ(record.Flags(), c.after) << c.what;
    EXPECT_EQ(record.NewBarCount(), 0) << c.what;
    EXPECT_EQ(record.Values().GetAt(0).DoubleValue(), c.value) << c.what;
  }
}

// The record and the result name their fields differently, so 12.5 and 3 can only land if values
// are matched by position. The record keeps its own names and types.
TEST(StoreRule, TakesValuesByPositionKeepingTheRecordsOwnNamesAndTypes) {
  CValueRecord record;
  record.Values().Add(CFieldValue(u"Price", nullptr, FIELD_TYPE_DOUBLE, 0));
  record.Values().Add(CFieldValue(u"Count", nullptr, FIELD_TYPE_INT, 0));
  CFieldValueList result;
  result.Add(MakeDoubleValue(u"Other", nullptr, 12.5));
  result.Add(MakeIntValue(u"Else", nullptr, 3));
  ApplyStoreRule(record, result, true, 0);
  EXPECT_EQ(std::u16string(record.Values().GetAt(0).Name()), u"Price");
  EXPECT_EQ(record.Values().GetAt(0).DoubleValue(), 12.5);
  EXPECT_EQ(record.Values().GetAt(1).Type(), FIELD_TYPE_INT);
  EXPECT_EQ(record.Values().GetAt(1).IntValue(), 3);
}

}  // namespace
