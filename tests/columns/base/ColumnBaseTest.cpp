/*
 * Checks the indicator column base: construction runs the class's static Describe hook, which sees
 * the kind and supplies the name and outputs, and the result starts as a copy of those outputs.
 * CreateInstance builds a fresh object with the class's defaults, or answers no object when the
 * hook runs out of memory. Calculate hands the current record's bar count and flags to the Compute
 * hook, then stores through the symbol under the given owner key. How a failure is recorded
 * depends on the column's flags, which the fake group reports. A column flagged for all symbols
 * stores one outcome on every member of its group, and stores nothing when the group cannot be
 * read consistently.
 */
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <new>
#include <string>

#include "../support/FakeSymbol.h"
#include "../support/TestColumns.h"
#include "columns/descriptions/ColumnDescriptions.h"

namespace {

// ---- Construction ----

// Records what a Describe hook saw of the column being built.
int g_nKindSeenByDescribe = 0;

// Describe is static and gets only a describer, so the kind it sees is recorded in a global for
// the test to read.
class CKindProbeColumn : public CIndicatorColumnBase {
 public:
  CKindProbeColumn() : CIndicatorColumnBase(COLUMN_KIND_OPTION, &Describe) {}
  IIndicatorColumn* CreateInstance() const override { return NewColumnInstance<CKindProbeColumn>(); }
  static void Describe(CColumnDescriber& describer) {
    g_nKindSeenByDescribe = describer.Kind();
    describer.Identify(u"Option Description", 0, 0);
    describer.AddOutput(MakeIntValue(u"First", nullptr, 4));
    describer.AddOutput(MakeDoubleValue(u"Second", nullptr, 2.5));
  }

 protected:
  bool Compute(CSymbol*, int, CValueRecord*) override { return true; }
};

TEST(ColumnConstruction, DescribeSeesTheKindAndTheResultStartsAsTheTemplate) {
  g_nKindSeenByDescribe = 0;
  CKindProbeColumn column;
  EXPECT_EQ(g_nKindSeenByDescribe, COLUMN_KIND_OPTION);
  EXPECT_EQ(column.GetKind(), COLUMN_KIND_OPTION);
  EXPECT_EQ(std::u16string(column.GetName()), u"Option Description");
  // The description comes from the descriptions table for the kind, not from the name given in
  // Describe.
  EXPECT_EQ(column.GetDescription(), LookupColumnDescription(COLUMN_KIND_OPTION, 0));

  const CValueRecord& result = column.GetResult();
  ASSERT_EQ(result.Values().Size(), 2);
  EXPECT_EQ(std::u16string(result.Values().GetAt(0).Name()), u"First");
  EXPECT_EQ(result.Values().GetAt(0).IntValue(), 4);
  EXPECT_EQ(result.Values().GetAt(1).DoubleValue(), 2.5);
  // The copied result has no new bars and no flags, so the template's values 4 and 2.5 are present
  // but not marked as having a value.
  EXPECT_EQ(result.NewBarCount(), 0);
  EXPECT_EQ(result.Flags(), 0u);
  // The result is a copy, not the template itself.
  EXPECT_NE(&result, column.GetOutputs());
}

// Whether a column counts as a selector is decided by the base, not by the flags the class asks
// for.
TEST(ColumnConstruction, AnOrdinaryClassDropsTheSelectorFlagAndASelectorKeepsIt) {
  CTestClaimsSelectorColumn ordinary;
  EXPECT_FALSE(ordinary.HasFlag(COLUMN_FLAG_SELECTOR));

  CTestSelectorColumn selector;
  // The selector's flags are exactly these two, and its current choice starts at the Black-Scholes
  // entry.
  EXPECT_EQ(selector.GetFlags(), COLUMN_FLAG_HIDDEN | COLUMN_FLAG_SELECTOR);
  EXPECT_EQ(selector.GetKind(), COLUMN_KIND_OPTION);
  EXPECT_EQ(std::u16string(selector.CurrentChoice()), u"Black-Scholes Model");
  // The selector's description is the table's, which is empty for the selectors.
  EXPECT_EQ(std::u16string(selector.GetDescription()), u"");
}

TEST(ColumnConstruction, ABarColumnStartsWithAnEmptyStoreAndAContextOnIt) {
  CTestBarColumn column;
  EXPECT_EQ(column.GetKind(), COLUMN_KIND_ASSET);
  EXPECT_EQ(column.Store().SeriesCount(), 0u);
  EXPECT_EQ(column.Store().ScopeDepth(), 0u);
  EXPECT_EQ(column.Store().Seed(), 0u);
  const CCalcContext& context = column.Context();
  // The context is bound to the column's own store and starts at zero bars, with a limit of 10000
  // bars and an integer max-bars-back of 0.
  EXPECT_EQ(context.m_pStore, &column.Store());
  EXPECT_EQ(context.m_iBarsAgo, 0);
  EXPECT_EQ(context.m_iTotalBars, 0);
  EXPECT_EQ(context.m_iBarCount, 0);
  EXPECT_EQ(context.m_iMaxBars, 10000);
  EXPECT_TRUE(context.m_cvMaxBarsBack.IsInteger());
  EXPECT_EQ(context.m_cvMaxBarsBack.IntValue(), 0);
}

// The prototype's input is changed to 20, its next value set and a calculation run, so any state a
// copy took over would show.
TEST(ColumnConstruction, CreateInstanceGivesTheClassDefaultsNotThePrototypesState) {
  CTestLastColumn prototype;
  prototype.GetInputs()->MutableAt(0)->SetInt(20);
  prototype.nextValue = 7.0;
  FakeGroup group;
  CSymbol symbol(group, u"IBM");
  CValueRecord current = *prototype.GetOutputs();
  ASSERT_TRUE(prototype.Calculate(&symbol, &current, 0));

  std::unique_ptr<IIndicatorColumn> pCopy(prototype.CreateInstance());
  ASSERT_NE(pCopy, nullptr);
  auto* pColumn = dynamic_cast<CTestLastColumn*>(pCopy.get());
  ASSERT_NE(pColumn, nullptr);
  EXPECT_NE(pColumn, &prototype);
  // The copy's input is back at the class default of 9, without FIELD_FLAG_HAS_VALUE, and its
  // result holds 0.0 rather than the prototype's 7.0.
  EXPECT_EQ(pColumn->GetInputs()->GetAt(0).IntValue(), 9);
  EXPECT_FALSE(pColumn->GetInputs()->GetAt(0).HasFlag(FIELD_FLAG_HAS_VALUE));
  EXPECT_EQ(pColumn->GetResult().Values().GetAt(0).DoubleValue(), 0.0);
  EXPECT_EQ(std::u16string(pColumn->GetName()), u"Last");
  EXPECT_EQ(pColumn->GetId(), 0);
}

// A class whose declarations run out of memory while the test asks for it.
bool g_bDescribeRunsOutOfMemory = false;

class CHungryColumn : public CIndicatorColumnBase {
 public:
  CHungryColumn() : CIndicatorColumnBase(COLUMN_KIND_ASSET, &Describe) {}
  IIndicatorColumn* CreateInstance() const override { return NewColumnInstance<CHungryColumn>(); }
  static void Describe(CColumnDescriber& describer) {
    describer.Identify(u"Volume", 3, 0);
    // Throwing after Identify shows that a half-finished description does not escape
    // CreateInstance.
    if (g_bDescribeRunsOutOfMemory) throw std::bad_alloc();
  }

 protected:
  bool Compute(CSymbol*, int, CValueRecord*) override { return true; }
};

TEST(ColumnConstruction, CreateInstanceAnswersNoObjectWhenMemoryRunsOut) {
  CHungryColumn prototype;
  // Set after the prototype is built, so only the instance CreateInstance makes runs out of
  // memory.
  g_bDescribeRunsOutOfMemory = true;
  IIndicatorColumn* pColumn = prototype.CreateInstance();
  // Cleared before checking, so no later construction in the run throws.
  g_bDescribeRunsOutOfMemory = false;
  EXPECT_EQ(pColumn, nullptr);
  // Deleting the null pointer does nothing; the delete frees the object if CreateInstance wrongly
  // returned one.
  delete pColumn;
}

// ---- Interface defaults ----

TEST(ColumnDefaults, GetDependencyAnswersWithinTheListAndNothingAtOrPastItsEnd) {
  CTestLastColumn column;
  int nKind = -5;
  const char16_t* pszName = u"untouched";
  // Dependency 1 is RawBid and dependency 0 is RawLast, both of the asset kind, in the column's
  // order.
  ASSERT_TRUE(column.GetDependency(1, &nKind, &pszName));
  EXPECT_EQ(nKind, COLUMN_KIND_ASSET);
  EXPECT_EQ(std::u16string(pszName), u"RawBid");
  ASSERT_TRUE(column.GetDependency(0, &nKind, &pszName));
  EXPECT_EQ(std::u16string(pszName), u"RawLast");

  // An index at or past the two entries, up to UINT_MAX, answers false and leaves both
  // out-parameters as they were.
  for (unsigned nIndex : {2u, 3u, UINT_MAX}) {
    nKind = -5;
    pszName = u"untouched";
    EXPECT_FALSE(column.GetDependency(nIndex, &nKind, &pszName)) << nIndex;
    EXPECT_EQ(nKind, -5);
    EXPECT_EQ(std::u16string(pszName), u"untouched");
  }

  CTestBareColumn bare;
  nKind = -5;
  EXPECT_FALSE(bare.GetDependency(0, &nKind, &pszName));
  EXPECT_EQ(nKind, -5);
}

// A non-selector has no choices and refuses a selection.
TEST(ColumnDefaults, ANonSelectorHasNoChoicesAndDoesNotAggregate) {
  CTestLastColumn column;
  EXPECT_EQ(column.GetChoices(), nullptr);
  EXPECT_EQ(column.GetCurrentChoice(), nullptr);
  EXPECT_FALSE(column.SelectChoice(u"Binomial Model"));

  FakeGroup group;
  CSymbol symbol(group, u"IBM");
  CValueRecord out = *column.GetOutputs();
  out.Values().MutableAt(0)->SetDouble(3.5);
  out.SetFlags(RECORD_FLAG_PENDING);
  out.SetNewBarCount(2);
  // Aggregate answers false and leaves the record's value, flags and new-bar count exactly as they
  // were.
  EXPECT_FALSE(column.Aggregate(&symbol, &out, 0));
  EXPECT_EQ(out.Values().GetAt(0).DoubleValue(), 3.5);
  EXPECT_EQ(out.Flags(), RECORD_FLAG_PENDING);
  EXPECT_EQ(out.NewBarCount(), 2);
}

// ---- Calculation and storing ----

class ColumnCalculation : public ::testing::Test {
 protected:
  FakeGroup group;
  CSymbol symbol{group, u"IBM"};
};

// The hook sees the new-bar count and flags the record had before this calculation, captured
// before storing replaces them.
TEST_F(ColumnCalculation, TheHookSeesTheCurrentRecordsBarCountAndFlags) {
  CTestLastColumn column;
  CValueRecord& current = symbol.Record(u"Last", 0, *column.GetOutputs());
  current.SetNewBarCount(3);
  current.SetFlags(RECORD_FLAG_PENDING | RECORD_FLAG_RESTART);
  column.nextValue = 101.25;
  EXPECT_TRUE(column.Calculate(&symbol, &current, 0));
  EXPECT_EQ(column.seenNewBarCount, 3);
  EXPECT_EQ(column.seenFlags, RECORD_FLAG_PENDING | RECORD_FLAG_RESTART);

  // One store call per calculation, made on the symbol for the column's name, with notify off.
  ASSERT_EQ(symbol.storeCalls.size(), 1u);
  EXPECT_EQ(symbol.storeCalls[0].column, u"Last");
  EXPECT_TRUE(symbol.storeCalls[0].ok);
  EXPECT_FALSE(symbol.storeCalls[0].notify);
  EXPECT_EQ(current.Values().GetAt(0).DoubleValue(), 101.25);
  // After a successful store, the record is left with only RECORD_FLAG_HAS_VALUE and a new-bar
  // count of 0.
  EXPECT_EQ(current.Flags(), RECORD_FLAG_HAS_VALUE);
  EXPECT_EQ(current.NewBarCount(), 0);
}

TEST_F(ColumnCalculation, StoresUnderTheOwnerKeyItWasGiven) {
  CTestLastColumn column;
  CValueRecord& own = symbol.Record(u"Last", 0, *column.GetOutputs());
  // Records for the same column under keys 0 and 7 are separate, so a calculation under key 7
  // leaves the key-0 record at its template state.
  CValueRecord& chart = symbol.Record(u"Last", 7, *column.GetOutputs());
  column.nextValue = 42.0;
  EXPECT_TRUE(column.Calculate(&symbol, &chart, 7));
  EXPECT_EQ(chart.Values().GetAt(0).DoubleValue(), 42.0);
  EXPECT_TRUE(chart.HasFlag(RECORD_FLAG_HAS_VALUE));
  EXPECT_EQ(own.Flags(), 0u);
  EXPECT_EQ(own.Values().GetAt(0).DoubleValue(), 0.0);
}

TEST_F(ColumnCalculation, AFailedLastKeepsThePreviousPriceMarkedFailed) {
  CTestLastColumn column;
  // The group reports the column's flags, and those flags decide how a failure is stored.
  group.columnFlags[u"Last"] = column.GetFlags();
  CValueRecord& current = symbol.Record(u"Last", 0, *column.GetOutputs());
  column.nextValue = 55.5;
  ASSERT_TRUE(column.Calculate(&symbol, &current, 0));
  // The record holds 55.5 from the first calculation before it is invalidated and recalculated.
  current.Invalidate(0);

  column.nextOk = false;
  EXPECT_FALSE(column.Calculate(&symbol, &current, 0));
  EXPECT_EQ(current.Values().GetAt(0).DoubleValue(), 55.5);
  // For Last, a failed calculation keeps the old price and its value flag, adding FAILED to the
  // invalidated record.
  EXPECT_EQ(current.Flags(), RECORD_FLAG_HAS_VALUE | RECORD_FLAG_FAILED | RECORD_FLAG_PENDING);
}

TEST_F(ColumnCalculation, AFailedTheoreticalValueLeavesNoValue) {
  CTestTheoreticalValueColumn column;
  group.columnFlags[u"Theoretical Value"] = column.GetFlags();
  CValueRecord& current = symbol.Record(u"Theoretical Value", 0, *column.GetOutputs());
  column.nextValue = 3.2;
  ASSERT_TRUE(column.Calculate(&symbol, &current, 0));
  current.Invalidate(0);

  column.nextOk = false;
  EXPECT_FALSE(column.Calculate(&symbol, &current, 0));
  // For Theoretical Value, a failure clears the value flag, so no stale number is shown as
  // current.
  EXPECT_FALSE(current.HasFlag(RECORD_FLAG_HAS_VALUE));
  EXPECT_TRUE(current.HasFlag(RECORD_FLAG_FAILED));
}

TEST_F(ColumnCalculation, ABarColumnSucceedsWhenItsFeedingComputedABar) {
  CTestBarColumn column;
  CValueRecord& current = symbol.Record(u"Moving Average", 0, *column.GetOutputs());
  // A feed result of 1 means a bar was computed and Calculate succeeds; 0 fails and marks the
  // record failed.
  column.feedResult = 1;
  EXPECT_TRUE(column.Calculate(&symbol, &current, 0));
  column.feedResult = 0;
  EXPECT_FALSE(column.Calculate(&symbol, &current, 0));
  EXPECT_TRUE(current.HasFlag(RECORD_FLAG_FAILED));
}

// ---- COLUMN_FLAG_ALL_SYMBOLS ----

class AllSymbolsCalculation : public ::testing::Test {
 protected:
  void SetUp() override {
    group.columnFlags[u"Implied Weighted Avg"] = column.GetFlags();
    // The three symbol members are constructed before SetUp runs, so each already has a record for
    // the column under key 0.
    for (CSymbol* pSymbol : group.symbols) pSymbol->Record(u"Implied Weighted Avg", 0, *column.GetOutputs());
    // The members' own records hold anything: a failed one and one with another value.
    Record(second).SetFlags(RECORD_FLAG_FAILED);
    Record(third).Values().MutableAt(0)->SetDouble(9.0);
    Record(third).SetFlags(RECORD_FLAG_HAS_VALUE | RECORD_FLAG_PENDING);
  }
  CValueRecord& Record(CSymbol& symbol) {
    return symbol.Record(u"Implied Weighted Avg", 0, *column.GetOutputs());
  }
  std::size_t StoreCount() const {
    return first.storeCalls.size() + second.storeCalls.size() + third.storeCalls.size();
  }

  CTestImpliedWeightedAvgColumn column;
  FakeGroup group;
  CSymbol first{group, u"IBM 240119C150"};
  CSymbol second{group, u"IBM 240119C155"};
  CSymbol third{group, u"IBM 240119P150"};
};

// One Calculate on the second symbol gives exactly one store to each of the three. Each ends with
// 0.237 and only RECORD_FLAG_HAS_VALUE, which also clears the third's earlier pending flag and
// 9.0.
TEST_F(AllSymbolsCalculation, OneCalculationStoresTheSameValueOnEverySymbol) {
  column.nextValue = 0.237;
  EXPECT_TRUE(column.Calculate(&second, &Record(second), 0));
  for (CSymbol* pSymbol : {&first, &second, &third}) {
    ASSERT_EQ(pSymbol->storeCalls.size(), 1u);
    EXPECT_TRUE(pSymbol->storeCalls[0].ok);
    EXPECT_EQ(Record(*pSymbol).Values().GetAt(0).DoubleValue(), 0.237);
    EXPECT_EQ(Record(*pSymbol).Flags(), RECORD_FLAG_HAS_VALUE);
  }
}

TEST_F(AllSymbolsCalculation, AFailureIsStoredOnEverySymbolToo) {
  column.nextOk = false;
  EXPECT_FALSE(column.Calculate(&first, &Record(first), 0));
  // A failure is stored once on each symbol too. The first, which never had a value, ends with
  // FAILED alone; the third keeps 9.0 and its flags, with FAILED added.
  EXPECT_EQ(StoreCount(), 3u);
  EXPECT_EQ(Record(first).Flags(), RECORD_FLAG_FAILED);
  EXPECT_EQ(Record(third).Flags(), RECORD_FLAG_HAS_VALUE | RECORD_FLAG_PENDING | RECORD_FLAG_FAILED);
  EXPECT_EQ(Record(third).Values().GetAt(0).DoubleValue(), 9.0);
}

TEST_F(AllSymbolsCalculation, AGroupThatCannotBeReadStoresNothing) {
  struct Case {
    const char* what;
    bool countAvailable;
    int countReported;
    bool listAvailable;
  };
  // Each case makes the group unreadable in a different way: no count, no list, an empty or
  // negative count, or a count of 2 against three symbols. In every case Calculate fails before
  // any store.
  const Case cases[] = {
      {"count unavailable", false, -1, true},
      {"list unavailable", true, -1, false},
      {"no symbols reported", true, 0, true},
      {"negative count", true, -3, true},
      {"count and list disagree", true, 2, true},
  };
  for (const Case& c : cases) {
    group.countAvailable = c.countAvailable;
    group.countReported = c.countReported;
    group.listAvailable = c.listAvailable;
    column.nextValue = 1.0;
    EXPECT_FALSE(column.Calculate(&first, &Record(first), 0)) << c.what;
    EXPECT_EQ(StoreCount(), 0u) << c.what;
    // The failure is not stored even on the symbol asked for, so its record stays at flags 0, and
    // the third keeps 9.0.
    EXPECT_EQ(Record(first).Flags(), 0u) << c.what;
    EXPECT_EQ(Record(third).Values().GetAt(0).DoubleValue(), 9.0) << c.what;
  }
}

}  // namespace
