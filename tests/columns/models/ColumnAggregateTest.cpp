// The summary of a position column over the positions of the requesting owner.

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <memory>

#include "columns/models/ColumnAggregates.h"
#include "columns/registry/ColumnPrototypeRegistry.h"
#include "engine/symbols/PositionSymbol.h"
#include "tests/columns/models/chain/OptionChainFixture.h"

namespace {

// A position column whose values the test stores, combined by the aggregate of its template
// argument; an aggregate of none leaves the flag off.
template <int TId, EColumnAggregate THow, bool TAggregates, int TType, int TOutputs>
class TSummaryColumn final : public CIndicatorColumnBase {
 public:
  // Every instance is a position column described by the static Describe below.
  TSummaryColumn() : CIndicatorColumnBase(COLUMN_KIND_POSITION, &Describe) {}
  IIndicatorColumn* CreateInstance() const override { return NewColumnInstance<TSummaryColumn>(); }
  // The group's AggregateColumn reaches this, and it combines the column with THow. nOwnerKey
  // picks whose positions take part.
  bool Aggregate(CSymbol* pSymbol, CValueRecord* pOut, int nOwnerKey) override {
    return AggregateColumnOverGroup(*this, THow, pSymbol, pOut, nOwnerKey);
  }
  // TId indexes kNames, so it must be 0 to 4. Int outputs default to INT_MAX, the template value a
  // failed summary keeps in the fourth test. Double outputs default to 0.0.
  static void Describe(CColumnDescriber& describer) {
    static constexpr const char16_t* kNames[] = {u"Gross P&L", u"Max Gain-Loss", u"Days to Near Expiration",
                                                 u"Days to Far Expiration", u"Position ID"};
    describer.Identify(kNames[TId], TId, TAggregates ? COLUMN_FLAG_AGGREGATE : 0);
    for (int i = 0; i < TOutputs; ++i) {
      if (TType == FIELD_TYPE_INT) {
        describer.AddOutput(MakeIntValue(i == 0 ? u"First" : u"Second", nullptr, INT_MAX));
      } else {
        describer.AddOutput(MakeDoubleValue(i == 0 ? u"First" : u"Second", nullptr, 0.0));
      }
    }
  }

 protected:
  // Nothing is calculated here. Every value comes from what the test stores.
  bool Compute(CSymbol*, int, CValueRecord*) override { return false; }
};

using CGrossColumn = TSummaryColumn<0, EColumnAggregate::Sum, true, FIELD_TYPE_DOUBLE, 1>;
using CGainLossColumn = TSummaryColumn<1, EColumnAggregate::SumOfTwo, true, FIELD_TYPE_DOUBLE, 2>;
using CNearColumn = TSummaryColumn<2, EColumnAggregate::Minimum, true, FIELD_TYPE_INT, 1>;
using CFarColumn = TSummaryColumn<3, EColumnAggregate::Maximum, true, FIELD_TYPE_INT, 1>;
using CIdColumn = TSummaryColumn<4, EColumnAggregate::Sum, false, FIELD_TYPE_DOUBLE, 1>;

// The registry is built once on first use, with the initialisation made thread safe by the
// language. It is never deleted, so it outlives every chain that points at it.
const CColumnPrototypeRegistry& SummaryPrototypes() {
  static const CColumnPrototypeRegistry* registry = [] {
    auto* made = new CColumnPrototypeRegistry;
    RegisterPrototypeOf<CGrossColumn>(*made);
    RegisterPrototypeOf<CGainLossColumn>(*made);
    RegisterPrototypeOf<CNearColumn>(*made);
    RegisterPrototypeOf<CFarColumn>(*made);
    RegisterPrototypeOf<CIdColumn>(*made);
    return made;
  }();
  return *registry;
}

class ColumnAggregates : public testing::Test {
 protected:
  ColumnAggregates() : chain(&SummaryPrototypes()) {}

  CQXIndicatorsGroup& Positions() { return *chain.GetIndicatorsGroup(COLUMN_KIND_POSITION); }
  // The position is added under nOwnerKey, which is the key the aggregate later filters by.
  void AddPosition(const char16_t* pszName, int nOwnerKey) {
    ASSERT_TRUE(Positions().AddSymbol(std::make_unique<CPositionSymbol>(pszName, &Positions(), nOwnerKey), true, false,
                                      nOwnerKey));
  }
  // Stores the values as the column's calculated record of the position under the key.
  void Store(const char16_t* pszPosition, const char16_t* pszColumn, double dFirst, double dSecond = 0.0,
             int nOwnerKey = 0) {
    CValueRecord values;
    CFieldValue first = MakeDoubleValue(u"First", nullptr, 0.0);
    first.SetDouble(dFirst);
    CFieldValue second = MakeDoubleValue(u"Second", nullptr, 0.0);
    second.SetDouble(dSecond);
    values.Values().Add(first);
    values.Values().Add(second);
    Positions().FindSymbol(pszPosition)->SetField(pszColumn, &values, true, nOwnerKey, false);
  }
  // Stores a single int under key 0 for the named column.
  void StoreDays(const char16_t* pszPosition, const char16_t* pszColumn, int nDays) {
    CValueRecord values;
    CFieldValue days = MakeIntValue(u"First", nullptr, 0);
    days.SetInt(nDays);
    values.Values().Add(days);
    Positions().FindSymbol(pszPosition)->SetField(pszColumn, &values, true, 0, false);
  }

  COptionChain chain;
};

// 100 - 40 + 15.5 = 75.5. Pos4 belongs to owner 7 and Pos5 has no value, so neither takes part.
TEST_F(ColumnAggregates, SumsTheRequestingOwnersPositionsWithAValue) {
  AddPosition(u"Pos1", 0);
  AddPosition(u"Pos2", 0);
  AddPosition(u"Pos3", 0);
  AddPosition(u"Pos4", 7);  // another owner's
  AddPosition(u"Pos5", 0);  // no value
  Store(u"Pos1", u"Gross P&L", 100.0);
  Store(u"Pos2", u"Gross P&L", -40.0);
  Store(u"Pos3", u"Gross P&L", 15.5);
  Store(u"Pos4", u"Gross P&L", 1000.0, 0.0, 7);
  CValueRecord summary;
  ASSERT_TRUE(Positions().AggregateColumn(u"Gross P&L", &summary, 0));
  EXPECT_EQ(summary.Values().GetAt(0).DoubleValue(), 75.5);
  EXPECT_EQ(summary.Flags(), RECORD_FLAG_HAS_VALUE);
  EXPECT_EQ(summary.NewBarCount(), 0);
}

TEST_F(ColumnAggregates, AnUnlimitedGainOrLossStaysUnlimited) {
  AddPosition(u"Covered", 0);
  AddPosition(u"Long", 0);
  AddPosition(u"Short", 0);
  // The first values sum the gains and the second the losses. 650 plus DBL_MAX stays DBL_MAX, and
  // -3850 plus -600 gives -4450. Short has no value yet.
  Store(u"Covered", u"Max Gain-Loss", 650.0, -3850.0);
  Store(u"Long", u"Max Gain-Loss", DBL_MAX, -600.0);
  CValueRecord summary;
  ASSERT_TRUE(Positions().AggregateColumn(u"Max Gain-Loss", &summary, 0));
  EXPECT_EQ(summary.Values().GetAt(0).DoubleValue(), DBL_MAX);
  EXPECT_EQ(summary.Values().GetAt(1).DoubleValue(), -4450.0);

  // Two unlimited amounts of one side: still the marker, not infinity.
  Store(u"Short", u"Max Gain-Loss", DBL_MAX, -DBL_MAX);
  // Now two losses are -DBL_MAX. Adding them plainly would overflow, yet the summary must stay
  // -DBL_MAX.
  Store(u"Covered", u"Max Gain-Loss", 650.0, -DBL_MAX);
  ASSERT_TRUE(Positions().AggregateColumn(u"Max Gain-Loss", &summary, 0));
  EXPECT_EQ(summary.Values().GetAt(0).DoubleValue(), DBL_MAX);
  EXPECT_EQ(summary.Values().GetAt(1).DoubleValue(), -DBL_MAX);
}

TEST_F(ColumnAggregates, NearestAndFarthestDaysSkipAPositionWithoutAValue) {
  AddPosition(u"Pos1", 0);  // first of the group, no value
  AddPosition(u"Pos2", 0);
  AddPosition(u"Pos3", 0);
  // Pos2 and Pos3 get 30 and 90 in both columns, while Pos1, first in the group, gets nothing.
  for (const char16_t* pszColumn : {u"Days to Near Expiration", u"Days to Far Expiration"}) {
    StoreDays(u"Pos2", pszColumn, 30);
    StoreDays(u"Pos3", pszColumn, 90);
  }
  CValueRecord summary;
  // The farthest is 90 and the nearest is 30. The empty first position affects neither.
  ASSERT_TRUE(Positions().AggregateColumn(u"Days to Far Expiration", &summary, 0));
  EXPECT_EQ(summary.Values().GetAt(0).IntValue(), 90);
  ASSERT_TRUE(Positions().AggregateColumn(u"Days to Near Expiration", &summary, 0));
  EXPECT_EQ(summary.Values().GetAt(0).IntValue(), 30);
}

TEST_F(ColumnAggregates, NoContributingPositionGivesTheTemplateMarkedFailed) {
  // The position belongs to owner 3, but the summary is asked for key 0. Nothing contributes, so
  // the call returns false and leaves the INT_MAX template marked failed.
  AddPosition(u"Pos1", 3);
  StoreDays(u"Pos1", u"Days to Far Expiration", 30);  // under key 0, but the position is owner 3's
  CValueRecord summary;
  EXPECT_FALSE(Positions().AggregateColumn(u"Days to Far Expiration", &summary, 0));
  EXPECT_EQ(summary.Values().GetAt(0).IntValue(), INT_MAX);
  EXPECT_EQ(summary.Flags(), RECORD_FLAG_FAILED);
}

TEST_F(ColumnAggregates, AColumnWithoutAnAggregateLeavesTheRecordAsItWas) {
  AddPosition(u"Pos1", 0);
  // The column is not flagged to aggregate. The call returns false and leaves the caller's value
  // and pending flag untouched.
  Store(u"Pos1", u"Position ID", 5.0);
  CValueRecord summary;
  summary.Values().Add(MakeDoubleValue(u"Mine", nullptr, 12.0));
  summary.SetFlags(RECORD_FLAG_PENDING);
  EXPECT_FALSE(Positions().AggregateColumn(u"Position ID", &summary, 0));
  EXPECT_EQ(summary.Values().GetAt(0).DoubleValue(), 12.0);
  EXPECT_EQ(summary.Flags(), RECORD_FLAG_PENDING);
}

}  // namespace
