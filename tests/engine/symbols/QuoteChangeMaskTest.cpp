// Which raw fields a quote marks changed, by the fields it carries. The symbol already holds one
// bar (time T, open 10, high 12, low 9, close 11, volume 100) and a quote book (ask 11.5, bid 10.5,
// total volume 5000, open interest 300, ask size 20, bid size 30); each quote falls in the same day.

#include <gtest/gtest.h>

#include "SymbolFakes.h"
#include "engine/symbols/AssetSymbol.h"
#include "engine/symbols/OptionSymbol.h"
#include "engine/symbols/RawFields.h"

namespace {

// The time every held and changed quote is built around; kOther sits 60 seconds later and the
// new-bar test sits 86400 seconds (one day) later.
constexpr std::int32_t kT = 1797242400;  // 2026-12-14 10:00:00 UTC

// ORs RawBit of each id into one expected mask, so an empty list gives 0 and a repeated id counts
// once.
std::uint32_t Bits(std::initializer_list<int> ids) {
  std::uint32_t mask = 0;
  for (int id : ids) mask |= RawBit(id);
  return mask;
}

// One quote and the raw-change masks an asset and an option are each expected to show after it.
struct MaskCase {
  const char* what;
  std::uint32_t presence;
  tagsFundamentalData values;  // the quote's numbers; presence decides which count
  // The two masks differ only where a last-price change also marks RAW_ASSET on the asset and not
  // on the option.
  std::uint32_t assetChanges;
  std::uint32_t optionChanges;
};

// Names the case in test listings instead of its bytes.
void PrintTo(const MaskCase& c, std::ostream* os) { *os << c.what; }


// Fills every numeric field of a quote and leaves dwMask alone, so the caller decides which fields
// are present.
tagsFundamentalData Values(std::int32_t time, double open, double high, double low, double last, int volume,
                           double ask, double bid, int total, int interest, int askSize, int bidSize) {
  tagsFundamentalData q;
  q.tTime = time;
  q.dOpen = open;
  q.dHigh = high;
  q.dLow = low;
  q.dLast = last;
  q.nVolume = volume;
  q.dAsk = ask;
  q.dBid = bid;
  q.nTotalVolume = total;
  q.nOpenInterest = interest;
  q.nAskSize = askSize;
  q.nBidSize = bidSize;
  return q;
}

// The values held before each quote.
const tagsFundamentalData kHeld = Values(kT, 10, 12, 9, 11, 100, 11.5, 10.5, 5000, 300, 20, 30);
// Every field different from what is held, inside the same day.
const tagsFundamentalData kOther = Values(kT + 60, 10.1, 12.5, 8.5, 11.2, 150, 11.6, 10.4, 5100, 310, 21, 31);

// Open, high, low and volume reach the symbol only through its bar list, so a change to any of
// them marks just RAW_LAST_BARS.
const std::uint32_t kBarFields = Bits({RAW_LAST_BARS});

class QuoteChangeMask : public ::testing::TestWithParam<MaskCase> {
 protected:
  QuoteChangeMask() { instance.refreshInterval = 15; }

  // Loads kHeld with every field present and then propagates, so the marks from that first load
  // are cleared. The assert means each case starts from a zero mask and sees only its own quote's
  // marks.
  void Prime(CSymbol& symbol) {
    tagsFundamentalData held = kHeld;
    held.dwMask = 0xFFF;
    symbol.UpdateData(held);
    symbol.PropagateChanges();
    ASSERT_EQ(symbol.GetChangedRawMask(), 0u);
  }

  FakeInstance instance;
};

TEST_P(QuoteChangeMask, MarksExactlyTheChangedFields) {
  const MaskCase& c = GetParam();
  CAssetSymbol& asset = instance.assets.Add<CAssetSymbol>(u"IBM", RES_DAILY, 0, &instance.assets, 0, 1.0);
  COptionSymbol& option = instance.options.Add<COptionSymbol>(u"IBM A", RES_DAILY, 0, &instance.options, 0, u"IBM",
                                                              kT, OPTION_TYPE_CALL, 100.0, 1.0);
  Prime(asset);
  Prime(option);
  // Only the bits in presence make kOther's numbers count; its other fields differ but should mark
  // nothing.
  tagsFundamentalData quote = c.values;
  quote.dwMask = c.presence;
  asset.UpdateData(quote);
  option.UpdateData(quote);
  EXPECT_EQ(asset.GetChangedRawMask(), c.assetChanges) << c.what;
  EXPECT_EQ(option.GetChangedRawMask(), c.optionChanges) << c.what;
  // Every case's quote falls on the held bar's day, so it updates that bar instead of opening a
  // second one.
  EXPECT_EQ(asset.GetBars().size(), 1u) << c.what;
}

// For example, "last" sends 11.2 against the held close of 11, marking the bar list and RawLast on
// both symbols and RawAsset only on the asset. 11.0 + 1e-17 rounds to exactly 11.0 in a double, so
// it marks nothing. With only FD_ASK present and the ask equal to the held 11.5, the other
// differing fields are ignored.
INSTANTIATE_TEST_SUITE_P(
    Fields, QuoteChangeMask,
    ::testing::Values(
        MaskCase{"time", FD_TIME, kOther, Bits({RAW_TRADE_DATE, RAW_LAST_BARS}), Bits({RAW_TRADE_DATE, RAW_LAST_BARS})},
        MaskCase{"open", FD_OPEN, kOther, kBarFields, kBarFields},
        MaskCase{"high", FD_HIGH, kOther, kBarFields, kBarFields},
        MaskCase{"low", FD_LOW, kOther, kBarFields, kBarFields},
        MaskCase{"last", FD_LAST, kOther, Bits({RAW_LAST_BARS, RAW_LAST, RAW_ASSET}), Bits({RAW_LAST_BARS, RAW_LAST})},
        MaskCase{"volume changes the bar list, not RawVolume", FD_VOLUME, kOther, kBarFields, kBarFields},
        MaskCase{"ask", FD_ASK, kOther, Bits({RAW_ASK}), Bits({RAW_ASK})},
        MaskCase{"bid", FD_BID, kOther, Bits({RAW_BID}), Bits({RAW_BID})},
        MaskCase{"total volume", FD_TOTAL_VOLUME, kOther, Bits({RAW_TOTAL_VOLUME}), Bits({RAW_TOTAL_VOLUME})},
        MaskCase{"open interest", FD_OPEN_INTEREST, kOther, Bits({RAW_OPEN_INTEREST}), Bits({RAW_OPEN_INTEREST})},
        MaskCase{"ask size", FD_ASK_SIZE, kOther, Bits({RAW_ASK_SIZE}), Bits({RAW_ASK_SIZE})},
        MaskCase{"bid size", FD_BID_SIZE, kOther, Bits({RAW_BID_SIZE}), Bits({RAW_BID_SIZE})},
        MaskCase{"every field equal to what is held", 0xFFF, kHeld, 0, 0},
        MaskCase{"last within 1e-17 of the close", FD_LAST,
                 Values(kT, 0, 0, 0, 11.0 + 1e-17, 0, 0, 0, 0, 0, 0, 0), 0, 0},
        MaskCase{"fields without their presence bit", FD_ASK, Values(kT + 60, 1, 1, 1, 1, 1, 11.5, 1, 1, 1, 1, 1), 0,
                 0},
        MaskCase{"every field changed", 0xFFF, kOther,
                 Bits({RAW_TRADE_DATE, RAW_LAST_BARS, RAW_LAST, RAW_ASSET, RAW_ASK, RAW_BID, RAW_TOTAL_VOLUME,
                       RAW_OPEN_INTEREST, RAW_ASK_SIZE, RAW_BID_SIZE}),
                 Bits({RAW_TRADE_DATE, RAW_LAST_BARS, RAW_LAST, RAW_ASK, RAW_BID, RAW_TOTAL_VOLUME,
                       RAW_OPEN_INTEREST, RAW_ASK_SIZE, RAW_BID_SIZE})}));

// The first quote is propagated so that its marks are cleared. The second quote, one day later,
// then opens a new bar, which adds the bar count and the bar time to the usual marks and leaves
// one pending new bar.
TEST(QuoteChangeMaskNewBar, ANewBarMarksTheBarCountTheBarTimeAndOneNewBar) {
  FakeInstance instance;
  instance.refreshInterval = 15;
  CAssetSymbol& asset = instance.assets.Add<CAssetSymbol>(u"IBM", RES_DAILY, 0, &instance.assets, 0, 1.0);
  tagsFundamentalData first = QuoteAt(kT);
  asset.UpdateData(WithLast(first, 11.0));
  asset.PropagateChanges();

  tagsFundamentalData nextDay = QuoteAt(kT + 86400);
  asset.UpdateData(WithLast(nextDay, 12.0));
  EXPECT_EQ(asset.GetChangedRawMask(), Bits({RAW_LAST_BARS_COUNT, RAW_LAST_BARS, RAW_TRADE_DATE, RAW_LAST,
                                             RAW_ASSET, RAW_LAST_BAR_TIME}));
  EXPECT_EQ(asset.GetPendingNewBars(), 1);
}

// A zero first ask is treated as no ask. GetRawById answers false and no RAW_ASK bit is set, and a
// later nonzero ask becomes readable.
TEST(QuoteChangeMaskBook, AFirstAskOfZeroLeavesTheSymbolWithoutAnAsk) {
  FakeInstance instance;
  instance.refreshInterval = 15;
  CAssetSymbol& asset = instance.assets.Add<CAssetSymbol>(u"IBM", RES_DAILY, 0, &instance.assets, 0, 1.0);
  tagsFundamentalData quote;
  quote.dwMask = FD_ASK;
  quote.dAsk = 0.0;
  asset.UpdateData(quote);
  double ask = -1.0;
  EXPECT_FALSE(asset.GetRawById(RAW_ASK, &ask, nullptr));
  EXPECT_EQ(asset.GetChangedRawMask() & RawBit(RAW_ASK), 0u);
  quote.dAsk = 1.25;
  asset.UpdateData(quote);
  ASSERT_TRUE(asset.GetRawById(RAW_ASK, &ask, nullptr));
  EXPECT_EQ(ask, 1.25);
}

}  // namespace
