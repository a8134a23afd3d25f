#pragma once
// How a trade's time is written wherever trades are listed: day/month/year, two blanks, the time of
// day, always in UTC ("01/01/1970  00:00:00" for time 0).

#include <cstdint>
#include <string>

std::string FormatTradeTime(std::int32_t tTime);
