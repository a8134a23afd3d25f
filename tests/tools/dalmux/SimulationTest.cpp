// The data manager's pieces without its server: universe files, calendar, option values, request
// texts, price history and the simulated market.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "platform/kvtapi/wire/PriceCode.h"
#include "tools/dalmux/Calendar.h"
#include "tools/dalmux/Market.h"
#include "tools/dalmux/OptionPricer.h"
#include "tools/dalmux/PriceHistory.h"
#include "tools/dalmux/RequestText.h"
#include "tools/dalmux/Universe.h"

using namespace dalmux;

namespace {

// Parses the built-in universe text afresh on each call, so every test gets its own copy; if
// parsing fails, the parser's message appears in the test output.
Universe DefaultUniverse() {
  std::string error;
  auto universe = ParseUniverse(DefaultUniverseText(), error);
  EXPECT_TRUE(universe) << error;
  return *universe;
}

// A fixed local time: Monday 14 December 2026, 10:30.
constexpr std::int64_t kNow = 20801 * kDay + 10 * 3600 + 30 * 60;

}  // namespace

// The set collects the distinct UnderlyingKind values of the default universe, and exactly three
// must appear. Later tests also rely on IBM being the first listing.
TEST(Universe, DefaultNamesEveryKindOfSymbol) {
  const Universe u = DefaultUniverse();
  std::set<UnderlyingKind> kinds;
  for (const auto& listing : u.underlyings) kinds.insert(listing.kind);
  EXPECT_EQ(kinds.size(), 3u);
  EXPECT_EQ(u.underlyings[0].symbol, "IBM");
  // A new user picks what the lookup offers: every name of the default market has data behind it.
  EXPECT_TRUE(u.unknowns.empty());
}

// Each case is a universe text that ParseUniverse must refuse, paired with a fragment its error
// message must contain. A single bad field is enough to refuse the whole text.
TEST(Universe, RefusesBadLinesWithTheirNumber) {
  const struct {
    const char* text;
    const char* fault;
  } cases[] = {
      {"underlying IBM equity 10 0.2\n", "needs"},
      {"underlying IBM bond 10 0.2 Name\n", "kind"},
      {"underlying SPX index 10 0.2 Name\n", "'$'"},
      {"underlying IBM equity -1 0.2 Name\n", "price"},
      {"underlying IBM equity 10 9 Name\n", "volatility"},
      {"underlying IBM equity 10 0.2 A\nunderlying IBM equity 10 0.2 B\n", "repeated"},
      {"root IBM 5 17 1-6\n", "before any underlying"},
      {"underlying IBM equity 10 0.2 A\nroot TOOLONG 5 17 1-6\n", "root"},
      {"underlying IBM equity 10 0.2 A\nroot IBMXY 5 17 1-6\n", "root"},  // symbols would pass 7 characters
      {"underlying IBM equity 10 0.2 A\nroot IBM 5 27 1-6\n", "1 to 26"},
      {"underlying IBM equity 10 0.2 A\nroot IBM 5 17 1,13\n", "twelve months"},
      {"underlying IBM equity 10 0.2 A\nroot IBM 0 17 1-6\n", "step"},
      {"underlying ES future 10 0.2 A\n", "contracts"},
      {"underlying IBM equity 10 0.2 A\ncontracts 4 25 17\n", "only follow a future"},
      {"bogus line\n", "unknown keyword"},
      {"# nothing\n", "no underlying"},
  };
  // Every refusal must say why; the fragment ties each case to the check that caught it rather
  // than to any failure.
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(ParseUniverse(c.text, error)) << c.text;
    EXPECT_NE(error.find(c.fault), std::string::npos) << c.text << " -> " << error;
  }
  std::string error;
  EXPECT_FALSE(ParseUniverse("underlying IBM equity 10 0.2 A\n\nroot IBM 5 27 1-6\n", error));
  EXPECT_NE(error.find("line 3"), std::string::npos) << error;
}

// Day numbers count from 1970-01-01 as day 0, and Weekday numbers Monday 1, Thursday 4 and Friday
// 5, as the checks below show.
TEST(Calendar, ThirdFridaysAndDates) {
  EXPECT_EQ(Weekday(DaysFromCivil({1970, 1, 1})), 4);  // a Thursday
  const struct {
    int year, month, day;
  } fridays[] = {{2004, 3, 19}, {2026, 12, 18}, {2027, 1, 15}, {2027, 3, 19}, {2024, 2, 16}, {2026, 5, 15}};
  // Each listed day must be its month's third Friday. For example, 1 January 2027 is a Friday (a
  // week after 25 December 2026), so the third Friday falls on the 15th.
  for (const auto& f : fridays) {
    const CivilDate d = CivilFromDays(ThirdFriday(f.year, f.month));
    EXPECT_EQ(d.day, f.day) << f.year << "-" << f.month;
    EXPECT_EQ(Weekday(ThirdFriday(f.year, f.month)), 5);
  }
  // Stepping by 37 from day -1000 up to day 29,997 covers dates before 1970 and up to about 2052.
  // On each one, CivilFromDays and DaysFromCivil must undo each other.
  for (std::int64_t day = -1000; day < 30000; day += 37) {
    const CivilDate d = CivilFromDays(day);
    EXPECT_EQ(DaysFromCivil(d), day);
  }
  // H maps to March and Z to December; a letter that is no month code gives 0. MonthFromName takes
  // a three-letter upper-case month.
  EXPECT_EQ(MonthFromFuturesLetter('H'), 3);
  EXPECT_EQ(MonthFromFuturesLetter('Z'), 12);
  EXPECT_EQ(MonthFromFuturesLetter('A'), 0);
  EXPECT_EQ(MonthFromName("SEP"), 9);
}

TEST(OptionPricer, MatchesTextbookValues) {
  // Hull, Options, Futures and Other Derivatives: S 42, K 40, r 10%, sigma 20%, six months.
  OptionInputs in{42, 40, 0.5, 0.10, 0.0, 0.20, true};
  // The fields of OptionInputs are, in order: spot, strike, years, rate, yield, volatility, call.
  // The parity case below confirms this order. Both textbook values are checked to half a cent.
  EXPECT_NEAR(BlackScholesValue(in), 4.76, 0.005);
  in.call = false;
  EXPECT_NEAR(BlackScholesValue(in), 0.81, 0.005);
  // Black's model at the money: F (2 N(sigma sqrt(T) / 2) - 1) e^-rT with N(0.1) = 0.539828.
  OptionInputs future{100, 100, 1.0, 0.05, 0.05, 0.20, true};
  // With the yield equal to the rate, the forward equals the spot, so the spot formula reduces to
  // Black's. At the money, sigma sqrt(T) / 2 = 0.2 × 1 / 2 = 0.1.
  EXPECT_NEAR(BlackScholesValue(future), 100 * (2 * 0.539828 - 1) * std::exp(-0.05), 1e-4);
  // Put-call parity with a yield: C - P = S e^-qT - K e^-rT.
  OptionInputs call{150, 160, 0.75, 0.04, 0.015, 0.3, true};
  OptionInputs put = call;
  put.call = false;
  // The N(d) terms cancel in C - P, so parity holds to 1e-9 whatever the volatility.
  EXPECT_NEAR(BlackScholesValue(call) - BlackScholesValue(put), 150 * std::exp(-0.015 * 0.75) - 160 * std::exp(-0.04 * 0.75), 1e-9);
  // Expired: intrinsic value.
  OptionInputs expired{105, 100, 0.0, 0.04, 0.0, 0.3, true};
  // With zero years left, the value is max(S - K, 0) = 105 - 100 = 5, exactly.
  EXPECT_DOUBLE_EQ(BlackScholesValue(expired), 5.0);
}

TEST(OptionPricer, SmileRisesInTheWingsAndSkewsDown) {
  // With the strike equal to the price, the base volatility comes back unchanged. Away from it,
  // the smile raises the volatility, more on the low-strike side.
  EXPECT_DOUBLE_EQ(SmileVolatility(0.25, 100, 100, 0.5), 0.25);
  EXPECT_GT(SmileVolatility(0.25, 100, 80, 0.5), SmileVolatility(0.25, 100, 120, 0.5)) << "puts' side is higher";
  EXPECT_GT(SmileVolatility(0.25, 100, 160, 0.5), 0.25);
  // Even at extreme strikes, the smile is held between 0.05 and 0.75.
  EXPECT_LE(SmileVolatility(0.25, 100, 1, 0.5), 0.75);
  EXPECT_GE(SmileVolatility(0.25, 100, 1e6, 0.01), 0.05);
}

// The same text means different things by request kind. "IBM" is a subscription under kind 1, a
// symbol list under kind 3 and invalid under kind 2. The expected value is the parsed symbol when
// one is set, otherwise the base.
TEST(RequestText, ParsesTheAdaptersTexts) {
  using W = RequestText::What;
  const struct {
    int kind;
    const char* text;
    W what;
    const char* symbolOrBase;
  } cases[] = {
      {0, "101,59,MUXCOMMAND_DEFAULT,60,22", W::StartCommand, ""},
      {1, "MUXCOMMAND_VM", W::MonitorSubscription, ""},
      {1, "IBM", W::Subscribe, "IBM"},
      {1, "ES H7C5200", W::Subscribe, "ES H7C5200"},
      {1, "IBM *", W::SubscribeOptions, "IBM"},
      {1, "ES *FO", W::SubscribeFutureOptions, "ES"},
      {3, "IBM", W::SymbolList, "IBM"},
      {3, "LIST_ES H7", W::Snapshot, "ES H7"},
      {3, "MUXCOMMAND_OPT(SPX)", W::OptionSeries, "SPX"},
      {3, "101,59,MUXCOMMAND_OPT,13,ES *FO,7,9", W::FutureSeries, "ES"},
      {3, "LIST_IBM *", W::StrikeList, "IBM"},
      {3, "LIST_IBM * (STRIKE>=80.000000 STRIKE<=90.000000)", W::StrikeList, "IBM"},
      {3, "LIST_ES *FO (MAR2004)", W::FutureStrikeList, "ES"},
      {3, "LIST_ES *FO", W::FutureOptionsSnapshot, "ES"},
      {3, "LIST_IBM AL", W::Snapshot, "IBM AL"},
      {3, "LIST_ES *FO (BOB2004)", W::Invalid, ""},
      {3, "LIST_IBM * (STRIKE>=x STRIKE<=9)", W::Invalid, ""},
      {3, "LIST_", W::Invalid, ""},
      {3, "101,59,SOMETHING,1", W::Invalid, ""},
      {0, "HELLO", W::Invalid, ""},
      {2, "IBM", W::Invalid, ""},
      {1, "", W::Invalid, ""},
      {1, "IB\nM", W::Invalid, ""},
  };
  // Each invalid text must carry a non-empty reason, so the adapter can be told why it was
  // refused.
  for (const auto& c : cases) {
    const RequestText r = ParseRequestText(c.kind, c.text);
    EXPECT_EQ(r.what, c.what) << c.text;
    if (c.what != W::Invalid) {
      EXPECT_EQ(r.symbol.empty() ? r.base : r.symbol, c.symbolOrBase) << c.text;
    } else {
      EXPECT_FALSE(r.reason.empty()) << c.text;
    }
  }
  // The strike filter's bounds come from the parenthesised STRIKE>= and STRIKE<= terms. A bound
  // that is not a number, as in the "x" case above, makes the whole text invalid.
  const RequestText ranged = ParseRequestText(3, "LIST_IBM * (STRIKE>=80.000000 STRIKE<=90.000000)");
  EXPECT_TRUE(ranged.ranged);
  EXPECT_DOUBLE_EQ(ranged.low, 80.0);
  EXPECT_DOUBLE_EQ(ranged.high, 90.0);
  // The month name MAR becomes month 3, and the four digits after it become the year. An unknown
  // name such as BOB is refused above.
  const RequestText futures = ParseRequestText(3, "LIST_ES *FO (MAR2004)");
  EXPECT_EQ(futures.month, 3);
  EXPECT_EQ(futures.year, 2004);
  // 255 characters is the longest text accepted; one more is refused.
  EXPECT_EQ(ParseRequestText(1, std::string(256, 'A')).what, W::Invalid);
  EXPECT_EQ(ParseRequestText(1, std::string(255, 'A')).what, W::Subscribe);
}

// kNow is a whole minute, so the trade at kNow + 30 falls in the kNow minute and the one at kNow +
// 150 in the minute starting at kNow + 120. That last bar therefore holds only the second trade's
// 300 shares and its price.
TEST(PriceHistory, BarsEndAtTheLivePriceAndAggregateConsistently) {
  PriceHistory history(100.0, 0.3, 42, kNow);
  history.Trade(101.25, 500, kNow + 30);
  history.Trade(100.75, 300, kNow + 150);  // two minutes later
  const auto minutes = history.IntradayBars(kNow - 3600, kNow + 3600, 1);
  ASSERT_FALSE(minutes.empty());
  EXPECT_DOUBLE_EQ(minutes.back().close, 100.75);
  EXPECT_EQ(minutes.back().time, kNow + 120);
  EXPECT_EQ(minutes.back().volume, 300);
  // Minute bars follow one another exactly 60 seconds apart, with no gaps through the hour before
  // kNow.
  for (std::size_t i = 1; i < minutes.size(); ++i) EXPECT_EQ(minutes[i].time - minutes[i - 1].time, 60);

  // Five-minute bars are the minute bars taken five at a time.
  const auto fives = history.IntradayBars(kNow - 3600, kNow + 3600, 5);
  // Each five-minute bar is rebuilt from the minute bars starting inside [five.time, five.time +
  // 300): the highest high, the lowest low, the first open, the last close and the summed volume.
  for (const auto& five : fives) {
    double high = -1, low = 1e9, open = 0, close = 0;
    std::int32_t volume = 0;
    bool first = true;
    for (const auto& m : minutes) {
      if (m.time < five.time || m.time >= five.time + 300) continue;
      high = std::max(high, m.high);
      low = std::min(low, m.low);
      if (first) open = m.open;
      first = false;
      close = m.close;
      volume += m.volume;
    }
    // Five-minute bars start on multiples of 300 seconds.
    EXPECT_EQ(five.time % 300, 0);
    EXPECT_DOUBLE_EQ(five.high, high);
    EXPECT_DOUBLE_EQ(five.low, low);
    EXPECT_DOUBLE_EQ(five.open, open);
    EXPECT_DOUBLE_EQ(five.close, close);
    EXPECT_EQ(five.volume, volume);
  }

  // Days that start in the range: the first day starts before kNow - 400 days and is left out.
  const auto days = history.DailyBars(kNow - 400 * kDay, kNow + kDay, false);
  // kNow - 400 days falls at 10:30 on day 20401, so that day's bar is left out and days 20402 to
  // 20801 give 400 bars. Day 20802 starts inside the range but has no bar yet. Consecutive bars
  // one day apart mean weekends have bars too.
  EXPECT_EQ(days.size(), 400u);
  EXPECT_DOUBLE_EQ(days.back().close, 100.75);
  for (std::size_t i = 1; i < days.size(); ++i) {
    EXPECT_EQ(days[i].time - days[i - 1].time, kDay);
    EXPECT_LE(days[i].low, std::min(days[i].open, days[i].close));
  }
  // Weekly bars are stamped with the Monday of their week, and the latest week closes at the live
  // price.
  const auto weeks = history.DailyBars(kNow - 70 * kDay, kNow + kDay, true);
  ASSERT_FALSE(weeks.empty());
  for (const auto& week : weeks) EXPECT_EQ(Weekday(week.time / kDay), 1);
  EXPECT_DOUBLE_EQ(weeks.back().close, 100.75);
  // A range whose end comes before its start gives no bars.
  EXPECT_TRUE(history.IntradayBars(kNow, kNow - 1, 5).empty());
}

// The lambda records, over 50 one-second ticks, IBM's last price and the bid of IBM AH. Equal
// seeds must give the same sequence, and seed 12 must depart from seed 11's.
TEST(Market, SameSeedRepeatsDifferentSeedDiffers) {
  const Universe u = DefaultUniverse();
  auto path = [&u](std::uint64_t seed) {
    Market market(u, seed, kNow, 0.5);
    std::vector<Instrument*> active = {market.Find("IBM"), market.Find("IBM AH")};
    std::vector<std::int32_t> prices;
    for (int tick = 0; tick < 50; ++tick) {
      market.Tick(kNow + tick, active);
      prices.push_back(active[0]->quote.last);
      prices.push_back(active[1]->quote.bid);
    }
    return prices;
  };
  EXPECT_EQ(path(11), path(11));
  EXPECT_NE(path(11), path(12));
}

TEST(Market, OptionQuotesAgreeWithTheUnderlying) {
  // Quote prices are whole hundredths, hence the divisions by 100 and 200 below. Contracts come in
  // call-then-put pairs sharing a strike, and their expiries fall on Fridays.
  Market market(DefaultUniverse(), 5, kNow, 0.0);
  Instrument* ibm = market.Find("IBM");
  ASSERT_NE(ibm, nullptr);
  EXPECT_EQ(ibm->category, kCategoryEquity);
  const OptionRoot* root = market.FindRoot("IBM");
  ASSERT_NE(root, nullptr);
  EXPECT_GE(root->strikes.size(), 15u);
  EXPECT_LE(root->strikes.size(), 20u);
  EXPECT_EQ(root->expiryDays.size(), 6u);
  const double spot = ibm->quote.last / 100.0;
  for (std::size_t i = 0; i + 1 < root->contracts.size(); i += 2) {
    const Instrument* call = root->contracts[i];
    const Instrument* put = root->contracts[i + 1];
    ASSERT_TRUE(call->call);
    ASSERT_FALSE(put->call);
    ASSERT_EQ(call->strike, put->strike);
    EXPECT_EQ(Weekday(call->expiryDay), 5) << call->symbol;
    EXPECT_LE(call->quote.bid, call->quote.ask);
    EXPECT_GE(call->quote.bid, 0);
    // Parity: the mid prices of call minus put lie within the spreads of S - K e^-rT.
    const double years = static_cast<double>(call->expiryDay * kDay + 16 * 3600 - kNow) / (365.0 * kDay);
    const double parity = spot - call->strike * std::exp(-kRiskFreeRate * years);
    // Each side sums two prices in hundredths, so dividing by 200 both halves the sum and converts
    // it to a price. The slack is half of both spreads plus 2 cents.
    const double mid = (call->quote.bid + call->quote.ask - put->quote.bid - put->quote.ask) / 200.0;
    const double slack = (call->quote.ask - call->quote.bid + put->quote.ask - put->quote.bid) / 200.0 + 0.02;
    EXPECT_NEAR(mid, parity, slack) << call->symbol;
  }
  // Near the money, calls fall and puts rise with the strike.
  EXPECT_GT(root->contracts[16]->quote.ask, root->contracts[18]->quote.ask);
  // Pairs run in strike order within the first expiry, so contracts 16 and 18 are the calls at the
  // 9th and 10th strikes, and 17 and 19 are their puts.
  EXPECT_LT(root->contracts[17]->quote.ask, root->contracts[19]->quote.ask);
}

// The engine files an option under the text before the space of its symbol (or that text, the space
// and two more characters when at least three follow it), and an option block holds seven characters.
TEST(Market, EquityAndIndexOptionSymbolsAreRootSpaceMonthAndStrikeCodes) {
  Market market(DefaultUniverse(), 5, kNow, 0.0);
  // For each underlying, every option symbol is its root, a space and two code characters, at most
  // seven characters in all. Find must map each symbol back to the same instrument, so the symbols
  // are unique keys.
  for (const char* underlying : {"IBM", "MSFT", "$SPX"}) {
    std::set<std::string> seen;
    for (const Instrument* o : market.Wildcard(underlying, false)) {
      const auto space = o->symbol.find(' ');
      ASSERT_NE(space, std::string::npos) << o->symbol;
      EXPECT_EQ(o->symbol.substr(0, space), o->root) << o->symbol;
      EXPECT_EQ(o->symbol.size(), space + 3) << o->symbol;
      EXPECT_LE(o->symbol.size(), 7u) << o->symbol;
      EXPECT_TRUE(seen.insert(o->symbol).second) << "repeated " << o->symbol;
      EXPECT_EQ(market.Find(o->symbol), o);
    }
    EXPECT_FALSE(seen.empty()) << underlying;
  }
  // IBM's first expiration is December 2026 (the 18th, after the 14th): month code L for a call, X
  // for a put; the strike code is the position in the grid.
  const OptionRoot* ibm = market.FindRoot("IBM");
  ASSERT_NE(ibm, nullptr);
  // The first strike of the first expiry has code A and the second has code B, so contracts 0 and
  // 1 are A and contract 2 is B.
  EXPECT_EQ(ibm->contracts[0]->symbol, "IBM LA");
  EXPECT_EQ(ibm->contracts[1]->symbol, "IBM XA");
  EXPECT_EQ(ibm->contracts[2]->symbol, "IBM LB");
  EXPECT_DOUBLE_EQ(ibm->contracts[2]->strike, ibm->strikes[1]);
}

TEST(Market, FuturesOptionsAndSeriesTexts) {
  // ES lists four contracts. ContractTexts renders each one as a month name and year, so the
  // second contract, H7, becomes MAR2027.
  Market market(DefaultUniverse(), 5, kNow, 0.0);
  Underlying* es = market.FindUnderlying("ES");
  ASSERT_NE(es, nullptr);
  ASSERT_EQ(es->futures.size(), 4u);
  EXPECT_EQ(es->futures[0]->symbol, "ES Z6");  // December 2026 has not expired on the 14th
  EXPECT_EQ(es->futures[1]->symbol, "ES H7");
  EXPECT_EQ(market.ContractTexts(*es)[1], "MAR2027");
  const auto options = market.FutureOptions("ES", 3, 2027);
  ASSERT_EQ(options.size(), 17u * 2);
  for (const Instrument* o : options) {
    EXPECT_EQ(o->category, kCategoryFutureOption);
    // A futures option symbol is the contract symbol, C or P, then the strike in decimal from the
    // seventh character on, as in ES H7C5200.
    EXPECT_EQ(o->symbol.substr(0, 6), "ES H7" + std::string(o->call ? "C" : "P"));
    EXPECT_EQ(CivilFromDays(o->expiryDay).day, 19);  // third Friday of March 2027
    EXPECT_EQ(std::stod(o->symbol.substr(6)), o->strike);
  }
  EXPECT_EQ(es->futures[1]->quote.priceCode, plat::kvt::kPriceCodeQuarters);
  EXPECT_EQ(market.Find("ES H7")->category, kCategoryFuture);

  // The default universe gives $SPX exactly one root text. Characters 16 to 21 of that text hold
  // the year and month of the first expiry.
  const auto roots = market.RootTexts(*market.FindUnderlying("$SPX"));
  ASSERT_EQ(roots.size(), 1u);
  EXPECT_EQ(roots[0].substr(0, 16), "SPX EU 25 100 6 ");
  EXPECT_EQ(roots[0].substr(16, 6), "202612");
  // Every name the lookup offers is quoted; the future's own symbol as its nearest contract.
  for (const auto& [symbol, name] : market.Names()) EXPECT_NE(market.Find(symbol), nullptr) << symbol;
  const Instrument* future = market.Find("ES");
  ASSERT_NE(future, nullptr);
  EXPECT_EQ(future->category, kCategoryFuture);
  EXPECT_EQ(future->quote.priceCode, plat::kvt::kPriceCodeQuarters);
  EXPECT_EQ(future->quote.last, es->futures[0]->quote.last);
  // The four contracts each list 17 strikes, with a call and a put at each: 136 instruments.
  EXPECT_EQ(market.Wildcard("ES", true).size(), 4u * 17 * 2);
  // The expected (6 × 17 + 2 × 15) × 2 = 264 is what the default universe's IBM option lines
  // yield. An underlying that does not exist gives an empty list rather than an error.
  EXPECT_EQ(market.Wildcard("IBM", false).size(), (6u * 17 + 2 * 15) * 2);
  EXPECT_TRUE(market.Wildcard("NOPE", false).empty());
}

TEST(Market, AUniversesLookupOnlyNameIsOfferedButNotQuoted) {
  std::string error;
  // The unknown line adds a symbol and its name to the lookup only; no instrument is made for it.
  const auto universe = ParseUniverse(
      "underlying IBM equity 152.40 0.28 International Business Machines Corp\nroot IBM 5 17 1-6\n"
      "unknown XYZ Xylon Zinc Holdings\n",
      error);
  ASSERT_TRUE(universe) << error;
  Market market(*universe, 5, kNow, 0.0);
  EXPECT_EQ(market.Find("XYZ"), nullptr);
  bool named = false;
  for (const auto& [symbol, name] : market.Names()) named |= symbol == "XYZ" && name == "Xylon Zinc Holdings";
  EXPECT_TRUE(named) << "the lookup knows a symbol the data manager does not";
}

// A long-running data manager whose prices walk far: each root and each futures contract lists at
// most so many strikes (a root's 36 strike codes; a contract as many, or four times its grid when that
// is more), however far the prices went, and every strike listed at the start stays listed.
TEST(Market, StrikesListedAsPricesWalkStayBoundedForEachRootAndContract) {
  std::string error;
  // A volatility of 3.0 makes each price wander far during the ticks below, far enough to test the
  // strike bounds.
  const auto universe = ParseUniverse(
      "underlying IBM equity 152.40 3.0 International Business Machines Corp\nroot IBM 5 17 1-6\n"
      "underlying ES future 5230.00 3.0 E-mini S and P 500 Future\ncontracts 4 25 17\n"
      "underlying NQ future 18000.00 3.0 E-mini Nasdaq 100 Future\ncontracts 2 50 25\n",
      error);
  ASSERT_TRUE(universe) << error;
  Market market(*universe, 11, kNow, 0.0);
  const struct {
    const char* future;
    double step;
    std::size_t most;  // strikes of one contract at most
  } futures[] = {{"ES", 25, 4 * 17}, {"NQ", 50, 4 * 25}};
  // The strikes each contract lists before any tick, which must all survive the walk.
  std::map<std::string, std::set<double>> atStart;  // by contract symbol
  for (const auto& f : futures) {
    for (const Instrument* o : market.Wildcard(f.future, true)) atStart[o->future->symbol].insert(o->strike);
  }
  const std::set<double> ibmAtStart(market.FindRoot("IBM")->strikes.begin(), market.FindRoot("IBM")->strikes.end());

  std::map<std::string, std::pair<double, double>> range;  // lowest and highest price seen
  std::int64_t now = kNow;
  // There are 30,000 one-second ticks with no active instruments; the underlyings still move.
  // range keeps each underlying's lowest and highest price seen.
  for (int tick = 0; tick < 30000; ++tick) {
    market.Tick(++now, {});
    for (const char* symbol : {"IBM", "ES", "NQ"}) {
      const double price = market.FindUnderlying(symbol)->price;
      const auto it = range.try_emplace(symbol, price, price).first;
      it->second = {std::min(it->second.first, price), std::max(it->second.second, price)};
    }
  }
  // The walk went far enough that the strikes around its prices are more than the bound.
  EXPECT_GT((range["IBM"].second - range["IBM"].first) / 5, 40.0);
  for (const auto& f : futures) {
    EXPECT_GT((range[f.future].second - range[f.future].first) / f.step, 2.0 * f.most) << f.future;
  }

  const OptionRoot* ibm = market.FindRoot("IBM");
  EXPECT_LE(ibm->strikes.size(), 36u);
  // The root's grid stays full after new strikes are listed: every strike at every expiry, with
  // both a call and a put.
  EXPECT_EQ(ibm->contracts.size(), ibm->strikes.size() * ibm->expiryDays.size() * 2);
  EXPECT_TRUE(std::includes(ibm->strikes.begin(), ibm->strikes.end(), ibmAtStart.begin(), ibmAtStart.end()));
  for (const auto& f : futures) {
    SCOPED_TRACE(f.future);
    std::map<std::string, std::set<double>> calls, puts;
    std::set<std::string> symbols;
    // The strikes of calls and puts are gathered per contract, and each symbol must be new.
    for (const Instrument* o : market.Wildcard(f.future, true)) {
      (o->call ? calls : puts)[o->future->symbol].insert(o->strike);
      EXPECT_TRUE(symbols.insert(o->symbol).second) << "repeated " << o->symbol;
    }
    // Each contract must stay within its bound and must have listed at least one strike after the
    // start. It must also keep all its starting strikes and have a put for every call.
    for (const auto& [contract, strikes] : calls) {
      EXPECT_LE(strikes.size(), f.most) << contract;
      EXPECT_GT(strikes.size(), atStart[contract].size()) << contract << " listed no strike later";
      EXPECT_EQ(puts[contract], strikes) << contract << ": a put for every call";
      EXPECT_TRUE(std::includes(strikes.begin(), strikes.end(), atStart[contract].begin(), atStart[contract].end()))
          << contract << ": a first strike went";
    }
  }
}
