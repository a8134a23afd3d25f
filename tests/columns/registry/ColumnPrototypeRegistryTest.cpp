/*
 * Checks how the column prototype registry behaves. Registering a column stores a new default
 * object of the column's class under its kind, and GetPrototypes appends one kind's prototypes in
 * code-unit order of their names. Replacing, unregistering, Clear and the registry's destruction
 * each delete the prototypes they drop. The test columns count live objects in g_nLiveTestColumns,
 * which the fixture zeroes first and requires to be zero after Clear, so a prototype still alive
 * fails the test. The process-wide registry is shown to survive static destruction and to be
 * emptied only by Clear.
 */
#include "columns/registry/ColumnPrototypeRegistry.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "../support/TestColumns.h"

namespace {

// GetPrototypes is handed an empty vector, so the names come back in the registry's own order.
std::vector<std::u16string> NamesOf(const CColumnPrototypeRegistry& registry, int nKind) {
  std::vector<IIndicatorColumn*> vColumns;
  registry.GetPrototypes(nKind, vColumns);
  std::vector<std::u16string> vNames;
  for (IIndicatorColumn* pColumn : vColumns) {
    vNames.emplace_back(dynamic_cast<CIndicatorColumnBase*>(pColumn)->GetName());
  }
  return vNames;
}

class ColumnPrototypeRegistry : public ::testing::Test {
 protected:
  void SetUp() override { g_nLiveTestColumns = 0; }
  void TearDown() override {
    registry.Clear();
    EXPECT_EQ(g_nLiveTestColumns, 0) << "a prototype outlived its registry entry";
  }
  CColumnPrototypeRegistry registry;
};

// Code-unit order puts '5' before 'A', and the 'D' of "ADX" (0x44) before the 'c' of
// "Accumulation" (0x63).
TEST_F(ColumnPrototypeRegistry, ListsAKindInCodeUnitOrder) {
  // Registered out of order; upper case sorts before lower case.
  EXPECT_TRUE(RegisterPrototypeOf<CTestAccumulationColumn>(registry));
  EXPECT_TRUE(RegisterPrototypeOf<CTestAdxColumn>(registry));
  EXPECT_TRUE(RegisterPrototypeOf<CTest52WeekColumn>(registry));
  EXPECT_TRUE(RegisterPrototypeOf<CTestOptionStrikeColumn>(registry));
  EXPECT_THAT(NamesOf(registry, COLUMN_KIND_ASSET),
              ::testing::ElementsAre(u"52 Week High-Low", u"ADX", u"Accumulation Distribution"));
  EXPECT_THAT(NamesOf(registry, COLUMN_KIND_OPTION), ::testing::ElementsAre(u"Strike"));
  EXPECT_EQ(g_nLiveTestColumns, 4) << "the stack objects are gone, the prototypes stay";
}

// Changing the given object's input to 30 does not reach the prototype, which has its own address
// and the default input of 9.
TEST_F(ColumnPrototypeRegistry, APrototypeIsANewDefaultObjectNotTheGivenOne) {
  CTestAdxColumn column;
  column.GetInputs()->MutableAt(0)->SetInt(30);
  ASSERT_TRUE(registry.Register(column));
  std::vector<IIndicatorColumn*> vColumns;
  registry.GetPrototypes(COLUMN_KIND_ASSET, vColumns);
  ASSERT_EQ(vColumns.size(), 1u);
  EXPECT_NE(vColumns[0], &column);
  EXPECT_EQ(vColumns[0]->GetInputs()->GetAt(0).IntValue(), 9);
}

// A second registration under the same name replaces the first. The live count of 1 shows the
// first prototype was deleted.
TEST_F(ColumnPrototypeRegistry, ReplacingAPrototypeDeletesTheOldOne) {
  ASSERT_TRUE(RegisterPrototypeOf<CTestAdxColumn>(registry));
  ASSERT_TRUE(RegisterPrototypeOf<CTestAdxColumn>(registry));
  std::vector<IIndicatorColumn*> vSecond;
  registry.GetPrototypes(COLUMN_KIND_ASSET, vSecond);
  ASSERT_EQ(vSecond.size(), 1u);
  EXPECT_EQ(g_nLiveTestColumns, 1);
}

// failCreate makes the copy fail, so Register answers false and the ADX registered earlier stays.
TEST_F(ColumnPrototypeRegistry, AColumnThatCannotBeClonedChangesNothing) {
  ASSERT_TRUE(RegisterPrototypeOf<CTestAdxColumn>(registry));
  CTestAdxColumn column;
  column.failCreate = true;
  EXPECT_FALSE(registry.Register(column));
  EXPECT_THAT(NamesOf(registry, COLUMN_KIND_ASSET), ::testing::ElementsAre(u"ADX"));
  EXPECT_EQ(g_nLiveTestColumns, 2);  // the prototype and the stack object
}

// The vector is appended to, not cleared. Kinds with no prototypes, including 0 and 4, add
// nothing.
TEST_F(ColumnPrototypeRegistry, GetPrototypesAppendsAndLeavesOtherKindsAlone) {
  ASSERT_TRUE(RegisterPrototypeOf<CTestAdxColumn>(registry));
  CTestLastColumn other;
  std::vector<IIndicatorColumn*> vColumns{&other};
  registry.GetPrototypes(COLUMN_KIND_ASSET, vColumns);
  EXPECT_EQ(vColumns.size(), 2u);
  EXPECT_EQ(vColumns[0], &other);
  for (int nKind : {0, COLUMN_KIND_OPTION, COLUMN_KIND_POSITION, 4}) {
    registry.GetPrototypes(nKind, vColumns);
    EXPECT_EQ(vColumns.size(), 2u) << nKind;
  }
}

TEST_F(ColumnPrototypeRegistry, UnregisteringTheLastOfAKindRemovesTheKind) {
  ASSERT_TRUE(RegisterPrototypeOf<CTestAdxColumn>(registry));
  ASSERT_TRUE(RegisterPrototypeOf<CTestOptionStrikeColumn>(registry));

  // Unregister's answer follows whether the kind exists. For a present kind it answers 1 even when
  // "adx", whose case differs, removes nothing; once the kind is gone it answers 0.
  EXPECT_EQ(registry.Unregister(u"ADX", COLUMN_KIND_POSITION), 0) << "kind not present";
  EXPECT_EQ(registry.Unregister(u"adx", COLUMN_KIND_ASSET), 1) << "names keep their case";
  EXPECT_TRUE(registry.HasKind(COLUMN_KIND_ASSET));
  EXPECT_EQ(g_nLiveTestColumns, 2);

  EXPECT_EQ(registry.Unregister(u"ADX", COLUMN_KIND_ASSET), 1);
  EXPECT_FALSE(registry.HasKind(COLUMN_KIND_ASSET));
  EXPECT_TRUE(NamesOf(registry, COLUMN_KIND_ASSET).empty());
  EXPECT_EQ(g_nLiveTestColumns, 1);
  EXPECT_EQ(registry.Unregister(u"ADX", COLUMN_KIND_ASSET), 0);
  EXPECT_THAT(NamesOf(registry, COLUMN_KIND_OPTION), ::testing::ElementsAre(u"Strike"));
}

// Clear on an empty registry is a no-op.
TEST_F(ColumnPrototypeRegistry, ClearDeletesEveryPrototypeAndIsHarmlessWhenEmpty) {
  registry.Clear();
  EXPECT_TRUE(registry.IsEmpty());
  ASSERT_TRUE(RegisterPrototypeOf<CTestAdxColumn>(registry));
  ASSERT_TRUE(RegisterPrototypeOf<CTest52WeekColumn>(registry));
  ASSERT_TRUE(RegisterPrototypeOf<CTestOptionStrikeColumn>(registry));
  registry.Clear();
  EXPECT_TRUE(registry.IsEmpty());
  for (int nKind : {COLUMN_KIND_ASSET, COLUMN_KIND_OPTION}) EXPECT_FALSE(registry.HasKind(nKind));
  EXPECT_EQ(g_nLiveTestColumns, 0);
}

// Leaving the scope runs the registry's destructor, which must delete both prototypes.
TEST(ColumnPrototypeRegistryLifetime, ADestroyedRegistryDeletesItsPrototypes) {
  g_nLiveTestColumns = 0;
  {
    CColumnPrototypeRegistry registry;
    ASSERT_TRUE(RegisterPrototypeOf<CTestAdxColumn>(registry));
    ASSERT_TRUE(RegisterPrototypeOf<CTestOptionStrikeColumn>(registry));
    EXPECT_EQ(g_nLiveTestColumns, 2);
  }
  EXPECT_EQ(g_nLiveTestColumns, 0);
}

// The process-wide registry is emptied by the shut-down path; static destruction never tears it
// down, so a prototype is never deleted behind a still running engine thread.
TEST(ColumnPrototypeRegistryLifetime, TheProcessRegistryIsNotTornDownByStaticDestruction) {
  // Every call returns the same object, so both child processes below use one registry.
  EXPECT_EQ(&GetColumnPrototypeRegistry(), &GetColumnPrototypeRegistry());
  // The threadsafe style runs each death-test child by starting the test binary again.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // g_bReportColumnDestruction makes a test column print "column destroyed" when it is deleted.
  // Exiting without Clear must print nothing, and exiting after Clear must print the message.
  EXPECT_EXIT(
      {
        RegisterPrototypeOf<CTestAdxColumn>(GetColumnPrototypeRegistry());
        g_bReportColumnDestruction = true;
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), ::testing::Not(::testing::HasSubstr("column destroyed")));
  EXPECT_EXIT(
      {
        RegisterPrototypeOf<CTestAdxColumn>(GetColumnPrototypeRegistry());
        g_bReportColumnDestruction = true;
        GetColumnPrototypeRegistry().Clear();
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), ::testing::HasSubstr("column destroyed"));
}

}  // namespace
