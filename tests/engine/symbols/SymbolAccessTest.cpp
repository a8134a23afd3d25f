// The symbol operations the shared column calculation uses: storing a result, and reaching every
// symbol of the group for a column that stores on all of them.

#include <gtest/gtest.h>

#include "SymbolFakes.h"
#include "columns/base/SymbolAccess.h"
#include "engine/symbols/OptionSymbol.h"

namespace {

class SymbolAccess : public ::testing::Test {
 protected:
  // Inserted as B, A, C so that name order differs from insertion order.
  SymbolAccess() {
    column = instance.options.AddColumn(std::make_unique<FakeColumn>(u"Rank", nullptr));
    for (const char16_t* name : {u"B", u"A", u"C"}) {
      instance.options.Add<COptionSymbol>(name, RES_DAILY, 0, &instance.options, 0, u"X", 0, OPTION_TYPE_CALL, 1.0, 1.0);
    }
  }
  CSymbol* Row(const char16_t* name) { return instance.options.FindSymbol(name); }

  FakeInstance instance;
  int column = -1;
};

TEST_F(SymbolAccess, StoresOnEverySymbolOfTheGroupInNameOrder) {
  int count = 0;
  ASSERT_TRUE(SymbolGetRawInt(Row(u"B"), u"RawSymbolsCount", &count, 0));
  ASSERT_EQ(count, 3);
  std::vector<CSymbol*> rows(3, nullptr);
  ASSERT_TRUE(SymbolGetRawSymbols(Row(u"B"), rows.data(), 3, 0));
  // Rows come back sorted by name, not in the order they were added.
  EXPECT_EQ(rows, (std::vector<CSymbol*>{Row(u"A"), Row(u"B"), Row(u"C")}));

  // Copies the column's output template, sets its one double to 7, and stores it on every row.
  // Each store answers 1, and each row's record then reads current with that value.
  CValueRecord result = *instance.options.Column(column).GetOutputs();
  result.Values().MutableAt(0)->SetDouble(7.0);
  for (CSymbol* row : rows) EXPECT_EQ(SymbolSetField(row, u"Rank", &result, true, 0, false), 1);
  for (CSymbol* row : rows) {
    const CValueRecord* stored = row->GetValueRecord(column, false, 0, true);
    EXPECT_TRUE(stored->IsCurrent());
    EXPECT_EQ(stored->Values().GetAt(0).DoubleValue(), 7.0);
  }
}

// The room passed must equal the group's count of 3, so both 2 and 4 are refused. A null symbol
// fails each call, and SymbolSetField answers 0 for it.
TEST_F(SymbolAccess, RefusesRoomThatDoesNotMatchTheGroup) {
  std::vector<CSymbol*> rows(4, nullptr);
  EXPECT_FALSE(SymbolGetRawSymbols(Row(u"A"), rows.data(), 2, 0));
  EXPECT_FALSE(SymbolGetRawSymbols(Row(u"A"), rows.data(), 4, 0));
  EXPECT_FALSE(SymbolGetRawSymbols(nullptr, rows.data(), 3, 0));
  int count = 0;
  EXPECT_FALSE(SymbolGetRawInt(nullptr, u"RawSymbolsCount", &count, 0));
  EXPECT_EQ(SymbolSetField(nullptr, u"Rank", nullptr, true, 0, false), 0);
}

TEST_F(SymbolAccess, AnIntReadOfADoubleAnswerStaysInsideTheInt) {
  // "RawStrike" answers a double; the int read must not write past its int.
  struct {
    int value = 0;
    // guard follows value in the struct, so a read that wrote more than an int through &out.value
    // would show here as a changed guard.
    int guard = 0x5A5A5A5A;
  } out;
  EXPECT_TRUE(SymbolGetRawInt(Row(u"A"), u"RawStrike", &out.value, 0));
  EXPECT_EQ(out.guard, 0x5A5A5A5A);
}

}  // namespace
