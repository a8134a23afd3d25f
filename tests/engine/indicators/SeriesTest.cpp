/*
 * Tests the bar series, the series store, scoped naming, scope-key hashing, the calculation
 * context and the math helpers. A CBarSeries hands out cached views at fixed distances back that
 * share its values, and CSeriesStore resolves names to series, advancing and trimming them
 * together. CSeriesScope folds a formatted key into the store's seed so non-base names resolve per
 * call, and restores the seed when it ends, even through an exception. Errors in these paths are
 * thrown as int.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/indicators/IndicatorLibrary.h"

namespace {

// Multiplies by 33 and adds each unit, wrapping modulo 2^32, to compute expected seeds
// independently; Fold(0, {1, 2}) is (0 * 33 + 1) * 33 + 2 = 35.
std::uint32_t Fold(std::uint32_t h, std::initializer_list<std::uint32_t> units) {
  for (std::uint32_t unit : units) h = h * 33u + unit;
  return h;
}

// The same fold over the UTF-16 units of text; with seed 0 it gives a base field's NameHash.
std::uint32_t FoldText(std::uint32_t h, std::u16string_view text) {
  for (char16_t unit : text) h = h * 33u + unit;
  return h;
}

// Each value becomes a new newest bar: AppendCarry opens the slot and the assignment overwrites
// what it carried.
void Push(CBarSeries& series, std::initializer_list<CCalcValue> values) {
  for (const CCalcValue& value : values) {
    series.AppendCarry();
    series = value;
  }
}

// Views compose by adding offsets, 3 then 2 giving 5, and a repeated distance returns the same
// view; a view owns no values, so writing through it changes what the series shows.
TEST(BarSeries, ViewsStandFurtherBackAndAddUp) {
  CBarSeries series(42);
  Push(series, {CCalcValue(1), CCalcValue(2), CCalcValue(3), CCalcValue(4), CCalcValue(5), CCalcValue(6)});
  EXPECT_EQ(series.BarsAgo(0), &series);
  CBarSeries* three = series.BarsAgo(3);
  EXPECT_EQ(three->Offset(), 3);
  EXPECT_EQ(three->Current().IntValue(), 3);
  EXPECT_EQ(three->NameHash(), 42u);
  EXPECT_FALSE(three->OwnsValues());
  EXPECT_EQ(three->BarsAgo(0), three);
  CBarSeries* five = three->BarsAgo(2);
  EXPECT_EQ(five->Offset(), 5);
  EXPECT_EQ(five->Current().IntValue(), 1);
  EXPECT_EQ(series.BarsAgo(5), five);  // made once per distance
  *three = CCalcValue(30);             // a view writes the shared values
  EXPECT_EQ(series.BarsAgo(3)->Current().IntValue(), 30);
  EXPECT_THROW(series.BarsAgo(-1), int);
}

TEST(BarSeries, ReadingPastTheOldestValuePadsTheFrontWithIntegerZero) {
  CBarSeries series(1);
  series.Current() = CCalcValue(1.5);  // an empty series read at offset 0 gets one value
  ASSERT_EQ(series.ValueCount(), 1u);
  series.AppendCarry();
  series = CCalcValue(2.5);
  ASSERT_EQ(series.ValueCount(), 2u);

  // Five back on two values grows the series to six by inserting integer zeros at the oldest end;
  // the existing values keep offsets 0 and 1.
  const CCalcValue far = series.BarsAgo(5)->Current();
  EXPECT_TRUE(far.IsInteger());
  EXPECT_EQ(far.IntValue(), 0);
  EXPECT_EQ(series.ValueCount(), 6u);
  for (int back = 2; back <= 5; ++back) EXPECT_TRUE(series.BarsAgo(back)->Current() == CCalcValue(0));
  EXPECT_DOUBLE_EQ(series.BarsAgo(1)->Current().AsDouble(), 1.5);
  EXPECT_DOUBLE_EQ(series.Current().AsDouble(), 2.5);
}

TEST(BarSeries, OperatorsWorkOnTheCurrentValue) {
  CBarSeries series(1);
  series = CCalcValue(6);
  series += CCalcValue(1);
  EXPECT_TRUE(series == 7);
  // Integer 7 divided by integer 2 yields the double 3.5, not a truncated 3.
  series /= CCalcValue(2);
  EXPECT_DOUBLE_EQ(series.Current().AsDouble(), 3.5);
  EXPECT_TRUE(series > 3);
  EXPECT_TRUE(series >= 3);
  EXPECT_TRUE(series != 3);
  EXPECT_TRUE(series < 3.6);
  EXPECT_DOUBLE_EQ((series + CCalcValue(1)).AsDouble(), 4.5);
  CBarSeries other(2);
  other = CCalcValue(9);
  series.Assign(other);
  EXPECT_TRUE(series == 9);
  // 9 / 3 divides evenly, and an integer result stays integer.
  EXPECT_TRUE((series / CCalcValue(3)).IsInteger());
}

TEST(SeriesStore, AdvanceBarCarriesTheNewestValue) {
  CSeriesStore store;
  CBarSeries* real = store.GetSeries(u"Real");
  *real = CCalcValue(1.5);
  CBarSeries* empty = store.GetSeries(u"Empty");
  // AdvanceBar adds a bar to every series the store holds, carrying its newest value; a series
  // never written carries integer 0.
  store.AdvanceBar();
  EXPECT_EQ(real->ValueCount(), 2u);
  EXPECT_FALSE(real->Current().IsInteger());
  EXPECT_DOUBLE_EQ(real->Current().AsDouble(), 1.5);
  ASSERT_EQ(empty->ValueCount(), 2u);
  EXPECT_TRUE(empty->Current().IsInteger() && empty->Current().IntValue() == 0);
  EXPECT_TRUE(empty->BarsAgo(1)->Current().IsInteger());
}

TEST(SeriesStore, TrimKeepsTheNewestValuesAndViewsStillRead) {
  CSeriesStore store;
  CBarSeries* series = store.GetSeries(u"Close");
  CBarSeries* short_series = store.GetSeries(u"Short");
  *short_series = CCalcValue(7);
  for (int i = 1; i <= 12501; ++i) {
    store.AdvanceBar();
    *series = CCalcValue(i);
  }
  CBarSeries* previous = series->BarsAgo(1);
  ASSERT_EQ(series->ValueCount(), 12502u);
  // Keeping the newest 10000 drops the oldest 2502 values; the view made before the trim still
  // reads one bar back, and the oldest kept, 9999 back, is 2502.
  EXPECT_EQ(store.Trim(10000), 1);
  EXPECT_EQ(series->ValueCount(), 10000u);
  EXPECT_EQ(series->Current().IntValue(), 12501);
  EXPECT_EQ(previous->Current().IntValue(), 12500);
  EXPECT_EQ(series->BarsAgo(9999)->Current().IntValue(), 2502);
  EXPECT_EQ(short_series->ValueCount(), 10000u);
}

// Close and DailyLimit resolve to one series in or out of any scope, while Sum gets a series per
// scope key; reopening the same key finds the earlier series again.
TEST(SeriesStore, BaseFieldsAreSharedAndOtherNamesAreScoped) {
  CSeriesStore store;
  CCalcContext context;
  context.m_pStore = &store;
  CBarSeries* closeOutside = store.GetSeries(u"Close");
  CBarSeries* sumOutside = store.GetSeries(u"Sum");
  CBarSeries* sumFirst = nullptr;
  {
    CSeriesScope scope(&context, u"%s~%d", {u"First", 10});
    EXPECT_EQ(store.GetSeries(u"Close"), closeOutside);
    EXPECT_EQ(store.GetSeries(u"DailyLimit"), store.GetSeries(u"DailyLimit"));
    sumFirst = store.GetSeries(u"Sum");
    EXPECT_NE(sumFirst, sumOutside);
  }
  {
    CSeriesScope scope(&context, u"%s~%d", {u"Second", 10});
    EXPECT_NE(store.GetSeries(u"Sum"), sumFirst);
  }
  {
    CSeriesScope scope(&context, u"%s~%d", {u"First", 10});
    EXPECT_EQ(store.GetSeries(u"Sum"), sumFirst);  // the same call reuses its series bar after bar
  }
  EXPECT_TRUE(CSeriesStore::IsBaseField(u"Volume"));
  EXPECT_FALSE(CSeriesStore::IsBaseField(u"close"));
  EXPECT_FALSE(CSeriesStore::IsBaseField(u"Sum"));
  // Close is the same series inside scopes, and its hash is its bare text folded from 0.
  EXPECT_EQ(closeOutside->NameHash(), FoldText(0, u"Close"));
}

TEST(SeriesStore, ClearDropsSeriesAndScopes) {
  CSeriesStore store;
  store.GetSeries(u"A");
  store.EnterScope(12345);
  store.GetSeries(u"B");
  store.Clear();
  EXPECT_EQ(store.SeriesCount(), 0u);
  EXPECT_EQ(store.Seed(), 0u);
  EXPECT_EQ(store.ScopeDepth(), 0u);
}

TEST(SeriesScope, MixesTheKeyIntoTheSeedAndRestoresIt) {
  CSeriesStore store;
  CCalcContext context;
  context.m_pStore = &store;
  const std::uint32_t key = HashScopeKey(0, u"%s~%d", {u"MovingAverage", 10});
  {
    CSeriesScope outer(&context, u"%s~%d", {u"MovingAverage", 10});
    // The 32-bit key enters the seed as two 16-bit units, low half first.
    EXPECT_EQ(store.Seed(), Fold(0, {key & 0xFFFFu, key >> 16}));
    const std::uint32_t outerSeed = store.Seed();
    {
      CSeriesScope inner(&context, u"Range", {});
      const std::uint32_t innerKey = FoldText(0, u"Range");
      EXPECT_EQ(store.Seed(), Fold(outerSeed, {innerKey & 0xFFFFu, innerKey >> 16}));
      // A non-base name's hash folds its text onto the current seed, so the same name differs
      // between scopes.
      EXPECT_EQ(store.GetSeries(u"Range")->NameHash(), FoldText(store.Seed(), u"Range"));
    }
    // Leaving a scope restores the seed current when it was entered.
    EXPECT_EQ(store.Seed(), outerSeed);
  }
  EXPECT_EQ(store.Seed(), 0u);
}

TEST(SeriesScope, SeedIsRestoredWhenAFunctionThrows) {
  CSeriesStore store;
  CCalcContext context;
  context.m_pStore = &store;
  context.m_iBarCount = 5;
  store.EnterScope(777);
  const std::uint32_t before = store.Seed();
  store.AdvanceBar();
  CBarSeries* close = store.GetSeries(u"Close");
  EXPECT_THROW(MovingAverage(close, CCalcValue(0), &context), int);  // integer 0 / integer 0
  // After the throw the function's own scope is gone: the seed and the depth of one are those left
  // by the manual EnterScope.
  EXPECT_EQ(store.Seed(), before);
  EXPECT_EQ(store.ScopeDepth(), 1u);
  context.m_cvMaxBarsBack = CCalcValue(10);  // too few bars
  // Five bars against ten bars back also throws, again leaving the seed as it was.
  EXPECT_THROW(ADXR(CCalcValue(14), &context), int);
  EXPECT_EQ(store.Seed(), before);
}

TEST(HashScopeKey, FoldsTheUnitsTheKeyWouldPrint) {
  // Literal units fold as they are; %s folds the text and %d folds 10 as the units 10 and 0.
  const std::uint32_t expected = Fold(FoldText(0, u"MovingAverage"), {u'~', 10, 0});
  EXPECT_EQ(HashScopeKey(0, u"%s~%d", {u"MovingAverage", 10}), expected);
  // %d: low then high 16 bits of the argument, also of a hash or a negative length.
  EXPECT_EQ(HashScopeKey(0, u"%d", {-2}), Fold(0, {0xFFFEu, 0xFFFFu}));
  EXPECT_EQ(HashScopeKey(0, u"%d", {std::uint32_t{0x12345678u}}), Fold(0, {0x5678u, 0x1234u}));
  // %f: the four 16-bit units of the double from the lowest; 1.5 is 0x3FF8000000000000.
  EXPECT_EQ(HashScopeKey(5, u"x%f", {1.5}), Fold(5, {u'x', 0, 0, 0, 0x3FF8u}));
  // %c folds only the low 16 bits: 0x12345 gives 0x2345.
  EXPECT_EQ(HashScopeKey(0, u"%c", {0x12345}), Fold(0, {0x2345u}));
  // Any other conversion adds nothing and takes no argument; '%' right after '%' starts anew.
  EXPECT_EQ(HashScopeKey(0, u"a%qb%d", {7}), Fold(0, {u'a', u'b', 7, 0}));
  // The second '%' restarts the conversion, so "%%d" folds no '%' and reads 7 as a %d.
  EXPECT_EQ(HashScopeKey(0, u"%%d", {7}), Fold(0, {7, 0}));
}

// The functions read their key formats and hash their names as the library is compiled; that must
// fold the same units as the format read when the key is made, for every shape of format.
TEST(HashScopeKey, FormatsReadAtCompileTimeFoldTheSameUnits) {
  const CSeriesName name = u"KeltnerChannel";
  // The compile-time form takes the name separately as the text of the first %s and the rest as
  // arguments; it must equal the run-time form given the name first.
  EXPECT_EQ(HashScopeKey(3, kKeyFormat<u"%s~%d~%d~%f">, name, {std::uint32_t{0xDEADBEEFu}, 20, 1.5}),
            HashScopeKey(3, u"%s~%d~%d~%f", {u"KeltnerChannel", std::uint32_t{0xDEADBEEFu}, 20, 1.5}));
  EXPECT_EQ(HashScopeKey(0, kKeyFormat<u"%s~%f~%f~%d">, name, {2500.0, -25.0, 14}),
            HashScopeKey(0, u"%s~%f~%f~%d", {u"KeltnerChannel", 2500.0, -25.0, 14}));
  // A second "%s" takes its text from the arguments; odd conversions, "%%", a '%' at the end and
  // missing arguments behave as in the format read at run time.
  EXPECT_EQ(HashScopeKey(7, kKeyFormat<u"ab%s-%s%c%q%%d%">, name, {u"Other", 0x12345, 9}),
            HashScopeKey(7, u"ab%s-%s%c%q%%d%", {u"KeltnerChannel", u"Other", 0x12345, 9}));
  EXPECT_EQ(HashScopeKey(0, kKeyFormat<u"%s~%d~%d">, name, {}), HashScopeKey(0, u"%s~%d~%d", {u"KeltnerChannel"}));
  EXPECT_EQ(HashScopeKey(0, kKeyFormat<u"%d">, name, {5}), HashScopeKey(0, u"%d", {5}));
}

TEST(CalcContext, CurrentBarCountsFromTheFirstBarWithEnoughHistory) {
  CCalcContext context;
  context.m_iBarCount = 20;
  context.m_cvMaxBarsBack = CCalcValue(5);
  // CurrentBar is the bar count minus the bars back: 20 - 5 = 15.
  EXPECT_TRUE(context.CurrentBar() == CCalcValue(15));
  EXPECT_TRUE(context.Shifted(14).CurrentBar() == CCalcValue(1));
  for (int back : {15, 16, 40}) {
    const CCalcValue bar = context.Shifted(back).CurrentBar();
    // At 15 or more back no bar has full history, and the count stays at integer 0 instead of
    // going negative.
    EXPECT_TRUE(bar.IsInteger() && bar.IntValue() == 0) << back;
  }
  // A fractional shift truncates, 3.9 to 3.
  EXPECT_EQ(context.Shifted(CCalcValue(3.9)).m_iBarsAgo, 3);
  context.m_iBarCount = 6;
  EXPECT_TRUE(context.CurrentBar() == CCalcValue(1));
}

TEST(CalcMath, HelpersFollowTheirBounds) {
  // The first argument counts values to scan; the minimum starts from 9999999 and the maximum from
  // 0, so 1e8 reports 9999999 and all-negative values report 0.
  EXPECT_DOUBLE_EQ(MinimumOf(2, {3.0, 1.0}).AsDouble(), 1.0);
  EXPECT_DOUBLE_EQ(MinimumOf(1, {1.0e8}).AsDouble(), 9999999.0);
  // A count of 0.5 scans no value and returns the 9999999 start, while a count of 0 returns 0.
  EXPECT_DOUBLE_EQ(MinimumOf(0.5, {1.0}).AsDouble(), 9999999.0);
  EXPECT_DOUBLE_EQ(MaximumOf(2, {-3.0, -1.0}).AsDouble(), 0.0);
  EXPECT_DOUBLE_EQ(MaximumOf(3, {1.0, 7.0, 2.0}).AsDouble(), 7.0);
  EXPECT_DOUBLE_EQ(MinimumOf(0, {1.0}).AsDouble(), 0.0);
  EXPECT_DOUBLE_EQ(MaximumOf(0, {1.0}).AsDouble(), 0.0);
  EXPECT_FALSE(MinimumOf(2, {3.0, 1.0}).IsInteger());

  EXPECT_DOUBLE_EQ(SquareRoot(CCalcValue(9)).AsDouble(), 3.0);
  EXPECT_FALSE(SquareRoot(CCalcValue(9)).IsInteger());
  // Any negative input throws, integer or not; NaturalLog likewise throws at 0 and below.
  EXPECT_THROW(SquareRoot(CCalcValue(-1)), int);
  EXPECT_THROW(SquareRoot(CCalcValue(-0.5)), int);
  EXPECT_DOUBLE_EQ(NaturalLog(CCalcValue(std::exp(2.0))).AsDouble(), 2.0);
  EXPECT_THROW(NaturalLog(CCalcValue(0)), int);
  EXPECT_THROW(NaturalLog(CCalcValue(-1.0)), int);
  const CCalcValue absInt = AbsoluteValue(CCalcValue(-3));
  EXPECT_TRUE(absInt.IsInteger() && absInt.IntValue() == 3);
  EXPECT_DOUBLE_EQ(AbsoluteValue(CCalcValue(-2.5)).AsDouble(), 2.5);
}

}  // namespace
