#include "platform/text/Windows1252.h"

#include <gtest/gtest.h>

namespace {

// Byte values from the published Windows-1252 table.
TEST(Windows1252, StoresEachCharacterAsItsCodePageByte) {
  struct Case { const char* utf8; std::string bytes; } cases[] = {
      {"IBM", "IBM"},
      {"", ""},
      {"caf\xC3\xA9", "caf\xE9"},                 // e acute, Latin-1 range
      {"\xE2\x82\xAC" "5", "\x80" "5"},            // euro sign
      {"\xE2\x80\x9Cq\xE2\x80\x9D", "\x93q\x94"},  // curly quotes
      {"\xC5\xB8", "\x9F"},                        // Y diaeresis
      {"\xE2\x84\xA2", "\x99"},                    // trade mark
      {"\xC2\xA0\xC3\xBF", "\xA0\xFF"},            // no-break space, y diaeresis
  };
  for (const auto& c : cases) {
    EXPECT_EQ(plat::Utf8ToWindows1252(c.utf8), c.bytes) << c.utf8;
    EXPECT_EQ(plat::Windows1252ToUtf8(c.bytes), c.utf8) << c.utf8;
  }
}

TEST(Windows1252, CharactersTheCodePageLacksBecomeOneQuestionMarkEach) {
  EXPECT_EQ(plat::Utf8ToWindows1252("\xE6\x97\xA5\xE6\x9C\xAC"), "??");      // two CJK characters
  EXPECT_EQ(plat::Utf8ToWindows1252("a\xF0\x9F\x93\x88" "b"), "a?b");         // outside the basic plane
  EXPECT_EQ(plat::Utf8ToWindows1252("\xCE\xB1"), "?");                         // Greek alpha
  EXPECT_EQ(plat::Utf8ToWindows1252("x\xFFy"), "x?y");                         // malformed UTF-8
}

TEST(Windows1252, EveryByteSurvivesARoundTrip) {
  std::string all;
  for (int byte = 1; byte < 256; ++byte) all.push_back(static_cast<char>(byte));
  EXPECT_EQ(plat::Utf8ToWindows1252(plat::Windows1252ToUtf8(all)), all);
  // The undefined bytes read as the control characters of the same number.
  EXPECT_EQ(plat::Windows1252ToUtf8("\x81"), "\xC2\x81");
  EXPECT_EQ(plat::Windows1252ToUtf8("\x9D"), "\xC2\x9D");
}

}  // namespace
