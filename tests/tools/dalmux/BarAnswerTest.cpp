// A bar window's answer: in parts no larger than a frame may be, the newest part first, only the last
// part marked complete, so a reader that appends each part newest first gets every bar once, in order.

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/kvtapi/wire/ByteCodec.h"
#include "platform/kvtapi/wire/Frame.h"
#include "platform/kvtapi/wire/MessageLayout.h"
#include "platform/kvtapi/wire/Payloads.h"
#include "tools/dalmux/BarAnswer.h"

namespace kvt = plat::kvt;

namespace {

struct Part {
  std::vector<kvt::BarValues> bars;
  bool complete = false;
};

std::vector<kvt::BarValues> Minutes(std::size_t count) {
  std::vector<kvt::BarValues> bars(count);
  for (std::size_t i = 0; i < count; ++i) {
    bars[i].time = static_cast<std::int32_t>(1'600'000'000 + 60 * i);
    bars[i].close = 100.0 + static_cast<double>(i % 1000) / 100.0;
  }
  return bars;
}

// The parts in the order they were written; every frame header is checked against the limit first.
std::vector<Part> ReadParts(const std::vector<std::uint8_t>& out, bool intraday) {
  std::vector<Part> parts;
  for (std::size_t at = 0; at < out.size();) {
    EXPECT_LE(kvt::LoadU32(&out[at + 8]), kvt::kMaxFramePayload);
    at += kvt::kFrameHeaderSize + kvt::LoadU32(&out[at + 8]);
  }
  kvt::FrameDecoder decoder;
  decoder.Feed(out);
  kvt::Frame frame;
  while (decoder.Next(frame) == kvt::FrameDecoder::Status::FrameReady) {
    kvt::MessagePayload message;
    EXPECT_TRUE(kvt::Decode(frame.payload, message));
    EXPECT_EQ(message.type, intraday ? kvt::kMsgIntradayBars : kvt::kMsgDailyBars);
    Part part;
    std::int32_t key = 0;
    EXPECT_TRUE(intraday ? kvt::DecodeIntradayBars(message.data, part.bars, key, part.complete)
                         : kvt::DecodeDailyBars(message.data, part.bars, key, part.complete));
    EXPECT_EQ(key, 0x00070003);
    parts.push_back(std::move(part));
  }
  EXPECT_EQ(decoder.Buffered(), 0u) << decoder.Error();
  return parts;
}

}  // namespace

TEST(BarAnswer, AWindowGoesOutInPartsNewestFirstWithinTheFrameLimit) {
  // (16 MiB - 4110 bytes of message overhead - 328 bytes of intraday head) / 56 bytes a bar.
  EXPECT_EQ(dalmux::MaxBarsPerMessage(true), 299'513u);
  struct Case {
    std::size_t bars;
    std::size_t perMessage;  // 0: the real limit
    std::vector<std::size_t> partSizes;
  } cases[] = {
      {0, 0, {0}},
      {1, 0, {1}},
      {5, 2, {2, 2, 1}},
      {6, 2, {2, 2, 2}},
      {400'000, 0, {299'513, 100'487}},
  };
  for (const auto& c : cases) {
    const auto bars = Minutes(c.bars);
    std::vector<std::uint8_t> out;
    if (c.perMessage == 0) {
      dalmux::AppendBarWindow(out, "IBM", bars, 0x00070003, true);
    } else {
      dalmux::AppendBarWindow(out, "IBM", bars, 0x00070003, true, c.perMessage);
    }
    const auto parts = ReadParts(out, true);
    ASSERT_EQ(parts.size(), c.partSizes.size()) << c.bars;
    std::vector<kvt::BarValues> newestFirst;
    for (std::size_t i = 0; i < parts.size(); ++i) {
      EXPECT_EQ(parts[i].bars.size(), c.partSizes[i]) << c.bars << " part " << i;
      EXPECT_EQ(parts[i].complete, i + 1 == parts.size()) << c.bars << " part " << i;
      newestFirst.insert(newestFirst.end(), parts[i].bars.rbegin(), parts[i].bars.rend());
    }
    ASSERT_EQ(newestFirst.size(), c.bars);
    for (std::size_t i = 0; i < newestFirst.size(); ++i) {
      EXPECT_EQ(newestFirst[i].time, bars[c.bars - 1 - i].time) << c.bars << " bar " << i;
      if (newestFirst[i].time != bars[c.bars - 1 - i].time) break;
    }
  }
}

TEST(BarAnswer, DailyWindowsUseTheDailyLayout) {
  const auto bars = Minutes(3);
  std::vector<std::uint8_t> out;
  dalmux::AppendBarWindow(out, "IBM", bars, 0x00070003, false, 2);
  const auto parts = ReadParts(out, false);
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(parts[0].bars.size(), 2u);
  EXPECT_EQ(parts[0].bars.back().time, bars[2].time);
  EXPECT_TRUE(parts[1].complete);
  EXPECT_EQ(parts[1].bars.front().time, bars[0].time);
  // 24 bytes a bar after a 100-byte head.
  EXPECT_EQ(dalmux::MaxBarsPerMessage(false), (16u * 1024 * 1024 - 4110 - 100) / 24);
}
