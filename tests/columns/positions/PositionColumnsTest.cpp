// The position columns in a positions group: what each class declares, what it stores on a
// position, which quotes make it pending, and its summary over the positions of the group.

#include <gtest/gtest.h>

#include <cfloat>
#include <string>
#include <vector>

#include "columns/descriptions/ColumnDescriptions.h"
#include "columns/positions/PositionColumns.h"
#include "columns/registry/ColumnPrototypeRegistry.h"
#include "engine/symbols/Symbol.h"
#include "tests/engine/figures/support/PositionFiguresFixture.h"

namespace {

// P is the kind used for every registry lookup and expected in each dependency pair. H, C and G
// are flag bits combined in the table below, and the flags word must match exactly: "Gross Out
// Simple" expects H | G and no other bit.
constexpr int P = COLUMN_KIND_POSITION;
constexpr unsigned H = COLUMN_FLAG_HIDDEN;
constexpr unsigned C = COLUMN_FLAG_CLEAR_ON_FAIL;
constexpr unsigned G = COLUMN_FLAG_AGGREGATE;
constexpr int kDouble = FIELD_TYPE_DOUBLE;
constexpr int kMoney = DISPLAY_FORMAT_ACCOUNTING;

// One expected output of a column class, in declaration order. When described is true, the
// output's description must equal the class description; otherwise it must be null or empty.
struct tagOUTPUT {
  const char16_t* name;
  int type;
  int format;
  bool described;
};

// The expected registration of one position column class: its name, its id, its whole flags word
// and its outputs.
struct tagCLASS {
  const char16_t* name;
  int id;
  unsigned flags;
  std::vector<tagOUTPUT> outputs;
};

// Scans every position-kind prototype and compares names exactly, so names differing only in
// spacing are told apart. Returns nullptr when none matches, and callers assert on that before
// they dereference.
const CIndicatorColumnBase* FindPrototype(const CColumnPrototypeRegistry& registry, std::u16string_view name) {
  std::vector<IIndicatorColumn*> vColumns;
  registry.GetPrototypes(P, vColumns);
  for (IIndicatorColumn* pColumn : vColumns) {
    const auto* pBase = static_cast<const CIndicatorColumnBase*>(pColumn);
    if (name == pBase->GetName()) return pBase;
  }
  return nullptr;
}

// Calls GetDependency with index 0, 1, 2 and so on until it returns false, collecting the pairs in
// order. Each name is copied into a u16string as it is read.
std::vector<std::pair<int, std::u16string>> DependenciesOf(const CIndicatorColumnBase& column) {
  std::vector<std::pair<int, std::u16string>> vOut;
  int nKind = 0;
  const char16_t* pszName = nullptr;
  for (unsigned i = 0; column.GetDependency(i, &nKind, &pszName); ++i) vOut.emplace_back(nKind, pszName);
  return vOut;
}

}  // namespace

// "Theoretical P&L" (id 12) and "Theoretical  P&L" with two spaces (id 13) are distinct classes,
// and each is found separately by the exact-name lookup.
TEST(PositionColumnClasses, NamesIdsFlagsAndOutputs) {
  const tagCLASS kClasses[] = {
      {u"Position Status", 0, C, {{u"Position Status", FIELD_TYPE_STRING, 0, true}}},
      {u"Position ID", 1, 0, {{u"Position ID", FIELD_TYPE_STRING, 0, true}}},
      {u"Gross In Actual", 2, G, {{u"Gross In Actual", kDouble, kMoney, true}}},
      {u"Gross Out Actual", 3, G, {{u"Gross Out Actual", kDouble, kMoney, true}}},
      {u"Gross P&L", 4, G, {{u"Gross P&L", kDouble, kMoney, true}}},
      {u"Max Gain-Loss", 5, G, {{u"Max Gain", kDouble, kMoney, false}, {u"Max Loss", kDouble, kMoney, false}}},
      {u"Position Delta$", 6, G, {{u"Position Delta$", kDouble, 0, true}}},
      {u"Position Gamma$", 7, G, {{u"Position Gamma$", kDouble, 0, true}}},
      {u"Position Theta$", 8, G, {{u"Position Theta$", kDouble, 0, true}}},
      {u"Position Vega$", 9, G, {{u"Position Vega$", kDouble, 0, true}}},
      {u"Days to Near Expiration", 10, G, {{u"Days to Near Expiration", FIELD_TYPE_INT, 0, true}}},
      {u"Days to Far Expiration", 11, G, {{u"Days to Far Expiration", FIELD_TYPE_INT, 0, true}}},
      {u"Theoretical P&L", 12, H, {{u"Simple P&L", kDouble, kMoney, false}, {u"Complex P&L", kDouble, kMoney, false}}},
      {u"Theoretical  P&L", 13, H, {{u"Theoretical  P&L", kDouble, kMoney, true}}},
      {u"Position Description", 14, H, {{u"Position Description", FIELD_TYPE_STRING, 0, true}}},
      {u"Initial Margin", 15, H, {{u"Initial Margin", kDouble, kMoney, true}}},
      {u"Gross Out Simple", 16, H | G, {{u"Gross Out Simple", kDouble, kMoney, true}}},
      {u"Gross Out Complex", 17, H | G, {{u"Gross Out Complex", kDouble, kMoney, true}}},
  };
  CColumnPrototypeRegistry registry;
  RegisterPositionColumns(registry);
  std::vector<IIndicatorColumn*> vAll;
  registry.GetPrototypes(P, vAll);
  // The table must list every registered position class, so adding a class means adding a row here
  // or this count fails.
  EXPECT_EQ(vAll.size(), std::size(kClasses));
  for (const tagCLASS& c : kClasses) {
    SCOPED_TRACE(testing::Message() << "id " << c.id);
    const CIndicatorColumnBase* pColumn = FindPrototype(registry, c.name);
    ASSERT_NE(pColumn, nullptr);
    EXPECT_EQ(pColumn->GetId(), c.id);
    EXPECT_EQ(pColumn->GetFlags(), c.flags);
    EXPECT_EQ(std::u16string_view(pColumn->GetDescription()), LookupColumnDescription(P, c.id));
    EXPECT_EQ(const_cast<CIndicatorColumnBase*>(pColumn)->GetInputs()->Size(), 0);
    const CFieldValueList& outputs = pColumn->GetOutputs()->Values();
    ASSERT_EQ(outputs.Size(), static_cast<int>(c.outputs.size()));
    for (int i = 0; i < outputs.Size(); ++i) {
      const CFieldValue& value = outputs.GetAt(i);
      EXPECT_EQ(std::u16string_view(value.Name()), c.outputs[i].name);
      EXPECT_EQ(value.Type(), c.outputs[i].type);
      EXPECT_EQ(value.Format(), c.outputs[i].format);
      // A prototype carries no value yet; values exist only on the records of a position.
      EXPECT_FALSE(value.HasFlag(FIELD_FLAG_HAS_VALUE));
      // A null description is read as empty, so an undescribed output passes with either null or
      // "".
      const std::u16string_view description = value.Description() != nullptr ? value.Description() : u"";
      EXPECT_EQ(description, c.outputs[i].described ? LookupColumnDescription(P, c.id) : u"");
    }
  }
  // The days start at the largest int.
  EXPECT_EQ(FindPrototype(registry, u"Days to Far Expiration")->GetOutputs()->Values().GetAt(0).IntValue(), INT32_MAX);
}

// Every position class outside kWithoutLegs must end its dependencies with "RawPosItemsCount" and
// then "RawPosLegs", both of position kind.
TEST(PositionColumnClasses, ColumnsThatReadTheLegsNameThemLast) {
  CColumnPrototypeRegistry registry;
  RegisterPositionColumns(registry);
  std::vector<IIndicatorColumn*> vAll;
  registry.GetPrototypes(P, vAll);
  const std::vector<std::u16string_view> kWithoutLegs{u"Gross P&L", u"Theoretical P&L", u"Theoretical  P&L",
                                                      u"Initial Margin"};
  for (IIndicatorColumn* pPrototype : vAll) {
    const auto& column = *static_cast<const CIndicatorColumnBase*>(pPrototype);
    SCOPED_TRACE(testing::Message() << "id " << column.GetId());
    const auto vDependencies = DependenciesOf(column);
    if (std::find(kWithoutLegs.begin(), kWithoutLegs.end(), column.GetName()) != kWithoutLegs.end()) continue;
    // ASSERT ends this class's checks when it has fewer than two dependencies, so the index size()
    // - 2 never wraps around.
    ASSERT_GE(vDependencies.size(), 2u);
    EXPECT_EQ(vDependencies[vDependencies.size() - 2], std::make_pair(P, std::u16string(u"RawPosItemsCount")));
    EXPECT_EQ(vDependencies.back(), std::make_pair(P, std::u16string(u"RawPosLegs")));
  }
  // "Gross P&L" depends on just the two gross columns, in the order In then Out, and "Initial
  // Margin" depends on nothing.
  EXPECT_EQ(DependenciesOf(*FindPrototype(registry, u"Gross P&L")),
            (std::vector<std::pair<int, std::u16string>>{{P, u"Gross In Actual"}, {P, u"Gross Out Actual"}}));
  EXPECT_TRUE(DependenciesOf(*FindPrototype(registry, u"Initial Margin")).empty());
}

namespace {

// XYZ at 52 with two calls and a put; positions are added by the tests.
class PositionColumns : public testing::Test {
 protected:
  // The underlying's last price is 52, with bid 51.9 and ask 52.1. The fourth figure, times 100
  // per contract, gives the Vega$ traced in the summary test: 0.10 x 100 x 3 = 30 for three C50
  // calls.
  void SetUp() override {
    engine.AddAsset(u"XYZ");
    engine.Quote(u"XYZ", 52.0, 51.9, 52.1);
    AddOption(u"XYZ C50", 0, 50.0, 2.5, {0.55, 0.04, -0.02, 0.10, 2.45, 30});
    AddOption(u"XYZ C55", 0, 55.0, 1.0, {0.30, 0.03, -0.015, 0.08, 0.95, 30});
    AddOption(u"XYZ P50", 1, 50.0, 1.0, {-0.45, 0.04, -0.02, 0.10, 0.95, 30});
    AddOption(u"XYZ P45", 1, 45.0, 0.8, {-0.20, 0.02, -0.01, 0.06, 0.75, 60});
  }
  // The figures are set before the quote, and each option is quoted at its last price with the bid
  // 0.1 below it and the ask 0.1 above it.
  void AddOption(const char16_t* pszName, int nType, double dStrike, double dLast, tagOPTIONFIGURES figures) {
    engine.AddOption(pszName, nType, dStrike);
    engine.SetFigures(pszName, figures);
    engine.Quote(pszName, dLast, dLast - 0.1, dLast + 0.1);
  }

  // When Read fails, the EXPECT marks the test failed, but a number is still returned. A missing
  // value therefore shows as a failure message, not as an abort.
  double Double(const char16_t* pszPosition, const char16_t* pszColumn, const char16_t* pszOutput = nullptr) {
    CFieldValue value(nullptr, nullptr, 0, 0);
    EXPECT_TRUE(engine.Read(engine.Positions(), pszPosition, pszColumn, pszOutput, value)) << "no value";
    return value.DoubleValue();
  }
  // True only while the record's pending bit is set, that is, after a quote touching a leg and
  // before the value is read again.
  bool Pending(const char16_t* pszPosition, const char16_t* pszColumn) {
    return (engine.Flags(engine.Positions(), pszPosition, pszColumn) & RECORD_FLAG_PENDING) != 0;
  }
  // Returns false when the group gives the column no summary.
  bool Summary(const char16_t* pszColumn, CValueRecord& out) {
    return engine.Positions().AggregateColumn(pszColumn, &out, 0);
  }

  CFiguresEngine engine;
};

}  // namespace

// The money-in side is -4000 for the shares and +150 for the call sold, so -3850. The gross figure
// is then 5080 - 3850 = 1230.
TEST_F(PositionColumns, ProfitAndLossColumnsOfACoveredCall) {
  engine.AddPosition(u"Pos1", {Buy(u"XYZ", 100, 40.0), Sell(u"XYZ C55", 1, 1.5)});
  // In -3850; out at market 100 x 51.9 - 110 = 5080; at intrinsic 5200; at model 5200 - 95 = 5105.
  EXPECT_DOUBLE_EQ(Double(u"Pos1", u"Gross P&L"), 1230.0);
  // At intrinsic value the shares are worth 100 x 52 and the C55 is worth nothing: 5200 - 3850 =
  // 1350.
  EXPECT_DOUBLE_EQ(Double(u"Pos1", u"Theoretical P&L", u"Simple P&L"), 1350.0);
  // At model value the short call's 0.95 costs 95: 5105 - 3850 = 1255.
  EXPECT_DOUBLE_EQ(Double(u"Pos1", u"Theoretical P&L", u"Complex P&L"), 1255.0);
  // The two-space class reports the same figure as the "Complex P&L" output.
  EXPECT_DOUBLE_EQ(Double(u"Pos1", u"Theoretical  P&L"), 1255.0);
  // The shares are capped at the call's strike: 100 x 55 - 3850 = 1650.
  EXPECT_DOUBLE_EQ(Double(u"Pos1", u"Max Gain-Loss", u"Max Gain"), 1650.0);
  // Equals everything paid in, as if the shares went to zero while the short call expired
  // worthless.
  EXPECT_DOUBLE_EQ(Double(u"Pos1", u"Max Gain-Loss", u"Max Loss"), -3850.0);

  CFieldValue text(nullptr, nullptr, 0, 0);
  ASSERT_TRUE(engine.Read(engine.Positions(), u"Pos1", u"Position Status", nullptr, text));
  EXPECT_EQ(text.Text(), u"Active");
  ASSERT_TRUE(engine.Read(engine.Positions(), u"Pos1", u"Position ID", nullptr, text));
  // The text names the strategy that the two legs form.
  EXPECT_EQ(text.Text(), u"Covered Call Write");
  ASSERT_TRUE(engine.Read(engine.Positions(), u"Pos1", u"Days to Near Expiration", nullptr, text));
  // The 30 days come from the C55 leg. The column's type is int, so it is read with IntValue.
  EXPECT_EQ(text.IntValue(), 30);

  // Stored as calculated, with nothing computed: the template's 0.0, never failed.
  EXPECT_EQ(Double(u"Pos1", u"Initial Margin"), 0.0);
  EXPECT_EQ(engine.Flags(engine.Positions(), u"Pos1", u"Initial Margin") & RECORD_FLAG_FAILED, 0u);
}

// "Position Status" carries flag C (clear on fail) and "Gross In Actual" does not. This test shows
// the difference after a close.
TEST_F(PositionColumns, AClosedPositionDropsItsStatusAndKeepsItsMoneyMarkedFailed) {
  CSymbol& position = engine.AddPosition(u"Pos1", {Buy(u"XYZ C50", 2, 2.0)});
  // Two contracts at 2.0 give 2 x 100 x 2.0 = 400 paid, which is negative as money going in.
  EXPECT_DOUBLE_EQ(Double(u"Pos1", u"Gross In Actual"), -400.0);
  CFieldValue text(nullptr, nullptr, 0, 0);
  ASSERT_TRUE(engine.Read(engine.Positions(), u"Pos1", u"Position Status", nullptr, text));

  // ClosePosition answers 1 on success.
  ASSERT_EQ(engine.PositionOps().ClosePosition(position), 1);
  // Read fails once the position is closed. GetFieldValue still returns the record, which has the
  // failed bit set and keeps -400 because the column lacks C.
  EXPECT_FALSE(engine.Read(engine.Positions(), u"Pos1", u"Gross In Actual", nullptr, text));
  CValueRecord record;
  ASSERT_TRUE(engine.Positions().GetFieldValue(u"Pos1", u"Gross In Actual", &record, false, -1));
  EXPECT_TRUE(record.HasFlag(RECORD_FLAG_FAILED));
  EXPECT_DOUBLE_EQ(record.Values().GetAt(0).DoubleValue(), -400.0) << "the previous value is kept";
  // Status has C, so its value is removed and the record's has-value bit is cleared.
  EXPECT_FALSE(engine.Read(engine.Positions(), u"Pos1", u"Position Status", nullptr, text));
  ASSERT_TRUE(engine.Positions().GetFieldValue(u"Pos1", u"Position Status", &record, false, -1));
  EXPECT_FALSE(record.HasFlag(RECORD_FLAG_HAS_VALUE)) << "the status is dropped";
}

TEST_F(PositionColumns, AQuoteMakesPendingOnlyThePositionsThatHoldItsSymbol) {
  engine.AddPosition(u"Calls50", {Buy(u"XYZ C50", 1, 2.0)});
  engine.AddPosition(u"Calls55", {Buy(u"XYZ C55", 1, 1.0)});
  engine.AddPosition(u"Stock", {Buy(u"XYZ", 100, 40.0)});
  const std::vector<const char16_t*> kPositions{u"Calls50", u"Calls55", u"Stock"};
  for (const char16_t* pszPosition : kPositions) {
    // Each column is read once first, so every pending bit starts clear before the quotes.
    Double(pszPosition, u"Gross Out Actual");
    Double(pszPosition, u"Gross Out Simple");
    EXPECT_FALSE(Pending(pszPosition, u"Gross Out Actual"));
  }

  // The new bid of 2.9 gives 1 x 100 x 2.9 = 290 for the one position holding C50.
  engine.Quote(u"XYZ C50", 3.0, 2.9, 3.1);
  EXPECT_TRUE(Pending(u"Calls50", u"Gross Out Actual"));
  EXPECT_FALSE(Pending(u"Calls55", u"Gross Out Actual"));
  EXPECT_FALSE(Pending(u"Stock", u"Gross Out Actual"));
  EXPECT_DOUBLE_EQ(Double(u"Calls50", u"Gross Out Actual"), 290.0);

  // A move of the underlying reaches the stock and every option of it, and so every position here.
  engine.Quote(u"XYZ", 54.0, 53.9, 54.1);
  for (const char16_t* pszPosition : kPositions) EXPECT_TRUE(Pending(pszPosition, u"Gross Out Simple"));
  EXPECT_TRUE(Pending(u"Stock", u"Gross Out Actual")) << "a stock leg closes at the underlying's bid";
  // At 54, intrinsic value is 100 x (54 - 50) = 400 for C50, 0 for the out-of-the-money C55, and
  // 100 x 54 for the shares. The actual close of the shares uses the bid: 100 x 53.9 = 5390.
  EXPECT_DOUBLE_EQ(Double(u"Calls50", u"Gross Out Simple"), 400.0);
  EXPECT_DOUBLE_EQ(Double(u"Calls55", u"Gross Out Simple"), 0.0);
  EXPECT_DOUBLE_EQ(Double(u"Stock", u"Gross Out Simple"), 5400.0);
  EXPECT_DOUBLE_EQ(Double(u"Stock", u"Gross Out Actual"), 5390.0);
}

// "Covered" pays in 3850, "LongCall" 3 x 100 x 2.0 = 600, and "Straddle" 200 + 150 = 350. "Empty"
// has no legs and adds nothing.
TEST_F(PositionColumns, SummaryRowCombinesThePositionsThatHaveAValue) {
  engine.AddPosition(u"Covered", {Buy(u"XYZ", 100, 40.0), Sell(u"XYZ C55", 1, 1.5)});
  engine.AddPosition(u"LongCall", {Buy(u"XYZ C50", 3, 2.0)});
  engine.AddPosition(u"Straddle", {Buy(u"XYZ C50", 1, 2.0), Buy(u"XYZ P50", 1, 1.5)});
  engine.AddPosition(u"Empty", {});
  CValueRecord record;
  // Vega$: covered -8, long call 30, straddle 20; the empty position has none.
  ASSERT_TRUE(Summary(u"Position Vega$", record));
  EXPECT_NEAR(record.Values().GetAt(0).DoubleValue(), 42.0, 1e-9);
  // Gain: 1650 + unlimited; loss: -3850 - 600 - 350.
  ASSERT_TRUE(Summary(u"Max Gain-Loss", record));
  // The long calls' gain is unlimited, and one unlimited part makes the whole gain DBL_MAX.
  EXPECT_EQ(record.Values().GetAt(0).DoubleValue(), DBL_MAX);
  EXPECT_DOUBLE_EQ(record.Values().GetAt(1).DoubleValue(), -4800.0);
  ASSERT_TRUE(Summary(u"Gross In Actual", record));
  EXPECT_DOUBLE_EQ(record.Values().GetAt(0).DoubleValue(), -3850.0 - 600.0 - 350.0);

  // P45 has 60 days against 30 for the other legs, so Near takes 30 and Far takes 60.
  engine.AddPosition(u"LongPut", {Buy(u"XYZ P45", 1, 1.0)});
  ASSERT_TRUE(Summary(u"Days to Near Expiration", record));
  EXPECT_EQ(record.Values().GetAt(0).IntValue(), 30);
  ASSERT_TRUE(Summary(u"Days to Far Expiration", record));
  EXPECT_EQ(record.Values().GetAt(0).IntValue(), 60);

  // Both of these classes give no summary, so AggregateColumn answers false.
  EXPECT_FALSE(Summary(u"Position Status", record)) << "no summary";
  EXPECT_FALSE(Summary(u"Theoretical P&L", record));
}

// The engine is built on a local registry holding only the leg test columns and "Gross P&L".
// Without "Gross In Actual" and "Gross Out Actual" in the group, the read fails.
TEST(PositionColumnsAlone, GrossProfitAndLossNeedsItsTwoColumnsInTheGroup) {
  CColumnPrototypeRegistry registry;
  RegisterLegTestColumns(registry);
  RegisterPrototypeOf<CGrossPLColumn>(registry);
  CFiguresEngine engine(&registry);
  engine.AddAsset(u"XYZ");
  engine.Quote(u"XYZ", 52.0, 51.9, 52.1);
  engine.AddPosition(u"Pos1", {Buy(u"XYZ", 100, 40.0)});
  CFieldValue value(nullptr, nullptr, 0, 0);
  EXPECT_FALSE(engine.Read(engine.Positions(), u"Pos1", u"Gross P&L", nullptr, value));
}
