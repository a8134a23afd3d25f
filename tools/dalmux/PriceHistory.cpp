/*
 * Builds and serves one underlying's random bar history. The constructor walks backwards from the
 * start price, minute by minute up to the current minute and then day by day for older days, from
 * a seeded generator, so one seed always gives one history. Trade later fills in the newest minute
 * or appends flat minutes up to now. IntradayBars groups minutes into wider bars, and DailyBars
 * regroups the older days plus the days built from the minutes; both fold bars together with
 * Merge.
 */
#include "tools/dalmux/PriceHistory.h"

#include <algorithm>
#include <cmath>

#include "tools/dalmux/Calendar.h"

namespace dalmux {

namespace {

// Wicks reach above the higher of open and close and below the lower by a random fraction of up to
// spread, so for positive prices high ≥ open, close ≥ low.
BarValues MakeBar(std::int64_t time, double open, double close, std::mt19937_64& rng, double spread,
                  std::int32_t volume) {
  std::uniform_real_distribution<double> wick(0.0, spread);
  BarValues bar;
  bar.time = static_cast<std::int32_t>(time);
  bar.open = open;
  bar.close = close;
  bar.high = std::max(open, close) * (1.0 + wick(rng));
  bar.low = std::min(open, close) * (1.0 - wick(rng));
  bar.volume = volume;
  return bar;
}

// Folds a later bar into an earlier one: the earlier bar keeps its open and time, and takes the
// later close.
void Merge(BarValues& into, const BarValues& bar) {
  into.high = std::max(into.high, bar.high);
  into.low = std::min(into.low, bar.low);
  into.close = bar.close;
  into.volume += bar.volume;
}

}  // namespace

PriceHistory::PriceHistory(double startPrice, double volatility, std::uint64_t seed, std::int64_t now, int minuteDays) {
  std::mt19937_64 rng(seed);
  std::normal_distribution<double> normal(0.0, 1.0);
  std::uniform_int_distribution<std::int32_t> minuteVolume(1, 50);

  // The current minute is rounded down, and firstDay lies minuteDays whole day numbers before
  // today's, so minutes_ begins at the start of that day.
  const std::int64_t currentMinute = now - now % 60;
  const std::int64_t firstDay = currentMinute / kDay - minuteDays;
  firstMinute_ = firstDay * kDay;
  const std::size_t count = static_cast<std::size_t>((currentMinute - firstMinute_) / 60 + 1);
  // Per-minute deviation from annual volatility; e.g. 0.3 gives 0.3 / sqrt(525600) ≈ 0.000414.
  const double minuteSigma = volatility / std::sqrt(365.0 * 1440.0);

  // Closes walk backwards from the start price; each bar opens at the previous close.
  std::vector<double> closes(count);
  closes[count - 1] = startPrice;
  // Dividing out each step's lognormal move backwards makes the walk end exactly at startPrice, so
  // history and live price meet.
  for (std::size_t i = count - 1; i > 0; --i) closes[i - 1] = closes[i] * std::exp(-minuteSigma * normal(rng));
  // Leaves room for about a day of live minutes before reallocation.
  minutes_.reserve(count + 1440);
  for (std::size_t i = 0; i < count; ++i) {
    const double open = i == 0 ? closes[0] : closes[i - 1];
    minutes_.push_back(MakeBar(firstMinute_ + static_cast<std::int64_t>(i) * 60, open, closes[i], rng, minuteSigma,
                               minuteVolume(rng) * 100));
  }
  // The current minute starts flat at the start price; live trades fill it.
  auto& current = minutes_.back();
  current.open = current.high = current.low = current.close = startPrice;
  current.volume = 0;

  const double daySigma = volatility / std::sqrt(365.0);
  std::uniform_int_distribution<std::int32_t> dayVolume(20000, 80000);
  const int days = kDailyYears * 365;
  olderDays_.resize(static_cast<std::size_t>(days));
  double close = minutes_.front().open;
  // Days are filled from newest to oldest, each closing at the open of the day after; the newest
  // closes at the first minute's open, so the two series join.
  for (int i = days - 1; i >= 0; --i) {
    const double open = close * std::exp(-daySigma * normal(rng));
    // i = days-1 is the day just before firstDay, and i = 0 is firstDay-days.
    const std::int64_t day = firstDay - (days - i);
    olderDays_[static_cast<std::size_t>(i)] = {day, MakeBar(day * kDay, open, close, rng, daySigma, dayVolume(rng) * 100)};
    close = open;
  }
}

void PriceHistory::AppendMinute(std::int64_t minuteStart, double price) {
  BarValues bar;
  bar.time = static_cast<std::int32_t>(minuteStart);
  bar.open = bar.high = bar.low = bar.close = price;
  minutes_.push_back(bar);
}

void PriceHistory::Trade(double price, std::int32_t volume, std::int64_t now) {
  const std::int64_t minute = now - now % 60;
  while (minutes_.back().time < minute) AppendMinute(minutes_.back().time + 60, minutes_.back().close);
  auto& bar = minutes_.back();
  bar.high = std::max(bar.high, price);
  bar.low = std::min(bar.low, price);
  bar.close = price;
  bar.volume += volume;
}

std::vector<BarValues> PriceHistory::IntradayBars(std::int64_t from, std::int64_t to, int minutes) const {
  std::vector<BarValues> out;
  // No bars are returned for a width below one minute or an empty range.
  if (minutes < 1 || to <= from) return out;
  const std::int64_t span = static_cast<std::int64_t>(minutes) * 60;
  const std::int64_t begin = std::max<std::int64_t>(from, firstMinute_);
  // The first minute starting at or after begin, rounded up, relies on one bar per minute from
  // firstMinute_; e.g. begin 30 seconds past firstMinute_ gives index 1.
  std::int64_t index = (begin - firstMinute_ + 59) / 60;
  for (; index < static_cast<std::int64_t>(minutes_.size()); ++index) {
    const auto& bar = minutes_[static_cast<std::size_t>(index)];
    if (bar.time >= to) break;
    // Floors to a multiple of span, also for negative times; e.g. span 300 and time 1234 gives
    // 1200.
    const std::int64_t bucket = bar.time - ((bar.time % span) + span) % span;
    if (!out.empty() && out.back().time == bucket) {
      Merge(out.back(), bar);
    } else {
      out.push_back(bar);
      out.back().time = static_cast<std::int32_t>(bucket);
    }
  }
  return out;
}

std::vector<PriceHistory::DayBar> PriceHistory::AllDays() const {
  // The minute days follow firstDay-1, so appending them after olderDays_ keeps day numbers
  // ascending, which the merge on back() needs.
  std::vector<DayBar> days = olderDays_;
  for (const auto& bar : minutes_) {
    const std::int64_t day = bar.time / kDay;
    if (!days.empty() && days.back().day == day) {
      Merge(days.back().bar, bar);
    } else {
      days.push_back({day, bar});
      days.back().bar.time = static_cast<std::int32_t>(day * kDay);
    }
  }
  return days;
}

std::vector<BarValues> PriceHistory::DailyBars(std::int64_t from, std::int64_t to, bool weekly) const {
  std::vector<BarValues> out;
  if (to <= from) return out;
  for (const auto& [day, bar] : AllDays()) {
    // Weeks start on Monday: day number minus days since Monday.
    const std::int64_t start = weekly ? (day - (Weekday(day) + 6) % 7) * kDay : day * kDay;
    // A week is kept or dropped by its start alone, so a week starting before from is left out
    // even if some of its days lie in range.
    if (start < from || start >= to) continue;
    if (!out.empty() && out.back().time == start) {
      Merge(out.back(), bar);
    } else {
      out.push_back(bar);
      out.back().time = static_cast<std::int32_t>(start);
    }
  }
  return out;
}

}  // namespace dalmux
