// A trade's time as every trade list writes it, in UTC.

#include "app/trade/TradeTexts.h"

#include <ctime>

std::string FormatTradeTime(std::int32_t tTime) {
  const std::time_t time = tTime;
  std::tm parts{};
  if (::gmtime_r(&time, &parts) == nullptr) return {};
  char text[64];
  const std::size_t length = std::strftime(text, sizeof text, "%d/%m/%Y  %H:%M:%S", &parts);
  return std::string(text, length);
}
