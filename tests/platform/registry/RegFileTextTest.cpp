/*
 * Checks the text form of registry exports. ParseRegFileText takes the text and the name of the
 * root key its key lines must start with, and gives a RegFileContents: a tree of RegistryKeyNode
 * under root, plus problems, each with the number of the line it was found on. FormatRegFileText
 * turns a tree back into text. The tests cover a byte order mark, escaped quotes and backslashes,
 * wrapped hex lists, lookups that ignore case, each kind of broken line, a text cut short, UTF-16
 * input and a round trip through formatting.
 */
#include "platform/registry/RegFileText.h"

#include <gtest/gtest.h>

namespace {

using namespace plat;
using Bytes = std::vector<std::uint8_t>;

// Walks the key path from the root with Find, then looks up the value by name. It answers nullptr
// when either the key or the value is absent, which lets tests assert before they dereference.
const RegistryValue* Value(const RegFileContents& contents, std::vector<std::u16string> path, std::u16string_view name) {
  const RegistryKeyNode* node = contents.root.Find(path);
  return node ? node->FindValue(name) : nullptr;
}

TEST(PlatRegFileText, ReadsTheExportLayoutByHand) {
  const std::string text =
      "\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n"
      "\r\n"
      "; a comment\n"
      "[HKEY_CURRENT_USER\\Software\\Korvane]\n"
      "@=\"default\"\n"
      "\"Quote \\\"and\\\\ slash\"=\"C:\\\\dir\\\\\"\n"
      "\"Number\"=dword:0000FFfe\n"
      "\"Wrapped\"=hex:01,02,\\\n"
      "  03,04\n"
      "\"Expand\"=hex(2):25,00,00,00\n"
      "\"Multi\"=hex(7):61,00,00,00,00,00\n"
      "\"None\"=hex(0):\n"
      "\n"
      "[HKEY_CURRENT_USER\\Software\\Korvane\\Empty]\n";
  const RegFileContents contents = ParseRegFileText(text, u"HKEY_CURRENT_USER");
  // The streamed message is built only when the assertion fails, so front() is reached only when
  // problems is not empty.
  ASSERT_TRUE(contents.problems.empty()) << contents.problems.front().line << ": " << contents.problems.front().message;
  const std::vector<std::u16string> korvane = {u"Software", u"Korvane"};
  ASSERT_NE(Value(contents, korvane, u""), nullptr);
  EXPECT_EQ(*Value(contents, korvane, u""), RegistryValue::String(u"default"));
  ASSERT_NE(Value(contents, korvane, u"quote \"AND\\ slash"), nullptr);
  EXPECT_EQ(*Value(contents, korvane, u"Quote \"and\\ slash"), RegistryValue::String(u"C:\\dir\\"));
  // Hex digits of mixed case are accepted: 0000FFfe reads as 0xFFFE.
  EXPECT_EQ(*Value(contents, korvane, u"Number"), RegistryValue::Dword(0xFFFE));
  // The trailing backslash carries the hex list onto the next line and the indent there is
  // dropped, so 01,02 and 03,04 make four bytes.
  EXPECT_EQ(*Value(contents, korvane, u"Wrapped"), (RegistryValue{REG_BINARY, {1, 2, 3, 4}}));
  EXPECT_EQ(*Value(contents, korvane, u"Expand"), (RegistryValue{REG_EXPAND_SZ, {0x25, 0, 0, 0}}));
  EXPECT_EQ(*Value(contents, korvane, u"Multi"), (RegistryValue{REG_MULTI_SZ, {0x61, 0, 0, 0, 0, 0}}));
  EXPECT_EQ(*Value(contents, korvane, u"None"), (RegistryValue{REG_NONE, {}}));
  // A key line with no values below it still makes its node, and key paths are matched without
  // regard to case.
  EXPECT_NE(contents.root.Find({u"software", u"KORVANE", u"empty"}), nullptr);
}

TEST(PlatRegFileText, EachKindOfBrokenLineIsReportedAtItsLine) {
  const std::string header = "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software]\n";  // lines 1-3
  struct Case {
    std::string body;
    std::size_t line;
  } cases[] = {
      {"\"Open=dword:00000001\n", 4},
      {"\"Name\" dword:00000001\n", 4},
      {"\"Name\"=dword:123456789\n", 4},
      {"\"Name\"=hex:1,2,zz\n", 4},
      {"\"Name\"=hex(q):00\n", 4},
      {"\"Name\"=\"unterminated\n", 4},
      {"\"Name\"=\"text\" trailing\n", 4},
      {"\"Name\"=-\n", 4},
      {"\"Name\"=\n", 4},
      {"\"Ok\"=dword:1\nplain words\n", 5},
      {"[HKEY_CURRENT_USER\\Software\n", 4},
      {"[-HKEY_CURRENT_USER\\Software]\n", 4},
      {"[HKEY_LOCAL_MACHINE\\Software]\n", 4},
      {"[HKEY_CURRENT_USER\\\\Software]\n", 4},
  };
  for (const auto& c : cases) {
    const RegFileContents contents = ParseRegFileText(header + c.body, u"HKEY_CURRENT_USER");
    ASSERT_FALSE(contents.problems.empty()) << c.body;
    EXPECT_EQ(contents.problems.front().line, c.line) << c.body;
  }
}

// A text cut short can only be told by its last line: one whose data does not show its own end
// (a hex list, a dword of fewer than 8 digits) with no line break after it. Elsewhere, and where the
// data is whole, the same forms are read.
TEST(PlatRegFileText, OnlyTheLastLineWithoutItsLineBreakMayBeCutShort) {
  const std::string head = "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\Software]\n";  // lines 1-2
  struct Case {
    std::string body;
    bool cut;
  } cases[] = {
      {"\"A\"=dword:00000001", false}, {"\"A\"=\"text\"", false},         {"\"A\"=dword:1\n", false},
      {"\"A\"=hex:01,02\n", false},     {"\"A\"=hex:01,\\\n  02\n", false}, {"\"A\"=dword:1", true},
      {"\"A\"=hex:01,02", true},         {"\"A\"=hex:01,\\\n  02", true},    {"\"A\"=hex:01,\\\n\n", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    const RegFileContents contents = ParseRegFileText(head + c.body, u"HKEY_CURRENT_USER");
    EXPECT_EQ(contents.problems.empty(), !c.cut);
    EXPECT_EQ(Value(contents, {u"Software"}, u"A") != nullptr, !c.cut);
    if (c.cut) {
      EXPECT_EQ(contents.problems.front().line, 3u);
    }
  }
}

// A UTF-16 export: a unit that is no character, or a last byte without its pair, damages its line.
TEST(PlatRegFileText, AUtf16TextWithAUnitThatIsNoCharacterIsDamagedAtItsLine) {
  // Starts with the FF FE byte order mark and writes each UTF-16 unit low byte first.
  const auto utf16 = [](std::u16string_view text) {
    std::string bytes = "\xFF\xFE";
    for (char16_t unit : text) {
      bytes.push_back(static_cast<char>(unit & 0xFF));
      bytes.push_back(static_cast<char>(unit >> 8));
    }
    return bytes;
  };
  const std::u16string head = u"Windows Registry Editor Version 5.00\r\n[HKEY_CURRENT_USER\\Software]\r\n";
  const RegFileContents whole = ParseRegFileText(utf16(head + u"\"A\"=\"\U0001F600\"\r\n"), u"HKEY_CURRENT_USER");
  ASSERT_TRUE(whole.problems.empty());
  EXPECT_EQ(*Value(whole, {u"Software"}, u"A"), RegistryValue::String(u"\U0001F600"));

  const RegFileContents lone =
      ParseRegFileText(utf16(head + u"\"A\"=\"\xD83D\"\r\n\"B\"=dword:00000002\r\n"), u"HKEY_CURRENT_USER");
  ASSERT_EQ(lone.problems.size(), 1u);
  EXPECT_EQ(lone.problems.front().line, 3u);
  EXPECT_NE(Value(lone, {u"Software"}, u"B"), nullptr);

  const RegFileContents odd = ParseRegFileText(utf16(head + u"\"B\"=dword:00000002\r\n") + "\x41", u"HKEY_CURRENT_USER");
  ASSERT_EQ(odd.problems.size(), 1u);
  EXPECT_EQ(odd.problems.front().line, 4u);
}

TEST(PlatRegFileText, ValuesBelowABadKeyLineAreSkippedNotMisplaced) {
  const std::string text =
      "Windows Registry Editor Version 5.00\n"
      "[HKEY_CURRENT_USER\\Good]\n"
      "\"A\"=dword:00000001\n"
      "[HKEY_LOCAL_MACHINE\\Elsewhere]\n"
      "\"B\"=dword:00000002\n";
  const RegFileContents contents = ParseRegFileText(text, u"HKEY_CURRENT_USER");
  ASSERT_EQ(contents.problems.size(), 1u);
  EXPECT_EQ(contents.problems.front().line, 4u);
  EXPECT_NE(Value(contents, {u"Good"}, u"A"), nullptr);
  EXPECT_EQ(Value(contents, {u"Good"}, u"B"), nullptr);
}

TEST(PlatRegFileText, WrittenTextReadsBackTheSameTree) {
  RegistryKeyNode root;
  // Brackets inside a key name have to survive the written key line, which is itself bracketed.
  RegistryKeyNode& key = root.AddChild(u"Software").AddChild(u"K]ey [odd]");
  key.SetValue(u"Lines", RegistryValue::String(u"a\r\nb"));
  // A REG_SZ of one byte is no whole UTF-16 unit; the round trip must still keep it byte for byte.
  key.SetValue(u"Odd", RegistryValue{REG_SZ, {0x61}});
  // A type number with no name and 100 bytes of data, enough to force the hex list onto several
  // lines.
  key.SetValue(u"Big", RegistryValue{0x1234, Bytes(100, 0xAB)});
  root.AddChild(u"Empty key");
  const std::string text = FormatRegFileText(root, u"HKEY_CURRENT_USER");
  const RegFileContents back = ParseRegFileText(text, u"HKEY_CURRENT_USER");
  ASSERT_TRUE(back.problems.empty()) << text;
  // Formatting the parsed tree gives back exactly the same text, so nothing is lost or reordered
  // on the way.
  EXPECT_EQ(FormatRegFileText(back.root, u"HKEY_CURRENT_USER"), text);
  EXPECT_EQ(*Value(back, {u"Software", u"K]ey [odd]"}, u"Lines"), RegistryValue::String(u"a\r\nb"));
  EXPECT_EQ(*Value(back, {u"Software", u"K]ey [odd]"}, u"Big"), (RegistryValue{0x1234, Bytes(100, 0xAB)}));
  EXPECT_NE(back.root.Find({u"Empty key"}), nullptr);
  // end - start is a line's length without its '\n'; no written line may be longer than 80
  // characters, so the Big value has to be wrapped.
  for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    EXPECT_LE(end - start, 80u) << "long line in\n" << text;
}

}  // namespace
