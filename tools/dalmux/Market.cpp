/*
 * Simulates a market: each underlying follows its own seeded random walk. Each underlying also
 * spawns option roots with monthly expirations, or quarterly futures contracts with options on
 * each contract. `Build` creates the first instruments, `Add` owns every instrument and indexes it
 * by symbol, and `Tick` moves the walks, lists new strikes as prices drift, then quotes the active
 * instruments. `Quote` compares packed prices, sets change bits in `Instrument::changed` and
 * stamps the time. `Reprice`, `CatchUp` and trades differ only in how they move the last price.
 * Walk, history, quote-size and activity randomness all come from `seed_`, so one seed replays the
 * same market for the same calls.
 */
#include "tools/dalmux/Market.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/kvtapi/wire/PriceCode.h"
#include "tools/dalmux/Calendar.h"
#include "tools/dalmux/OptionPricer.h"

namespace dalmux {

namespace kq = plat::kvt::quote;
using plat::kvt::DoubleToPacked;
using plat::kvt::kPriceCodeCents;
using plat::kvt::kPriceCodeQuarters;

namespace {

// 252 trading days of 390 minutes each. `WalkUnderlying` divides the yearly volatility by the
// square root of this, so each step acts as one trading minute.
constexpr double kTradingMinutesPerYear = 252.0 * 390.0;
// A future's price is the underlying price times exp(0.01 × years to expiry); see `BuildFutures`.
constexpr double kFutureCarry = 0.01;

// Scrambles a 64-bit value. Seeds and fixed per-symbol numbers are derived from `seed_` through
// it.
std::uint64_t SplitMix(std::uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// Folds each byte in with xor then multiply, giving each symbol a fixed number so that its seeds
// do not depend on listing order.
std::uint64_t HashText(std::string_view text) {
  std::uint64_t h = 1469598103934665603ull;
  for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
  return h;
}

// Counts years as 365 days.
double Years(std::int64_t fromSeconds, std::int64_t toSeconds) {
  return static_cast<double>(toSeconds - fromSeconds) / (365.0 * kDay);
}

std::string StrikeText(double strike) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", strike);
  std::string s = text;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s;
}

std::vector<double> StrikeGrid(double price, double step, int count) {
  // Centres `count` strikes on the price rounded to a step. Price 101.3, step 5, count 10 gives
  // 100 − 25 = 75, so the strikes run 75 to 120. A first strike below one step is raised to one
  // step, so strikes stay positive.
  double first = std::round(price / step) * step - (count / 2) * step;
  if (first < step) first = step;
  std::vector<double> strikes;
  for (int i = 0; i < count; ++i) strikes.push_back(first + i * step);
  return strikes;
}

// A root's strike codes, in the order its strikes are listed.
constexpr std::string_view kStrikeCodes = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

// Root, one space, month code (A-L calls, M-X puts) and strike code.
std::string OptionSymbol(const std::string& root, int month, bool call, std::size_t strikeCode) {
  // Calls take letters 'A' to 'L' by month and puts take 'M' to 'X', so a March put gets 'O'.
  // `strikeCode` indexes `kStrikeCodes` and must stay below 36.
  return root + ' ' + static_cast<char>((call ? 'A' : 'M') + month - 1) + kStrikeCodes[strikeCode];
}

// The most strikes a futures contract lists: as many as a root, or four times its grid when that is
// more (a future's symbols need no strike codes, and its price may walk far in a day), so a price that
// walks further lists no more than that.
std::size_t MostContractStrikes(int gridCount) {
  // A grid of 10 gives max(36, 40) = 40 strikes per contract.
  return std::max(kStrikeCodes.size(), 4 * static_cast<std::size_t>(gridCount));
}

bool Listed(const std::vector<double>& sortedStrikes, double strike, double step) {
  // Strikes are doubles, so a strike counts as listed when within a millionth of a step. The
  // vector must be sorted.
  const auto it = std::lower_bound(sortedStrikes.begin(), sortedStrikes.end(), strike - step * 1e-6);
  return it != sortedStrikes.end() && std::fabs(*it - strike) < step * 1e-6;
}

// Options by expiration, then strike, calls before puts.
void SortOptions(std::vector<Instrument*>& options) {
  // Stable, so options equal in all three keys keep their listing order.
  std::stable_sort(options.begin(), options.end(), [](const Instrument* a, const Instrument* b) {
    if (a->expiryDay != b->expiryDay) return a->expiryDay < b->expiryDay;
    if (a->strike != b->strike) return a->strike < b->strike;
    return a->call && !b->call;
  });
}

// Day number of the first monthly expiration not yet past, and its year and month.
void FirstExpirationMonth(std::int64_t today, int& year, int& month) {
  const CivilDate date = CivilFromDays(today);
  year = date.year;
  month = date.month;
  // The expiry day itself is not past, so on the third Friday that month still counts.
  if (ThirdFriday(year, month) < today) {
    if (++month > 12) {
      month = 1;
      ++year;
    }
  }
}

void AddMonths(int& year, int& month, int count) {
  // Counts months from year 0 to carry over the year: 2024-11 plus 3 is index 24301, giving year
  // 2025 and month 2.
  const int index = year * 12 + (month - 1) + count;
  year = index / 12;
  month = index % 12 + 1;
}

}  // namespace

Market::Market(const Universe& universe, std::uint64_t seed, std::int64_t now, double activity, int minuteDays)
    : seed_(seed), activity_(std::clamp(activity, 0.0, 1.0)), activityRng_(SplitMix(seed ^ 0xA11CEull)),
      unknowns_(universe.unknowns) {
  Build(universe, now, minuteDays);
}

Instrument* Market::Add(std::unique_ptr<Instrument> instrument) {
  // `instruments_` owns the instrument and the map keeps a raw pointer. A later instrument with
  // the same symbol takes over the map entry.
  Instrument* raw = instrument.get();
  bySymbol_[raw->symbol] = raw;
  instruments_.push_back(std::move(instrument));
  return raw;
}

void Market::Build(const Universe& universe, std::int64_t now, int minuteDays) {
  const std::int64_t today = now / kDay;
  for (const auto& listing : universe.underlyings) {
    auto u = std::make_unique<Underlying>();
    u->listing = listing;
    u->price = listing.price;
    // The walk and the history get different seeds from the same symbol hash (one of them
    // inverted), so their random streams differ.
    u->walk.seed(SplitMix(seed_ ^ HashText(listing.symbol)));
    u->history = std::make_unique<PriceHistory>(listing.price, listing.volatility, SplitMix(seed_ ^ ~HashText(listing.symbol)), now,
                                                minuteDays);
    // A future underlying gets its quoted instrument from `BuildFutures` (its nearest contract),
    // not here.
    if (listing.kind == UnderlyingKind::Future) {
      BuildFutures(*u, today);
    } else {
      auto i = std::make_unique<Instrument>();
      i->symbol = listing.symbol;
      i->category = listing.kind == UnderlyingKind::Index ? kCategoryIndex : kCategoryEquity;
      i->priceCode = kPriceCodeCents;
      i->underlying = u.get();
      u->instrument = Add(std::move(i));
      BuildRoots(*u, today);
    }
    underlyings_.push_back(std::move(u));
  }
  for (auto& i : instruments_) {
    // Every instrument gets its first quote. `changed` is then cleared so this start state is not
    // reported as a change.
    Reprice(*i, now);
    i->changed = 0;
  }
}

void Market::BuildRoots(Underlying& u, std::int64_t today) {
  int firstYear = 0, firstMonth = 0;
  // All roots of an underlying count their expirations from the same first month. `monthsAhead` 1
  // means that month.
  FirstExpirationMonth(today, firstYear, firstMonth);
  for (const auto& listing : u.listing.roots) {
    OptionRoot root;
    root.name = listing.name;
    root.marker = u.listing.kind == UnderlyingKind::Index ? "EU" : "EL";
    root.strikeStep = listing.strikeStep;
    root.strikeCount = listing.strikeCount;
    root.strikes = StrikeGrid(u.price, listing.strikeStep, listing.strikeCount);
    for (int ahead : listing.monthsAhead) {
      int year = firstYear, month = firstMonth;
      AddMonths(year, month, ahead - 1);
      const std::int64_t expiry = ThirdFriday(year, month);
      root.expiryDays.push_back(expiry);
      // At build time each strike's code is its position in the grid.
      for (std::size_t s = 0; s < root.strikes.size(); ++s) AddRootOptions(u, root, expiry, root.strikes[s], s);
    }
    u.roots.push_back(std::move(root));
  }
}

std::vector<Instrument*> Market::AddRootOptions(Underlying& u, OptionRoot& root, std::int64_t expiry, double strike,
                                                std::size_t strikeCode) {
  std::vector<Instrument*> added;
  // Adds the call, then the put. The new contracts are appended unsorted to `root.contracts`.
  for (bool call : {true, false}) {
    auto i = std::make_unique<Instrument>();
    i->symbol = OptionSymbol(root.name, CivilFromDays(expiry).month, call, strikeCode);
    i->category = kCategoryOption;
    i->priceCode = kPriceCodeCents;
    i->underlying = &u;
    i->expiryDay = expiry;
    i->isOption = true;
    i->call = call;
    i->strike = strike;
    i->root = root.name;
    added.push_back(Add(std::move(i)));
    root.contracts.push_back(added.back());
  }
  return added;
}

std::vector<Instrument*> Market::AddFutureOptions(Underlying& u, std::size_t c, double strike) {
  const Instrument& future = *u.futures[c];
  std::vector<double>& strikes = u.contractStrikes[c];
  // The strike is recorded in sorted order before the options exist, so `Listed` sees it on the
  // next tick.
  strikes.insert(std::upper_bound(strikes.begin(), strikes.end(), strike), strike);
  std::vector<Instrument*> added;
  for (bool call : {true, false}) {
    auto i = std::make_unique<Instrument>();
    i->symbol = future.symbol + (call ? "C" : "P") + StrikeText(strike);
    i->category = kCategoryFutureOption;
    i->priceCode = kPriceCodeCents;
    i->underlying = &u;
    i->expiryDay = future.expiryDay;
    i->isOption = true;
    i->call = call;
    i->strike = strike;
    i->root = u.listing.symbol;
    i->future = &future;
    added.push_back(Add(std::move(i)));
    u.futureOptions.push_back(added.back());
  }
  return added;
}

void Market::ListStrikesAround(Underlying& u, std::int64_t now) {
  std::vector<Instrument*> added;
  for (OptionRoot& root : u.roots) {
    const std::size_t before = added.size();
    for (double strike : StrikeGrid(u.price, root.strikeStep, root.strikeCount)) {
      // New grid strikes are listed for every expiration of the root until all 36 strike codes are
      // used. The new strike's code is the current count, so listed strikes keep their codes.
      if (Listed(root.strikes, strike, root.strikeStep) || root.strikes.size() >= kStrikeCodes.size()) continue;
      for (std::int64_t expiry : root.expiryDays) {
        for (Instrument* option : AddRootOptions(u, root, expiry, strike, root.strikes.size())) added.push_back(option);
      }
      // Inserted only after the options were added, because their code came from the count before
      // this strike.
      root.strikes.insert(std::upper_bound(root.strikes.begin(), root.strikes.end(), strike), strike);
    }
    // Contracts added at new codes break the expiry, strike, call-then-put order, so the root's
    // list is sorted again.
    if (added.size() != before) SortOptions(root.contracts);
  }
  const double step = u.listing.futureStrikeStep;
  const std::size_t most = MostContractStrikes(u.listing.futureStrikeCount);
  for (std::size_t c = 0; c < u.futures.size(); ++c) {
    // Each contract's grid is centred on that contract's price, the underlying times its carry.
    for (double strike : StrikeGrid(u.price * u.futures[c]->carry, step, u.listing.futureStrikeCount)) {
      if (Listed(u.contractStrikes[c], strike, step) || u.contractStrikes[c].size() >= most) continue;
      for (Instrument* option : AddFutureOptions(u, c, strike)) added.push_back(option);
    }
  }
  // New options are priced at once, with `changed` cleared, as in `Build`.
  if (added.empty()) return;
  SortOptions(u.futureOptions);
  for (Instrument* option : added) {
    Reprice(*option, now);
    option->changed = 0;
  }
}

void Market::BuildFutures(Underlying& u, std::int64_t today) {
  int year = 0, month = 0;
  FirstExpirationMonth(today, year, month);
  while (month % 3 != 0) AddMonths(year, month, 1);
  for (int c = 0; c < u.listing.futureContracts; ++c, AddMonths(year, month, 3)) {
    const std::int64_t expiry = ThirdFriday(year, month);
    // Month letter plus the year's last digit: March 2025 gives "H5".
    const std::string code = std::string(1, kFuturesMonthLetters[month - 1]) + static_cast<char>('0' + year % 10);
    auto f = std::make_unique<Instrument>();
    f->symbol = u.listing.symbol + " " + code;
    f->category = kCategoryFuture;
    f->priceCode = kPriceCodeQuarters;
    f->underlying = &u;
    f->expiryDay = expiry;
    // Carry grows with the years from today to the expiry day.
    f->carry = std::exp(kFutureCarry * Years(today * kDay, expiry * kDay));
    f->root = u.listing.symbol;
    Instrument* future = Add(std::move(f));
    u.futures.push_back(future);
    // The strike list must exist before `AddFutureOptions` indexes it with this contract's
    // position.
    u.contractStrikes.emplace_back();
    for (double strike : StrikeGrid(u.price * future->carry, u.listing.futureStrikeStep, u.listing.futureStrikeCount))
      AddFutureOptions(u, u.futures.size() - 1, strike);
  }
  // The future's own symbol is quoted as its nearest contract, the way a trader names the future:
  // with a future's category, it is asked for its contracts' options.
  auto nearest = std::make_unique<Instrument>();
  nearest->symbol = u.listing.symbol;
  nearest->category = kCategoryFuture;
  nearest->priceCode = kPriceCodeQuarters;
  nearest->underlying = &u;
  // Takes the first contract's expiry and carry, which needs `futureContracts` of at least 1.
  nearest->expiryDay = u.futures.front()->expiryDay;
  nearest->carry = u.futures.front()->carry;
  nearest->root = u.listing.symbol;
  u.instrument = Add(std::move(nearest));
}

Instrument* Market::Find(std::string_view symbol) {
  // Gives null for an unknown symbol.
  auto it = bySymbol_.find(symbol);
  return it == bySymbol_.end() ? nullptr : it->second;
}

Underlying* Market::FindUnderlying(std::string_view symbol) {
  for (auto& u : underlyings_) {
    if (u->listing.symbol == symbol) return u.get();
  }
  return nullptr;
}

const OptionRoot* Market::FindRoot(std::string_view name) const {
  for (const auto& u : underlyings_) {
    for (const auto& root : u->roots) {
      if (root.name == name) return &root;
    }
  }
  return nullptr;
}

std::vector<std::pair<std::string, std::string>> Market::Names() const {
  std::vector<std::pair<std::string, std::string>> names;
  for (const auto& u : underlyings_) names.emplace_back(u->listing.symbol, u->listing.name);
  for (const auto& unknown : unknowns_) names.emplace_back(unknown.symbol, unknown.name);
  return names;
}

std::vector<Instrument*> Market::Wildcard(std::string_view base, bool futuresOptions) {
  // For futures options the base is the underlying's symbol. Otherwise an underlying's symbol
  // yields all its roots' contracts, and a root name yields that root's contracts.
  if (futuresOptions) {
    Underlying* u = FindUnderlying(base);
    return u ? u->futureOptions : std::vector<Instrument*>{};
  }
  std::vector<Instrument*> out;
  if (Underlying* u = FindUnderlying(base)) {
    for (const auto& root : u->roots) out.insert(out.end(), root.contracts.begin(), root.contracts.end());
  } else if (const OptionRoot* root = FindRoot(base)) {
    out = root->contracts;
  }
  return out;
}

std::vector<Instrument*> Market::FutureOptions(std::string_view root, int month, int year) {
  std::vector<Instrument*> out;
  Underlying* u = FindUnderlying(root);
  if (!u) return out;
  for (Instrument* option : u->futureOptions) {
    const CivilDate expiry = CivilFromDays(option->expiryDay);
    // Matches the calendar month and year of each option's expiry day.
    if (expiry.month == month && expiry.year == year) out.push_back(option);
  }
  return out;
}

std::vector<std::string> Market::RootTexts(const Underlying& u) const {
  std::vector<std::string> texts;
  for (const auto& root : u.roots) {
    // One line per root: name, marker, strike step, 100, number of expirations, then each
    // expiration as YYYYMM. For example "ABC EL 2.5 100 2 202403 202404".
    std::string text = root.name + " " + root.marker + " " + StrikeText(root.strikeStep) + " 100 " +
                       std::to_string(root.expiryDays.size());
    for (std::int64_t day : root.expiryDays) {
      const CivilDate d = CivilFromDays(day);
      char month[16];
      std::snprintf(month, sizeof month, " %04d%02d", d.year, d.month);
      text += month;
    }
    texts.push_back(text);
  }
  return texts;
}

std::vector<std::string> Market::ContractTexts(const Underlying& u) const {
  std::vector<std::string> texts;
  for (const Instrument* future : u.futures) {
    const CivilDate d = CivilFromDays(future->expiryDay);
    // Contract months as month name plus year, such as "MAR2025".
    texts.push_back(std::string(kMonthNames[d.month - 1]) + std::to_string(d.year));
  }
  return texts;
}

void Market::WalkUnderlying(Underlying& u, std::int64_t now) {
  std::normal_distribution<double> normal(0.0, 1.0);
  std::uniform_int_distribution<std::int32_t> lots(1, 50);
  const double sigma = u.listing.volatility / std::sqrt(kTradingMinutesPerYear);
  // A lognormal step: the −σ²/2 term keeps the expected price unchanged.
  u.price *= std::exp(sigma * normal(u.walk) - 0.5 * sigma * sigma);
  // Stocks and indexes stay on whole cents, at least 0.01; future underlyings keep the
  // full-precision price.
  if (u.listing.kind != UnderlyingKind::Future) u.price = std::max(0.01, std::round(u.price * 100) / 100);
  // Each step also records a trade of 100 to 5000 shares in the history.
  u.history->Trade(u.price, lots(u.walk) * 100, now);
}

double Market::UnderlyingPrice(const Instrument& i) const {
  // An option on a future prices off its contract, a future off its own carry, and everything else
  // off the spot price.
  if (i.future) return i.underlying->price * i.future->carry;
  if (i.carry != 0) return i.underlying->price * i.carry;
  return i.underlying->price;
}

double Market::TheoreticalValue(const Instrument& option, std::int64_t now) const {
  OptionInputs in;
  in.spot = UnderlyingPrice(option);
  in.strike = option.strike;
  // Options expire at 16:00 of the expiry day, and time never goes below zero.
  in.years = std::max(0.0, Years(now, option.expiryDay * kDay + 16 * 3600));
  in.rate = kRiskFreeRate;
  // For options on futures the yield equals the rate, so the forward equals the contract price.
  in.yield = option.future ? kRiskFreeRate
                           : (option.underlying->listing.kind == UnderlyingKind::Index ? kIndexYield : 0.0);
  const double forward = in.spot * std::exp((in.rate - in.yield) * in.years);
  in.volatility = SmileVolatility(option.underlying->listing.volatility, forward, option.strike, in.years);
  in.call = option.call;
  return BlackScholesValue(in);
}

Market::Prices Market::CurrentPrices(const Instrument& i, std::int64_t now) const {
  if (i.isOption) {
    const double value = TheoreticalValue(i, now);
    // Half the spread is 2% of the value, but at least 2.5 cents. A value of 1.00 gives bid 0.97
    // and ask 1.03. The bid stays at or above 0 and the ask at or above 0.01.
    const double half = std::max(0.025, 0.02 * value);
    const double bid = std::max(0.0, std::floor((value - half) * 100) / 100);
    const double ask = std::max(0.01, std::ceil((value + half) * 100) / 100);
    return {bid, ask, std::round(value * 100) / 100};
  }
  const double tick = i.priceCode == kPriceCodeQuarters ? 0.25 : 0.01;
  const double last = std::round(UnderlyingPrice(i) / tick) * tick;
  // Non-options quote one tick each side of a last price rounded to the tick: 0.25 for quarters,
  // 0.01 otherwise.
  return {last - tick, last + tick, last};
}

void Market::Reprice(Instrument& i, std::int64_t now) {
  const Prices p = CurrentPrices(i, now);
  // Keep leaves last, high and low alone; `CatchUp` uses Move, which sets them without a trade.
  Quote(i, p.bid, p.ask, p.last, LastPrice::Keep, 0, now);
}

void Market::CatchUp(Instrument& i, std::int64_t now) {
  const Prices p = CurrentPrices(i, now);
  Quote(i, p.bid, p.ask, p.last, LastPrice::Move, 0, now);
}

void Market::Quote(Instrument& i, double bid, double ask, double last, LastPrice how, std::int32_t size,
                   std::int64_t now) {
  QuoteValues& q = i.quote;
  std::uint32_t changed = 0;
  auto set = [&changed](std::int32_t& field, std::int32_t value, std::uint32_t bit) {
    if (field != value) {
      field = value;
      changed |= bit;
    }
  };
  auto packed = [&i](double price) {
    std::int32_t p = 0;
    DoubleToPacked(price, i.priceCode, p);
    return p;
  };
  // `Quote` sets `flags` to a nonzero mask at its end, so a zero flags word marks an instrument
  // never quoted.
  const bool firstQuote = q.flags == 0;
  const std::int64_t day = now / kDay;
  const CivilDate date = CivilFromDays(day);
  // The first quote of a new day starts the day's volume at zero and opens, highs and lows at the
  // last price.
  if (!firstQuote && (q.day != date.day || q.month != date.month || q.year != date.year)) {
    set(q.totalVolume, 0, kq::kBitTotalVolume);  // a new trading day
    set(q.open, packed(last), kq::kBitOpen);
    set(q.high, packed(last), kq::kBitHigh);
    set(q.low, packed(last), kq::kBitLow);
  }
  set(q.bid, packed(bid), kq::kBitBid);
  set(q.ask, packed(ask), kq::kBitAsk);
  if (firstQuote) {
    // The first quote seeds the day prices. Open interest (100 to 20099) and sizes (10 to 500, in
    // tens) come from the symbol and seed, so they repeat from run to run.
    q.last = q.open = q.high = q.low = packed(last);
    std::uint64_t h = HashText(i.symbol) ^ seed_;
    q.openInterest = static_cast<std::int32_t>(SplitMix(h) % 20000 + 100);
    q.bidSize = q.askSize = 10 * static_cast<std::int32_t>(SplitMix(h + 1) % 50 + 1);
  }
  if (how != LastPrice::Keep) {
    const std::int32_t p = packed(last);
    set(q.last, p, kq::kBitLast);
    // A moved last price widens the day's high and low.
    if (p > q.high) set(q.high, p, kq::kBitHigh);
    if (p < q.low) set(q.low, p, kq::kBitLow);
    if (how == LastPrice::Trade) {
      // The first trade of the day sets the open.
      if (q.totalVolume == 0) set(q.open, p, kq::kBitOpen);
      q.volume = size;
      q.totalVolume += size;
      // Volume bits are reported on every trade, even when the size equals the previous one.
      changed |= kq::kBitVolume | kq::kBitTotalVolume;
    }
  }
  // The time is stamped only when something changed, or on the first quote.
  if (changed != 0 || firstQuote) {
    const std::int64_t second = now % kDay;
    q.second = static_cast<std::uint8_t>(second % 60);
    q.minute = static_cast<std::uint8_t>(second / 60 % 60);
    q.hour = static_cast<std::uint8_t>(second / 3600);
    q.day = static_cast<std::uint8_t>(date.day);
    q.month = static_cast<std::uint8_t>(date.month);
    q.year = static_cast<std::uint16_t>(date.year);
    changed |= kq::kBitsTime;
  }
  q.priceCode = i.priceCode;
  q.category = i.category;
  q.flags = kq::kBitLast | kq::kBitBid | kq::kBitAsk | kq::kBitHigh | kq::kBitLow | kq::kBitOpen | kq::kBitVolume |
            kq::kBitTotalVolume | kq::kBitOpenInterest | kq::kBitBidSize | kq::kBitAskSize | kq::kBitsTime;
  // Bits accumulate across calls until the caller clears `changed`.
  i.changed |= changed;
}

void Market::Tick(std::int64_t now, const std::vector<Instrument*>& active) {
  for (auto& u : underlyings_) {
    // Every walk moves before any quote, so the quotes below use the new prices.
    WalkUnderlying(*u, now);
    ListStrikesAround(*u, now);
  }
  std::uniform_real_distribution<double> chance(0.0, 1.0);
  std::uniform_int_distribution<std::int32_t> optionLots(1, 50);
  std::uniform_int_distribution<std::int32_t> stockLots(1, 50);
  std::uniform_int_distribution<std::int32_t> sizes(1, 50);
  for (Instrument* i : active) {
    if (!i->isOption) {
      // Underlyings and futures trade on every tick at their new price.
      const Prices p = CurrentPrices(*i, now);
      Quote(*i, p.bid, p.ask, p.last, LastPrice::Trade, stockLots(activityRng_) * 100, now);
      continue;
    }
    // Options follow the new underlying price every tick but trade only with probability
    // `activity_`.
    Reprice(*i, now);
    if (chance(activityRng_) < activity_) {
      const std::uint32_t before = i->changed;
      QuoteValues& q = i->quote;
      q.bidSize = 10 * sizes(activityRng_);
      q.askSize = 10 * sizes(activityRng_);
      // The sizes were written directly, bypassing `set`, so their bits are added by hand, keeping
      // the bits already pending.
      i->changed = before | plat::kvt::quote::kBitBidSize | plat::kvt::quote::kBitAskSize;
      // The packed bid and ask are divided by 200 to give the midpoint as a price, and the
      // simulated trade happens there.
      const double mid = (q.bid + q.ask) / 200.0;
      Quote(*i, q.bid / 100.0, q.ask / 100.0, mid, LastPrice::Trade, optionLots(activityRng_), now);
    }
  }
}

}  // namespace dalmux
