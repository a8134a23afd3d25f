#pragma once
// The answer to one bar window. A window can hold more bars than one frame may carry (a minute
// window over a long history), so it goes out in as many messages as the frame limit needs: the
// newest part first, each part oldest first, and only the last message marked window-complete. A
// reader that takes each message's bars newest first and appends them, as the adapter does, ends up
// with the whole window newest first, every bar once.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "platform/kvtapi/wire/MessageLayout.h"

namespace dalmux {

// The most bars one message of the kind holds without its frame going over the limit.
std::size_t MaxBarsPerMessage(bool intraday);

// Appends the Message frames that answer a window (bars oldest first) to out.
void AppendBarWindow(std::vector<std::uint8_t>& out, std::string_view symbol,
                     std::span<const plat::kvt::BarValues> oldestFirst, std::int32_t key, bool intraday,
                     std::size_t maxBarsPerMessage);
inline void AppendBarWindow(std::vector<std::uint8_t>& out, std::string_view symbol,
                            std::span<const plat::kvt::BarValues> oldestFirst, std::int32_t key, bool intraday) {
  AppendBarWindow(out, symbol, oldestFirst, key, intraday, MaxBarsPerMessage(intraday));
}

}  // namespace dalmux
