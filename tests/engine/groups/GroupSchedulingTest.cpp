// Which row is calculated when: pending counts, bursts of requests, active rows and columns.

#include <gtest/gtest.h>

#include "tests/engine/groups/GroupTestSupport.h"

namespace {

using Names = std::vector<std::u16string>;

class GroupScheduling : public ::testing::Test {
 protected:
  GroupScheduling() {
    for (const char16_t* pszName : {u"A 1", u"B 2", u"C 3"}) {
      engine.Options().AddOptionSymbol(pszName, 3, 1, u"A", 0, 0, false, false, 0, 100.0, 10.0);
    }
    engine.Options().SetActiveIndicator({u"Strike"});
    engine.requests.clear();
    CalculationLog().clear();
  }

  CTempRegistry registry;
  CTestInstance engine;
};

TEST_F(GroupScheduling, ABurstServesTheMostRequestedRowFirstAndEachRowOnce) {
  engine.Options().SetActiveSymbol({u"A 1", u"B 2"});  // one request each
  engine.Options().ScheduleCalculation(u"B 2");        // B 2 now has two
  engine.Options().ScheduleCalculation(nullptr);       // A 1: 2, B 2: 3; C 3 is not active
  EXPECT_EQ(engine.Options().GetPendingCount(u"A 1"), 2);
  EXPECT_EQ(engine.Options().GetPendingCount(u"B 2"), 3);
  EXPECT_EQ(engine.Options().GetPendingCount(u"C 3"), 0);
  ASSERT_EQ(engine.requests.size(), 5u);

  EXPECT_EQ(engine.Serve(), (Names{u"B 2", u"A 1", u"", u"", u""}));
  EXPECT_EQ(CalculationLog(), (Names{u"B 2:Strike", u"A 1:Strike"}));
  EXPECT_EQ(engine.Options().GetPendingCount(u"B 2"), 0);
}

TEST_F(GroupScheduling, EqualCountsGoInNameOrder) {
  engine.Options().SetActiveSymbol({u"C 3", u"B 2"});
  EXPECT_EQ(engine.Serve(), (Names{u"B 2", u"C 3"}));
}

TEST_F(GroupScheduling, ARowBumpedAgainMeanwhileIsCalculatedAgain) {
  engine.Options().SetActiveSymbol({u"A 1", u"B 2"});
  ASSERT_EQ(engine.Options().CalculateSymbol(nullptr)->GetName(), std::u16string(u"A 1"));
  engine.Options().ScheduleCalculation(u"A 1");
  Quote(*engine.Options().FindSymbol(u"A 1"), 1.0);  // makes nothing stale that "Strike" reads
  // A 1 and B 2 now have one request each: the name order decides.
  EXPECT_EQ(engine.Serve(), (Names{u"A 1", u"B 2", u""}));
  // The second run of A 1 finds its "Strike" current and calculates nothing.
  EXPECT_EQ(CalculationLog(), (Names{u"A 1:Strike", u"B 2:Strike"}));
}

TEST_F(GroupScheduling, InactiveRowsLoseTheirCountAndANamedRequestReachesThemAnyway) {
  engine.Options().SetActiveSymbol({u"A 1", u"C 3"});
  engine.Options().SetActiveSymbol({u"C 3"});
  EXPECT_FALSE(engine.Options().IsSymbolActive(u"A 1"));
  EXPECT_EQ(engine.Options().GetPendingCount(u"A 1"), 0);
  EXPECT_EQ(engine.Options().GetPendingCount(u"C 3"), 2);
  engine.Options().ScheduleCalculation(u"B 2");
  EXPECT_EQ(engine.Options().GetPendingCount(u"B 2"), 1);
  engine.Options().ScheduleCalculation(u"No Such Row");
  EXPECT_EQ(engine.requests.size(), 4u);
  EXPECT_EQ(engine.Options().CalculateSymbol(u"No Such Row"), nullptr);
}

TEST_F(GroupScheduling, OnlyActiveColumnsAreCalculatedAndAChangeOfThemSchedules) {
  engine.Options().SetActiveSymbol({u"A 1"});
  engine.requests.clear();
  engine.Options().SetActiveIndicator({u"Strike"});  // no change: no request
  EXPECT_TRUE(engine.requests.empty());
  engine.Options().SetActiveIndicator({u"Expiration Date", u"Bid", u"No Such Column"});
  EXPECT_EQ(engine.requests.size(), 1u);
  const std::vector<int> vActive{engine.Options().GetColumnIndex(u"Bid"),
                                 engine.Options().GetColumnIndex(u"Expiration Date")};
  EXPECT_EQ(engine.Options().GetActiveColumns(), vActive);  // appended in name order
  engine.Serve();
  EXPECT_EQ(CalculationLog(), (Names{u"A 1:Bid", u"A 1:Expiration Date"}));
}

TEST_F(GroupScheduling, AddingAndRemovingRows) {
  engine.Options().SetActiveSymbol({u"A 1", u"B 2"});
  engine.requests.clear();
  engine.symbolEvents.clear();
  // A taken name is refused and changes nothing.
  EXPECT_FALSE(engine.Options().AddOptionSymbol(u"A 1", 3, 1, u"A", 0, 1, true, true, 0, 100.0, 20.0));
  EXPECT_FALSE(engine.Options().AddSymbol(nullptr, true, true, 0));
  EXPECT_TRUE(engine.requests.empty());
  EXPECT_TRUE(engine.symbolEvents.empty());
  EXPECT_EQ(ValueOf(engine.Options(), u"A 1", u"Strike"), 0.0);
  // A bar interval no symbol accepts.
  EXPECT_FALSE(engine.Options().AddOptionSymbol(u"D 4", 2, 0, u"A", 0, 1, true, true, 0, 100.0, 20.0));
  EXPECT_EQ(engine.Options().FindSymbol(u"D 4"), nullptr);

  // A scheduled addition schedules every active row of the three groups and its own group again.
  ASSERT_TRUE(engine.Options().AddOptionSymbol(u"D 4", 3, 1, u"A", 0, 1, true, true, 0, 100.0, 20.0));
  EXPECT_EQ(engine.symbolEvents, std::vector<int>{COLUMN_KIND_OPTION});
  EXPECT_EQ(engine.Options().GetPendingCount(u"D 4"), 2);
  EXPECT_EQ(engine.Options().GetPendingCount(u"A 1"), 3);

  engine.requests.clear();
  EXPECT_TRUE(engine.Options().RemoveSymbol(u"D 4", false));
  EXPECT_FALSE(engine.Options().RemoveSymbol(u"D 4", false));
  EXPECT_EQ(engine.Options().FindSymbol(u"D 4"), nullptr);
  EXPECT_EQ(engine.requests.size(), 2u);  // removal reschedules A 1 and B 2 through the instance
  engine.Options().RemoveAllSymbols();
  EXPECT_EQ(engine.Options().GetSymbolCount(), 0);
  EXPECT_EQ(engine.Serve().back(), u"");
}

TEST_F(GroupScheduling, ARowRemovedOrMadeInactiveLeavesNoRequestBehind) {
  engine.Options().SetActiveSymbol({u"A 1", u"B 2", u"C 3"});
  engine.Options().ScheduleCalculation(u"B 2");
  engine.Options().ScheduleCalculation(u"B 2");  // A 1: 1, B 2: 3, C 3: 1
  ASSERT_TRUE(engine.Options().RemoveSymbol(u"B 2", false));  // reschedules A 1 and C 3: 2 each
  ASSERT_TRUE(engine.Options().AddOptionSymbol(u"B 2", 3, 1, u"A", 0, 0, false, false, 0, 100.0, 10.0));
  EXPECT_EQ(engine.Options().GetPendingCount(u"B 2"), 0);
  // Back with no requests of its own, the row waits for a named one; A 1 and C 3 go in name order.
  EXPECT_EQ(engine.Options().CalculateSymbol(nullptr)->GetName(), std::u16string(u"A 1"));
  engine.Options().ScheduleCalculation(u"B 2");
  engine.Options().ScheduleCalculation(u"B 2");  // B 2: 2 passes C 3's 2 by name
  EXPECT_EQ(engine.Options().CalculateSymbol(nullptr)->GetName(), std::u16string(u"B 2"));
  // Made inactive, C 3 loses its requests; what is left finds nothing to do.
  engine.Options().SetActiveSymbol({u"A 1"});
  EXPECT_EQ(engine.Options().CalculateSymbol(nullptr)->GetName(), std::u16string(u"A 1"));
  EXPECT_EQ(engine.Options().CalculateSymbol(nullptr), nullptr);
}

TEST_F(GroupScheduling, PointValueSchedulesTheRowsItChanged) {
  double dValue = 0.0;
  EXPECT_EQ(engine.Options().SetPointValue(u"B 2", 50.0), 1);
  EXPECT_TRUE(engine.Options().GetPointValue(u"B 2", &dValue));
  EXPECT_EQ(dValue, 50.0);
  EXPECT_EQ(engine.Options().GetPendingCount(u"B 2"), 1);
  EXPECT_FALSE(engine.Options().GetPointValue(u"No Such Row", &dValue));
  engine.Options().SetPointValue(nullptr, 10.0);
  EXPECT_EQ(engine.Options().GetPendingCount(u"B 2"), 1);  // none active
  ASSERT_TRUE(engine.Options().GetPointValue(u"C 3", &dValue));
  EXPECT_EQ(dValue, 10.0);

  ASSERT_TRUE(
      engine.Positions().AddSymbol(std::make_unique<CTestPosition>(u"Pos1", &engine.Positions()), true, false, 0));
  EXPECT_EQ(engine.Positions().SetPointValue(nullptr, 5.0), 0);
  EXPECT_FALSE(engine.Positions().GetPointValue(u"Pos1", &dValue));
  EXPECT_EQ(engine.Positions().FindSymbol(u"Pos1")->GetPointValue(), 1.0);
}

TEST_F(GroupScheduling, PositionNamesCountFromOne) {
  EXPECT_EQ(engine.Positions().NextPositionName(), u"Pos1");
  EXPECT_EQ(engine.Positions().NextPositionName(), u"Pos2");
  engine.Positions().ResetPositionCounter();
  EXPECT_EQ(engine.Positions().NextPositionName(), u"Pos1");
}

}  // namespace
