/*
 * Tests the in-memory byte stream. Reads stop short at the end, numbers are read and written
 * little-endian on any host, and seeks work from each origin. The stream keeps one position that
 * Read, Write and Seek all move, so each test's steps depend on the ones before it. Writing past
 * the end fills the gap with zeros, and a seek to before the start is refused.
 */
#include "platform/system/MemoryStream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using namespace plat;
using Bytes = std::vector<std::uint8_t>;

TEST(PlatMemoryStream, ReadsStopAtTheEndAndSaySo) {
  MemoryStream stream(Bytes{1, 2, 3, 4, 5});
  std::uint8_t buffer[8] = {};
  EXPECT_EQ(stream.Read(buffer, 3), 3u);
  EXPECT_EQ(stream.Remaining(), 2u);
  EXPECT_EQ(stream.Read(buffer, 8), 2u);  // a short read
  EXPECT_EQ(buffer[0], 4);
  EXPECT_EQ(buffer[1], 5);
  EXPECT_EQ(stream.Read(buffer, 8), 0u);
  EXPECT_EQ(stream.Remaining(), 0u);

  ASSERT_TRUE(stream.Seek(2, SeekOrigin::Begin));
  std::uint32_t number = 0xAAAAAAAA;
  // Only three bytes remain for a four-byte number, so the read fails and leaves number as it was,
  // yet the stream still ends at its end.
  EXPECT_FALSE(ReadLittleEndian(stream, number));  // 3 bytes left for 4
  EXPECT_EQ(number, 0xAAAAAAAAu);
  EXPECT_EQ(stream.Remaining(), 0u);
}

TEST(PlatMemoryStream, NumbersAreLittleEndianWhateverTheHost) {
  MemoryStream stream;
  ASSERT_TRUE(WriteLittleEndian<std::uint32_t>(stream, 0x01020304));
  // -2 as a 16-bit value is 0xFFFE, which is stored low byte first as FE FF.
  ASSERT_TRUE(WriteLittleEndian<std::int16_t>(stream, -2));
  ASSERT_TRUE(WriteLittleEndian<double>(stream, 1.0));
  ASSERT_TRUE(WriteLittleEndian<std::uint8_t>(stream, 0x7F));
  // 1.0 is sign 0, exponent 0x3FF, mantissa 0: 0x3FF0000000000000.
  EXPECT_EQ(stream.Bytes(), (Bytes{4, 3, 2, 1, 0xFE, 0xFF, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 0x7F}));

  ASSERT_TRUE(stream.Seek(0, SeekOrigin::Begin));
  std::uint32_t a = 0;
  std::int16_t b = 0;
  double c = 0;
  std::uint8_t d = 0;
  ASSERT_TRUE(ReadLittleEndian(stream, a));
  ASSERT_TRUE(ReadLittleEndian(stream, b));
  ASSERT_TRUE(ReadLittleEndian(stream, c));
  ASSERT_TRUE(ReadLittleEndian(stream, d));
  EXPECT_EQ(a, 0x01020304u);
  EXPECT_EQ(b, -2);
  EXPECT_EQ(c, 1.0);
  EXPECT_EQ(d, 0x7F);
}

TEST(PlatMemoryStream, SeeksFromEachOriginAndFillsGapsWithZeros) {
  MemoryStream stream(Bytes{9, 9});
  std::uint64_t position = 0;
  ASSERT_TRUE(stream.Seek(-1, SeekOrigin::End, &position));
  EXPECT_EQ(position, 1u);
  // From position 1, going forward 3 lands on 4, two bytes past the end of the two-byte stream;
  // the write there zero-fills bytes 2 and 3.
  ASSERT_TRUE(stream.Seek(3, SeekOrigin::Current, &position));
  EXPECT_EQ(position, 4u);
  const std::uint8_t seven = 7;
  EXPECT_EQ(stream.Write(&seven, 1), 1u);
  EXPECT_EQ(stream.Bytes(), (Bytes{9, 9, 0, 0, 7}));
  // With a size of 5, -6 from the end would be -1.
  EXPECT_FALSE(stream.Seek(-6, SeekOrigin::End));  // before the start: refused, position kept
  EXPECT_EQ(stream.Position(), 5u);
  EXPECT_EQ(stream.Size(), 5u);
}

}  // namespace
