// How a change spreads: the transitive dependants map, within one group and across groups, and
// calculations that meet a cycle.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>

#include "engine/symbols/RawFields.h"
#include "tests/engine/groups/GroupTestSupport.h"

namespace {

class GroupDependants : public ::testing::Test {
 protected:
  GroupDependants() {
    engine.Asset().AddAssetSymbol(u"SPX", 3, 1, true, false, 0, 1.0);
    engine.Options().AddOptionSymbol(u"SPX C100", 3, 1, u"SPX", 0, 0, true, false, 0, 100.0, 100.0);
    engine.Options().AddOptionSymbol(u"SPX P100", 3, 1, u"SPX", 0, 1, true, false, 0, 100.0, 100.0);
  }

  std::vector<int> Dependants(CQXIndicatorsGroup& group, const char16_t* pszName, int nKind) {
    const std::vector<int>* pColumns = group.GetDependants(pszName, nKind);
    std::vector<int> vSorted = pColumns != nullptr ? *pColumns : std::vector<int>{};
    std::sort(vSorted.begin(), vSorted.end());
    return vSorted;
  }

  std::vector<int> Indices(CQXIndicatorsGroup& group, std::initializer_list<const char16_t*> names) {
    std::vector<int> v;
    for (const char16_t* pszName : names) v.push_back(group.GetColumnIndex(pszName));
    std::sort(v.begin(), v.end());
    return v;
  }

  // Every record of the rows calculated and current, so that marks show.
  void CalculateEverything() {
    for (CQXIndicatorsGroup* pGroup : {&engine.Asset(), &engine.Options()}) {
      std::vector<CSymbol*> vRows;
      pGroup->GetSymbols(vRows);
      std::vector<int> vAll(static_cast<std::size_t>(pGroup->GetColumnCount()));
      for (int i = 0; i < pGroup->GetColumnCount(); ++i) vAll[static_cast<std::size_t>(i)] = i;
      for (CSymbol* pRow : vRows) pRow->CalculateColumns(vAll);
    }
  }

  bool Pending(CQXIndicatorsGroup& group, const char16_t* pszSymbol, const char16_t* pszColumn) {
    return (FlagsOf(group, pszSymbol, pszColumn) & RECORD_FLAG_PENDING) != 0;
  }

  CTempRegistry registry;
  CTestInstance engine;
};

TEST_F(GroupDependants, AChainWithinOneGroupIsFollowedToItsEnd) {
  // "Scaled Twice" reads "Scaled Last", which reads "Last", which reads "RawLast".
  EXPECT_EQ(Dependants(engine.Asset(), u"RawLast", COLUMN_KIND_ASSET),
            Indices(engine.Asset(), {u"Last", u"Scaled Last", u"Scaled Twice", u"Cycle A", u"Cycle B"}));
  EXPECT_EQ(Dependants(engine.Asset(), u"Last", COLUMN_KIND_ASSET),
            Indices(engine.Asset(), {u"Scaled Last", u"Scaled Twice"}));

  CalculateEverything();
  Quote(*engine.Asset().FindSymbol(u"SPX"), 101.0);
  EXPECT_TRUE(Pending(engine.Asset(), u"SPX", u"Last"));
  EXPECT_TRUE(Pending(engine.Asset(), u"SPX", u"Scaled Twice"));
  EXPECT_FALSE(Pending(engine.Asset(), u"SPX", u"Row Count"));
}

TEST_F(GroupDependants, AChangeReachesColumnsBehindASelectorInAnotherGroup) {
  // "Delta" reads "Model Price", the selector over "Model A", which reads the asset's last price.
  EXPECT_EQ(Dependants(engine.Asset(), u"RawLast", COLUMN_KIND_OPTION),
            Indices(engine.Options(), {u"Model A", u"Model Price", u"Delta"}));
  EXPECT_EQ(Dependants(engine.Options(), u"RawLast", COLUMN_KIND_OPTION),
            Indices(engine.Options(), {u"Last", u"Model B", u"Model Price", u"Delta"}));

  CalculateEverything();
  ASSERT_FALSE(Pending(engine.Options(), u"SPX P100", u"Delta"));
  Quote(*engine.Asset().FindSymbol(u"SPX"), 102.0);
  for (const char16_t* pszOption : {u"SPX C100", u"SPX P100"}) {
    EXPECT_TRUE(Pending(engine.Options(), pszOption, u"Delta"));
    EXPECT_TRUE(Pending(engine.Options(), pszOption, u"Model A"));
    EXPECT_FALSE(Pending(engine.Options(), pszOption, u"Last"));  // the option's own last did not change
  }

  engine.Options().CalculateSymbol(u"SPX C100");  // no active columns: nothing calculated
  engine.Options().SetActiveIndicator({u"Delta"});
  engine.Options().CalculateSymbol(u"SPX C100");
  EXPECT_EQ(ValueOf(engine.Options(), u"SPX C100", u"Delta"), 102.0);
}

TEST_F(GroupDependants, ANamedChangeReachesExactlyTheRowsThatAnswerForTheName) {
  // Marks are counted as new bars on the option rows' "Last" (nothing is calculated, so each change
  // adds one to every record it reaches).
  const auto Reached = [this](const char16_t* pszChanged) {
    std::vector<CSymbol*> vRows;
    engine.Options().GetSymbols(vRows);
    std::map<std::u16string, int> mBefore;
    for (CSymbol* pRow : vRows) mBefore[pRow->GetName()] = pRow->GetField(u"Last", false, -1)->NewBarCount();
    engine.Options().InvalidateDependantSymbols(u"RawLast", pszChanged, 1, -1);
    std::vector<std::u16string> vReached;
    for (CSymbol* pRow : vRows) {
      if (pRow->GetField(u"Last", false, -1)->NewBarCount() != mBefore[pRow->GetName()]) {
        vReached.push_back(pRow->GetName());
      }
    }
    return vReached;
  };
  struct {
    const char16_t* changed;
    std::vector<std::u16string> withHedge;
    std::vector<std::u16string> withoutHedge;
  } const cases[] = {
      {u"SPX C100", {u"Hedge", u"SPX C100"}, {u"SPX C100"}},
      {u"SPX P100", {u"SPX P100"}, {u"SPX P100"}},
      {u"spx c100", {}, {}},  // names compare case-sensitively
      {u"SPX", {}, {}},       // an option name, not the asset's change
      {nullptr, {u"Hedge", u"SPX C100", u"SPX P100"}, {u"SPX C100", u"SPX P100"}},
  };

  // A row of another kind among the options: a position that trades "SPX C100" answers for it too.
  auto pHedge = std::make_unique<CPositionSymbol>(u"Hedge", &engine.Options(), 0);
  pHedge->AdoptTrades({tagTRADE{1, 2.5, 1, 0, u"SPX C100"}});
  ASSERT_TRUE(engine.Options().AddSymbol(std::move(pHedge), false, false, 0));
  for (const auto& c : cases) EXPECT_EQ(Reached(c.changed), c.withHedge) << (c.changed ? "named" : "all");

  // Without it, and with a row taken out and put back under the same name.
  ASSERT_TRUE(engine.Options().RemoveSymbol(u"Hedge", false));
  ASSERT_TRUE(engine.Options().RemoveSymbol(u"SPX P100", false));
  ASSERT_TRUE(engine.Options().AddOptionSymbol(u"SPX P100", 3, 1, u"SPX", 0, 1, true, false, 0, 100.0, 100.0));
  for (const auto& c : cases) EXPECT_EQ(Reached(c.changed), c.withoutHedge) << (c.changed ? "named" : "all");
}

TEST_F(GroupDependants, ResolvingAgainAddsNothingAndAddingTwiceIsRefused) {
  for (CQXIndicatorsGroup* pGroup : {&engine.Asset(), &engine.Options(), &engine.Positions()}) {
    EXPECT_FALSE(pGroup->ResolveDependencies());
  }
  const int nLast = engine.Asset().GetColumnIndex(u"Last");
  EXPECT_FALSE(engine.Asset().AddDependant(u"RawLast", COLUMN_KIND_ASSET, nLast));
  EXPECT_TRUE(engine.Asset().RemoveDependant(u"RawLast", COLUMN_KIND_ASSET, nLast));
  EXPECT_FALSE(engine.Asset().RemoveDependant(u"RawLast", COLUMN_KIND_ASSET, nLast));
  EXPECT_FALSE(engine.Asset().RemoveDependant(u"RawLast", COLUMN_KIND_POSITION, nLast));
  EXPECT_FALSE(engine.Asset().RemoveDependant(u"No Such Name", COLUMN_KIND_ASSET, nLast));
}

TEST_F(GroupDependants, ACalculationThatMeetsACycleStops) {
  engine.Asset().SetActiveIndicator({u"Cycle A", u"Cycle B", u"Last"});
  Quote(*engine.Asset().FindSymbol(u"SPX"), 100.0);
  engine.requests.clear();
  CalculationLog().clear();
  engine.Asset().CalculateSymbol(u"SPX");
  // Each cycle column is tried, reads the other, which finds the first still in calculation: both
  // fail instead of calling each other for ever.
  EXPECT_LE(CalculationLog().size(), 5u);
  EXPECT_TRUE(FlagsOf(engine.Asset(), u"SPX", u"Cycle A") & RECORD_FLAG_FAILED);
  EXPECT_TRUE(FlagsOf(engine.Asset(), u"SPX", u"Cycle B") & RECORD_FLAG_FAILED);
  EXPECT_EQ(ValueOf(engine.Asset(), u"SPX", u"Last"), 100.0);
}

}  // namespace
