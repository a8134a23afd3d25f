// The bar feeding shared by the technical columns, on a probe column whose symbol is a scripted
// list of bars and whose computation records the close of every bar it completes on.

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "columns/base/BarIndicatorColumn.h"

namespace {

class CProbeColumn : public CBarIndicatorColumn {
 public:
  CProbeColumn() : CBarIndicatorColumn(&Describe) {}
  IIndicatorColumn* CreateInstance() const override { return NewColumnInstance<CProbeColumn>(); }
  static void Describe(CColumnDescriber& describer) {
    describer.Identify(u"Moving Average", 7, 0);
    describer.AddOutput(MakeDoubleValue(u"Close Seen", nullptr, 0.0));
  }

  // The symbol's bars, oldest first; bar k (1-based) closes at k unless a test changes it.
  std::vector<double> closes;
  void HoldBars(int nCount) {
    while (static_cast<int>(closes.size()) < nCount) closes.push_back(static_cast<double>(closes.size() + 1));
  }

  CCalcValue maxBarsBack = CCalcValue(9);
  std::set<double> throwOnClose;  // ComputeBar throws on bars with these closes
  bool throwAlways = false;

  std::vector<int> fetches;           // the count of every bar read
  std::vector<double> computedCloses;  // the close of every bar ComputeBar completed on

  int Feed(int nNewBars, bool bRestart) {
    m_record = *GetOutputs();
    m_record.SetNewBarCount(nNewBars);
    m_record.SetFlags(bRestart ? RECORD_FLAG_RESTART : 0);
    return FeedBars(nullptr, 0, &m_record);
  }
  double Output() const { return m_record.Values().GetAt(0).DoubleValue(); }
  void ClearLogs() {
    fetches.clear();
    computedCloses.clear();
  }
  CBarSeries* Series(const char16_t* pszName) { return m_store.GetSeries(pszName); }

 protected:
  CCalcValue MaxBarsBack(CSymbol*, int) override { return maxBarsBack; }
  void ComputeBar(CValueRecord& result) override {
    const double dClose = m_store.GetSeries(u"Close")->Current().AsDouble();
    if (throwAlways || throwOnClose.count(dClose) != 0) throw 0;
    computedCloses.push_back(dClose);
    result.Values().MutableAt(0)->SetDouble(dClose);
  }
  bool ReadLastBars(CSymbol*, int nCount, tagBAR* pBars, int) override {
    fetches.push_back(nCount);
    if (nCount > static_cast<int>(closes.size())) return false;
    for (int i = 0; i < nCount; ++i) {
      const double dClose = closes[closes.size() - 1 - static_cast<std::size_t>(i)];
      pBars[i] = tagBAR{-1, dClose - 0.5, dClose + 1.0, dClose - 1.0, dClose, static_cast<std::int32_t>(dClose) * 10};
    }
    return true;
  }
  bool ReadBarCount(CSymbol*, int, int& nCount) override {
    nCount = static_cast<int>(closes.size());
    return true;
  }

 private:
  CValueRecord m_record;
};

struct FeedCase {
  std::string name;
  int maxBarsBack;
  int primeBars;  // fed first, on a restart with that many new bars (0: fresh column)
  int heldBars;   // bars the symbol holds when the fed call runs
  int newBars;
  bool restart;
  double newestClose;  // when not 0: the newest bar held closes here instead
  std::set<double> throwOn;
  bool throwAlways;
  // Expected
  std::vector<int> fetches;
  int computedCount;
  double firstComputed;  // the close of the first and last bar computed (when any)
  double lastComputed;
  int barCount;
  int result;
};

void PrintTo(const FeedCase& c, std::ostream* os) { *os << c.name; }

class BarFeeding : public ::testing::TestWithParam<FeedCase> {};

TEST_P(BarFeeding, FetchesFeedsAndComputesAsTheCaseSays) {
  const FeedCase& c = GetParam();
  CProbeColumn column;
  column.maxBarsBack = CCalcValue(c.maxBarsBack);
  if (c.primeBars > 0) {
    column.HoldBars(c.primeBars);
    ASSERT_EQ(column.Feed(c.primeBars, true), 1);
    ASSERT_EQ(column.Context().m_iBarCount, c.primeBars);
  }
  column.HoldBars(c.heldBars);
  if (c.newestClose != 0.0) column.closes.back() = c.newestClose;
  column.throwOnClose = c.throwOn;
  column.throwAlways = c.throwAlways;
  column.ClearLogs();

  EXPECT_EQ(column.Feed(c.newBars, c.restart), c.result);
  EXPECT_EQ(column.fetches, c.fetches);
  ASSERT_EQ(static_cast<int>(column.computedCloses.size()), c.computedCount);
  if (c.computedCount > 0) {
    EXPECT_EQ(column.computedCloses.front(), c.firstComputed);
    EXPECT_EQ(column.computedCloses.back(), c.lastComputed);
    EXPECT_EQ(column.Output(), c.lastComputed);
  }
  EXPECT_EQ(column.Context().m_iBarCount, c.barCount);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BarFeeding,
    ::testing::Values(
        // A fresh store fetches maxBarsBack + 2 bars and computes the last two.
        FeedCase{"FreshStore", 9, 0, 11, 0, false, 0.0, {}, false, {11}, 2, 10.0, 11.0, 11, 1},
        // Too few bars: nothing is fed.
        FeedCase{"FreshStoreShortOfBars", 9, 0, 5, 0, false, 0.0, {}, false, {11}, 0, 0.0, 0.0, 0, 0},
        // A larger new-bar count is fetched whole; computing starts on bar maxBarsBack + 1.
        FeedCase{"FreshStoreManyNewBars", 9, 0, 30, 30, false, 0.0, {}, false, {30}, 21, 10.0, 30.0, 30, 1},
        // New bars are fed oldest first; the newest bar held before them is read along to see
        // whether it changed since it was fed (it did not here).
        FeedCase{"NewBarsOldestFirst", 9, 100, 103, 3, false, 0.0, {}, false, {4}, 3, 101.0, 103.0, 103, 1},
        // No new bar: the newest bar is read again and recomputed in place.
        FeedCase{"NoNewBarRecomputesInPlace", 9, 100, 100, 0, false, 100.25, {}, false, {1}, 1, 100.25, 100.25, 100, 1},
        // Passing 12500 bars trims the window back to 10000.
        FeedCase{"TrimAt12501", 9, 12500, 12501, 1, false, 0.0, {}, false, {2}, 1, 12501.0, 12501.0, 10000, 1},
        // A restart clears the store and fetches maxBarsBack + 2 bars again.
        FeedCase{"RestartRefetches", 14, 500, 500, 0, true, 0.0, {}, false, {16}, 2, 499.0, 500.0, 16, 1},
        // One bar failing leaves the output of the bar before it.
        FeedCase{"FailureOnTheLastBar", 0, 0, 3, 3, false, 0.0, {3.0}, false, {3}, 2, 1.0, 2.0, 3, 1},
        FeedCase{"FailureOnEveryBar", 0, 0, 3, 3, false, 0.0, {}, true, {3}, 0, 0.0, 0.0, 3, 0}),
    [](const ::testing::TestParamInfo<FeedCase>& info) { return info.param.name; });

TEST(BarFeedingDetail, TheTrimmedWindowKeepsTheNewest10000ValuesWithTheNewBarInFront) {
  CProbeColumn column;
  column.HoldBars(12500);
  ASSERT_EQ(column.Feed(12500, true), 1);
  column.HoldBars(12501);
  ASSERT_EQ(column.Feed(1, false), 1);
  CBarSeries* pClose = column.Series(u"Close");
  EXPECT_EQ(pClose->ValueCount(), 10000u);
  EXPECT_EQ(pClose->Current().AsDouble(), 12501.0);
  EXPECT_EQ(pClose->ValueBack(9999).AsDouble(), 2502.0);
  EXPECT_EQ(column.Context().m_iTotalBars, 12501);
}

TEST(BarFeedingDetail, TheBarValuesAreRealPricesAndAnIntegerVolume) {
  CProbeColumn column;
  column.HoldBars(11);
  ASSERT_EQ(column.Feed(0, true), 1);
  EXPECT_EQ(column.Series(u"Open")->Current().AsDouble(), 10.5);
  EXPECT_EQ(column.Series(u"High")->Current().AsDouble(), 12.0);
  EXPECT_EQ(column.Series(u"Low")->Current().AsDouble(), 10.0);
  EXPECT_FALSE(column.Series(u"Close")->Current().IsInteger());
  EXPECT_TRUE(column.Series(u"Volume")->Current().IsInteger());
  EXPECT_EQ(column.Series(u"Volume")->Current().IntValue(), 110);
}

TEST(BarFeedingDetail, ANewestBarChangedBeforeTheNextOneArrivesIsFedWithItsFinalValues) {
  CProbeColumn column;
  column.HoldBars(20);
  ASSERT_EQ(column.Feed(20, true), 1);
  column.closes.back() = 20.75;  // the last quote of bar 20, merged with bar 21's first
  column.HoldBars(21);
  column.ClearLogs();
  ASSERT_EQ(column.Feed(1, false), 1);
  EXPECT_EQ(column.Series(u"Close")->ValueBack(1).AsDouble(), 20.75);
  EXPECT_EQ(column.computedCloses, (std::vector<double>{20.75, 21.0}));
  EXPECT_EQ(column.Context().m_iBarCount, 21);
}

TEST(BarFeedingDetail, HistoryShorterThanNeededIsAskedForOnceAndThenUsedAsItIs) {
  CProbeColumn column;
  column.HoldBars(5);
  EXPECT_EQ(column.Feed(0, true), 0);
  EXPECT_EQ(column.fetches, std::vector<int>{11});  // too few: the symbol asks for history

  // The answer arrives with 7 bars and restarts the column: it takes the 7 and asks no more.
  column.HoldBars(7);
  column.ClearLogs();
  EXPECT_EQ(column.Feed(0, true), 0);
  EXPECT_EQ(column.fetches, std::vector<int>{7});
  EXPECT_EQ(column.Context().m_iBarCount, 7);
  EXPECT_TRUE(column.IsOnShortHistory());

  // Quotes add bars one at a time until enough are held; no read ever asks past what is held.
  column.ClearLogs();
  for (int nHeld = 8; nHeld <= 12; ++nHeld) {
    column.HoldBars(nHeld);
    column.Feed(1, false);
  }
  for (int nFetch : column.fetches) EXPECT_LE(nFetch, 2);
  EXPECT_EQ(column.Context().m_iBarCount, 12);
  EXPECT_EQ(column.computedCloses, (std::vector<double>{10.0, 11.0, 12.0}));
  EXPECT_EQ(column.Output(), 12.0);

  // The next restart (new inputs) asks in full again.
  column.ClearLogs();
  EXPECT_EQ(column.Feed(0, true), 1);
  EXPECT_EQ(column.fetches, std::vector<int>{11});
  EXPECT_FALSE(column.IsOnShortHistory());
}

TEST(BarFeedingDetail, NothingHeldAfterTheAnswerFeedsNothingAndReadsNothing) {
  CProbeColumn column;
  EXPECT_EQ(column.Feed(0, true), 0);
  column.ClearLogs();
  EXPECT_EQ(column.Feed(0, true), 0);
  EXPECT_TRUE(column.fetches.empty());
  EXPECT_EQ(column.Store().SeriesCount(), 0u);
}

}  // namespace
