// The archive against bytes laid out by hand: numbers little-endian, the string and string-list
// prefixes at each of their limits, the UTF-16 string form, and cut or oversized input that must
// raise the archive error instead of reading on or allocating.

#include "uikit/docview/Archive.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Joins the parts in the order given into one byte vector, for example a length prefix followed by
// its characters, or an encoded string followed by a trailing byte.
Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

Bytes Repeat(std::size_t count, std::uint8_t byte) { return Bytes(count, byte); }

// Runs write against a store-mode archive over an in-memory file and returns the file's bytes,
// which are taken only after Close.
Bytes Stored(const std::function<void(CArchive&)>& write) {
  CMemFile file;
  CArchive ar(file, CArchive::store);
  write(ar);
  ar.Close();
  return file.Bytes();
}

TEST(Archive, NumbersAreStoredLittleEndian) {
  const Bytes bytes = Stored([](CArchive& ar) {
    ar << std::uint8_t{0x7F} << std::int16_t{-2} << std::uint16_t{0x1234} << std::int32_t{-2}
       << std::uint32_t{0xA1B2C3D4} << 1.5f << 1.5;
  });
  // Every value is stored lowest byte first: int16 -2 is 0xFFFE, stored FE FF, and 0xA1B2C3D4 is
  // stored D4 C3 B2 A1; the seven values take 1+2+2+4+4+4+8 = 25 bytes.
  const Bytes expected = {0x7F, 0xFE, 0xFF, 0x34, 0x12, 0xFE, 0xFF, 0xFF, 0xFF, 0xD4, 0xC3, 0xB2, 0xA1,
                          0x00, 0x00, 0xC0, 0x3F,                           // 1.5f = 0x3FC00000
                          0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF8, 0x3F};  // 1.5 = 0x3FF8000000000000
  EXPECT_EQ(bytes, expected);

  CMemFile file(expected);
  CArchive ar(file, CArchive::load);
  std::uint8_t b;
  std::int16_t s;
  std::uint16_t w;
  std::int32_t i;
  std::uint32_t d;
  float f;
  double x;
  ar >> b >> s >> w >> i >> d >> f >> x;
  EXPECT_EQ(b, 0x7F);
  EXPECT_EQ(s, -2);
  EXPECT_EQ(w, 0x1234);
  EXPECT_EQ(i, -2);
  EXPECT_EQ(d, 0xA1B2C3D4u);
  EXPECT_EQ(f, 1.5f);
  EXPECT_EQ(x, 1.5);
  // The seven reads consume exactly the 25 bytes that were written.
  EXPECT_EQ(ar.BytesLeft(), 0u);
}

// A string length and the prefix bytes the archive writes before that many characters.
struct PrefixCase {
  std::size_t length;
  Bytes prefix;
};

TEST(Archive, StringLengthPrefixesAtTheirLimits) {
  // Lengths up to 254 take one byte; from 255 to 0xFFFD the byte 0xFF is followed by a 16-bit
  // length (255 gives FF FF 00); from 0xFFFE on the 16-bit field holds FF FF and a 32-bit length
  // follows (0x10000 gives 00 00 01 00). Length 0xFFFE moves to the 32-bit form because FF FE
  // after 0xFF starts the UTF-16 form.
  const PrefixCase cases[] = {
      {0, {0x00}},
      {254, {0xFE}},
      {255, {0xFF, 0xFF, 0x00}},
      {0xFFFD, {0xFF, 0xFD, 0xFF}},
      {0xFFFE, {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},
      {0x10000, {0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x01, 0x00}},
  };
  for (const PrefixCase& c : cases) {
    const std::string text(c.length, 'k');
    const Bytes onDisk = Concat({c.prefix, Repeat(c.length, 'k')});
    EXPECT_EQ(Stored([&](CArchive& ar) { ar << text; }), onDisk) << c.length;

    // The extra byte 0x5A after the string lets BytesLeft of 1 show that the read stopped at the
    // string's end.
    CMemFile file(Concat({onDisk, {0x5A}}));
    CArchive ar(file, CArchive::load);
    std::string read;
    ar >> read;
    EXPECT_EQ(read, text) << c.length;
    EXPECT_EQ(ar.BytesLeft(), 1u) << "the prefix and the characters are consumed exactly";
  }
}

TEST(Archive, StringsAreWindows1252OnDisk) {
  // The six characters of this UTF-8 text become six bytes after the 0x06 prefix: each character
  // with a Windows-1252 byte is stored as that byte, and the last, which has none, becomes '?'.
  const Bytes bytes = Stored([](CArchive& ar) { ar << std::string("\xE2\x82\xAC" "caf\xC3\xA9\xE6\x97\xA5"); });
  EXPECT_EQ(bytes, (Bytes{0x06, 0x80, 'c', 'a', 'f', 0xE9, '?'}));

  // Loading widens each byte back to the UTF-8 form of its Windows-1252 character, so two bytes
  // give five UTF-8 bytes here.
  CMemFile file(Bytes{0x02, 0x93, 0xE9});
  CArchive ar(file, CArchive::load);
  std::string text;
  ar >> text;
  EXPECT_EQ(text, "\xE2\x80\x9C\xC3\xA9");
}

// After 0xFF and FF FE comes a count of 16-bit little-endian units, which are converted to UTF-8.
// In the third case the count byte 0xFF escapes to a 16-bit count, 00 01, which is 256 units or
// 512 bytes.
TEST(Archive, ReadsTheUtf16StringForm) {
  struct Case {
    Bytes bytes;
    std::string text;
  } cases[] = {
      // 0xFF 0xFFFE, one-byte count of units, the units.
      {{0xFF, 0xFE, 0xFF, 0x03, 'a', 0x00, 0xAC, 0x20, 0xE5, 0x65}, "a\xE2\x82\xAC\xE6\x97\xA5"},
      {{0xFF, 0xFE, 0xFF, 0x00}, ""},
      // a 16-bit count of units after the marker
      {Concat({{0xFF, 0xFE, 0xFF, 0xFF, 0x00, 0x01}, [] {
                 Bytes units;
                 for (int i = 0; i < 256; ++i) units.insert(units.end(), {'z', 0x00});
                 return units;
               }()}),
       std::string(256, 'z')},
  };
  for (const Case& c : cases) {
    CMemFile file(c.bytes);
    CArchive ar(file, CArchive::load);
    std::string text;
    ar >> text;
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(ar.BytesLeft(), 0u);
  }
}

// A string-list count and the count bytes the archive writes before the strings.
struct CountCase {
  std::uint32_t count;
  Bytes prefix;
};

// The count is 16-bit little-endian; 0xFFFF escapes to a 32-bit count that follows, so a count of
// 0xFFFF takes six bytes. Each "Q" adds its own prefix and character, 01 'Q'.
TEST(Archive, StringListCountsAtTheirLimits) {
  const CountCase cases[] = {
      {0, {0x00, 0x00}},
      {2, {0x02, 0x00}},
      {0xFFFE, {0xFE, 0xFF}},
      {0xFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}},
  };
  for (const CountCase& c : cases) {
    const std::vector<std::string> strings(c.count, "Q");
    Bytes onDisk = c.prefix;
    for (std::uint32_t i = 0; i < c.count; ++i) onDisk.insert(onDisk.end(), {0x01, 'Q'});
    EXPECT_EQ(Stored([&](CArchive& ar) { ar.WriteStringArray(strings); }), onDisk) << c.count;

    CMemFile file(onDisk);
    CArchive ar(file, CArchive::load);
    EXPECT_EQ(ar.ReadStringArray(), strings) << c.count;
  }
}

TEST(Archive, AStringListHoldsAtMost262144Strings) {
  // Empty strings take a byte each in the archive and a record of their own in memory.
  const std::uint32_t kMost = 262144;
  for (const std::uint32_t count : {kMost, kMost + 1}) {
    SCOPED_TRACE(count);
    // FF FF escapes to the 32-bit count, written lowest byte first.
    Bytes bytes = {0xFF, 0xFF, static_cast<std::uint8_t>(count), static_cast<std::uint8_t>(count >> 8),
                   static_cast<std::uint8_t>(count >> 16), static_cast<std::uint8_t>(count >> 24)};
    // One zero byte per promised string is present in both runs, so the throw at kMost + 1 comes
    // from the count alone and not from running out of input.
    bytes.resize(bytes.size() + count, 0x00);
    CMemFile file(bytes);
    CArchive ar(file, CArchive::load);
    if (count == kMost)
      EXPECT_EQ(ar.ReadStringArray(), std::vector<std::string>(count));
    else
      EXPECT_THROW(ar.ReadStringArray(), CArchiveException);
  }
}

TEST(Archive, CutOrOversizedInputRaisesTheArchiveError) {
  const Bytes cases[] = {
      {0x05, 'a', 'b'},                                      // string shorter than its length
      {0xFF, 0x00},                                          // cut inside the 16-bit length
      {0xFF, 0xFF, 0xFF, 0x10, 0x00},                        // cut inside the 32-bit length
      {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},            // 32-bit length of 4 GiB with nothing behind it
      {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 'a'},       // 2 GiB promised, one byte there
      {0xFF, 0xFE, 0xFF, 0x02, 'a', 0x00, 'b'},              // UTF-16: half a unit missing
      {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F},  // UTF-16: 2 G units promised
      {},                                                    // nothing at all
  };
  for (const Bytes& bytes : cases) {
    CMemFile file(bytes);
    CArchive ar(file, CArchive::load);
    std::string text;
    EXPECT_THROW(ar >> text, CArchiveException) << bytes.size() << " bytes";
  }

  const Bytes lists[] = {
      {0x03, 0x00, 0x01, 'a'},                          // three strings promised, one there
      {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00},       // four billion strings promised
      {0x01},                                           // cut inside the count
  };
  for (const Bytes& bytes : lists) {
    CMemFile file(bytes);
    CArchive ar(file, CArchive::load);
    EXPECT_THROW(ar.ReadStringArray(), CArchiveException) << bytes.size() << " bytes";
  }

  // A failed int32 read from three bytes reports endOfFile and leaves the target unchanged;
  // ReadBytes(4) then fails, while ReadBytes(3) still returns all three bytes, so neither failed
  // read consumed input.
  CMemFile three(Bytes{1, 2, 3});
  CArchive ar(three, CArchive::load);
  std::int32_t number = 7;
  try {
    ar >> number;
    ADD_FAILURE() << "three bytes read as an int32";
  } catch (const CArchiveException& error) {
    EXPECT_EQ(error.m_cause, CArchiveException::endOfFile);
  }
  EXPECT_EQ(number, 7) << "nothing is taken from a short read";
  EXPECT_THROW(ar.ReadBytes(4), CArchiveException);
  EXPECT_EQ(ar.ReadBytes(3), (Bytes{1, 2, 3}));
}

// A load archive refuses to store and leaves the file's bytes unchanged; a store archive refuses
// to load.
TEST(Archive, AnArchiveOnlyGoesTheWayItWasOpened) {
  CMemFile file(Bytes{1, 2, 3, 4});
  CArchive loading(file, CArchive::load);
  EXPECT_TRUE(loading.IsLoading());
  EXPECT_THROW(loading << std::int32_t{1}, CArchiveException);
  EXPECT_EQ(file.Bytes(), (Bytes{1, 2, 3, 4}));

  CMemFile empty;
  CArchive storing(empty, CArchive::store);
  EXPECT_TRUE(storing.IsStoring());
  std::int32_t value;
  EXPECT_THROW(storing >> value, CArchiveException);
}

}  // namespace
