// The three bid-ask models of an option row.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/volatility/BidAskModels.h"
#include "tests/columns/models/chain/OptionChainFixture.h"

namespace {

// The expiration falls 30 days after the chain's today.
constexpr std::int32_t kExpiration = kChainToday + 30 * kSecondsPerDay;
constexpr double kNone = -1e9;  // leaves a price out of the quote

// ok is the expected return value. The expected prices are checked only when ok is true.
struct CBidAskCase {
  const char* what;
  double bid;
  double ask;
  double last;
  double spread;
  bool ok;
  double expectedBid;
  double expectedAsk;
};

// The option "XYZ C100" of a fresh chain, quoted with the case's prices.
CSymbol* Quoted(COptionChain& chain, const CBidAskCase& c) {
  // Each call adds an asset and an option of the same name, so every loop iteration builds a new
  // chain.
  chain.AddAsset({100.0});
  chain.AddOption(u"XYZ C100", kExpiration, 0, 100.0);
  chain.QuoteOption(u"XYZ C100", c.bid, c.ask, c.last);
  return &chain.Option(u"XYZ C100");
}

void ExpectQuote(bool ok, const CBidAsk& quote, const CBidAskCase& c) {
  ASSERT_EQ(ok, c.ok) << c.what;
  // ASSERT_EQ returns only from this helper. On an expected failure, the quote's contents are left
  // unchecked.
  if (!c.ok) return;
  EXPECT_NEAR(quote.bid, c.expectedBid, 1e-12) << c.what;
  EXPECT_NEAR(quote.ask, c.expectedAsk, 1e-12) << c.what;
}

TEST(BidAskModels, RawQuotes) {
  // An ask below the bid is raised to the bid. Without an ask, the raw model fails even though a
  // bid exists.
  const CBidAskCase cases[] = {
      {"ordinary", 1.1, 1.2, kNone, 0, true, 1.1, 1.2},
      {"ask below bid is raised", 1.2, 1.1, kNone, 0, true, 1.2, 1.2},
      {"no ask", 1.2, kNone, kNone, 0, false, 0, 0},
  };
  for (const CBidAskCase& c : cases) {
    COptionChain chain;
    CBidAsk quote;
    ExpectQuote(ComputeRawBidAsk(Quoted(chain, c), 0, quote), quote, c);
  }
}

TEST(BidAskModels, ANegativeBidIsZero) {
  COptionChain chain;
  // A quote of -1 reaches the symbol as a bid of -1.
  CSymbol* pRow = Quoted(chain, {"", kNone, 0.5, kNone, 0, true, 0, 0});
  tagsFundamentalData quote;
  quote.strSymbol = u"XYZ C100";
  quote.dBid = -1.0;
  quote.dwMask = FD_BID;
  pRow->UpdateData(quote);
  CBidAsk result;
  ASSERT_TRUE(ComputeRawBidAsk(pRow, 0, result));
  EXPECT_EQ(result.bid, 0.0);
  EXPECT_EQ(result.ask, 0.5);
}

TEST(BidAskModels, AroundTheLastPrice) {
  // Half the spread goes either side of the last price: 2.0 with 0.1 gives 1.95 and 2.05. With
  // 0.04, the bid of -0.01 is held at 0. The last case shows the model uses only the last price
  // and ignores a bid and ask.
  const CBidAskCase cases[] = {
      {"spread either side", kNone, kNone, 2.0, 0.1, true, 1.95, 2.05},
      {"bid held at 0", kNone, kNone, 0.04, 0.1, true, 0.0, 0.09},
      {"negative spread is none", kNone, kNone, 2.0, -0.4, true, 2.0, 2.0},
      {"last 0 fails", kNone, kNone, 0.0, 0.1, false, 0, 0},
      {"no last fails", 1.0, 1.1, kNone, 0.1, false, 0, 0},
  };
  for (const CBidAskCase& c : cases) {
    COptionChain chain;
    CBidAsk quote;
    ExpectQuote(ComputeCloseOfOptionBidAsk(Quoted(chain, c), 0, c.spread, quote), quote, c);
  }
}

TEST(BidAskModels, AroundTheTheoreticalValueOfTheChosenModel) {
  COptionChain chain;
  // Bid, ask and last are all given so that the theoretical value is readable. The spread of 0.2
  // puts 0.1 on each side of it.
  CSymbol* pRow = Quoted(chain, {"", 1.0, 1.1, 1.05, 0, true, 0, 0});
  double value = 0.0;
  ASSERT_TRUE(chain.Read(u"XYZ C100", u"Model Price", u"Theoretical Value", value));
  ASSERT_GT(value, 0.0);
  CBidAsk quote;
  ASSERT_TRUE(ComputeTheoreticalBidAsk(pRow, 0, 0.2, quote));
  EXPECT_NEAR(quote.bid, value - 0.1, 1e-12);
  EXPECT_NEAR(quote.ask, value + 0.1, 1e-12);
}

}  // namespace
