// CHashedStringA: buffer sizes, lookup2 values checked against the reference algorithm as Bob
// Jenkins published it (written out below, byte-wise with the fall-through tail), and a pair of texts
// that share a hash kept apart in an ordered map.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>

#include "engine/values/HashedStringA.h"

namespace {

// Each of the three words is reduced by the other two and then XORed with a shifted copy of the
// third, in nine steps. The arguments are named several times, so they must be plain variables,
// never expressions with side effects.
#define REF_MIX(a, b, c)  \
  {                       \
    a -= b;               \
    a -= c;               \
    a ^= (c >> 13);       \
    b -= c;               \
    b -= a;               \
    b ^= (a << 8);        \
    c -= a;               \
    c -= b;               \
    c ^= (b >> 13);       \
    a -= b;               \
    a -= c;               \
    a ^= (c >> 12);       \
    b -= c;               \
    b -= a;               \
    b ^= (a << 16);       \
    c -= a;               \
    c -= b;               \
    c ^= (b >> 5);        \
    a -= b;               \
    a -= c;               \
    a ^= (c >> 3);        \
    b -= c;               \
    b -= a;               \
    b ^= (a << 10);       \
    c -= a;               \
    c -= b;               \
    c ^= (b >> 15);       \
  }

// lookup2's hash(k, length, initval) as published in 1996.
std::uint32_t ReferenceLookup2(const unsigned char* k, std::uint32_t length, std::uint32_t initval) {
  // a and b start from the same fixed constant, and c starts from the caller's initval. Every use
  // in this file passes 0 for initval.
  std::uint32_t a = 0x9e3779b9u;
  std::uint32_t b = 0x9e3779b9u;
  std::uint32_t c = initval;
  std::uint32_t len = length;
  // Each full 12-byte block is read little-endian whatever the host's byte order, with k[0] as the
  // lowest byte. Reading through unsigned char makes bytes above 0x7F add 128..255 rather than
  // negative values.
  while (len >= 12) {
    a += k[0] + (static_cast<std::uint32_t>(k[1]) << 8) + (static_cast<std::uint32_t>(k[2]) << 16) +
         (static_cast<std::uint32_t>(k[3]) << 24);
    b += k[4] + (static_cast<std::uint32_t>(k[5]) << 8) + (static_cast<std::uint32_t>(k[6]) << 16) +
         (static_cast<std::uint32_t>(k[7]) << 24);
    c += k[8] + (static_cast<std::uint32_t>(k[9]) << 8) + (static_cast<std::uint32_t>(k[10]) << 16) +
         (static_cast<std::uint32_t>(k[11]) << 24);
    REF_MIX(a, b, c);
    k += 12;
    len -= 12;
  }
  // c gets the whole length, not what is left, and before the tail bytes go in. That is why tail
  // bytes enter c only from shift 8 upward. For example, "Profit/Loss" (11 bytes) skips the loop,
  // adds 11 to c, then enters at case 11 and falls through to case 1.
  c += length;
  switch (len) {
    case 11: c += static_cast<std::uint32_t>(k[10]) << 24; [[fallthrough]];
    case 10: c += static_cast<std::uint32_t>(k[9]) << 16; [[fallthrough]];
    case 9: c += static_cast<std::uint32_t>(k[8]) << 8; [[fallthrough]];
    case 8: b += static_cast<std::uint32_t>(k[7]) << 24; [[fallthrough]];
    case 7: b += static_cast<std::uint32_t>(k[6]) << 16; [[fallthrough]];
    case 6: b += static_cast<std::uint32_t>(k[5]) << 8; [[fallthrough]];
    case 5: b += k[4]; [[fallthrough]];
    case 4: a += static_cast<std::uint32_t>(k[3]) << 24; [[fallthrough]];
    case 3: a += static_cast<std::uint32_t>(k[2]) << 16; [[fallthrough]];
    case 2: a += static_cast<std::uint32_t>(k[1]) << 8; [[fallthrough]];
    case 1: a += k[0]; break;
    // A length that is an exact multiple of 12, such as "Hello world!", leaves len at 0 and takes
    // this branch. Only the length and the final mix then change c.
    default: break;
  }
  REF_MIX(a, b, c);
  return c;
}

std::uint32_t Reference(const std::string& text) {
  return ReferenceLookup2(reinterpret_cast<const unsigned char*>(text.data()), static_cast<std::uint32_t>(text.size()),
                          0);
}

// The capacity is the smallest multiple of 32 that is strictly greater than the length, so there
// is always room for the NUL. A length of 31 gives 32, but a length of 32 needs 33 characters and
// gets 64.
TEST(HashedStringATest, BuffersHoldTheTextAndItsNulRoundedUpToThirtyTwo) {
  struct Case {
    const char* text;
    int length;
    int capacity;
  };
  const std::string s31(31, 'a');
  const std::string s32(32, 'b');
  const std::string s63(63, 'c');
  // The pointers come from the strings above, so those strings must outlive the loop.
  const Case cases[] = {{nullptr, 0, 32}, {"", 0, 32}, {s31.c_str(), 31, 32}, {s32.c_str(), 32, 64},
                        {s63.c_str(), 63, 64}};
  for (const Case& c : cases) {
    const CHashedStringA text(c.text);
    SCOPED_TRACE(c.length);
    EXPECT_EQ(text.Length(), c.length);
    EXPECT_EQ(text.Capacity(), c.capacity);
    EXPECT_EQ(text.Text()[c.length], '\0');
    // A null pointer counts as the empty text. It is mapped to "" here because building a
    // std::string from a null pointer is undefined.
    EXPECT_EQ(text.Hash(), Reference(c.text != nullptr ? c.text : ""));
  }
}

TEST(HashedStringATest, HashesAreLookup2OfTheBytesWithInitialValueZero) {
  // The lengths cover 0, 1, a tail only, exactly 12, and more than one block. The explicit length
  // 3 keeps the following 't' out of the hex escape, and the 0xFF bytes check unsigned reading.
  const std::string texts[] = {"", "X", "XYZ QQ", "Profit/Loss", "Hello world!", "3D Position Performance",
                               "December 2026", std::string("\xE9t\xE9", 3), std::string(40, '\xFF')};
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    EXPECT_EQ(CHashedStringA(text).Hash(), Reference(text));
  }
}

TEST(HashedStringATest, CollidingTextsStayTwoKeys) {
  // Two four-letter names found once by a search over upper-case words for equal lookup2 values.
  const CHashedStringA first("DPML");
  const CHashedStringA second("NFEH");
  // The reference equality is asserted first, so a failure blames the chosen pair before the
  // class.
  ASSERT_EQ(Reference("DPML"), Reference("NFEH"));
  ASSERT_EQ(first.Hash(), second.Hash());
  EXPECT_FALSE(first == second);
  // Equal hashes must not make the two texts equivalent under operator<, or std::map would merge
  // them.
  EXPECT_TRUE(first < second || second < first);

  std::map<CHashedStringA, int> keys;
  keys[first] = 1;
  keys[second] = 2;
  // A fresh object with the first text replaces the first entry's value and adds no third key.
  keys[CHashedStringA("DPML")] = 3;
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[first], 3);
  EXPECT_EQ(keys[second], 2);
}

TEST(HashedStringATest, CopiesAndSelfAssignmentKeepTheirText) {
  CHashedStringA text("March 2027");
  CHashedStringA copy(text);
  // The source pointer lies inside the object's own buffer ("March 2027" + 6 is "2027").
  text.Assign(text.Text() + 6);
  EXPECT_EQ(text.View(), "2027");
  EXPECT_EQ(copy.View(), "March 2027");
  copy = copy;
  EXPECT_EQ(copy.View(), "March 2027");
  EXPECT_EQ(copy.Hash(), Reference("March 2027"));
}

}  // namespace
