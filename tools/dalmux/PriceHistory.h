#pragma once
// The bar history of one underlying, continuous with its live price: minute bars of the last sixty
// days (or as many as the settings say) and daily closes of ten years before them are made at start by walking backwards from the
// starting price; from then on the live ticks extend the minute bars, so the newest bar always
// closes at the live price. Daily and weekly bars are built from the same data.

#include <cstdint>
#include <random>
#include <vector>

#include "platform/kvtapi/wire/MessageLayout.h"

namespace dalmux {

using plat::kvt::BarValues;

class PriceHistory {
 public:
  static constexpr int kMinuteDays = 60;  // unless the settings say otherwise
  static constexpr int kDailyYears = 10;

  // startPrice is the price at local second now; volatility is annual.
  PriceHistory(double startPrice, double volatility, std::uint64_t seed, std::int64_t now, int minuteDays = kMinuteDays);

  // A live trade at local second now (never earlier than the last one).
  void Trade(double price, std::int32_t volume, std::int64_t now);

  // Bars of `minutes` minutes whose start lies in [from, to), oldest first.
  std::vector<BarValues> IntradayBars(std::int64_t from, std::int64_t to, int minutes) const;
  // Daily (or weekly, weeks starting on Monday) bars whose start lies in [from, to), oldest first.
  std::vector<BarValues> DailyBars(std::int64_t from, std::int64_t to, bool weekly) const;

  double LastPrice() const { return minutes_.back().close; }
  std::int64_t FirstMinute() const { return firstMinute_; }

 private:
  struct DayBar {
    std::int64_t day;
    BarValues bar;
  };
  std::vector<DayBar> AllDays() const;
  void AppendMinute(std::int64_t minuteStart, double price);

  std::int64_t firstMinute_ = 0;   // local second of minutes_[0]
  std::vector<BarValues> minutes_;  // one per minute, no gaps, the last one is current
  std::vector<DayBar> olderDays_;   // before the first minute's day, oldest first
};

}  // namespace dalmux
