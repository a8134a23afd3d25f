// The group's queries and commands about values and columns: field values (a position's net
// holding among them), the user's inputs and model choices, aggregation, owner keys.

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/events/CalcContinuousSink.h"
#include "engine/persistence/ColumnInputs.h"
#include "platform/registry/Registry.h"
#include "tests/engine/groups/GroupTestSupport.h"

namespace {

using Names = std::vector<std::u16string>;

// The stored "Factor" of a column, or -1 when none is stored.
double StoredFactor(const char16_t* pszColumn) {
  // LoadColumnInputs is handed this one-entry list naming the input to read, so the -1 put here is
  // what GetAt(0) gives back when nothing is stored for the column.
  CFieldValueList inputs;
  inputs.Add(MakeDoubleValue(u"Factor", nullptr, -1.0));
  LoadColumnInputs(COLUMN_INPUTS_REGISTRY_PATH, pszColumn, inputs);
  return inputs.GetAt(0).DoubleValue();
}

// One entry named "Factor" matches the input every test column scales by, so the same list serves
// SetIndicatorInput and the direct SaveColumnInputs calls that plant values behind the group's
// back.
CFieldValueList FactorInputs(double dFactor) {
  CFieldValueList inputs;
  inputs.Add(MakeDoubleValue(u"Factor", nullptr, dFactor));
  return inputs;
}

// Each test starts with one asset, SPX, and a call and a put at strike 100 on it, quoted at 50, 4
// and 6; the expected values below come from these three prices.
class GroupValues : public ::testing::Test {
 protected:
  GroupValues() {
    engine.Asset().AddAssetSymbol(u"SPX", 3, 1, true, false, 0, 1.0);
    // As in SymbolListTest's rows, the argument after the expiration is the option type: 0 here
    // for the call, 1 for the put below.
    engine.Options().AddOptionSymbol(u"SPX C100", 3, 1, u"SPX", 0, 0, true, false, 0, 100.0, 100.0);
    engine.Options().AddOptionSymbol(u"SPX P100", 3, 1, u"SPX", 0, 1, true, false, 0, 100.0, 100.0);
    Quote(*engine.Asset().FindSymbol(u"SPX"), 50.0);
    Quote(*engine.Options().FindSymbol(u"SPX C100"), 4.0);
    Quote(*engine.Options().FindSymbol(u"SPX P100"), 6.0);
    // Drops whatever the setup posted, so each test counts only the requests its own calls
    // schedule.
    engine.requests.clear();
  }

  // Declared before the engine, so the temporary registry is in place before the engine is built
  // and still in place until the engine is destroyed.
  CTempRegistry registry;
  CTestInstance engine;
};

TEST_F(GroupValues, FieldValuesOfRowsTemplatesAndSelectors) {
  CValueRecord record;
  // Calculated on request, and only then.
  ASSERT_TRUE(engine.Options().GetFieldValue(u"SPX P100", u"Last", &record, false, -1));
  EXPECT_FALSE(record.HasFlag(RECORD_FLAG_HAS_VALUE));
  ASSERT_TRUE(engine.Options().GetFieldValue(u"SPX P100", u"Last", &record, true, -1));
  EXPECT_TRUE(record.HasFlag(RECORD_FLAG_HAS_VALUE));
  EXPECT_EQ(record.Values().GetAt(0).DoubleValue(), 6.0);
  // No name: the first row in name order.
  ASSERT_TRUE(engine.Options().GetFieldValue(nullptr, u"Last", &record, true, -1));
  EXPECT_EQ(record.Values().GetAt(0).DoubleValue(), 4.0);
  // A selector answers the record of the model it chose.
  ASSERT_TRUE(engine.Options().GetFieldValue(u"SPX C100", u"Model Price", &record, true, -1));
  EXPECT_EQ(record.Values().GetAt(0).DoubleValue(), 50.0);  // "Model A": the asset's last
  // Passing false only switches the model. The read that follows asks for calculation, and that is
  // what brings in Model B's 4.
  ASSERT_TRUE(engine.Options().SelectColumnChoice(u"Model Price", u"Model B", false));
  ASSERT_TRUE(engine.Options().GetFieldValue(u"SPX C100", u"Model Price", &record, true, -1));
  EXPECT_EQ(record.Values().GetAt(0).DoubleValue(), 4.0);  // "Model B": the option's own last

  EXPECT_FALSE(engine.Options().GetFieldValue(u"No Such Row", u"Last", &record, true, -1));
  EXPECT_FALSE(engine.Options().GetFieldValue(u"SPX C100", u"No Such Column", &record, true, -1));

  // A group without rows answers the column's template.
  record.SetFlags(RECORD_FLAG_FAILED);
  // The Positions group has no rows in this fixture, so the only thing it can answer is the
  // column's output template with its single "Units" field.
  ASSERT_TRUE(engine.Positions().GetFieldValue(nullptr, u"Total Units", &record, true, -1));
  EXPECT_EQ(record.Flags(), 0u);
  ASSERT_EQ(record.Values().Size(), 1);
  EXPECT_EQ(std::u16string(record.Values().GetAt(0).Name()), u"Units");
}

TEST_F(GroupValues, AColumnNameThatNamesAPositionAnswersTheNetHolding) {
  auto pPosition = std::make_unique<CTestPosition>(u"Pos1", &engine.Positions());
  // The holding is -3 units at 4.25 of SPX C100; the Options group finds it below by using the
  // position's name where a column name would go.
  pPosition->holdings[u"SPX C100"] = {-3, 4.25};
  ASSERT_TRUE(engine.Positions().AddSymbol(std::move(pPosition), true, false, 0));

  CValueRecord record;
  ASSERT_TRUE(engine.Options().GetFieldValue(u"SPX C100", u"Pos1", &record, true, -1));
  EXPECT_EQ(record.Values().FindByName(u"Units").IntValue(), -3);
  EXPECT_EQ(record.Values().FindByName(u"Price").DoubleValue(), 4.25);
  EXPECT_TRUE(record.HasFlag(RECORD_FLAG_HAS_VALUE));
  // Pos1 holds nothing of SPX P100, so the lookup fails rather than answering zero units.
  EXPECT_FALSE(engine.Options().GetFieldValue(u"SPX P100", u"Pos1", &record, true, -1));  // holds none
  EXPECT_FALSE(engine.Options().GetFieldValue(u"SPX C100", u"Pos2", &record, true, -1));
  // SPX C100 is not a row of the Positions group, so the position name does not help there.
  EXPECT_FALSE(engine.Positions().GetFieldValue(u"SPX C100", u"Pos1", &record, true, -1));
  // A position row that keeps no holdings answers nothing.
  ASSERT_TRUE(
      engine.Positions().AddSymbol(std::make_unique<CPositionSymbol>(u"Pos3", &engine.Positions(), 0), true, false, 0));
  // A plain CPositionSymbol does not carry the test's holdings map, and the lookup fails even from
  // the Asset group.
  EXPECT_FALSE(engine.Asset().GetFieldValue(u"SPX", u"Pos3", &record, true, -1));
}

TEST_F(GroupValues, AChangedInputIsSavedRestartsTheColumnAndSchedules) {
  engine.Asset().SetActiveIndicator({u"Scaled Last", u"Scaled Twice"});
  engine.Asset().CalculateSymbol(u"SPX");
  engine.requests.clear();
  // Scaled Twice reads Scaled Last, and both factors start at 1, so 50 here is SPX's last
  // unchanged.
  ASSERT_EQ(ValueOf(engine.Asset(), u"SPX", u"Scaled Twice"), 50.0);

  // The first call after the column was added counts as a change, even with the same values.
  ASSERT_TRUE(engine.Asset().SetIndicatorInput(u"Scaled Last", FactorInputs(1.0)));
  EXPECT_EQ(StoredFactor(u"Scaled Last"), 1.0);
  // RESTART must reach Scaled Twice too, because it depends on Scaled Last. "Last" feeds them but
  // depends on neither, so it stays untouched.
  const unsigned restarted = RECORD_FLAG_PENDING | RECORD_FLAG_RESTART;
  EXPECT_EQ(FlagsOf(engine.Asset(), u"SPX", u"Scaled Last") & restarted, restarted);
  EXPECT_EQ(FlagsOf(engine.Asset(), u"SPX", u"Scaled Twice") & restarted, restarted);
  EXPECT_EQ(FlagsOf(engine.Asset(), u"SPX", u"Last") & restarted, 0u);
  EXPECT_EQ(engine.requests.size(), 1u);

  // The same values again: nothing saved, nothing scheduled.
  engine.Serve();
  // This writes 9 straight into storage. Setting 1.0 again then leaves the 9 in place, which shows
  // the group compares against its own current inputs and not against what is stored.
  SaveColumnInputs(COLUMN_INPUTS_REGISTRY_PATH, u"Scaled Last", FactorInputs(9.0));
  ASSERT_TRUE(engine.Asset().SetIndicatorInput(u"Scaled Last", FactorInputs(1.0)));
  EXPECT_EQ(StoredFactor(u"Scaled Last"), 9.0);
  EXPECT_TRUE(engine.requests.empty());

  // A new value is saved and reaches the dependants once they are calculated.
  ASSERT_TRUE(engine.Asset().SetIndicatorInput(u"Scaled Last", FactorInputs(3.0)));
  EXPECT_EQ(StoredFactor(u"Scaled Last"), 3.0);
  // Only SPX was calculated. Scaled Last is 50 × 3 = 150, and Scaled Twice multiplies that by its
  // own factor of 1, giving 150.
  EXPECT_EQ(engine.Serve(), Names{u"SPX"});
  EXPECT_EQ(ValueOf(engine.Asset(), u"SPX", u"Scaled Twice"), 150.0);

  // An unknown column is refused rather than creating stored inputs for it.
  EXPECT_FALSE(engine.Asset().SetIndicatorInput(u"No Such Column", FactorInputs(2.0)));
}

TEST_F(GroupValues, AChoiceInputAlwaysCountsAsAChange) {
  CFieldValueList inputs;
  ASSERT_TRUE(engine.Options().GetColumnInputs(u"Choice Column", inputs));
  // The two inputs are the "Factor" and the choice input "Price".
  ASSERT_EQ(inputs.Size(), 2);
  ASSERT_TRUE(engine.Options().SetIndicatorInput(u"Choice Column", inputs));
  engine.Options().SetActiveSymbol({u"SPX C100"});
  engine.requests.clear();
  SaveColumnInputs(COLUMN_INPUTS_REGISTRY_PATH, u"Choice Column", FactorInputs(9.0));
  // Unlike the plain Factor case above, identical inputs are still saved, overwriting the planted
  // 9 with 1.0, and one calculation is scheduled.
  ASSERT_TRUE(engine.Options().SetIndicatorInput(u"Choice Column", inputs));  // the same again
  EXPECT_EQ(StoredFactor(u"Choice Column"), 1.0);
  EXPECT_EQ(engine.requests.size(), 1u);
}

TEST_F(GroupValues, InputsOfASelectorAreThoseOfItsModel) {
  // The selector has no inputs of its own here. They go to the model it currently points at,
  // "Model A", and are stored under that model's name.
  ASSERT_TRUE(engine.Options().SetIndicatorInput(u"Model Price", FactorInputs(2.0)));
  EXPECT_EQ(StoredFactor(u"Model A"), 2.0);
  CFieldValueList inputs;
  ASSERT_TRUE(engine.Options().GetColumnInputs(u"Model A", inputs));
  EXPECT_EQ(inputs.GetAt(0).DoubleValue(), 2.0);
  EXPECT_FALSE(engine.Options().GetColumnInputs(u"No Such Column", inputs));
}

TEST(GroupColumns, AColumnComesUpWithTheUsersStoredInputs) {
  CTempRegistry registry;
  // The input is stored before the engine exists, so the column is built with factor 4: 2.5 × 4 =
  // 10.
  SaveColumnInputs(COLUMN_INPUTS_REGISTRY_PATH, u"Scaled Last", FactorInputs(4.0));
  CTestInstance engine;
  engine.Asset().AddAssetSymbol(u"SPX", 3, 1, true, false, 0, 1.0);
  Quote(*engine.Asset().FindSymbol(u"SPX"), 2.5);
  CValueRecord record;
  ASSERT_TRUE(engine.Asset().GetFieldValue(u"SPX", u"Scaled Last", &record, true, -1));
  EXPECT_EQ(record.Values().GetAt(0).DoubleValue(), 10.0);
  CFieldValueList inputs;
  // "Last" had nothing stored, so it shows its default factor of 1.
  ASSERT_TRUE(engine.Asset().GetColumnInputs(u"Last", inputs));
  EXPECT_EQ(inputs.GetAt(0).DoubleValue(), 1.0);
}

TEST_F(GroupValues, ModelChoices) {
  Names choices;
  std::u16string strCurrent;
  ASSERT_TRUE(engine.Options().GetColumnChoices(u"Model Price", choices, strCurrent));
  EXPECT_EQ(choices, (Names{u"Model A", u"Model B"}));
  EXPECT_EQ(strCurrent, u"Model A");
  // Delta is a column but not a selector, so it has no choices to list.
  EXPECT_FALSE(engine.Options().GetColumnChoices(u"Delta", choices, strCurrent));
  EXPECT_FALSE(engine.Options().GetColumnChoices(u"No Such Column", choices, strCurrent));

  // A new choice marks what depends on the selector and, when asked, schedules.
  engine.Options().SetActiveIndicator({u"Delta"});
  engine.Options().SetActiveSymbol({u"SPX C100", u"SPX P100"});
  engine.Serve();
  // Under Model A, Delta follows the asset's last of 50.
  EXPECT_EQ(ValueOf(engine.Options(), u"SPX C100", u"Delta"), 50.0);
  EXPECT_TRUE(engine.Options().SelectColumnChoice(u"Model Price", u"Model B", true));
  EXPECT_TRUE(FlagsOf(engine.Options(), u"SPX C100", u"Delta") & RECORD_FLAG_PENDING);
  // Both active rows are recalculated. Under Model B each follows its own last: 4 for the call, 6
  // for the put.
  EXPECT_EQ(engine.Serve(), (Names{u"SPX C100", u"SPX P100"}));
  EXPECT_EQ(ValueOf(engine.Options(), u"SPX C100", u"Delta"), 4.0);
  EXPECT_EQ(ValueOf(engine.Options(), u"SPX P100", u"Delta"), 6.0);

  // A choice the selector does not offer is refused, and the current choice stays "Model B", as
  // checked below.
  EXPECT_FALSE(engine.Options().SelectColumnChoice(u"Model Price", u"Model C", false));
  EXPECT_FALSE(engine.Options().SelectColumnChoice(u"No Such Column", u"Model A", false));
  ASSERT_TRUE(engine.Options().GetColumnChoices(u"Model Price", choices, strCurrent));
  EXPECT_EQ(strCurrent, u"Model B");
}

TEST_F(GroupValues, ColumnNamesLeaveHiddenColumnsOut) {
  Names byName;
  engine.Options().GetColumnNames(byName, false);
  // The hidden selector and its two models are absent from the list. This call sorts by name; the
  // one below keeps id order.
  EXPECT_EQ(byName,
            (Names{u"Bid", u"Choice Column", u"Delta", u"Expiration Date", u"Last", u"Option Type", u"Strike"}));
  Names byId;
  engine.Options().GetColumnNames(byId, true);
  EXPECT_EQ(byId, (Names{u"Last", u"Bid", u"Delta", u"Choice Column", u"Strike", u"Expiration Date", u"Option Type"}));
  std::u16string strDescription = u"old";
  // A hidden column still answers its description.
  EXPECT_TRUE(engine.Options().GetColumnDescription(u"Model Price", strDescription));
  EXPECT_FALSE(engine.Options().GetColumnDescription(u"No Such Column", strDescription));
}

TEST_F(GroupValues, AggregateOverThePositions) {
  CValueRecord record;
  // With no rows there is nothing to aggregate, so the call fails.
  EXPECT_FALSE(engine.Positions().AggregateColumn(u"Total Units", &record, -1));  // no rows
  for (const char16_t* pszName : {u"Pos1", u"Pos2", u"Pos3"}) {
    ASSERT_TRUE(
        engine.Positions().AddSymbol(std::make_unique<CTestPosition>(pszName, &engine.Positions()), true, false, 0));
  }
  // A copy of the column's output template gives a record of the right shape, a single int
  // "Units", to fill in.
  CValueRecord units = *engine.Positions().GetColumnAt(engine.Positions().GetColumnIndex(u"Total Units"))->GetOutputs();
  units.Values().MutableAt(0)->SetInt(5);
  // With no row name the value goes to all three rows, since the sum below counts Pos1 and Pos3 at
  // 5. Pos2 is then set to -2, and the unknown row is ignored without any effect.
  engine.Positions().SetFieldValue(nullptr, u"Total Units", &units, -1, false);
  units.Values().MutableAt(0)->SetInt(-2);
  engine.Positions().SetFieldValue(u"Pos2", u"Total Units", &units, -1, false);
  engine.Positions().SetFieldValue(u"No Such Row", u"Total Units", &units, -1, false);

  ASSERT_TRUE(engine.Positions().AggregateColumn(u"Total Units", &record, -1));
  // 5 (Pos1) + (-2) (Pos2) + 5 (Pos3) = 8.
  EXPECT_EQ(record.Values().GetAt(0).IntValue(), 5 - 2 + 5);
  EXPECT_TRUE(record.HasFlag(RECORD_FLAG_HAS_VALUE));
  EXPECT_FALSE(engine.Positions().AggregateColumn(u"Point Value", &record, -1));  // does not aggregate
  EXPECT_FALSE(engine.Positions().AggregateColumn(u"No Such Column", &record, -1));
}

TEST_F(GroupValues, OwnerKeysKeepWhatIfValuesApart) {
  // Adding a key to the group adds it to every existing row, as both options show.
  engine.Options().AddOwnerKey(5);
  for (const char16_t* pszName : {u"SPX C100", u"SPX P100"}) {
    EXPECT_TRUE(engine.Options().FindSymbol(pszName)->HasOwnerKey(5));
  }
  CValueRecord whatIf = *engine.Options().GetColumnAt(engine.Options().GetColumnIndex(u"Bid"))->GetOutputs();
  whatIf.Values().MutableAt(0)->SetDouble(1.5);
  // The what-if bid of 1.5 goes only to the record under key 5. The read under key -1, the row's
  // own key, still finds no value.
  engine.Options().SetFieldValue(u"SPX C100", u"Bid", &whatIf, 5, false);
  CValueRecord record;
  ASSERT_TRUE(engine.Options().GetFieldValue(u"SPX C100", u"Bid", &record, false, 5));
  EXPECT_EQ(record.Values().GetAt(0).DoubleValue(), 1.5);
  ASSERT_TRUE(engine.Options().GetFieldValue(u"SPX C100", u"Bid", &record, false, -1));
  EXPECT_FALSE(record.HasFlag(RECORD_FLAG_HAS_VALUE));

  engine.Options().RemoveOwnerKey(5);
  // Key 0 is the rows' own key, and removing it leaves it in place.
  engine.Options().RemoveOwnerKey(0);  // the rows' own key stays
  EXPECT_FALSE(engine.Options().FindSymbol(u"SPX C100")->HasOwnerKey(5));
  EXPECT_TRUE(engine.Options().FindSymbol(u"SPX C100")->HasOwnerKey(0));

  EXPECT_TRUE(engine.Options().SetSymbolOwner(u"SPX P100", 9));
  EXPECT_EQ(engine.Options().FindSymbol(u"SPX P100")->GetOwnerKey(), 9);
  EXPECT_FALSE(engine.Options().SetSymbolOwner(u"No Such Row", 9));
  // A null name succeeds while the group has rows, and SPX C100 takes the new key. The Positions
  // group has no rows, so there it fails.
  EXPECT_TRUE(engine.Options().SetSymbolOwner(nullptr, 4));
  EXPECT_EQ(engine.Options().FindSymbol(u"SPX C100")->GetOwnerKey(), 4);
  EXPECT_FALSE(engine.Positions().SetSymbolOwner(nullptr, 4));
}

class CountingSink final : public ICalcContinuousSink {
 public:
  // The comma operator counts the call and then answers true, letting the calculation go on to its
  // values.
  bool Begin(int) override { return ++begins, true; }
  bool OnValue(int, CValueRecord* pRecord, bool) override {
    values.push_back(pRecord->Values().GetAt(0).DoubleValue());
    // Returning false after each value is why the run below records a single 4 even though 3 is
    // passed.
    return false;
  }
  void End(int) override { ++ends; }
  int begins = 0;
  int ends = 0;
  std::vector<double> values;
};

TEST_F(GroupValues, AContinuousCalculationOfAMissingRowOrColumnOnlyBeginsAndEnds) {
  CountingSink sink;
  // A missing row or column still gets a Begin and End pair, with no value in between.
  engine.Options().CalculateContinuous(u"No Such Row", u"Last", &sink, 3);
  engine.Options().CalculateContinuous(u"SPX C100", u"No Such Column", &sink, 3);
  EXPECT_EQ(sink.begins, 2);
  EXPECT_EQ(sink.ends, 2);
  EXPECT_TRUE(sink.values.empty());
  engine.Options().CalculateContinuous(u"SPX C100", u"Last", &sink, 3);
  EXPECT_EQ(sink.values, std::vector<double>{4.0});
  EXPECT_EQ(sink.ends, 3);
}

}  // namespace

namespace {

TEST_F(GroupValues, AddingAndRemovingColumnsKeepsIndicesAligned) {
  CQXIndicatorsGroup& options = engine.Options();
  const int nColumns = options.GetColumnCount();
  EXPECT_FALSE(options.AddColumn(nullptr));
  // The column object is already in the group under that name, so adding it again is refused and
  // the count stays the same.
  EXPECT_FALSE(options.AddColumn(options.GetColumnAt(options.GetColumnIndex(u"Bid"))));  // the name is taken
  EXPECT_EQ(options.GetColumnCount(), nColumns);

  options.SetActiveIndicator({u"Bid", u"Strike", u"Last"});
  const int nBid = options.GetColumnIndex(u"Bid");
  const int nStrike = options.GetColumnIndex(u"Strike");
  ASSERT_LT(nBid, nStrike);
  engine.columnEvents.clear();
  ASSERT_TRUE(options.RemoveColumn(u"Bid"));
  EXPECT_FALSE(options.RemoveColumn(u"Bid"));
  // One notification of the option kind follows the successful removal; the failed second removal
  // adds none.
  EXPECT_EQ(engine.columnEvents, std::vector<int>{COLUMN_KIND_OPTION});
  EXPECT_EQ(options.GetColumnCount(), nColumns - 1);
  EXPECT_EQ(options.GetTemplates().size(), static_cast<std::size_t>(nColumns - 1));
  // Strike came after Bid, so its index moves down by one, and the templates shrink to match the
  // columns.
  EXPECT_EQ(options.GetColumnIndex(u"Strike"), nStrike - 1);
  // Bid's entry as a dependant of "RawBid" goes away with the column.
  EXPECT_EQ(options.GetDependants(u"RawBid", COLUMN_KIND_OPTION), nullptr);
  // After the removal, no active index may point at the old last position, which no longer exists.
  for (const int nActive : options.GetActiveColumns()) EXPECT_NE(nActive, nColumns - 1);

  // Every row's records moved with the columns: "Strike" is still read from its own record.
  options.CalculateSymbol(u"SPX C100");
  EXPECT_EQ(ValueOf(options, u"SPX C100", u"Strike"), 100.0);
  EXPECT_EQ(ValueOf(options, u"SPX C100", u"Last"), 4.0);

  // Removing every column also empties the active list.
  options.RemoveAllColumns();
  EXPECT_EQ(options.GetColumnCount(), 0);
  EXPECT_TRUE(options.GetActiveColumns().empty());
}

}  // namespace
