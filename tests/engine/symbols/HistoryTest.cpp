// History requests through "RawLastBars" and the merge of the bars that answer them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SymbolFakes.h"
#include "engine/symbols/AssetSymbol.h"
#include "engine/symbols/OptionSymbol.h"
#include "engine/symbols/RawFields.h"
#include "tests/support/FakeDataVendor.h"

namespace {

constexpr std::int32_t kHistoryDay = 86400;
constexpr std::int32_t kMonday = 1797206400;  // 2026-12-14 00:00:00 UTC

// Three daily bars, newest first.
std::vector<tagBAR> ThreeDays() {
  return {{kMonday, 10, 11, 9, 10.5, 300}, {kMonday - kHistoryDay, 9, 10, 8, 9.5, 200}, {kMonday - 2 * kHistoryDay, 8, 9, 7, 8.5, 100}};
}

class History : public ::testing::Test {
 protected:
  // The fake vendor becomes the instance's data source and records each call as text, which
  // HistoryRequests filters.
  History() : source(u"Fake") { instance.dataSource = &source; }

  CAssetSymbol& Asset(int resolution = RES_DAILY, int interval = 0) {
    return instance.assets.Add<CAssetSymbol>(u"IBM", resolution, interval, &instance.assets, 0, 1.0);
  }
  // Keeps only calls that begin with RequestLastBars, in the order they were made.
  std::vector<std::string> HistoryRequests() const {
    std::vector<std::string> requests;
    for (const std::string& call : source.Calls()) {
      if (call.rfind("RequestLastBars", 0) == 0) requests.push_back(call);
    }
    return requests;
  }

  FakeDataVendor source;
  FakeInstance instance;
};

// Three reads made while a request is outstanding produce only one request: the first ask for 20
// is raised to 60, and the larger ask for 80 adds nothing. After a merge brings just 3 bars,
// asking for 80 again sends a second request for 80.
TEST_F(History, MissingBarsAreRequestedOnceUntilTheMerge) {
  CAssetSymbol& asset = Asset(RES_MINUTE, 5);
  tagBAR bars[100];
  EXPECT_FALSE(asset.GetRaw(u"RawLastBars", 20, bars, 0));
  EXPECT_FALSE(asset.GetRaw(u"RawLastBars", 80, bars, 0));
  EXPECT_FALSE(asset.GetRawById(RAW_LAST_BARS, bars, 20));
  EXPECT_TRUE(asset.IsHistoryRequested());
  EXPECT_EQ(HistoryRequests(), (std::vector<std::string>{"RequestLastBars(IBM, 2, 5, 60)"}))
      << "at least 60 bars, at the symbol's resolution and interval";

  const std::vector<tagBAR> three = ThreeDays();
  asset.MergeBars(three.data(), 3);
  EXPECT_FALSE(asset.IsHistoryRequested());
  EXPECT_FALSE(asset.GetRaw(u"RawLastBars", 80, bars, 0));
  EXPECT_EQ(HistoryRequests().size(), 2u);
  EXPECT_EQ(HistoryRequests().back(), "RequestLastBars(IBM, 2, 5, 80)");
}

// With three bars held, asking for 2 copies the newest two without any request. A count of 0
// succeeds even with a null buffer, and a negative count fails.
TEST_F(History, HeldBarsAnswerNewestFirst) {
  CAssetSymbol& asset = Asset();
  const std::vector<tagBAR> three = ThreeDays();
  asset.MergeBars(three.data(), 3);
  tagBAR bars[2];
  ASSERT_TRUE(asset.GetRaw(u"RawLastBars", 2, bars, 0));
  EXPECT_EQ(bars[0], three[0]);
  EXPECT_EQ(bars[1], three[1]);
  EXPECT_TRUE(asset.GetRaw(u"RawLastBars", 0, nullptr, 0)) << "no bars asked, none copied";
  EXPECT_FALSE(asset.GetRaw(u"RawLastBars", -1, bars, 0));
  EXPECT_TRUE(HistoryRequests().empty());
}

// When the source refuses a request, the symbol is not left marked as requested, so the next read
// asks again and two requests are logged.
TEST_F(History, ARequestThatQueuedNothingIsAskedAgain) {
  CAssetSymbol& asset = Asset();
  source.SetRequestsRefused(true);
  tagBAR bars[10];
  EXPECT_FALSE(asset.GetRaw(u"RawLastBars", 10, bars, 0));
  EXPECT_FALSE(asset.IsHistoryRequested());
  source.SetRequestsRefused(false);
  EXPECT_FALSE(asset.GetRaw(u"RawLastBars", 10, bars, 0));
  EXPECT_TRUE(asset.IsHistoryRequested());
  EXPECT_EQ(HistoryRequests().size(), 2u);
}

// Three ways to get no request: an option symbol, an asset in a standalone FakeGroup, and an asset
// in an instance whose data source is null.
TEST_F(History, OnlyAnAssetInAnInstanceWithASourceRequests) {
  COptionSymbol& option = instance.options.Add<COptionSymbol>(u"IBM A", RES_DAILY, 0, &instance.options, 0, u"IBM",
                                                              kMonday, OPTION_TYPE_PUT, 100.0, 1.0);
  tagBAR bars[5];
  EXPECT_FALSE(option.GetRaw(u"RawLastBars", 5, bars, 0));

  FakeGroup loneGroup(SYMBOL_KIND_ASSET);
  CAssetSymbol lone(u"IBM", RES_DAILY, 0, &loneGroup, 0, 1.0);
  EXPECT_FALSE(lone.GetRaw(u"RawLastBars", 5, bars, 0));

  instance.dataSource = nullptr;
  CAssetSymbol& asset = Asset();
  EXPECT_FALSE(asset.GetRaw(u"RawLastBars", 5, bars, 0));
  EXPECT_FALSE(asset.IsHistoryRequested());
  EXPECT_TRUE(HistoryRequests().empty());
}

// The quote a week after kMonday built a bar that the merge discards: the held bars equal the
// three merged ones, and the last bar time falls back to kMonday.
TEST_F(History, AMergeReplacesTheBarsAndRestartsEveryDependant) {
  CAssetSymbol& asset = Asset();
  tagsFundamentalData quote = QuoteAt(kMonday + 7 * kHistoryDay);
  asset.UpdateData(WithLast(quote, 99.0));
  instance.assets.invalidations.clear();

  const std::vector<tagBAR> three = ThreeDays();
  asset.MergeBars(three.data(), 3);
  EXPECT_EQ(asset.GetBars(), std::deque<tagBAR>(three.begin(), three.end()));
  EXPECT_EQ(asset.GetLastBarTime(), kMonday);

  // Propagated at once (no refresh interval): each marked field with the restart count -1, in
  // ascending id order.
  std::vector<Invalidation> expected;
  for (int id : {RAW_LAST_BAR_TIME, RAW_ASSET, RAW_LAST, RAW_VOLUME, RAW_BID, RAW_ASK, RAW_TRADE_DATE, RAW_LAST_BARS,
                 RAW_LAST_BARS_COUNT}) {
    expected.push_back({RawFieldName(id), u"IBM", -1, 0});
  }
  EXPECT_EQ(instance.assets.invalidations, expected);
  // Immediate propagation leaves no field marked and no new bars pending.
  EXPECT_EQ(asset.GetChangedRawMask(), 0u);
  EXPECT_EQ(asset.GetPendingNewBars(), 0);
}

// With a refresh timer, the option's merge only sets bits in the changed mask, which is compared
// as a whole value, and its pending count stays −1.
TEST_F(History, AnOptionsMergeLeavesRawAssetAlone) {
  instance.refreshInterval = 15;
  COptionSymbol& option = instance.options.Add<COptionSymbol>(u"IBM A", RES_DAILY, 0, &instance.options, 0, u"IBM",
                                                              kMonday, OPTION_TYPE_PUT, 100.0, 1.0);
  const std::vector<tagBAR> three = ThreeDays();
  option.MergeBars(three.data(), 3);
  EXPECT_EQ(option.GetChangedRawMask(), 0x0701E020u);
  EXPECT_EQ(option.GetPendingNewBars(), -1);
  EXPECT_TRUE(instance.options.invalidations.empty()) << "the refresh timer propagates";
}

// A merge with no bars answers the outstanding request, but it keeps the three bars and raises no
// invalidation.
TEST_F(History, AnAnswerWithoutBarsKeepsTheBarsHeld) {
  CAssetSymbol& asset = Asset();
  const std::vector<tagBAR> three = ThreeDays();
  asset.MergeBars(three.data(), 3);
  tagBAR bars[10];
  EXPECT_FALSE(asset.GetRaw(u"RawLastBars", 10, bars, 0));
  ASSERT_TRUE(asset.IsHistoryRequested());
  instance.assets.invalidations.clear();

  asset.MergeBars(nullptr, 0);
  EXPECT_EQ(asset.GetBars().size(), 3u);
  EXPECT_EQ(asset.GetLastBarTime(), kMonday);
  EXPECT_FALSE(asset.IsHistoryRequested()) << "the request was answered";
  EXPECT_TRUE(instance.assets.invalidations.empty());
}

// After the merge is propagated, quotes on the two following days each open a bar. Nothing is sent
// until PropagateChanges, which reports newBars 2 on every invalidation and leaves five bars in
// total.
TEST_F(History, NewBarsAccumulateUntilTheRefreshTimerPropagates) {
  instance.refreshInterval = 15;
  CAssetSymbol& asset = Asset();
  const std::vector<tagBAR> three = ThreeDays();
  asset.MergeBars(three.data(), 3);
  asset.PropagateChanges();
  instance.assets.invalidations.clear();

  tagsFundamentalData tuesday = QuoteAt(kMonday + kHistoryDay + 600);
  asset.UpdateData(WithLast(tuesday, 11.0));
  tagsFundamentalData wednesday = QuoteAt(kMonday + 2 * kHistoryDay + 600);
  asset.UpdateData(WithLast(wednesday, 12.0));
  EXPECT_TRUE(instance.assets.invalidations.empty());
  EXPECT_EQ(asset.GetPendingNewBars(), 2);

  asset.PropagateChanges();
  ASSERT_FALSE(instance.assets.invalidations.empty());
  for (const Invalidation& inv : instance.assets.invalidations) EXPECT_EQ(inv.newBars, 2);
  EXPECT_EQ(asset.GetBars().size(), 5u);
}

// The marks collect until a call asks for at once; that call then sends all three, in ascending id
// order, and each carries the count of 1 given with RAW_LAST.
TEST_F(History, MarkRawChangedCountsAndPropagatesAsAsked) {
  instance.refreshInterval = 15;
  CAssetSymbol& asset = Asset();
  asset.PropagateChanges();
  instance.assets.invalidations.clear();

  asset.MarkRawChanged(RawBit(RAW_LAST), 1, 0);  // a refresh interval: wait for the timer
  EXPECT_TRUE(instance.assets.invalidations.empty());
  asset.MarkRawChanged(RawBit(RAW_BID), 0, -1);  // never at once
  EXPECT_TRUE(instance.assets.invalidations.empty());
  asset.MarkRawChanged(RawBit(RAW_ASK), 0, 1);  // at once
  EXPECT_EQ(instance.assets.invalidations,
            (std::vector<Invalidation>{{u"RawLast", u"IBM", 1, 0}, {u"RawBid", u"IBM", 1, 0}, {u"RawAsk", u"IBM", 1, 0}}));

  instance.assets.invalidations.clear();
  // SetPointValue sends its own RawPointValue invalidation, with a count of 0, straight away even
  // though a refresh interval is set.
  asset.SetPointValue(50.0);
  EXPECT_EQ(asset.GetPointValue(), 50.0);
  EXPECT_EQ(instance.assets.invalidations, (std::vector<Invalidation>{{u"RawPointValue", u"IBM", 0, 0}}));
}

}  // namespace
