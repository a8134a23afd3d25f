/*
 * Sizes bar messages from the frame payload limit and sends a window's bars as the newest part
 * first, with each part oldest first.
 */
#include "tools/dalmux/BarAnswer.h"

#include <algorithm>

#include "platform/kvtapi/wire/Frame.h"
#include "platform/kvtapi/wire/Payloads.h"

namespace dalmux {

namespace kvt = plat::kvt;

std::size_t MaxBarsPerMessage(bool intraday) {
  const std::size_t head = intraday ? kvt::intraday::kBars : kvt::daily::kBars;
  const std::size_t barSize = intraday ? kvt::intraday::kBarSize : kvt::daily::kBarSize;
  // Integer division rounds down, so the bars plus the message head and overhead stay within the
  // payload.
  return (kvt::kMaxFramePayload - kvt::kMaxMessageOverhead - head) / barSize;
}

void AppendBarWindow(std::vector<std::uint8_t>& out, std::string_view symbol,
                     std::span<const kvt::BarValues> oldestFirst, std::int32_t key, bool intraday,
                     std::size_t maxBarsPerMessage) {
  const int type = intraday ? kvt::kMsgIntradayBars : kvt::kMsgDailyBars;
  // Clamped to 1 so that every pass lowers `end` and the loop ends.
  const std::size_t perMessage = std::max<std::size_t>(maxBarsPerMessage, 1);
  std::size_t end = oldestFirst.size();
  // A do-while sends one message even for an empty window: `begin` and `end` are both 0, so that
  // message carries no bars and is marked last. With 250 bars at 100 per message the parts are
  // 150–250, 50–150, then 0–50 marked last.
  do {
    const std::size_t begin = end > perMessage ? end - perMessage : 0;
    const auto part = oldestFirst.subspan(begin, end - begin);
    const bool last = begin == 0;
    kvt::AppendMessageFrame(out, type, 0, symbol,
                            intraday ? kvt::EncodeIntradayBars(part, key, last) : kvt::EncodeDailyBars(part, key, last));
    end = begin;
  } while (end > 0);
}

}  // namespace dalmux
