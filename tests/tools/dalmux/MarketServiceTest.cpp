// The data manager's answers and tick batches, read back from a session's output frames.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <string_view>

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
  explicit ServiceFixture(std::string_view universe = DefaultUniverseText())
      : market(Load(universe), 3, kNow, 1.0), service(market) {
    for (Session* s : {&a, &b}) {
      s->connectionType = kvt::kConnDataManager;
      service.OnLogin(*s);
    }
    Take(a);
    Take(b);
  }

  static Universe Load(std::string_view text) {
    std::string error;
    return *ParseUniverse(text, error);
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

namespace {

// The default market's underlyings, as volatile as a market may be: each soon trades beyond the
// strikes it started with.
constexpr std::string_view kVolatileUniverse =
    "underlying IBM equity 152.40 1.5 International Business Machines Corp\n"
    "root IBM 5 17 1-6\n"
    "underlying $SPX index 5200.00 1.5 S and P 500 Index\n"
    "root SPX 25 19 1-6\n"
    "underlying ES future 5230.00 1.5 E-mini S and P 500 Future\n"
    "contracts 4 25 17\n";

class MovedMarket : public ServiceFixture {
 protected:
  MovedMarket() : ServiceFixture(kVolatileUniverse) {}

  // The last price a snapshot of the symbol shows.
  double LastPrice(const std::string& symbol) {
    Request(a, 3, "LIST_" + symbol);
    const auto out = Take(a);
    EXPECT_GE(out.size(), 2u) << symbol;
    if (out.empty() || out[0].type != kvt::kMsgInternationalLong) return 0;
    const auto quote = kvt::DecodeLong(out[0].data);
    return kvt::PackedToDouble(quote.last, quote.priceCode);
  }

  // The strikes of each expiration (lowest first) a new document's strike request for the root gets,
  // within the range.
  std::vector<std::vector<double>> RootStrikes(const std::string& root, double low, double high) {
    char range[96];
    std::snprintf(range, sizeof range, " (STRIKE>=%f STRIKE<=%f)", low, high);
    Request(a, 3, "LIST_" + root + " *" + range);
    std::vector<std::vector<double>> expirations;
    for (const auto& m : Take(a)) {
      if (m.type != kvt::kMsgRecord) continue;
      kvt::ParsedRecord record;
      std::string error;
      std::vector<kvt::OptionContract> contracts;
      EXPECT_TRUE(kvt::ParseRecord(m.data, record, error) && kvt::DecodeOptionBlock(record.fields.at(0).value, contracts));
      std::vector<double> strikes;
      for (const auto& c : contracts) strikes.push_back(c.strike);
      std::sort(strikes.begin(), strikes.end());
      strikes.erase(std::unique(strikes.begin(), strikes.end()), strikes.end());
      expirations.push_back(strikes);
    }
    return expirations;
  }

  // The strikes of the future's options in the month a new document on the contract asks for.
  std::vector<double> ContractStrikes(const std::string& future, int contract) {
    const CivilDate expiry = CivilFromDays(market.FindUnderlying(future)->futures[contract]->expiryDay);
    Request(a, 3, "LIST_" + future + " *FO (" + kMonthNames[expiry.month - 1] + std::to_string(expiry.year) + ")");
    std::vector<double> strikes;
    for (const auto& m : Take(a)) {
      if (m.type != kvt::kMsgInternationalLong) continue;
      const std::size_t kind = m.symbol.find_last_of("CP");
      strikes.push_back(std::stod(m.symbol.substr(kind + 1)));
      EXPECT_GT(kvt::DecodeLong(m.data).ask, 0) << m.symbol << " is quoted";
    }
    std::sort(strikes.begin(), strikes.end());
    strikes.erase(std::unique(strikes.begin(), strikes.end()), strikes.end());
    return strikes;
  }
};

std::size_t CountBelow(const std::vector<double>& strikes, double price) {
  return static_cast<std::size_t>(std::count_if(strikes.begin(), strikes.end(), [&](double s) { return s < price; }));
}
std::size_t CountAbove(const std::vector<double>& strikes, double price) {
  return static_cast<std::size_t>(std::count_if(strikes.begin(), strikes.end(), [&](double s) { return s > price; }));
}

}  // namespace

// The market moves until each underlying trades beyond the strikes it started with: a new document's
// chain of it then holds strikes on both sides of the price now, as exchanges list them, and every
// strike listed at the start is still listed.
TEST_F(MovedMarket, ANewChainListsStrikesAroundThePriceNowAndKeepsTheFirstOnes) {
  const struct {
    std::string symbol, root;  // no root: a future, its nearest contract's options
    double step;
    std::size_t strikesEachSide;
  } cases[] = {{"IBM", "IBM", 5, 8}, {"$SPX", "SPX", 25, 9}, {"ES", "", 25, 8}};
  const std::string esContract = market.FindUnderlying("ES")->futures[0]->symbol;
  // The strikes a new document on the underlying finds, each expiration's lowest first.
  const auto chains = [&](const auto& c, double low, double high) {
    return c.root.empty() ? std::vector<std::vector<double>>{ContractStrikes(c.symbol, 0)} : RootStrikes(c.root, low, high);
  };
  const auto priceOf = [&](const auto& c) { return LastPrice(c.root.empty() ? esContract : c.symbol); };
  std::map<std::string, std::vector<double>> atStart;
  for (const auto& c : cases) {
    atStart[c.symbol] = chains(c, 0, 1e9).at(0);
    ASSERT_EQ(atStart[c.symbol].size(), 2 * c.strikesEachSide + 1) << c.symbol;
  }

  std::set<std::string> moved;
  std::int64_t now = kNow;
  for (int tick = 0; tick < 20000 && moved.size() < std::size(cases); ++tick) {
    service.Tick(++now);
    for (const auto& c : cases) {
      const std::vector<double>& first = atStart[c.symbol];
      const double price = priceOf(c);
      if (moved.count(c.symbol) != 0 || (price >= first.front() && price <= first.back())) continue;
      moved.insert(c.symbol);
      SCOPED_TRACE(c.symbol + " at " + std::to_string(price) + ", its first strikes " + std::to_string(first.front()) +
                   " to " + std::to_string(first.back()));
      const double reach = (c.strikesEachSide + 0.5) * c.step;
      for (const auto& strikes : chains(c, price - reach, price + reach)) {
        ASSERT_FALSE(strikes.empty());
        EXPECT_GE(CountBelow(strikes, price), c.strikesEachSide - 1) << "lists from " << strikes.front();
        EXPECT_GE(CountAbove(strikes, price), c.strikesEachSide - 1) << "lists up to " << strikes.back();
      }
      const std::vector<double> all = chains(c, 0, 1e9).at(0);
      EXPECT_TRUE(std::includes(all.begin(), all.end(), first.begin(), first.end())) << "a first strike went";
    }
  }
  EXPECT_EQ(moved.size(), std::size(cases)) << "the walk kept some underlying within its first strikes";

  // The strikes listed later have symbols of their own, which a subscription finds.
  for (const char* underlying : {"IBM", "$SPX"}) {
    const std::vector<double>& first = atStart[underlying];
    std::set<std::string> symbols;
    std::string later;  // an option of a strike listed later
    for (const Instrument* o : market.Wildcard(underlying, false)) {
      EXPECT_TRUE(symbols.insert(o->symbol).second) << "repeated " << o->symbol;
      EXPECT_LE(o->symbol.size(), 7u) << o->symbol;
      if (!std::binary_search(first.begin(), first.end(), o->strike)) later = o->symbol;
    }
    ASSERT_FALSE(later.empty()) << underlying << " listed no strike later";
    Request(b, 1, later);
    const auto snapshot = Take(b);
    ASSERT_EQ(snapshot.size(), 1u);
    EXPECT_EQ(snapshot[0].type, kvt::kMsgInternationalLong) << later;
    EXPECT_EQ(snapshot[0].symbol, later);
  }
}
