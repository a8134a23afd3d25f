#pragma once
// The simulated market: the instruments of the universe (underlyings, futures contracts, their
// options) with their live quotes. Each tick walks every underlying one simulated trading minute
// with its own seeded random stream, so the same seed repeats the same prices; options are valued
// from the underlying with Black-Scholes and the smile, and quoted around the value.

#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kvtapi/wire/MessageLayout.h"
#include "tools/dalmux/PriceHistory.h"
#include "tools/dalmux/Universe.h"

namespace dalmux {

using plat::kvt::QuoteValues;

// Category letters the data manager reports.
inline constexpr char kCategoryEquity = 'E';
inline constexpr char kCategoryIndex = 'A';
inline constexpr char kCategoryFuture = 'H';
inline constexpr char kCategoryOption = 'O';
inline constexpr char kCategoryFutureOption = 'I';

struct Underlying;

struct Instrument {
  std::string symbol;
  char category = 0;
  std::uint8_t priceCode = 0;
  Underlying* underlying = nullptr;
  // futures contracts and options
  std::int64_t expiryDay = 0;  // day number of the expiration (options) or the contract's last day
  double carry = 0;            // futures: the contract's price factor over the underlying's
  // options
  bool isOption = false;
  bool call = true;
  double strike = 0;
  std::string root;                     // option root, or the future's root for futures options
  const Instrument* future = nullptr;   // the contract of a futures option
  // live quote (all fields present)
  QuoteValues quote;
  std::uint32_t changed = 0;  // flag bits changed since the last Collect
};

struct OptionRoot {
  std::string name;
  std::string marker;  // "EL" for options on an equity, "EU" on an index
  double strikeStep = 0;
  int strikeCount = 0;  // how many strikes are listed around the price
  std::vector<std::int64_t> expiryDays;
  std::vector<double> strikes;         // every strike listed so far, lowest first
  std::vector<Instrument*> contracts;  // by expiration, then strike, calls before puts
};

struct Underlying {
  UnderlyingListing listing;
  double price = 0;
  std::mt19937_64 walk;
  Instrument* instrument = nullptr;         // its own symbol (a future's: quoted as its nearest contract)
  std::vector<OptionRoot> roots;
  std::vector<Instrument*> futures;         // futures contracts, nearest first
  std::vector<Instrument*> futureOptions;   // of every contract: by expiration, then strike, calls first
  // Each contract's strikes listed so far, lowest first, in the order of futures.
  std::vector<std::vector<double>> contractStrikes;
  std::unique_ptr<PriceHistory> history;
};

class Market {
 public:
  // activity: share of subscribed options that trade or change size on a tick (0 to 1).
  // minuteDays: how many days of minute bars each underlying's history holds before today.
  Market(const Universe& universe, std::uint64_t seed, std::int64_t now, double activity,
         int minuteDays = PriceHistory::kMinuteDays);

  Instrument* Find(std::string_view symbol);
  Underlying* FindUnderlying(std::string_view symbol);
  const OptionRoot* FindRoot(std::string_view name) const;
  // The lookup page's rows: symbol and company name of every name the universe knows.
  std::vector<std::pair<std::string, std::string>> Names() const;
  const std::vector<LookupOnly>& Unknowns() const { return unknowns_; }

  // Instruments of a wildcard subscription "X *" (options of underlying or root X) or "X *FO"
  // (futures options of future X); empty when X names nothing.
  std::vector<Instrument*> Wildcard(std::string_view base, bool futuresOptions);
  // Futures options of one contract month (1 to 12) and four-digit year of future root.
  std::vector<Instrument*> FutureOptions(std::string_view root, int month, int year);

  // Field 128 texts of an equity's or index's roots; field 117 texts of a future's contracts.
  std::vector<std::string> RootTexts(const Underlying& u) const;
  std::vector<std::string> ContractTexts(const Underlying& u) const;

  // One tick at local second now: walks the underlyings, lists the strikes their new prices call for
  // (as exchanges do, strikes once listed stay listed, up to a bound: a root's 36 strike codes, and
  // for a futures contract as many or four times its grid when that is more) and reprices the given
  // instruments (the subscribed ones); their changed bits say what moved.
  void Tick(std::int64_t now, const std::vector<Instrument*>& active);
  // Reprices one instrument without trading (a snapshot is current).
  void Reprice(Instrument& instrument, std::int64_t now);
  // Brings an instrument nobody streams up to the market before its first quote goes out: its bid,
  // ask and last are its price now (the walk moved its underlying on every tick while only streamed
  // instruments were quoted); no volume is added.
  void CatchUp(Instrument& instrument, std::int64_t now);

  std::uint64_t Seed() const { return seed_; }

 private:
  void Build(const Universe& universe, std::int64_t now, int minuteDays);
  void BuildRoots(Underlying& u, std::int64_t today);
  void BuildFutures(Underlying& u, std::int64_t today);
  Instrument* Add(std::unique_ptr<Instrument> instrument);
  // The call and the put of a strike (and an expiration of the root), added to the root's or the
  // underlying's options.
  std::vector<Instrument*> AddRootOptions(Underlying& u, OptionRoot& root, std::int64_t expiry, double strike,
                                          std::size_t strikeCode);
  // The call and the put of a strike of the underlying's contract c.
  std::vector<Instrument*> AddFutureOptions(Underlying& u, std::size_t c, double strike);
  // Lists every strike of the grid around the underlying's price that is not listed yet, for each
  // expiration of each root (while strike codes remain) and for each futures contract.
  void ListStrikesAround(Underlying& u, std::int64_t now);
  void WalkUnderlying(Underlying& u, std::int64_t now);
  // What a quote does with its last price: keeps the last trade, moves it without volume, or trades.
  enum class LastPrice { Keep, Move, Trade };
  struct Prices {
    double bid, ask, last;
  };
  Prices CurrentPrices(const Instrument& i, std::int64_t now) const;
  void Quote(Instrument& i, double bid, double ask, double last, LastPrice how, std::int32_t size, std::int64_t now);
  double TheoreticalValue(const Instrument& option, std::int64_t now) const;
  double UnderlyingPrice(const Instrument& i) const;

  std::uint64_t seed_;
  double activity_;
  std::mt19937_64 activityRng_;
  std::vector<std::unique_ptr<Underlying>> underlyings_;
  std::vector<std::unique_ptr<Instrument>> instruments_;
  std::map<std::string, Instrument*, std::less<>> bySymbol_;
  std::vector<LookupOnly> unknowns_;
};

// Rate and index yield used for every option.
inline constexpr double kRiskFreeRate = 0.04;
inline constexpr double kIndexYield = 0.015;

}  // namespace dalmux
