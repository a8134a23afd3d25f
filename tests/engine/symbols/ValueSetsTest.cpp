// Value sets per owner key: finding, calculating, storing and announcing records, and the
// continuous calculation of a chart's sweep.

#include <gtest/gtest.h>

#include "SymbolFakes.h"
#include "engine/symbols/AssetSymbol.h"
#include "engine/symbols/OptionSymbol.h"
#include "engine/values/ColumnFlags.h"

namespace {

// Key 0 is the symbol's own value set: the first test expects OWN_OWNER_KEY to reach the same
// record, and RemoveOwnerKey refuses both.
constexpr int kOwn = 0;
// Any other key holds a separate what-if set that is made on first use and can be removed. The
// sink logs print it as 77.
constexpr int kChart = 77;

// Builds a one-field record for SetField. The value is set after the field is added, so the stored
// field holds it as set rather than as the maker's flagless default.
CValueRecord Result(double value) {
  CValueRecord record;
  record.Values().Add(MakeDoubleValue(u"Value", nullptr, 0.0));
  record.Values().MutableAt(0)->SetDouble(value);
  return record;
}

// Reads the first field, the one Result puts there. Callers pass a record they expect to exist.
double ValueOf(const CValueRecord* record) { return record->Values().GetAt(0).DoubleValue(); }

// One asset with columns: "Input" (what-if values are stored into it; its own calculation fails),
// "Twice" (twice the input, read under the calculating key), "Counter" (counts its calculations),
// and "Failing" (always fails).
class ValueSets : public ::testing::Test {
 protected:
  // Column indices follow the order of AddColumn, so input, twice, counter and failing are 0 to 3,
  // which the no-fifth-column check relies on. The dependants table says which columns a change
  // marks pending: Input marks Twice, and RawLast marks Counter and Failing.
  ValueSets() {
    input = instance.assets.AddColumn(std::make_unique<FakeColumn>(u"Input", nullptr));
    twice = instance.assets.AddColumn(std::make_unique<FakeColumn>(
        u"Twice", [](CSymbol* s, int key, CFieldValue& out) {
          double in = 0.0;
          // Reading Input under the calling key keeps each key's result its own: 9 stored under
          // kChart gives 18 there, while the own key still gives 10.
          if (!s->GetRaw(u"Input", nullptr, &in, key)) return false;
          out.SetDouble(2.0 * in);
          return true;
        }));
    // The result is the running count of calculations, so a second calculation would show as 2.0.
    counter = instance.assets.AddColumn(std::make_unique<FakeColumn>(u"Counter", [this](CSymbol*, int, CFieldValue& out) {
      out.SetDouble(++counted);
      return true;
    }));
    failing = instance.assets.AddColumn(std::make_unique<FakeColumn>(u"Failing", nullptr));
    instance.assets.dependants[u"Input"] = {twice};
    instance.assets.dependants[u"RawLast"] = {counter, failing};
    asset = &instance.assets.Add<CAssetSymbol>(u"IBM", RES_DAILY, 0, &instance.assets, kOwn, 1.0);
  }

  // notify decides whether dependants are marked pending. The what-if test shows that a store
  // under the own key still reaches the notices with notify false.
  void StoreInput(double value, int key, bool notify = true) {
    const CValueRecord record = Result(value);
    asset->SetField(u"Input", &record, true, key, notify);
  }

  FakeInstance instance;
  CAssetSymbol* asset = nullptr;
  int input = -1, twice = -1, counter = -1, failing = -1;
  int counted = 0;
};

// The first read calculates the stale column. The second read, through OWN_OWNER_KEY, finds it
// current and returns the same record, so CalculateIfStale then has nothing to do.
TEST_F(ValueSets, AStaleColumnIsCalculatedOnceWhenReadTwice) {
  const CValueRecord* first = asset->GetField(u"Counter", true, kOwn);
  const CValueRecord* second = asset->GetField(u"Counter", true, OWN_OWNER_KEY);
  EXPECT_EQ(first, second);
  EXPECT_EQ(instance.assets.Column(counter).calculations, 1);
  EXPECT_TRUE(second->IsCurrent());
  EXPECT_EQ(ValueOf(second), 1.0);
  EXPECT_FALSE(asset->CalculateIfStale(counter, kOwn)) << "nothing to calculate";
  EXPECT_EQ(instance.assets.Column(counter).calculations, 1);
}

// A failed record is not retried by later CalculateColumns calls. Only an invalidation of
// something it depends on, here RawLast, makes it stale again.
TEST_F(ValueSets, AFailedRecordWaitsForAnInvalidation) {
  asset->CalculateColumns({failing, counter});
  asset->CalculateColumns({failing, counter});
  EXPECT_EQ(instance.assets.Column(failing).calculations, 1);
  EXPECT_EQ(instance.assets.Column(counter).calculations, 1);
  EXPECT_TRUE(asset->GetValueRecord(failing, false, kOwn, true)->HasFlag(RECORD_FLAG_FAILED));

  // A quote changes "RawLast", on which both depend: both are calculated again.
  tagsFundamentalData quote = QuoteAt(1797242400);
  asset->UpdateData(WithLast(quote, 10.0));
  asset->CalculateColumns({failing, counter});
  EXPECT_EQ(instance.assets.Column(failing).calculations, 2);
  EXPECT_EQ(instance.assets.Column(counter).calculations, 2);
}

// With no column flag, a failed store keeps the old value and adds FAILED. A column with
// COLUMN_FLAG_CLEAR_ON_FAIL loses its value. The second case uses its own FakeInstance so that the
// flag sits on a fresh column.
TEST_F(ValueSets, AFailedStoreKeepsOrDropsTheValueByTheColumnsFlag) {
  StoreInput(5.0, kOwn);
  instance.notices.clear();
  asset->SetField(u"Input", nullptr, false, kOwn, true);
  const CValueRecord* kept = asset->GetValueRecord(input, false, kOwn, true);
  EXPECT_EQ(ValueOf(kept), 5.0);
  EXPECT_TRUE(kept->HasFlag(RECORD_FLAG_HAS_VALUE));
  EXPECT_TRUE(kept->HasFlag(RECORD_FLAG_FAILED));
  ASSERT_EQ(instance.notices.size(), 1u) << "the grid still hears of it";
  EXPECT_EQ(instance.notices[0].column, u"Input");

  FakeInstance other;
  const int clearing = other.assets.AddColumn(std::make_unique<FakeColumn>(u"Clearing", nullptr), COLUMN_FLAG_CLEAR_ON_FAIL);
  CAssetSymbol& symbol = other.assets.Add<CAssetSymbol>(u"IBM", RES_DAILY, 0, &other.assets, kOwn, 1.0);
  const CValueRecord value = Result(3.0);
  symbol.SetField(u"Clearing", &value, true, kOwn, false);
  symbol.SetField(u"Clearing", nullptr, false, kOwn, false);
  const CValueRecord* dropped = symbol.GetValueRecord(clearing, false, kOwn, true);
  EXPECT_FALSE(dropped->HasFlag(RECORD_FLAG_HAS_VALUE));
  EXPECT_TRUE(dropped->HasFlag(RECORD_FLAG_FAILED));
}

// MarkColumnPending with -1 sets RESTART, and with a count it sets the new-bar count. The pointer
// taken before the store is read after it, so the store updates that record in place and clears
// all three.
TEST_F(ValueSets, AStoreClearsRestartAndTheNewBarCount) {
  asset->MarkColumnPending(input, kOwn, -1);
  asset->MarkColumnPending(input, kOwn, 3);
  const CValueRecord* record = asset->GetValueRecord(input, false, kOwn, true);
  EXPECT_TRUE(record->HasFlag(RECORD_FLAG_RESTART));
  EXPECT_EQ(record->NewBarCount(), 3);
  StoreInput(1.0, kOwn);
  EXPECT_FALSE(record->HasFlag(RECORD_FLAG_RESTART));
  EXPECT_FALSE(record->HasFlag(RECORD_FLAG_PENDING));
  EXPECT_EQ(record->NewBarCount(), 0);
}

// The own-key store comes first, so the two keys hold different inputs, 5 and 8. Its notice is
// then cleared so that only the chart store's effects are checked.
TEST_F(ValueSets, WhatIfValuesStayUnderTheirKeyAndAreNotAnnounced) {
  StoreInput(5.0, kOwn, false);
  ASSERT_EQ(instance.notices.size(), 1u);
  instance.notices.clear();
  instance.assets.invalidations.clear();

  StoreInput(8.0, kChart);
  EXPECT_TRUE(instance.notices.empty());
  EXPECT_EQ(ValueOf(asset->GetValueRecord(input, false, kOwn, true)), 5.0);
  EXPECT_EQ(ValueOf(asset->GetValueRecord(input, false, kChart, true)), 8.0);
  // The chart store asks once for the dependants of Input on IBM to be invalidated, under kChart
  // only.
  EXPECT_EQ(instance.assets.invalidations, (std::vector<Invalidation>{{u"Input", u"IBM", 0, kChart}}));

  // The same value again changes nothing, so nothing depending on it is marked.
  instance.assets.invalidations.clear();
  StoreInput(8.0, kChart);
  EXPECT_TRUE(instance.assets.invalidations.empty());
  // Without notify nothing is marked either.
  StoreInput(9.0, kChart, false);
  EXPECT_TRUE(instance.assets.invalidations.empty());

  // Twice is calculated on read in each key: 2 × 5 gives 10 for the own key and 2 × 9 gives 18 for
  // kChart. So the 9 stored without notify is still read.
  double twiceOwn = 0.0, twiceChart = 0.0;
  ASSERT_TRUE(asset->GetRaw(u"Twice", nullptr, &twiceOwn, kOwn));
  ASSERT_TRUE(asset->GetRaw(u"Twice", nullptr, &twiceChart, kChart));
  EXPECT_EQ(twiceOwn, 10.0);
  EXPECT_EQ(twiceChart, 18.0);
  ASSERT_EQ(instance.notices.size(), 1u) << "only the own key's calculation is announced";
  EXPECT_EQ(instance.notices[0].ownerKey, kOwn);
}

// Twice is calculated first so that a later pending flag can only come from the invalidation. The
// invalidation marks it in kChart alone and returns true. A column nobody depends on returns
// false.
TEST_F(ValueSets, InvalidateDependantsMarksWhatDependsOnAColumn) {
  StoreInput(4.0, kChart);
  double value = 0.0;
  ASSERT_TRUE(asset->GetRaw(u"Twice", nullptr, &value, kChart));
  EXPECT_TRUE(asset->InvalidateDependants(u"Input", kChart));
  EXPECT_TRUE(asset->GetValueRecord(twice, false, kChart, true)->HasFlag(RECORD_FLAG_PENDING));
  EXPECT_FALSE(asset->GetValueRecord(twice, false, kOwn, true)->HasFlag(RECORD_FLAG_PENDING));
  EXPECT_FALSE(asset->InvalidateDependants(u"Counter", kChart)) << "nothing depends on it";
}

// A new key's records start without a value. Removal succeeds once per key and is refused for the
// own key under either name. Indices outside 0 to 3 return null.
TEST_F(ValueSets, OwnerKeysComeAndGoExceptTheOwnOne) {
  EXPECT_FALSE(asset->HasOwnerKey(kChart));
  const CValueRecord* record = asset->GetValueRecord(counter, false, kChart, true);
  ASSERT_NE(record, nullptr);
  EXPECT_TRUE(asset->HasOwnerKey(kChart)) << "made from the templates on first use";
  EXPECT_FALSE(record->HasFlag(RECORD_FLAG_HAS_VALUE));
  EXPECT_TRUE(asset->RemoveOwnerKey(kChart));
  EXPECT_FALSE(asset->RemoveOwnerKey(kChart));
  EXPECT_FALSE(asset->RemoveOwnerKey(kOwn));
  EXPECT_FALSE(asset->RemoveOwnerKey(OWN_OWNER_KEY));
  EXPECT_TRUE(asset->HasOwnerKey(kOwn));
  EXPECT_EQ(asset->GetValueRecord(4, false, kOwn, true), nullptr) << "no fifth column";
  EXPECT_EQ(asset->GetValueRecord(-1, false, kOwn, true), nullptr);
}

// A column added later appears in every existing key without a value, and stored values stay with
// their columns. Removing column 0 shifts the rest down, so index input now reaches Twice, which
// was never calculated under kChart.
TEST_F(ValueSets, ColumnsAddedAndRemovedStayAlignedInEveryKey) {
  StoreInput(1.0, kOwn);
  StoreInput(2.0, kChart);
  const int extra = instance.assets.AddColumn(std::make_unique<FakeColumn>(u"Extra", nullptr));
  EXPECT_EQ(ValueOf(asset->GetValueRecord(input, false, kChart, true)), 2.0);
  EXPECT_FALSE(asset->GetValueRecord(extra, false, kChart, true)->HasFlag(RECORD_FLAG_HAS_VALUE));
  asset->RemoveColumn(input);
  EXPECT_FALSE(asset->GetValueRecord(input, false, kChart, false)->HasFlag(RECORD_FLAG_HAS_VALUE))
      << "the next column moved up";
}

// A column flagged COLUMN_FLAG_SELECTOR names another column through currentChoice. With the last
// GetValueRecord argument true, or through GetField, the chosen record is returned. With false, or
// when the choice names no column, the selector's own record is returned.
TEST_F(ValueSets, ASelectorStandsForTheColumnItChose) {
  auto selectorColumn = std::make_unique<FakeColumn>(u"Model Selector", [](CSymbol*, int, CFieldValue& out) {
    out.SetDouble(42.0);
    return true;
  });
  FakeColumn* selectorObject = selectorColumn.get();
  const int selector = instance.assets.AddColumn(std::move(selectorColumn), COLUMN_FLAG_SELECTOR | COLUMN_FLAG_HIDDEN);

  // Without a choice the selector is its own record.
  EXPECT_EQ(asset->GetValueRecord(selector, false, kOwn, true), asset->GetValueRecord(selector, false, kOwn, false));

  selectorObject->currentChoice = u"Input";
  EXPECT_EQ(asset->GetValueRecord(selector, false, kOwn, true), asset->GetValueRecord(input, false, kOwn, false));
  EXPECT_EQ(asset->GetField(u"Model Selector", false, kOwn), asset->GetValueRecord(input, false, kOwn, false));

  // Calculating the selector runs the selector itself; its result lands in the chosen record.
  EXPECT_TRUE(asset->CalculateIfStale(selector, kOwn));
  EXPECT_EQ(selectorObject->calculations, 1);
  EXPECT_EQ(ValueOf(asset->GetValueRecord(input, false, kOwn, false)), 42.0);
  EXPECT_FALSE(asset->GetValueRecord(selector, false, kOwn, false)->HasFlag(RECORD_FLAG_HAS_VALUE));

  selectorObject->currentChoice = u"No Such Column";
  EXPECT_EQ(asset->GetValueRecord(selector, false, kOwn, true), asset->GetValueRecord(selector, false, kOwn, false));
}

// CopyValueRecord returns 1. The flags are exactly HAS_VALUE from the store plus PENDING from
// MarkColumnPending.
TEST_F(ValueSets, CopyValueRecordTakesCountFlagsAndValues) {
  StoreInput(6.5, kOwn);
  asset->MarkColumnPending(input, kOwn, 2);
  CValueRecord copy;
  EXPECT_EQ(asset->CopyValueRecord(input, false, kOwn, &copy), 1);
  EXPECT_EQ(copy.NewBarCount(), 2);
  EXPECT_EQ(copy.Flags(), RECORD_FLAG_HAS_VALUE | RECORD_FLAG_PENDING);
  EXPECT_EQ(ValueOf(&copy), 6.5);
}

// The inner GetRaw on the column being calculated fails instead of starting the calculation again.
// So the column runs once and CalculateIfStale reports failure.
TEST_F(ValueSets, AColumnThatReadsItselfDoesNotRecurseForever) {
  const int selfish = instance.assets.AddColumn(std::make_unique<FakeColumn>(u"Selfish", [](CSymbol* s, int key, CFieldValue& out) {
    double mine = 0.0;
    if (!s->GetRaw(u"Selfish", nullptr, &mine, key)) return false;
    out.SetDouble(mine + 1.0);
    return true;
  }));
  EXPECT_FALSE(asset->CalculateIfStale(selfish, kOwn));
  EXPECT_EQ(instance.assets.Column(selfish).calculations, 1);
}

// --- continuous calculation ---

class Continuous : public ValueSets {};

// When Begin returns false, End follows directly and the column is never calculated.
TEST_F(Continuous, ABeginThatDeclinesGetsEndOnly) {
  RecordingSink sink;
  sink.beginAnswer = false;
  asset->CalculateContinuos(twice, &sink, kChart);
  EXPECT_EQ(sink.log, (std::vector<std::string>{"Begin 77", "End 77"}));
  EXPECT_EQ(instance.assets.Column(twice).calculations, 0);
}

// A sink that asks for nothing more after its first value gets one pass. Its result raises no
// notice because the key is kChart.
TEST_F(Continuous, OnValueDecliningAtOnceGetsExactlyOneCalculation) {
  RecordingSink sink;
  asset->CalculateContinuos(counter, &sink, kChart);
  EXPECT_EQ(sink.log, (std::vector<std::string>{"Begin 77", "OnValue 77 ok", "End 77"}));
  EXPECT_EQ(instance.assets.Column(counter).calculations, 1);
  EXPECT_TRUE(instance.notices.empty()) << "a chart's key is not announced";
}

// The hook runs between passes and stores the next input under kChart, which marks Twice pending
// there. Inputs 1, 2 and 3 give 2, 4 and 6 over the three passes that moreAnswers 2 allows.
TEST_F(Continuous, EveryPassReadsTheWhatIfValueTheSinkSetBeforeIt) {
  RecordingSink sink;
  sink.moreAnswers = 2;
  double next = 1.0;
  StoreInput(next, kChart);
  sink.beforeNextPass = [&] { StoreInput(++next, kChart); };
  asset->CalculateContinuos(twice, &sink, kChart);
  EXPECT_EQ(sink.log, (std::vector<std::string>{"Begin 77", "OnValue 77 ok", "OnValue 77 ok", "OnValue 77 ok",
                                                "End 77"}));
  EXPECT_EQ(sink.values, (std::vector<double>{2.0, 4.0, 6.0}));
  EXPECT_TRUE(instance.notices.empty());
  EXPECT_EQ(ValueOf(asset->GetValueRecord(twice, false, kChart, true)), 6.0) << "the last pass's result stays";
}

// Unlike CalculateColumns, each pass calculates a failed column again: moreAnswers 1 gives two
// failed passes.
TEST_F(Continuous, FailedPassesAreReportedAndCalculatedAgain) {
  RecordingSink sink;
  sink.moreAnswers = 1;
  asset->CalculateContinuos(failing, &sink, kChart);
  EXPECT_EQ(sink.log, (std::vector<std::string>{"Begin 77", "OnValue 77 failed", "OnValue 77 failed", "End 77"}));
  EXPECT_EQ(instance.assets.Column(failing).calculations, 2);
}

// The log holds one OnValue per pass plus Begin and End.
TEST_F(Continuous, ASinkThatAlwaysAsksAgainIsStoppedAtTheBound) {
  RecordingSink sink;
  sink.alwaysMore = true;
  asset->CalculateContinuos(counter, &sink, kChart);
  EXPECT_EQ(instance.assets.Column(counter).calculations, MAX_CONTINUOUS_PASSES);
  ASSERT_FALSE(sink.log.empty());
  EXPECT_EQ(sink.log.front(), "Begin 77");
  EXPECT_EQ(sink.log.back(), "End 77");
  EXPECT_EQ(sink.log.size(), static_cast<std::size_t>(MAX_CONTINUOUS_PASSES) + 2);
}

// Column 99 does not exist, and CalculateContinuousOn gets a null symbol. Whatever Begin answers,
// the sink still gets Begin and End with no OnValue.
TEST_F(Continuous, AMissingColumnOrSymbolGetsBeginAndEndOnly) {
  for (const bool beginAnswer : {true, false}) {
    RecordingSink missingColumn;
    missingColumn.beginAnswer = beginAnswer;
    asset->CalculateContinuos(99, &missingColumn, kChart);
    EXPECT_EQ(missingColumn.log, (std::vector<std::string>{"Begin 77", "End 77"}));

    RecordingSink missingSymbol;
    missingSymbol.beginAnswer = beginAnswer;
    CalculateContinuousOn(nullptr, twice, &missingSymbol, kChart);
    EXPECT_EQ(missingSymbol.log, (std::vector<std::string>{"Begin 77", "End 77"}));
  }
  RecordingSink present;
  CalculateContinuousOn(asset, counter, &present, kChart);
  EXPECT_EQ(present.log, (std::vector<std::string>{"Begin 77", "OnValue 77 ok", "End 77"}));
}

}  // namespace
