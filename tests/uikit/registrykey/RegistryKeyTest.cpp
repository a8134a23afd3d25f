// The held registry key on a registry in a folder of the test's own: each case sets values up through
// the raw registry calls, acts through one key object, and checks what it answered, what it gave
// back and what the registry holds afterwards. Archived bytes are written out by hand here.

#include "uikit/registrykey/RegistryKey.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/platform/registry/TempFolder.h"

namespace {

using namespace plat;
using Bytes = std::vector<BYTE>;

constexpr char kPath[] = "Software\\Korvane\\Velmora\\Settings\\Test";

// An object that stores one 32-bit number.
class Number final : public CObject {
 public:
  // Serialize both stores and loads, depending on the archive's direction. In the bytes below,
  // each Number is four little-endian bytes: 7 is 07 00 00 00 and -2 is FE FF FF FF.
  explicit Number(std::int32_t value = 0) : value(value) {}
  void Serialize(CArchive& ar) override {
    if (ar.IsStoring())
      ar << value;
    else
      ar >> value;
  }
  std::int32_t value;
};

std::vector<std::int32_t> NumbersOf(const CObList& list) {
  std::vector<std::int32_t> numbers;
  // The cast relies on every element being a Number, which holds because each list in these tests
  // is built with a factory that makes Numbers.
  for (const auto& object : list.Items()) numbers.push_back(static_cast<const Number&>(*object).value);
  return numbers;
}

// Redirects the registry's storage into folder_ for each test and resets it to an empty path
// afterwards. UserFile reads the user.reg file in that folder, so a test can compare the stored
// file before and after an act.
class RegistryKeyCases : public ::testing::Test {
 protected:
  void SetUp() override { SetRegistryFolder(folder_.Path()); }
  void TearDown() override { SetRegistryFolder({}); }

  // RegCreateKeyEx creates any missing keys on the path. An ASSERT inside this void helper only
  // returns from the helper, so a failed Put records the failure while the calling case carries
  // on.
  static void Put(const char* name, DWORD type, const Bytes& data, const char* path = kPath) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueEx(key, name, 0, type, data.data(), static_cast<DWORD>(data.size())), ERROR_SUCCESS);
    RegCloseKey(key);
  }
  // Stores the characters exactly as given, with no terminator added; callers append '\0' when the
  // stored value should carry one.
  static void PutText(const char* name, const std::string& text) {
    Put(name, REG_SZ, Bytes(text.begin(), text.end() + 0));
  }
  // The value's type and bytes as the registry holds them; type 0 when it is missing.
  static std::pair<DWORD, Bytes> Get(const char* name, const char* path = kPath) {
    HKEY key = nullptr;
    // A key that cannot be opened gives the same {0, {}} answer as a missing value.
    if (RegOpenKeyEx(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return {0, {}};
    DWORD type = 0, size = 0;
    std::pair<DWORD, Bytes> value{0, {}};
    // The first query passes no buffer, to learn the size; the second fills a buffer of that size.
    // The type is set only on success, so a missing value keeps type 0.
    if (RegQueryValueEx(key, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
      value.second.resize(size);
      RegQueryValueEx(key, name, nullptr, &type, value.second.data(), &size);
      value.first = type;
    }
    RegCloseKey(key);
    return value;
  }
  std::string UserFile() const { return ReadWholeFile(folder_.Path() / "user.reg"); }

  TempFolder folder_;
};

TEST_F(RegistryKeyCases, EachOperationAsATableOfCases) {
  // setUp writes raw values through Put; act opens its own key object and holds every expectation,
  // so each case is self-contained.
  struct Case {
    const char* name;
    std::function<void()> setUp;
    std::function<void()> act;  // expectations inside
  };
  // The lambdas capture these strings by reference; they live until the loop over the cases has
  // finished.
  const std::string text199(199, 'a');
  const std::string text200(200, 'b');
  const Case cases[] = {
      {"a read-only object refuses every write without touching the file",
       [] { Put("Kept", REG_DWORD, {7, 0, 0, 0}); },
       [&] {
         CRegistryKey key(FALSE, TRUE);
         ASSERT_TRUE(key.Open(kPath));
         const std::string before = UserFile();
         // Taken before the refused writes, to show below that refusing a write leaves the last
         // result as it was.
         const LONG lastResult = key.LastResult();
         CStringList list;
         list.AddTail("x");
         CWordArray words;
         EXPECT_FALSE(key.Create("Sub"));
         EXPECT_FALSE(key.WriteDword("Kept", 9));
         EXPECT_FALSE(key.WriteString("S", "text"));
         EXPECT_FALSE(key.WriteBinary("B", Bytes{1}.data(), 1));
         EXPECT_FALSE(key.WriteObject("O", list));
         EXPECT_FALSE(key.WriteWordArray("W", words));
         EXPECT_FALSE(key.WriteRect("R", {1, 2, 3, 4}));
         EXPECT_FALSE(key.WritePoint("P", 1, 2));
         EXPECT_EQ(key.LastResult(), lastResult);
         EXPECT_EQ(UserFile(), before);
         DWORD kept = 0;
         EXPECT_TRUE(key.ReadDword("Kept", kept));
         EXPECT_EQ(kept, 7u);
       }},
      {"a read-only object still deletes a value and a key",
       [] {
         Put("Gone", REG_DWORD, {1, 0, 0, 0});
         Put("Inner", REG_DWORD, {1, 0, 0, 0}, "Software\\Korvane\\Velmora\\Settings\\Test\\Leaf");
       },
       [&] {
         CRegistryKey key(FALSE, TRUE);
         ASSERT_TRUE(key.Open(kPath));
         EXPECT_TRUE(key.ValueExists("Gone"));
         EXPECT_TRUE(key.DeleteValue("Gone"));
         EXPECT_EQ(Get("Gone").first, 0u);
         EXPECT_FALSE(key.ValueExists("Gone"));
         // The value is already gone, so the second delete reports FALSE.
         EXPECT_FALSE(key.DeleteValue("Gone"));
         EXPECT_TRUE(key.DeleteKey("Software\\Korvane\\Velmora\\Settings\\Test\\Leaf", FALSE));
         EXPECT_EQ(Get("Inner", "Software\\Korvane\\Velmora\\Settings\\Test\\Leaf").first, 0u);
       }},
      {"ReadDword takes 2 and 4 bytes with missing high bytes zero, refuses 5",
       [] {
         Put("Two", REG_BINARY, {0x34, 0x12});
         Put("Four", REG_BINARY, {0x78, 0x56, 0x34, 0x12});
         Put("Five", REG_BINARY, {1, 2, 3, 4, 5});
       },
       [] {
         CRegistryKey key(FALSE, TRUE);
         ASSERT_TRUE(key.Open(kPath));
         struct Read {
           const char* name;
           BOOL ok;
           DWORD value;
         };
         // "Two" holds 34 12, read little-endian as 0x1234 with the missing high bytes zero. A
         // refused read leaves the 0xDEADBEEF the caller put in.
         for (const Read& read : {Read{"Two", TRUE, 0x1234}, Read{"Four", TRUE, 0x12345678},
                                  Read{"Five", FALSE, 0xDEADBEEF}, Read{"Missing", FALSE, 0xDEADBEEF}}) {
           DWORD value = 0xDEADBEEF;
           EXPECT_EQ(key.ReadDword(read.name, value), read.ok) << read.name;
           EXPECT_EQ(value, read.value) << read.name;
         }
         // Reports the last call made in the loop, the read of "Missing", so the order of the
         // reads decides what is checked.
         EXPECT_EQ(key.LastResult(), ERROR_FILE_NOT_FOUND);
       }},
      {"ReadString takes 199 characters, refuses 200, and stops at the end of 200 bytes without a zero",
       [&] {
         // With the stored zero, 199 characters are 200 bytes and accepted, while 200 characters
         // are 201 bytes and refused. "Raw" is exactly 200 bytes with no zero, and all 200 come
         // back.
         PutText("T199", text199 + '\0');
         PutText("T200", text200 + '\0');
         Put("Raw", REG_BINARY, Bytes(200, 'c'));
       },
       [&] {
         CRegistryKey key(FALSE, TRUE);
         ASSERT_TRUE(key.Open(kPath));
         std::string text = "untouched";
         EXPECT_TRUE(key.ReadString("T199", text));
         EXPECT_EQ(text, text199);
         text = "untouched";
         EXPECT_FALSE(key.ReadString("T200", text));
         EXPECT_EQ(text, "untouched");
         EXPECT_TRUE(key.ReadString("Raw", text));
         EXPECT_EQ(text, std::string(200, 'c'));
       }},
      {"a second open goes below the first; after Close opening fails",
       [] {
         Put("Where", REG_DWORD, {2, 0, 0, 0}, "Software\\Korvane\\Velmora\\Settings\\Test\\Leaf");
         // This "Leaf" sits directly under HKEY_CURRENT_USER and holds 1. The key object's second
         // Open resolves "Leaf" below kPath instead, which is why the read below gives 2.
         Put("Where", REG_DWORD, {1, 0, 0, 0}, "Leaf");
       },
       [] {
         CRegistryKey key(FALSE, FALSE);
         ASSERT_TRUE(key.Open(kPath));
         ASSERT_TRUE(key.Open("Leaf"));
         // Path() reports the name given to the latest Open, not the full path.
         EXPECT_EQ(key.Path(), "Leaf");
         DWORD where = 0;
         EXPECT_TRUE(key.ReadDword("Where", where));
         EXPECT_EQ(where, 2u);
         key.Close();
         EXPECT_FALSE(key.IsOpen());
         EXPECT_FALSE(key.Open(kPath));
         EXPECT_EQ(key.LastResult(), ERROR_INVALID_HANDLE);
         // After Close, writes fail just as a second Open does.
         EXPECT_FALSE(key.WriteDword("Where", 3));
       }},
      {"a string list comes back in order; a REG_SZ value leaves it as it was",
       [] { PutText("Text", std::string("plain") + '\0'); },
       [] {
         CRegistryKey writer(FALSE, FALSE);
         ASSERT_TRUE(writer.Create(kPath));
         CStringList stored;
         // The empty middle string checks that a zero-length entry survives a round trip, stored
         // as a single length byte of 0.
         for (const char* s : {"IBM", "", "MSFT"}) stored.AddTail(s);
         ASSERT_TRUE(writer.WriteObject("List", stored));
         // Count 3, then each string with its one-byte length.
         EXPECT_EQ(Get("List"), (std::pair<DWORD, Bytes>{REG_BINARY, {3, 0, 3, 'I', 'B', 'M', 0, 4, 'M', 'S', 'F', 'T'}}));
         // Reading replaces the list's contents rather than appending, so the "old" entry must not
         // survive.
         CStringList read;
         read.AddTail("old");
         ASSERT_TRUE(writer.ReadStringList("List", read));
         EXPECT_EQ(read.Items(), stored.Items());
         // "Text" is REG_SZ: the read reports TRUE yet leaves the list holding the three strings
         // from the previous read.
         EXPECT_TRUE(writer.ReadStringList("Text", read));
         EXPECT_EQ(read.Items(), stored.Items());
       }},
      {"a string array keeps the number of elements it had",
       [] { Put("Array", REG_BINARY, {3, 0, 1, 'a', 1, 'b', 1, 'c'}); },
       [] {
         CRegistryKey key(FALSE, TRUE);
         ASSERT_TRUE(key.Open(kPath));
         CStringArray two;
         // The array keeps its size: of the three stored strings, two fit and "c" is dropped,
         // while the four-element array below is padded with "".
         two.SetSize(2);
         ASSERT_TRUE(key.ReadStringArray("Array", two));
         EXPECT_EQ(two.Items(), (std::vector<std::string>{"a", "b"}));
         CStringArray four;
         four.SetSize(4);
         ASSERT_TRUE(key.ReadStringArray("Array", four));
         EXPECT_EQ(four.Items(), (std::vector<std::string>{"a", "b", "c", ""}));
       }},
      {"a point is 22 bytes and comes back",
       [] {},
       [] {
         CRegistryKey key(FALSE, FALSE);
         ASSERT_TRUE(key.Create(kPath));
         // The 22 bytes are a leading 5, 0, then x and y as four little-endian bytes each
         // (0x01020304 as 04 03 02 01, 0xFFFFFFFE as FE FF FF FF), then twelve zero bytes.
         ASSERT_TRUE(key.WritePoint("Point", 0x01020304, 0xFFFFFFFE));
         const Bytes expected = {5, 0, 4, 3, 2, 1, 0xFE, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
         EXPECT_EQ(Get("Point"), (std::pair<DWORD, Bytes>{REG_BINARY, expected}));
         DWORD x = 0, y = 0;
         ASSERT_TRUE(key.ReadPoint("Point", x, y));
         EXPECT_EQ(x, 0x01020304u);
         EXPECT_EQ(y, 0xFFFFFFFEu);
       }},
      {"an empty word array is the four bytes of a zero count; words and rectangles come back",
       [] {},
       [] {
         CRegistryKey key(FALSE, FALSE);
         ASSERT_TRUE(key.Create(kPath));
         CWordArray empty;
         ASSERT_TRUE(key.WriteWordArray("Empty", empty));
         // A word array starts with a four-byte count, unlike the two-byte count of a string list,
         // so an empty one is four zero bytes.
         EXPECT_EQ(Get("Empty"), (std::pair<DWORD, Bytes>{REG_BINARY, {0, 0, 0, 0}}));
         CWordArray words;
         words.Add(0x0102);
         words.Add(0xFFFF);
         ASSERT_TRUE(key.WriteWordArray("Words", words));
         // Count 2 as 02 00 00 00, then each word little-endian: 0x0102 is 02 01 and 0xFFFF is FF
         // FF.
         EXPECT_EQ(Get("Words").second, (Bytes{2, 0, 0, 0, 2, 1, 0xFF, 0xFF}));
         CWordArray read;
         ASSERT_TRUE(key.ReadWordArray("Words", read));
         EXPECT_EQ(read.Items(), words.Items());
         ASSERT_TRUE(key.WriteRect("Rect", {-1, 2, 300, 400}));
         // Four little-endian 32-bit values: -1 is FF FF FF FF, 300 (0x12C) is 44 1 0 0, and 400
         // (0x190) is 144 1 0 0.
         EXPECT_EQ(Get("Rect").second, (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 2, 0, 0, 0, 44, 1, 0, 0, 144, 1, 0, 0}));
         CRegistryKey::Rect rect;
         ASSERT_TRUE(key.ReadRect("Rect", rect));
         EXPECT_EQ(rect, (CRegistryKey::Rect{-1, 2, 300, 400}));
       }},
      {"an object list is emptied, then loaded element by element",
       [] { Put("Numbers", REG_BINARY, {2, 0, 7, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF}); },
       [] {
         CRegistryKey key(FALSE, TRUE);
         ASSERT_TRUE(key.Open(kPath));
         // The factory makes one Number per stored element. The 99 added first must be gone once
         // the read has loaded 7 and -2.
         CObList list([] { return std::make_unique<Number>(); });
         list.AddTail(std::make_unique<Number>(99));
         ASSERT_TRUE(key.ReadObjectList("Numbers", list));
         EXPECT_EQ(NumbersOf(list), (std::vector<std::int32_t>{7, -2}));
         // The missing value answers FALSE, yet the list is emptied anyway, unlike the damaged
         // values in the next cases, which leave the collection alone.
         EXPECT_FALSE(key.ReadObjectList("Missing", list));
         EXPECT_EQ(list.GetCount(), 0);
       }},
      {"archive data that end early answer FALSE and leave the outputs",
       [] {
         // Each value is cut short of what it promises. ShortArray has a count of 3 with one
         // string, ShortWords a count of 5 with one word, HugeWords a count of 0x7FFFFFFF with one
         // word, ShortRect 12 of the 16 bytes, and OnePoint only an x.
         Put("ShortArray", REG_BINARY, {3, 0, 1, 'a'});
         Put("ShortWords", REG_BINARY, {5, 0, 0, 0, 1, 0});
         Put("HugeWords", REG_BINARY, {0xFF, 0xFF, 0xFF, 0x7F, 1, 0});
         Put("ShortRect", REG_BINARY, Bytes(12, 1));
         Put("OnePoint", REG_BINARY, {1, 0, 9, 0, 0, 0});
       },
       [] {
         CRegistryKey key(FALSE, TRUE);
         ASSERT_TRUE(key.Open(kPath));
         CStringArray strings;
         EXPECT_FALSE(key.ReadObject("ShortArray", strings));
         CWordArray words;
         EXPECT_FALSE(key.ReadWordArray("ShortWords", words));
         EXPECT_FALSE(key.ReadWordArray("HugeWords", words));
         CRegistryKey::Rect rect{5, 6, 7, 8};
         EXPECT_FALSE(key.ReadRect("ShortRect", rect));
         // Each failed read below leaves the caller's values exactly as they were set before it.
         EXPECT_EQ(rect, (CRegistryKey::Rect{5, 6, 7, 8}));
         DWORD x = 11, y = 12;
         EXPECT_FALSE(key.ReadPoint("OnePoint", x, y));
         EXPECT_EQ(x, 11u);
         EXPECT_EQ(y, 12u);
         CStringList list;
         EXPECT_FALSE(key.ReadStringList("ShortArray", list));
       }},
      {"a damaged stored value answers FALSE and leaves the collection the caller holds",
       [] {
         Put("ShortStrings", REG_BINARY, {3, 0, 1, 'a'});
         Put("ShortBytes", REG_BINARY, {3, 0, 1});
         Put("ShortDwords", REG_BINARY, {2, 0, 1, 0, 0, 0});
         Put("ShortWords", REG_BINARY, {5, 0, 0, 0, 1, 0});
         Put("ShortNumbers", REG_BINARY, {2, 0, 7, 0, 0, 0, 0xFE});  // the second number is cut
       },
       [] {
         CRegistryKey key(FALSE, TRUE);
         ASSERT_TRUE(key.Open(kPath));
         CStringList list;
         list.AddTail("default");
         const auto listBefore = list.Items();
         // A failure here must not even clear the list, so "default" is still its one entry
         // afterwards.
         EXPECT_FALSE(key.ReadStringList("ShortStrings", list));
         EXPECT_EQ(list.Items(), listBefore);
         EXPECT_FALSE(key.ReadObject("ShortStrings", list));
         EXPECT_EQ(list.Items(), listBefore);

         CStringArray strings;
         strings.Add("x");
         strings.Add("y");
         // The array already holds two strings; a failed read must not touch them.
         EXPECT_FALSE(key.ReadStringArray("ShortStrings", strings));
         EXPECT_EQ(strings.Items(), (std::vector<std::string>{"x", "y"}));

         CByteArray bytes;
         bytes.Add(9);
         EXPECT_FALSE(key.ReadByteArray("ShortBytes", bytes));
         EXPECT_EQ(bytes.Items(), (std::vector<std::uint8_t>{9}));

         CDWordArray dwords;
         dwords.Add(5);
         EXPECT_FALSE(key.ReadDwordArray("ShortDwords", dwords));
         EXPECT_EQ(dwords.Items(), (std::vector<std::uint32_t>{5}));

         CWordArray words;
         words.Add(3);
         EXPECT_FALSE(key.ReadWordArray("ShortWords", words));
         EXPECT_EQ(words.Items(), (std::vector<std::uint16_t>{3}));

         CObList numbers([] { return std::make_unique<Number>(); });
         numbers.AddTail(std::make_unique<Number>(99));
         // ReadObject on damaged data keeps the 99 in place, whereas ReadObjectList on a missing
         // value cleared the list.
         EXPECT_FALSE(key.ReadObject("ShortNumbers", numbers));
         EXPECT_EQ(NumbersOf(numbers), (std::vector<std::int32_t>{99}));
       }},
  };
  for (const Case& c : cases) {
    // SCOPED_TRACE tags any failure with the case name. The name also serves as the case's own
    // registry folder, set before setUp so that Put writes into it and no case sees values left by
    // another.
    SCOPED_TRACE(c.name);
    SetRegistryFolder(folder_.Path() / c.name);
    c.setUp();
    c.act();
  }
}

}  // namespace
