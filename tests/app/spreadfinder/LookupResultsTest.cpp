// What a result view collects from a document's option chain and what it makes of the combinations
// a search sends back, on the real engine with the fake data source: the candidates, the positions
// under the view's key with their trades and what-if values, their removal, and their copy into the
// user's positions. The chain: "XYZ" at 100, one expiration, calls and puts at 90 to 110.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <thread>

#include "app/document/OwnerKeys.h"
#include "app/spreadfinder/LookupCandidates.h"
#include "app/spreadfinder/LookupResults.h"
#include "columns/base/ColumnKinds.h"
#include "engine/positions/Trade.h"
#include "engine/spreadfinder/PositionIDKeeper.h"
#include "platform/text/Strings.h"
#include "tests/charts/support/ChainDocument.h"

namespace {

using PositionIndicatorID::CPositionIDKeeper;

// OptionName's first argument chooses a put, so these are the call at 100 (at the money with the
// asset at 100) and the put at 95.
const std::string kCall100 = CChainDocument::OptionName(false, 100);
const std::string kPut95 = CChainDocument::OptionName(true, 95);

// The quantity goes in unchanged; as the tests below show, an option leg counts 100 per contract
// (300 trades 3 contracts), while a stock leg counts units.
CTradeLeg Leg(const std::string& symbol, bool bStock, bool bBuy, int nQuantity, double dPrice) {
  CTradeLeg leg;
  leg.symbol = CHashedString(plat::Utf8ToUtf16(symbol));
  leg.isStock = bStock ? 1 : 0;
  leg.isBuy = bBuy ? 1 : 0;
  leg.quantity = nQuantity;
  leg.price = dPrice;
  return leg;
}

// The definition comes from the shared CPositionIDKeeper by strategy name, so the name must match
// one the keeper's catalogue knows for the result to have a strategy.
tagSPREADFINDERMATCH Match(const char16_t* pszStrategy, std::vector<CTradeLeg> legs) {
  tagSPREADFINDERMATCH match;
  match.definition = CPositionIDKeeper::Instance().FindDefinition(pszStrategy);
  match.legs = std::move(legs);
  return match;
}

// The chain document is built once and shared by every test in the suite, so each test must leave
// it as it found it: SetUp removes the user's positions, and the tests call Clear to drop their
// positions under key_.
class LookupChain : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Five strikes with a call and a put at each give the ten options that the candidate cases
    // below expect.
    chain_ = std::make_unique<CChainDocument>(std::vector<int>{90, 95, 100, 105, 110});
    ASSERT_TRUE(chain_->Build()) << chain_->Error();
  }
  static void TearDownTestSuite() { chain_.reset(); }
  // Each test starts without user positions.
  void SetUp() override {
    // Owner key 0 is the user's own positions; SendToChainscope in other tests leaves positions
    // there, and they would change the names taken and the lists compared.
    StringArray positions;
    Doc().GetSymbolList(COLUMN_KIND_POSITION, positions, 0, nullptr);
    for (const std::string& position : positions) Doc().RemovePositionByName(position.c_str());
  }

  static CVelmoraDoc& Doc() { return chain_->Doc(); }
  static int Days(const std::string& option) {
    return static_cast<int>(chain_->Value(COLUMN_KIND_OPTION, option, "Days To Expiration"));
  }
  // Pass 0 for the user's positions, or key_.Value() for the positions a result view made.
  static StringArray Positions(int nOwnerKey) {
    StringArray positions;
    Doc().GetSymbolList(COLUMN_KIND_POSITION, positions, nOwnerKey, nullptr);
    return positions;
  }
  static std::vector<tagTRADE> Trades(const std::string& position) {
    std::vector<tagTRADE> trades;
    Doc().GetPositionTrades(position.c_str(), trades);
    return trades;
  }
  // A column's stored first output under a key (nothing calculated).
  static double Stored(int nKind, const std::string& symbol, const char* pszColumn, int nOwnerKey) {
    CValueRecord record;
    // A missing field gives NaN, which equals no number, so any EXPECT_EQ against it fails.
    if (!Doc().GetFieldValue(nKind, symbol.c_str(), pszColumn, record, nOwnerKey, false)) return std::nan("");
    const CFieldValue& value = record.Values().GetAt(0);
    return value.Type() == FIELD_TYPE_INT ? value.IntValue() : value.DoubleValue();
  }

  static std::unique_ptr<CChainDocument> chain_;
  // Each test gets its own key, whose decimal value also forms the name suffix of its results.
  COwnerKey key_;
};
std::unique_ptr<CChainDocument> LookupChain::chain_;

TEST_F(LookupChain, CandidatesAreTheUnderlyingThenEveryOptionWithDaysLeftAfterTheHoldingPeriod) {
  const int nDays = Days(kCall100);
  ASSERT_GT(nDays, 30);
  // With a single expiration, the longest holding period is one day short of expiry, so at least
  // one day is left.
  EXPECT_EQ(LookupHoldingPeriod(Doc(), chain_->Options()), nDays - 1);
  ASSERT_TRUE(ReadLookupAssetLast(Doc()).has_value());
  EXPECT_EQ(*ReadLookupAssetLast(Doc()), 100.0);
  ASSERT_TRUE(ReadLookupVolatility(Doc(), chain_->Options()).has_value());
  EXPECT_FALSE(ReadLookupVolatility(Doc(), {}).has_value()) << "no option list, no volatility";

  struct Case {
    int nHolding;
    std::size_t nOptions;
  };
  // Worked cases: holding 10 keeps all ten options with nDays-10 days left; nDays-1 still keeps
  // them with 1 day left; nDays leaves 0 days and drops them all; 0 and -5 keep them, with
  // expiryKey nDays and nDays+5.
  for (const Case& test : {Case{10, 10}, Case{nDays - 1, 10}, Case{nDays, 0}, Case{0, 10}, Case{-5, 10}}) {
    const SpreadfinderCandidateList candidates = BuildLookupCandidates(Doc(), 104.5, test.nHolding);
    // The underlying always comes first, so a list with no options still has size 1.
    ASSERT_EQ(candidates.size(), 1 + test.nOptions) << test.nHolding;
    const tagSPREADFINDERCANDIDATE& underlying = candidates.front();
    EXPECT_EQ(underlying.symbol.View(), u"XYZ");
    EXPECT_EQ(underlying.isStock, 1);
    EXPECT_EQ(underlying.strike, 104.5) << "the underlying's strike is the target price";
    EXPECT_EQ(underlying.last, 100.0);
    EXPECT_EQ(underlying.bid, 99.95);
    EXPECT_EQ(underlying.ask, 100.05);
    // For the underlying, expiryKey carries the holding period itself rather than days left.
    EXPECT_EQ(underlying.expiryKey, test.nHolding);
    EXPECT_EQ(underlying.expiration, 0);
    for (std::size_t i = 1; i < candidates.size(); ++i) {
      const tagSPREADFINDERCANDIDATE& option = candidates[i];
      const std::string symbol = plat::Utf16ToUtf8(option.symbol.View());
      EXPECT_EQ(option.isStock, 0);
      EXPECT_EQ(option.isPut, symbol.find("QQP") != std::string::npos ? 1 : 0) << symbol;
      // std::stoi reads the digits from the eighth character on, which ties this check to where
      // OptionName puts the strike in a name.
      EXPECT_EQ(option.strike, std::stoi(symbol.substr(7))) << symbol;
      EXPECT_EQ(option.expiryKey, nDays - test.nHolding) << symbol;
      EXPECT_NEAR(option.ask - option.bid, 0.1, 1e-9) << symbol;
      EXPECT_NEAR(option.last, (option.ask + option.bid) / 2, 1e-9) << symbol;
    }
  }
}

TEST_F(LookupChain, ResultsArePositionsUnderTheKeyNamedByStrategyWithTheSuffix) {
  CLookupResults results(key_.Value());
  results.BeginSearch(Doc(), {104.0, 10, 30.0});
  // A full result name is the visible name, a newline and the owner key, so names from two views
  // never collide.
  const std::string suffix = "\n" + std::to_string(key_.Value());
  const tagSPREADFINDERMATCH callLong = Match(u"Call Long", {Leg(kCall100, false, true, 300, 2.5)});
  const tagSPREADFINDERMATCH coveredCall =
      Match(u"Covered Call Write", {Leg(kCall100, false, false, 200, 2.4), Leg("XYZ", true, true, 200, 100.05)});
  std::vector<std::string> names;
  // Numbering runs per strategy: the three Call Long get none, (2) and (3), and the Covered Call
  // Write count starts again at none.
  for (const tagSPREADFINDERMATCH* pMatch : {&callLong, &callLong, &callLong, &coveredCall, &coveredCall})
    names.push_back(results.Add(Doc(), *pMatch));
  EXPECT_EQ(names, (std::vector<std::string>{"Call Long" + suffix, "Call Long (2)" + suffix, "Call Long (3)" + suffix,
                                             "Covered Call Write" + suffix, "Covered Call Write (2)" + suffix}));
  EXPECT_EQ(Positions(key_.Value()).size(), 5u);
  EXPECT_EQ(Positions(0), StringArray{}) << "nothing reaches the user's positions";
  ASSERT_NE(results.Find("Call Long (2)" + suffix), nullptr);
  EXPECT_EQ(results.Find("Call Long (2)"), nullptr) << "the index knows full names only";

  // An option leg of 300 trades 3 contracts; a stock leg of 200 trades 200 units.
  const std::vector<tagTRADE> callTrades = Trades("Call Long" + suffix);
  ASSERT_EQ(callTrades.size(), 1u);
  EXPECT_EQ(callTrades[0].nUnits, 3);
  EXPECT_EQ(callTrades[0].dPrice, 2.5);
  EXPECT_EQ(callTrades[0].bIsBuy, 1);
  // Trades follow the leg order of the match: the sold call first as 2 contracts, then the 200
  // bought stock units.
  const std::vector<tagTRADE> coveredTrades = Trades("Covered Call Write (2)" + suffix);
  ASSERT_EQ(coveredTrades.size(), 2u);
  EXPECT_EQ(coveredTrades[0].nUnits, 2);
  EXPECT_EQ(coveredTrades[0].bIsBuy, 0);
  EXPECT_EQ(coveredTrades[1].nUnits, 200);
  EXPECT_EQ(coveredTrades[1].strSymbol, u"XYZ");

  // The option is valued at the end of the holding period under the key; the document's own values
  // stay as they were.
  const int nDays = Days(kCall100);
  EXPECT_EQ(Stored(COLUMN_KIND_OPTION, kCall100, "Days To Expiration", key_.Value()), nDays - 10);
  EXPECT_EQ(Stored(COLUMN_KIND_OPTION, kCall100, "Asset", key_.Value()), 104.0);
  EXPECT_EQ(Stored(COLUMN_KIND_OPTION, kCall100, "Model Volatility", key_.Value()), 0.30);
  EXPECT_EQ(Stored(COLUMN_KIND_ASSET, "XYZ", "Asset", key_.Value()), 104.0);
  EXPECT_EQ(Days(kCall100), nDays);
  EXPECT_EQ(chain_->Value(COLUMN_KIND_OPTION, kCall100, "Asset"), 100.0);
  EXPECT_EQ(chain_->Value(COLUMN_KIND_ASSET, "XYZ", "Asset"), 100.0);

  // Clear removes every position under the key and empties the result list; skipping it would
  // leave five positions in the shared document.
  results.Clear(Doc());
  EXPECT_TRUE(Positions(key_.Value()).empty());
  EXPECT_TRUE(results.IsEmpty());
}

// The results of one turn of the event loop reach the engine together; each is made as if it came
// alone, and the engine calculates a proposal only when its values are asked for.
TEST_F(LookupChain, ASliceOfResultsIsMadeAsOneByOneAndCalculatedWhenAsked) {
  CLookupResults results(key_.Value());
  results.BeginSearch(Doc(), {104.0, 10, 30.0});
  const std::string suffix = "\n" + std::to_string(key_.Value());
  const tagSPREADFINDERMATCH callLong = Match(u"Call Long", {Leg(kCall100, false, true, 300, 2.5)});
  const tagSPREADFINDERMATCH putLong = Match(u"Put Long", {Leg(kPut95, false, true, 400, 1.5)});
  // Worked: Call Long, Call Long (2), then Put Long breaks the run, so the fourth Call Long is
  // numbered from scratch and gets the first name again.
  const std::vector<std::string> names = results.Add(Doc(), {callLong, callLong, putLong, callLong});
  EXPECT_EQ(names, (std::vector<std::string>{"Call Long" + suffix, "Call Long (2)" + suffix, "Put Long" + suffix,
                                             "Call Long" + suffix}))
      << "a new run of a strategy starts its numbering again";
  // Count counts results, four, while only three positions exist, because the fourth result maps
  // onto the position the first one made.
  EXPECT_EQ(results.Count(), 4u);
  EXPECT_EQ(Positions(key_.Value()).size(), 3u) << "the repeated name made no second position";

  struct Expected {
    std::string position;
    std::string option;
    int nUnits;
    double dPrice;
  };
  // Units are quantity over 100: 300 gives 3 contracts for each Call Long and 400 gives 4 for the
  // put.
  for (const Expected& expected : {Expected{"Call Long" + suffix, kCall100, 3, 2.5},
                                   Expected{"Call Long (2)" + suffix, kCall100, 3, 2.5},
                                   Expected{"Put Long" + suffix, kPut95, 4, 1.5}}) {
    const std::vector<tagTRADE> trades = Trades(expected.position);
    ASSERT_EQ(trades.size(), 1u) << expected.position;
    EXPECT_EQ(trades[0].strSymbol, plat::Utf8ToUtf16(expected.option)) << expected.position;
    EXPECT_EQ(trades[0].nUnits, expected.nUnits) << expected.position;
    EXPECT_EQ(trades[0].dPrice, expected.dPrice) << expected.position;
    EXPECT_EQ(trades[0].bIsBuy, 1) << expected.position;
  }
  for (const std::string& option : {kCall100, kPut95}) {
    EXPECT_EQ(Stored(COLUMN_KIND_OPTION, option, "Days To Expiration", key_.Value()), Days(option) - 10) << option;
    EXPECT_EQ(Stored(COLUMN_KIND_OPTION, option, "Asset", key_.Value()), 104.0) << option;
    EXPECT_EQ(Stored(COLUMN_KIND_OPTION, option, "Model Volatility", key_.Value()), 0.30) << option;
  }

  // Given time, the engine has still not calculated the proposal; asked, it does.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const std::string position = "Put Long" + suffix;
  CValueRecord stored;
  ASSERT_TRUE(Doc().GetFieldValue(COLUMN_KIND_POSITION, position.c_str(), "Theoretical  P&L", stored, key_.Value(), false));
  EXPECT_FALSE(stored.IsCurrent());
  CValueRecord asked;
  // The last argument, true, asks the engine for a calculated value, which makes the record
  // current.
  ASSERT_TRUE(Doc().GetFieldValue(COLUMN_KIND_POSITION, position.c_str(), "Theoretical  P&L", asked, key_.Value(), true));
  EXPECT_TRUE(asked.IsCurrent());
  results.Clear(Doc());
}

TEST_F(LookupChain, ClearingRemovesEverythingUnderTheKeyAndATakenNameGetsNoTrades) {
  const std::string suffix = "\n" + std::to_string(key_.Value());
  // What a saved document could leave: a position under the key, and a user's position of the very
  // name a result will get.
  ASSERT_TRUE(Doc().AddPositionByName(("Leftover" + suffix).c_str(), key_.Value()));
  // Owner 0 makes this a user's position with exactly the full name the Put Long result will want.
  ASSERT_TRUE(Doc().AddPositionByName(("Put Long" + suffix).c_str(), 0));
  // The check only requires a result other than -1 from AddTrade.
  ASSERT_NE(Doc().AddTrade(("Put Long" + suffix).c_str(), kPut95.c_str(), 1, 1.0, true, 1700000000), -1);
  CLookupResults results(key_.Value());
  results.BeginSearch(Doc(), {100.0, 10, 25.0});
  // The name is taken, so the result adds no trade: the 500 quantity would have given a second
  // trade of 5 contracts.
  results.Add(Doc(), Match(u"Put Long", {Leg(kPut95, false, true, 500, 1.2)}));
  EXPECT_EQ(Trades("Put Long" + suffix).size(), 1u) << "the user's position keeps its one trade";

  results.Clear(Doc());
  EXPECT_TRUE(Positions(key_.Value()).empty());
  // The user's position survives Clear despite carrying the key's suffix, because it sits under
  // owner 0.
  EXPECT_EQ(Positions(0), StringArray{"Put Long" + suffix}) << "the user's position stays";
}

TEST_F(LookupChain, SendingCopiesAProposalUnderTheFirstFreeNameOfItsStrategy) {
  CLookupResults results(key_.Value());
  results.BeginSearch(Doc(), {100.0, 10, 25.0});
  results.Add(Doc(), Match(u"Call Long", {Leg(kCall100, false, true, 300, 2.5)}));
  // The second proposal differs in size and price (700 at 2.6) so the copied trades show which
  // proposal was sent.
  const std::string second = results.Add(Doc(), Match(u"Call Long", {Leg(kCall100, false, true, 700, 2.6)}));

  // Each send of the same result picks the first name not yet taken among the user's positions:
  // SetUp cleared them, so the sends get Call Long, then (2), then (3).
  for (const char* pszExpected : {"Call Long", "Call Long (2)", "Call Long (3)"}) {
    EXPECT_EQ(results.SendToChainscope(Doc(), second), pszExpected);
    const std::vector<tagTRADE> trades = Trades(pszExpected);
    ASSERT_EQ(trades.size(), 1u) << pszExpected;
    // 700 in the leg becomes 7 contracts in the copy.
    EXPECT_EQ(trades[0].nUnits, 7);
    EXPECT_EQ(trades[0].dPrice, 2.6);
  }
  EXPECT_EQ(Positions(0), (StringArray{"Call Long", "Call Long (2)", "Call Long (3)"}));
  // A name without the key's suffix matches no result, and the send returns an empty string
  // instead of copying.
  EXPECT_EQ(results.SendToChainscope(Doc(), "Call Long"), "") << "a name that is no result";
  // No what-if value was written under the user's key.
  EXPECT_EQ(chain_->Value(COLUMN_KIND_OPTION, kCall100, "Asset"), 100.0);
  results.Clear(Doc());
}

// Contract counts whose hundredths have no exact binary fraction (0.15, 0.29, ...) reach the user's
// position whole: a spread of n contracts bought and n sold shows n and -n in its "Units" column.
TEST_F(LookupChain, ASentSpreadArrivesWithWholeContractCounts) {
  CLookupResults results(key_.Value());
  results.BeginSearch(Doc(), {100.0, 10, 25.0});
  const std::string call105 = CChainDocument::OptionName(false, 105);
  // Each pass adds and sends a new spread, so the sent names grow through the strategy's
  // numbering; the counts mix small, three-digit and four-digit values.
  for (const int nContracts : {15, 29, 57, 115, 1001}) {
    const std::string full = results.Add(
        Doc(), Match(u"Bull Call Spread", {Leg(kCall100, false, true, nContracts * 100, 2.5),
                                           Leg(call105, false, false, nContracts * 100, 0.9)}));
    const std::string sent = results.SendToChainscope(Doc(), full);
    ASSERT_FALSE(sent.empty()) << nContracts;
    struct Expected {
      std::string option;
      int nUnits;
    };
    for (const Expected& expected : {Expected{kCall100, nContracts}, Expected{call105, -nContracts}}) {
      CValueRecord record;
      // The sent position's name serves as the column name, read for owner 0 with calculation
      // asked, and the record holds that position's units of the option.
      ASSERT_TRUE(Doc().GetFieldValue(COLUMN_KIND_OPTION, expected.option.c_str(), sent.c_str(), record, 0, true));
      const CFieldValue& units = record.Values().FindByName(u"Units");
      EXPECT_EQ(units.Type(), FIELD_TYPE_INT) << sent;
      EXPECT_EQ(units.IntValue(), expected.nUnits) << sent << " " << expected.option;
    }
  }
  // Only the key's positions go; the sent ones under owner 0 stay until the next SetUp removes
  // them.
  results.Clear(Doc());
}

TEST(LookupNames, TheVisibleAndTheBaseNameOfAFullName) {
  struct Case {
    const char* full;
    const char* visible;
    const char* base;
  };
  // Worked: VisibleName cuts at the newline; BaseName also drops only a last " (n)" with digits,
  // so "A (b) (12)" keeps "(b)" and "No(te)", with no space and no number, stays whole; a name
  // without a newline is returned as is.
  for (const Case& test : {Case{"S\n7", "S", "S"}, Case{"S (2)\n7", "S (2)", "S"}, Case{"A (b) (12)\n7", "A (b) (12)", "A (b)"},
                           Case{"No(te)\n7", "No(te)", "No(te)"}, Case{"Plain", "Plain", "Plain"}}) {
    EXPECT_EQ(CLookupResults::VisibleName(test.full), test.visible) << test.full;
    EXPECT_EQ(CLookupResults::BaseName(test.full), test.base) << test.full;
  }
}

}  // namespace
