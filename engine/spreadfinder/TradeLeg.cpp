#include "engine/spreadfinder/TradeLeg.h"

#include <charconv>
#include <ctime>

#include "engine/values/Rounding.h"
#include "platform/text/Strings.h"

namespace {

constexpr const char* kMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The value rounded to two decimals, printed like "%f" and cut after the second decimal. to_chars
// is used instead of printf so that a locale with a decimal comma cannot change the text; its
// buffer holds the full expansion of the largest double.
std::string TwoDecimals(double value) {
  char buffer[400];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, RoundTo(value, 2),
                                    std::chars_format::fixed, 6);
  std::string text(buffer, result.ptr);
  const auto point = text.find('.');
  if (point != std::string::npos && text.size() > point + 3) text.resize(point + 3);
  return text;
}

// "Mar 2004 " for an expiration that converts to local calendar time, empty otherwise.
std::string MonthAndYear(std::int32_t expiration) {
  if (expiration < 0) return {};
  const std::time_t time = expiration;
  std::tm local{};
  if (localtime_r(&time, &local) == nullptr) return {};
  return std::string(kMonthNames[local.tm_mon]) + ' ' + std::to_string(local.tm_year + 1900) + ' ';
}

// The symbol is copied as UTF-16 code units, so that no conversion can alter it.
std::u16string FormatTradeLine(const CTradeLeg& leg) {
  std::string head = leg.isBuy ? "Buy " : "Sell ";
  head += std::to_string(leg.quantity);
  head += leg.quantity == 1 ? " unit of " : " units of ";
  std::string tail;
  if (leg.isStock) {
    tail = " at price ";
  } else {
    tail = " (" + MonthAndYear(leg.expiration) + TwoDecimals(leg.strike);
    tail += leg.isPut ? " Put) at price " : " Call) at price ";
  }
  tail += TwoDecimals(leg.price);
  return plat::U16(head) + std::u16string(leg.symbol.View()) + plat::U16(tail);
}

}  // namespace

double TradeLegsCost(const std::vector<CTradeLeg>& legs) {
  double cost = 0.0;
  for (const CTradeLeg& leg : legs) cost += static_cast<double>(leg.quantity) * leg.price;
  return cost;
}

std::u16string FormatTradeList(const std::vector<CTradeLeg>& legs) {
  std::u16string text;
  for (std::size_t i = 0; i < legs.size(); ++i) {
    if (i > 0) text += u"\r\n";
    text += FormatTradeLine(legs[i]);
  }
  return text;
}
