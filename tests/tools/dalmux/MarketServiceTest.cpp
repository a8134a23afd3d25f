// The data manager's answers and tick batches, read back from a session's output frames.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/kvtapi/wire/Frame.h"
#include "platform/kvtapi/wire/MessageLayout.h"
#include "platform/kvtapi/wire/Payloads.h"
#include "platform/kvtapi/wire/PriceCode.h"
#include "platform/kvtapi/wire/RecordCodec.h"
#include "tools/dalmux/Calendar.h"
#include "tools/dalmux/MarketService.h"

using namespace dalmux;
namespace kvt = plat::kvt;

namespace {

class ServiceFixture : public ::testing::Test {
 protected:
  ServiceFixture() : market(Load(), 3, kNow, 1.0), service(market) {
    for (Session* s : {&a, &b}) {
      s->connectionType = kvt::kConnDataManager;
      service.OnLogin(*s);
    }
    Take(a);
    Take(b);
  }

  static Universe Load() {
    std::string error;
    return *ParseUniverse(DefaultUniverseText(), error);
  }

  // The messages in a session's output, which is then emptied as if it had been written.
  static std::vector<kvt::MessagePayload> Take(Session& s) {
    kvt::FrameDecoder decoder;
    decoder.Feed(s.out);
    s.out.clear();
    std::vector<kvt::MessagePayload> messages;
    kvt::Frame frame;
    while (decoder.Next(frame) == kvt::FrameDecoder::Status::FrameReady) {
      kvt::MessagePayload m;
      if (frame.type == kvt::FrameType::Message && kvt::Decode(frame.payload, m)) {
        messages.push_back(std::move(m));
      } else {
        kvt::StatusPayload status;
        kvt::Decode(frame.payload, status);
        messages.push_back({kvt::kMsgError, status.code, status.text, {}});
      }
    }
    return messages;
  }

  static std::size_t Count(const std::vector<kvt::MessagePayload>& all, int type, const std::string& symbol) {
    return static_cast<std::size_t>(std::count_if(all.begin(), all.end(), [&](const auto& m) { return m.type == type && m.symbol == symbol; }));
  }

  void Request(Session& s, int kind, const std::string& text) { service.OnRequest(s, kvt::TextPayload{static_cast<std::uint8_t>(kind), text}, kNow); }

  static constexpr std::int64_t kNow = 20801 * kDay + 36000;
  Market market;
  MarketService service;
  Session a, b;
};

}  // namespace

TEST_F(ServiceFixture, SnapshotOnEverySubscriptionThenOneUpdatePerTick) {
  Request(a, 1, "IBM");
  Request(a, 1, "IBM AH");
  Request(a, 1, "IBM *");  // streams IBM AH a second time: still one update per tick
  auto first = Take(a);
  EXPECT_EQ(Count(first, kvt::kMsgInternationalLong, "IBM"), 1u);
  EXPECT_EQ(Count(first, kvt::kMsgInternationalLong, "IBM AH"), 2u) << "each subscription gets its snapshot";
  const auto snapshot = kvt::DecodeLong(first[0].data);
  EXPECT_EQ(snapshot.flags & kvt::quote::kBitLast, kvt::quote::kBitLast);
  EXPECT_EQ(snapshot.flags & kvt::quote::kBitOpenInterest, kvt::quote::kBitOpenInterest);

  service.Tick(kNow + 1);
  const auto ticks = Take(a);
  EXPECT_EQ(Count(ticks, kvt::kMsgGeneralLong, "IBM"), 1u);
  EXPECT_LE(Count(ticks, kvt::kMsgGeneralLong, "IBM AH"), 1u);
  for (const auto& m : ticks) {
    EXPECT_EQ(m.data.size(), kvt::kGeneralLongSize);
    const auto q = kvt::DecodeLong(m.data);
    EXPECT_EQ(q.flags & kvt::quote::kBitsTime, kvt::quote::kBitsTime) << "every change carries its time";
    EXPECT_EQ(q.flags & kvt::quote::kBitOpenInterest, 0u) << "updates carry only what changed";
  }
  EXPECT_TRUE(Take(b).empty()) << "nothing for a session that subscribed nothing";

  service.OnCancel(a, "IBM *");
  service.OnCancel(a, "IBM");
  service.OnCancel(a, "IBM AH");
  service.Tick(kNow + 2);
  EXPECT_TRUE(Take(a).empty());
  EXPECT_EQ(service.ActiveInstruments(), 0u);
}

// The market moves while nobody watches a symbol: the first quote of a later subscription, or of a
// one-time snapshot, is the instrument's price now, its last trade inside its bid and ask, not the
// price it had when the data manager started.
TEST_F(ServiceFixture, AFirstQuoteAfterTheMarketMovedIsTheCurrentPrice) {
  const double startPrice = market.FindUnderlying("IBM")->price;
  std::int64_t now = kNow;
  for (int tick = 0; tick < 3000; ++tick) service.Tick(++now);
  const double currentPrice = market.FindUnderlying("IBM")->price;
  ASSERT_GT(std::fabs(currentPrice - startPrice), 0.5) << "the seed's walk moves IBM within the ticks";
  const std::string option = market.FindRoot("IBM")->contracts.front()->symbol;

  const auto price = [](std::int32_t packed, const kvt::QuoteValues& q) { return kvt::PackedToDouble(packed, q.priceCode); };
  const struct {
    int kind;
    std::string text;
    std::string symbol;
  } kRequests[] = {{1, "IBM", "IBM"}, {1, option, option}, {1, "MSFT *", ""}};
  for (const auto& request : kRequests) {
    SCOPED_TRACE(request.text);
    service.OnRequest(a, kvt::TextPayload{static_cast<std::uint8_t>(request.kind), request.text}, now);
    const auto first = Take(a);
    ASSERT_FALSE(first.empty());
    for (const auto& message : first) {
      if (!request.symbol.empty() && message.symbol != request.symbol) continue;
      SCOPED_TRACE(message.symbol);
      const auto q = kvt::DecodeLong(message.data);
      EXPECT_GE(price(q.last, q), price(q.bid, q));
      EXPECT_LE(price(q.last, q), price(q.ask, q));
      if (message.symbol == "IBM") {
        EXPECT_NEAR(price(q.last, q), currentPrice, 0.005);
      }
    }
  }
  // What the walk does next reaches the subscribers as before.
  service.Tick(++now);
  EXPECT_EQ(Count(Take(a), kvt::kMsgGeneralLong, "IBM"), 1u);
}

TEST_F(ServiceFixture, ASessionThatFallsBehindSkipsTicksThenGetsWholeQuotes) {
  Request(a, 1, "IBM");
  Request(b, 1, "IBM");
  Take(a);
  Take(b);
  b.out.assign(MarketService::kTickBacklogLimit + 1, 0);  // b stopped reading
  service.Tick(kNow + 1);
  service.Tick(kNow + 2);
  EXPECT_EQ(Count(Take(a), kvt::kMsgGeneralLong, "IBM"), 2u);
  EXPECT_EQ(b.out.size(), MarketService::kTickBacklogLimit + 1) << "b's backlog did not grow";
  EXPECT_EQ(b.droppedTicks, 2u);
  b.out.clear();  // b caught up
  service.Tick(kNow + 3);
  const auto resync = Take(b);
  ASSERT_GE(resync.size(), 1u);
  EXPECT_EQ(resync[0].type, kvt::kMsgInternationalLong) << "a whole quote first, so no missed field stays stale";
  EXPECT_EQ(resync[0].symbol, "IBM");
  service.OnClose(b);
  service.OnClose(a);
  EXPECT_EQ(service.ActiveInstruments(), 0u);
}

TEST_F(ServiceFixture, RequestsOnTheWrongConnectionOrTooLongAreRefused) {
  Session bars;
  bars.connectionType = kvt::kConnHistory;
  Request(bars, 1, "IBM");
  auto out = Take(bars);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].subtype, static_cast<int>(kvt::ErrorCode::WrongConnection));
  Request(a, 1, std::string(256, 'A'));
  out = Take(a);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].subtype, static_cast<int>(kvt::ErrorCode::TextTooLong));
  service.OnIntradayBars(a, kvt::BarRequestPayload{"IBM", 0, 1, 5, 1});
  out = Take(a);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].subtype, static_cast<int>(kvt::ErrorCode::WrongConnection));
}

TEST_F(ServiceFixture, AStrikeRangeWithoutStrikesGetsTheNearest) {
  Request(a, 3, "LIST_MSFT * (STRIKE>=1.000000 STRIKE<=2.000000)");
  const auto out = Take(a);
  ASSERT_EQ(out.size(), 5u);  // four expirations and the end of the list
  for (int i = 0; i < 4; ++i) {
    kvt::ParsedRecord record;
    std::string error;
    ASSERT_TRUE(kvt::ParseRecord(out[i].data, record, error)) << error;
    std::vector<kvt::OptionContract> contracts;
    ASSERT_TRUE(kvt::DecodeOptionBlock(record.fields.at(0).value, contracts));
    ASSERT_EQ(contracts.size(), 2u) << "the lowest strike's call and put";
    EXPECT_DOUBLE_EQ(contracts[0].strike, market.FindRoot("MSFT")->strikes.front());
  }
  EXPECT_EQ(out[4].type, kvt::kMsgStatus);
}

// A second object subscribing a future's options with the repeat flag asks for their current values.
TEST_F(ServiceFixture, FuturesOptionsSnapshotListsEveryFuturesOption) {
  Request(a, 3, "LIST_ES *FO");
  const auto out = Take(a);
  const auto options = market.Wildcard("ES", true);
  ASSERT_EQ(out.size(), options.size() + 1);
  for (std::size_t i = 0; i < options.size(); ++i) {
    EXPECT_EQ(out[i].type, kvt::kMsgInternationalLong);
    EXPECT_EQ(out[i].symbol, options[i]->symbol);
    EXPECT_EQ(kvt::DecodeLong(out[i].data).category, kCategoryFutureOption);
  }
  EXPECT_EQ(out.back().type, kvt::kMsgStatus);
  EXPECT_EQ(out.back().symbol, "LIST_ES *FO");

  Request(a, 3, "LIST_NOPE *FO");
  const auto unknown = Take(a);
  ASSERT_EQ(unknown.size(), 2u);
  EXPECT_EQ(unknown[0].type, kvt::kMsgError);
  EXPECT_EQ(unknown[1].type, kvt::kMsgStatus) << "the list still ends, so nobody waits for it";
}

// Each contract is named as it is subscribed; its series is the name of its underlying's symbol it
// begins, with an index's '$' ("$SPX" for the root SPX).
TEST_F(ServiceFixture, StrikeListsNameOptionsAsTheyAreSubscribed) {
  const struct {
    std::string request, symbolStart, series;
  } cases[] = {
      {"LIST_IBM *", "IBM ", "IBM"},
      {"LIST_MSFT *", "MSFT ", "MSFT"},
      {"LIST_SPX *", "SPX ", "$SPX"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.request);
    Request(a, 3, test.request);
    const auto out = Take(a);
    ASSERT_GE(out.size(), 2u);
    kvt::ParsedRecord record;
    std::string error;
    ASSERT_TRUE(kvt::ParseRecord(out[0].data, record, error)) << error;
    std::vector<kvt::OptionContract> contracts;
    ASSERT_TRUE(kvt::DecodeOptionBlock(record.fields.at(0).value, contracts));
    ASSERT_FALSE(contracts.empty());
    for (const auto& c : contracts) {
      EXPECT_EQ(c.symbol.substr(0, test.symbolStart.size()), test.symbolStart);
      EXPECT_EQ(c.series, test.series);
      Request(b, 1, c.symbol);
      const auto snapshot = Take(b);
      ASSERT_EQ(snapshot.size(), 1u) << c.symbol;
      EXPECT_EQ(snapshot[0].symbol, c.symbol);
    }
  }
}
