// The wire protocol between the data library and the data manager: frames, payloads, records, price
// codes and the fixed message layouts.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cfloat>
#include <cstring>

#include "platform/kvtapi/wire/ByteCodec.h"
#include "platform/kvtapi/wire/Endpoints.h"
#include "platform/kvtapi/wire/Frame.h"
#include "platform/kvtapi/wire/MessageLayout.h"
#include "platform/kvtapi/wire/Payloads.h"
#include "platform/kvtapi/wire/PriceCode.h"
#include "platform/kvtapi/wire/RecordCodec.h"
#include "tests/platform/kvtapi/HeaderBytes.h"
#include "tests/platform/registry/TempFolder.h"

namespace kvt = plat::kvt;

// Builds one stream of three frames and feeds it in pieces of 1, 5, 12, 13 and 100 bytes and then
// all at once. Every piece size must yield the same three frames, so the decoder has to keep
// partial headers and payloads across calls to Feed.
TEST(FrameDecoder, ReassemblesFramesCutAnywhere) {
  std::vector<std::uint8_t> stream;
  kvt::AppendMessageFrame(stream, 23, 0, "IBM", std::vector<std::uint8_t>(202, 7));
  kvt::AppendFrame(stream, kvt::FrameType::Welcome, kvt::Encode(kvt::StatusPayload{0, "hi"}));
  kvt::AppendMessageFrame(stream, 29, 4, "LIST_IBM *", kvt::EncodeStatus("LIST_IBM *", 4));
  for (std::size_t piece : {std::size_t{1}, std::size_t{5}, std::size_t{12}, std::size_t{13}, std::size_t{100}, stream.size()}) {
    kvt::FrameDecoder decoder;
    std::vector<kvt::Frame> frames;
    // The last piece is cut short so it never reads past the stream. For example, with pieces of
    // 100 the final feed carries only the bytes that remain.
    for (std::size_t at = 0; at < stream.size(); at += piece) {
      decoder.Feed({stream.data() + at, std::min(piece, stream.size() - at)});
      // One feed can complete several frames, as when the whole stream arrives at once, or none,
      // as with 1-byte pieces. So Next is called until it stops reporting a ready frame.
      kvt::Frame frame;
      while (decoder.Next(frame) == kvt::FrameDecoder::Status::FrameReady) frames.push_back(frame);
    }
    ASSERT_EQ(frames.size(), 3u) << "piece " << piece;
    kvt::MessagePayload first, third;
    ASSERT_TRUE(kvt::Decode(frames[0].payload, first));
    EXPECT_EQ(first.type, 23);
    EXPECT_EQ(first.symbol, "IBM");
    EXPECT_EQ(first.data.size(), 202u);
    EXPECT_EQ(frames[1].type, kvt::FrameType::Welcome);
    ASSERT_TRUE(kvt::Decode(frames[2].payload, third));
    EXPECT_EQ(third.subtype, 4);
    // Nothing may be left over once the third frame has been taken.
    EXPECT_EQ(decoder.Buffered(), 0u);
  }
}

// Each case feeds a header alone, with no payload bytes after it. Malformed must therefore come
// from the header itself, not from waiting for a payload. This matters most for the 0xFFFFFFFF
// length, which must never be buffered toward.
TEST(FrameDecoder, RefusesBadHeadersBeforeBufferingTheirPayload) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> header;
    const char* reason;
  } cases[] = {
      {"magic", Header(0x12345678, 1, 18, 4), "magic"},
      {"version", Header(kvt::kFrameMagic, 2, 18, 4), "version"},
      {"type", Header(kvt::kFrameMagic, 1, 99, 4), "frame type"},
      {"oversized", Header(kvt::kFrameMagic, 1, 18, static_cast<std::uint32_t>(kvt::kMaxFramePayload + 1)), "limit"},
      {"huge", Header(kvt::kFrameMagic, 1, 18, 0xFFFFFFFFu), "limit"},
  };
  for (const auto& c : cases) {
    kvt::FrameDecoder decoder;
    decoder.Feed(c.header);
    kvt::Frame frame;
    EXPECT_EQ(decoder.Next(frame), kvt::FrameDecoder::Status::Malformed) << c.name;
    // The error text has to name the check that failed, not just report a failure.
    EXPECT_NE(decoder.Error().find(c.reason), std::string::npos) << c.name << ": " << decoder.Error();
    // Malformed is final, whatever arrives next.
    decoder.Feed(std::vector<std::uint8_t>(4, 0));
    EXPECT_EQ(decoder.Next(frame), kvt::FrameDecoder::Status::Malformed) << c.name;
  }
}

// A receiver that waits for a login takes at most the largest login: 1 type byte and two texts of
// 255 bytes with their 2-byte lengths, 515 bytes.
TEST(FrameDecoder, ALoginLimitRefusesLargerFramesAtTheirHeader) {
  const std::string longest(255, 'x');
  EXPECT_EQ(kvt::Encode(kvt::HelloPayload{1, longest, longest}).size(), 515u);
  EXPECT_EQ(kvt::kMaxHelloPayload, 515u);
  // 515 sits exactly at the login limit, so the header passes and the decoder waits for the
  // payload. 516 is one byte over and is refused, as is 16 MiB.
  struct Case {
    std::uint32_t announced;
    kvt::FrameDecoder::Status expected;
  } cases[] = {
      {515, kvt::FrameDecoder::Status::NeedMore},
      {516, kvt::FrameDecoder::Status::Malformed},
      {16u << 20, kvt::FrameDecoder::Status::Malformed},
  };
  for (const auto& c : cases) {
    kvt::FrameDecoder decoder;
    decoder.SetPayloadLimit(kvt::kMaxHelloPayload);
    decoder.Feed(Header(kvt::kFrameMagic, 1, 1, c.announced));
    kvt::Frame frame;
    EXPECT_EQ(decoder.Next(frame), c.expected) << c.announced;
    if (c.expected == kvt::FrameDecoder::Status::Malformed) {
      EXPECT_NE(decoder.Error().find("limit of 515"), std::string::npos) << decoder.Error();
    }
  }
  // Once logged in, the receiver raises the limit again, but never above the general one.
  kvt::FrameDecoder decoder;
  // The second call replaces the first limit; the frame of kMaxFramePayload bytes below is only
  // accepted if it does.
  decoder.SetPayloadLimit(kvt::kMaxHelloPayload);
  decoder.SetPayloadLimit(std::size_t{1} << 40);
  decoder.Feed(Header(kvt::kFrameMagic, 1, 18, static_cast<std::uint32_t>(kvt::kMaxFramePayload)));
  kvt::Frame frame;
  EXPECT_EQ(decoder.Next(frame), kvt::FrameDecoder::Status::NeedMore);
  // Even when asked for a limit of 2^40, the decoder refuses one byte over kMaxFramePayload, so
  // the general cap clamps any limit set.
  kvt::FrameDecoder over;
  over.SetPayloadLimit(std::size_t{1} << 40);
  over.Feed(Header(kvt::kFrameMagic, 1, 18, static_cast<std::uint32_t>(kvt::kMaxFramePayload + 1)));
  EXPECT_EQ(over.Next(frame), kvt::FrameDecoder::Status::Malformed);
}

TEST(Payloads, RefuseEveryTruncationAndTrailingBytes) {
  const std::vector<std::vector<std::uint8_t>> encoded = {
      kvt::Encode(kvt::HelloPayload{1, "trader", "pw"}),
      kvt::Encode(kvt::TextPayload{3, "LIST_IBM *"}),
      kvt::Encode(kvt::BarRequestPayload{"IBM", 100, 200, 5, 0x00010002}),
  };
  for (std::size_t which = 0; which < encoded.size(); ++which) {
    const auto& full = encoded[which];
    // Picks the decoder by index to match the order of encoded: 0 a hello, 1 a text, 2 a bar
    // request.
    auto decode = [which](std::span<const std::uint8_t> bytes) {
      kvt::HelloPayload h;
      kvt::TextPayload t;
      kvt::BarRequestPayload b;
      return which == 0 ? kvt::Decode(bytes, h) : which == 1 ? kvt::Decode(bytes, t) : kvt::Decode(bytes, b);
    };
    EXPECT_TRUE(decode(full)) << which;
    // Every prefix, from empty up to one byte short, must fail, and so must one extra byte below.
    // Decode thus demands the exact length.
    for (std::size_t cut = 0; cut < full.size(); ++cut) EXPECT_FALSE(decode({full.data(), cut})) << which << " cut " << cut;
    auto longer = full;
    longer.push_back(0);
    EXPECT_FALSE(decode(longer)) << which;
  }
}

TEST(Payloads, MessageRoundTripAndTextLimit) {
  std::vector<std::uint8_t> frame;
  kvt::AppendMessageFrame(frame, 7, 0, "ES H7", std::vector<std::uint8_t>{1, 2, 3});
  kvt::MessagePayload m;
  // AppendMessageFrame writes a whole frame, so the payload starts kFrameHeaderSize bytes in.
  ASSERT_TRUE(kvt::Decode({frame.data() + kvt::kFrameHeaderSize, frame.size() - kvt::kFrameHeaderSize}, m));
  EXPECT_EQ(m.type, 7);
  EXPECT_EQ(m.symbol, "ES H7");
  EXPECT_EQ(m.data, (std::vector<std::uint8_t>{1, 2, 3}));
  // A text beyond what any frame may carry does not decode.
  kvt::TextPayload t;
  // One byte past kMaxWireTextLength.
  EXPECT_FALSE(kvt::Decode(kvt::Encode(kvt::TextPayload{1, std::string(kvt::kMaxWireTextLength + 1, 'A')}), t));
}

TEST(RecordCodec, RoundTripsEveryKind) {
  kvt::RecordBuilder builder('B');
  // Seven fields, one of each builder call, in the order they are appended. The string list ends
  // with an empty item, which must survive the round trip.
  builder.Chars(36, "\x02xy").Time(16, 1700000000).Long(19, -12345).Text(13, "IBM").Block(167, std::vector<std::uint8_t>{9, 8}).StringList(128, {"IBM EL 5 100 1 202701", ""}).Empty(0);
  kvt::ParsedRecord record;
  std::string error;
  ASSERT_TRUE(kvt::ParseRecord(builder.Bytes(), record, error)) << error;
  EXPECT_EQ(record.letter, 'B');
  ASSERT_EQ(record.fields.size(), 7u);
  EXPECT_EQ(record.fields[0].id, 36);
  // Field 2 is the Long, after Chars and Time; its value reads back as a 4-byte signed number.
  EXPECT_EQ(kvt::LoadI32(record.fields[2].value.data()), -12345);
  const auto items = kvt::StringListItems(record.fields[5].value);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0], "IBM EL 5 100 1 202701");
  EXPECT_EQ(items[1], "");
  EXPECT_EQ(record.fields[6].kind, kvt::FieldKind::Empty);
}

TEST(RecordCodec, RefusesMalformedRecords) {
  const auto good = kvt::RecordBuilder('Z').Text(13, "MUXCOMMAND_OPT(IBM)").StringList(128, {"A"}).Empty(0).Bytes();
  kvt::ParsedRecord record;
  std::string error;
  // A record cut at any length short of the whole must fail, header cuts and field cuts alike.
  for (std::size_t cut = 0; cut < good.size(); ++cut) {
    EXPECT_FALSE(kvt::ParseRecord({good.data(), cut}, record, error)) << "cut " << cut;
  }
  auto patched = [&good](std::size_t at, std::uint8_t value) {
    auto bytes = good;
    bytes[at] = value;
    return bytes;
  };
  // Offsets from here are counted from the first field, which starts right after the record
  // header.
  const std::size_t firstField = kvt::kRecordHeaderSize;
  EXPECT_FALSE(kvt::ParseRecord(patched(1, 9), record, error));                   // version
  EXPECT_FALSE(kvt::ParseRecord(patched(firstField + 2, 42), record, error));     // kind
  EXPECT_FALSE(kvt::ParseRecord(patched(firstField + 6, 0x7F), record, error));   // length past the end
  EXPECT_FALSE(kvt::ParseRecord(patched(2, 9), record, error));                   // field count
  // A number field must be four bytes.
  auto shortLong = kvt::RecordBuilder('B').Text(19, "abc").Bytes();
  // Relabels a 3-byte Text field as Long, so its length no longer matches the 4 bytes a number
  // needs.
  shortLong[firstField + 2] = static_cast<std::uint8_t>(kvt::FieldKind::Long);
  EXPECT_FALSE(kvt::ParseRecord(shortLong, record, error));
}

TEST(PriceCode, ConvertsByBaseCode) {
  struct Case {
    std::int32_t packed;
    std::uint8_t code;
    double expected;
  } cases[] = {
      {12345, 2, 123.45},  {-5, 1, -0.5},        {7, 0, 7.0},          {1, 9, 1e-9},       {21, 0x12, 5.25},
      {33, 0x15, 1.03125}, {3, 0x11, 1.5},       {256, 0x18, 1.0},     {2147483647, 4, 214748.3647},
      {5, 10, DBL_MAX},    {5, 0x10, DBL_MAX},   {5, 0x19, DBL_MAX},   {5, 0xFF, DBL_MAX},
  };
  // The cases fit codes 0 to 9 as decimal places: 12345 at 2 is 123.45, and 1 at 9 is 1e-9. Codes
  // 0x11 to 0x18 fit as divisors 2 to 256: 21 at 0x12 is 21/4 = 5.25, and 33 at 0x15 is 33/32.
  // Codes outside those, such as 10, 0x10, 0x19 and 0xFF, yield DBL_MAX.
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(kvt::PackedToDouble(c.packed, c.code), c.expected) << c.packed << " code " << int(c.code);
  }
  std::int32_t packed = 0;
  // At 2 places 0.125 is 12.5 hundredths, which must round up to 13 and, for -0.125, down to -13.
  ASSERT_TRUE(kvt::DoubleToPacked(0.125, 2, packed));
  EXPECT_EQ(packed, 13);  // half away from zero
  ASSERT_TRUE(kvt::DoubleToPacked(-0.125, 2, packed));
  EXPECT_EQ(packed, -13);
  // 5230.25 times 4 is 20921 exactly.
  ASSERT_TRUE(kvt::DoubleToPacked(5230.25, 0x12, packed));
  EXPECT_EQ(packed, 20921);
  // 1e12 at 2 places would need 1e14, which cannot be held in 32 bits, so the conversion reports
  // failure.
  EXPECT_FALSE(kvt::DoubleToPacked(1e12, 2, packed));
  // A code the conversion does not accept is refused as well.
  EXPECT_FALSE(kvt::DoubleToPacked(1.0, 0x30, packed));
}

TEST(MessageLayout, QuoteFieldsSitAtTheirOffsets) {
  kvt::QuoteValues q;
  q.flags = kvt::quote::kBitLast | kvt::quote::kBitsTime;
  q.last = 0x01020304;
  q.askSize = 77;
  q.priceCode = 2;
  q.category = 'E';
  q.second = 5;
  q.minute = 6;
  q.hour = 7;
  q.day = 8;
  q.month = 9;
  q.year = 2026;
  const auto d = kvt::EncodeLong(q);
  ASSERT_EQ(d.size(), 202u);
  EXPECT_EQ(d[3], 0x80);  // bit 31: last
  EXPECT_EQ(d[0], 0xF0);  // time bits 4 to 7
  EXPECT_EQ(d[1], 0x03);  // time bits 8 and 9
  // Numbers are stored little-endian, so 0x01020304 at offset 8 appears as 4, 3, 2, 1. For the
  // same reason bit 31 of the flags lands in byte 3.
  EXPECT_EQ((std::vector<std::uint8_t>(d.begin() + 8, d.begin() + 12)), (std::vector<std::uint8_t>{4, 3, 2, 1}));
  EXPECT_EQ(d[64], 77);
  EXPECT_EQ(d[84], 2);
  EXPECT_EQ(d[86], 'E');
  // Second through month take one byte each, then the year 2026, which is 0x07EA, follows low byte
  // first.
  EXPECT_EQ((std::vector<std::uint8_t>(d.begin() + 87, d.begin() + 94)), (std::vector<std::uint8_t>{5, 6, 7, 8, 9, 0xEA, 0x07}));
  const auto back = kvt::DecodeLong({d.data(), 128});  // the general layout is the first 128 bytes
  EXPECT_EQ(back.last, q.last);
  EXPECT_EQ(back.year, 2026);
}

TEST(MessageLayout, StatusAndBarMessages) {
  const auto status = kvt::EncodeStatus("LIST_IBM *", 4);
  // A 316-byte message: the text at offset 0, ended by a zero byte, and the subtype as a 32-bit
  // number at 312.
  ASSERT_EQ(status.size(), 316u);
  EXPECT_STREQ(reinterpret_cast<const char*>(status.data()), "LIST_IBM *");
  EXPECT_EQ(kvt::LoadI32(&status[312]), 4);

  std::vector<kvt::BarValues> bars = {{100, 1.5, 2.5, 1.0, 2.0, 10}, {160, 2.0, 3.0, 1.5, 2.5, 20}};
  // Daily bars take a 100-byte header plus 24 bytes per bar. The key 0x00020001 is split into its
  // low half, 1, and its high half, 2.
  const auto daily = kvt::EncodeDailyBars(bars, 0x00020001, true);
  EXPECT_EQ(daily.size(), 100u + 2 * 24);
  EXPECT_EQ(kvt::LoadI32(&daily[12]), 2);
  EXPECT_EQ(kvt::LoadI32(&daily[72]), 1);
  EXPECT_EQ(kvt::LoadU16(&daily[76]), 1);  // bar request number
  EXPECT_EQ(kvt::LoadU16(&daily[78]), 2);  // vendor id
  // The second bar starts at 100 + 24, and its high is a 4-byte float 4 bytes into the bar.
  EXPECT_FLOAT_EQ(kvt::LoadF32(&daily[100 + 24 + 4]), 3.0f);  // second bar's high
  const auto intraday = kvt::EncodeIntradayBars(bars, 0x00020001, false);
  // Intraday bars take a 328-byte header plus 56 bytes per bar, with prices as 8-byte doubles. The
  // open sits 16 bytes into a bar and the close 40.
  EXPECT_EQ(intraday.size(), 328u + 2 * 56);
  EXPECT_EQ(kvt::LoadU16(&intraday[304]), 1);
  // The low half of the key sits at 304, and the bar count, 2, at 316.
  EXPECT_EQ(kvt::LoadI32(&intraday[312]), 0);
  EXPECT_EQ(kvt::LoadI32(&intraday[316]), 2);
  EXPECT_DOUBLE_EQ(kvt::LoadF64(&intraday[328 + 16]), 1.5);  // first bar's open
  EXPECT_DOUBLE_EQ(kvt::LoadF64(&intraday[328 + 56 + 40]), 2.5);  // second bar's close
  std::vector<kvt::BarValues> back;
  std::int32_t key = 0;
  bool complete = true;
  ASSERT_TRUE(kvt::DecodeIntradayBars(intraday, back, key, complete));
  EXPECT_FALSE(complete);
  // A bar count larger than the data is refused.
  auto lying = intraday;
  // The count now claims 3 bars while the data holds only 2.
  kvt::StoreI32(&lying[316], 3);
  EXPECT_FALSE(kvt::DecodeIntradayBars(lying, back, key, complete));
}

TEST(MessageLayout, OptionBlock) {
  std::vector<kvt::OptionContract> contracts = {{"IBMAC", "IBM", true, 20270115, 150.0}, {"IBMMC", "IBM", false, 20270115, 150.0}};
  const auto block = kvt::EncodeOptionBlock(contracts);
  // A 64-byte header, with the count at offset 4, followed by 232 bytes per contract.
  ASSERT_EQ(block.size(), 64u + 2 * 232);
  EXPECT_EQ(kvt::LoadI32(&block[4]), 2);
  // Within a contract the symbol sits at 0, the underlying at 8 and the side at 16. The second
  // contract, built with false, is written as "P".
  EXPECT_STREQ(reinterpret_cast<const char*>(&block[64 + 232]), "IBMMC");
  EXPECT_STREQ(reinterpret_cast<const char*>(&block[64 + 232 + 8]), "IBM");
  EXPECT_STREQ(reinterpret_cast<const char*>(&block[64 + 232 + 16]), "P");
  // The first contract's date is text at 36 and its strike a double at 48.
  EXPECT_STREQ(reinterpret_cast<const char*>(&block[64 + 36]), "20270115");
  EXPECT_DOUBLE_EQ(kvt::LoadF64(&block[64 + 48]), 150.0);
}

// The log beside the settings file is kept only where no other user can read it in or stand in for it.
TEST(Endpoints, TheMessageLogIsKeptOnlyInAFolderNoOtherUserCanChange) {
  TempFolder folder;
  const std::filesystem::path own = folder.Path() / "own" / "dalmux.ini", open = folder.Path() / "open" / "dalmux.ini";
  std::filesystem::create_directories(own.parent_path());
  std::filesystem::create_directories(open.parent_path());
  // Mode 01777 lets every user write the folder, with the sticky bit set. There the log path comes
  // back empty.
  ASSERT_EQ(::chmod(open.parent_path().c_str(), 01777), 0);
  EXPECT_EQ(plat::kvt::MessageLogPath(own), own.parent_path() / "dalmux.log");
  // A settings file in a folder not yet created still gets its log beside it under "own", but none
  // under "open".
  EXPECT_EQ(plat::kvt::MessageLogPath(folder.Path() / "own" / "new" / "dalmux.ini"),
            folder.Path() / "own" / "new" / "dalmux.log");
  EXPECT_EQ(plat::kvt::MessageLogPath(open), std::filesystem::path());
  EXPECT_EQ(plat::kvt::MessageLogPath(folder.Path() / "open" / "new" / "dalmux.ini"), std::filesystem::path());
}
