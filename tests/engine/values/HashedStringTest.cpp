#include "engine/values/HashedString.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// Expected hashes were computed once by a separate byte-level lookup2 implementation written from
// Bob Jenkins' published description, over the UTF-16LE bytes of each text.
struct HashCase {
  std::u16string text;
  std::uint32_t seed;
  std::uint32_t expected;
};

TEST(JenkinsHashTest, MatchesIndependentlyComputedLookup2Values) {
  const HashCase cases[] = {
      {u"", 0, 0xbd49d10du},
      {u"a", 0, 0x75f1faadu},
      {u"ab", 0, 0x65fe5b6fu},
      {u"AB", 0, 0xcff39817u},
      {u"IBM", 0, 0xba8baba6u},
      {u"MSFT", 0, 0x13e9ed1fu},
      {u"abcdef", 0, 0x8732a663u},          // exactly one 12-byte block, empty tail
      {u"abcdefg", 0, 0xd4ff7a68u},         // one block and a 2-byte tail
      {u"Hello, world", 0, 0x34b81555u},    // two blocks
      {u"Long Call Butterfly Spread", 0, 0xa7a924f6u},  // tail of 4 bytes after four blocks
      {u"\u00e9\u20ac\u4e2d", 0, 0xec0e9b91u},  // high bytes of code units take part
      {u"Close", 0, 0xd72fcdf7u},           // 10-byte tail: bytes reach the top of c
      {u"Close", 12345, 0xc1cb5a8fu},
      {u"MovingAverage~10", 0xdeadbeefu, 0x02c5ccd7u},
  };
  for (const HashCase& c : cases) {
    SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
    EXPECT_EQ(JenkinsHashWithSeed(c.text, c.seed), c.expected);
    if (c.seed == 0) {
      EXPECT_EQ(JenkinsHash(c.text.data(), static_cast<int>(c.text.size())), c.expected);
      EXPECT_EQ(CHashedString(c.text).Hash(), c.expected);
    }
  }
}

TEST(JenkinsHashTest, HashesOnlyTheGivenCount) {
  const char16_t text[] = u"IBMX";
  EXPECT_EQ(JenkinsHash(text, 3), 0xba8baba6u);
  EXPECT_EQ(JenkinsHash(nullptr, 0), 0xbd49d10du);
  EXPECT_EQ(JenkinsHash(text, -4), 0xbd49d10du);
}

// Plain byte keys, the same lookup2: expected values from the separate byte-level implementation.
// Lengths cover the empty key, a tail only, the longest tail (11), exactly one block, a block and one
// byte, two blocks and one byte; the last rows hash bytes above 0x7F, which must count unsigned.
TEST(JenkinsHashBytesTest, MatchesIndependentlyComputedLookup2Values) {
  struct Case {
    std::string bytes;
    std::uint32_t expected;
  };
  const Case cases[] = {
      {"", 0xbd49d10du},
      {"I", 0x25dab820u},
      {"IBM", 0xd8359366u},
      {"Hello world", 0x1c14dc79u},
      {"Hello world!", 0xa9f3d5deu},
      {"Hello world!!", 0x9db94ed7u},
      {"Iron Condor Spread Strat.", 0xee01b530u},
      {"\xC3\x89" "cart", 0xa061c2c8u},  // "Ecart" with an accented E in UTF-8
      {"\xFF", 0xcdca3f48u},
      {"\x80\x81\xFE", 0x557ac9bau},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("length " + std::to_string(c.bytes.size()));
    EXPECT_EQ(JenkinsHashBytes(c.bytes), c.expected);
  }
}

TEST(JenkinsHashBytesTest, DistinctTextsCanShareAHash) {
  EXPECT_EQ(JenkinsHashBytes("DPML"), 0x55a8e368u);
  EXPECT_EQ(JenkinsHashBytes("NFEH"), 0x55a8e368u);
}

TEST(HashedStringTest, NewStringHoldsEmptyTextInOneBlock) {
  CHashedString s;
  ASSERT_NE(s.Text(), nullptr);
  EXPECT_EQ(s.Text()[0], u'\0');
  EXPECT_EQ(s.Length(), 0);
  EXPECT_EQ(s.Capacity(), 32);
  EXPECT_EQ(s.Hash(), 0xbd49d10du);
}

TEST(HashedStringTest, BufferGrowsInStepsOf32Characters) {
  struct Case {
    int length;
    int capacity;
  };
  const Case cases[] = {{0, 32}, {1, 32}, {31, 32}, {32, 64}, {63, 64}, {64, 96}};
  for (const Case& c : cases) {
    CHashedString s(std::u16string(static_cast<std::size_t>(c.length), u'x'));
    EXPECT_EQ(s.Length(), c.length);
    EXPECT_EQ(s.Capacity(), c.capacity) << "length " << c.length;
    EXPECT_EQ(s.Text()[c.length], u'\0');
  }
}

TEST(HashedStringTest, NullTextCountsAsEmpty) {
  CHashedString s(u"IBM");
  s.Assign(static_cast<const char16_t*>(nullptr));
  EXPECT_EQ(s.Length(), 0);
  EXPECT_EQ(s.Hash(), CHashedString().Hash());
  EXPECT_EQ(s.View(), u"");
}

TEST(HashedStringTest, EqualTextsEqualWhateverTheirHistory) {
  CHashedString grown(std::u16string(40, u'y'));
  grown.Assign(u"ab");
  const CHashedString fresh(u"ab");
  EXPECT_EQ(grown.Hash(), fresh.Hash());
  EXPECT_TRUE(grown == fresh);
  EXPECT_NE(CHashedString(u"AB").Hash(), fresh.Hash());
  EXPECT_FALSE(CHashedString(u"AB") == fresh);
}

TEST(HashedStringTest, CopiesOwnTheirBuffers) {
  auto original = std::make_unique<CHashedString>(u"Bull Call Spread");
  CHashedString copy(*original);
  CHashedString assigned;
  assigned = *original;
  EXPECT_NE(copy.Text(), original->Text());
  EXPECT_NE(assigned.Text(), original->Text());
  original.reset();  // the copies must not share the freed buffer
  EXPECT_EQ(copy.View(), u"Bull Call Spread");
  EXPECT_EQ(assigned.View(), u"Bull Call Spread");
  EXPECT_EQ(copy.Hash(), assigned.Hash());
}

TEST(HashedStringTest, SelfAssignmentAndOwnTextKeepTheText) {
  CHashedString s(u"Iron Condor");
  const CHashedString& alias = s;
  s = alias;
  EXPECT_EQ(s.View(), u"Iron Condor");
  s.Assign(s.Text() + 5);  // a text inside its own buffer
  EXPECT_EQ(s.View(), u"Condor");
  EXPECT_EQ(s.Hash(), CHashedString(u"Condor").Hash());
}

}  // namespace
