/*
 * Tests the registry that keeps HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE as text files in the
 * registry export layout, user.reg and machine.reg, inside the folder given to SetRegistryFolder.
 * The PlatRegistry fixture gives each test a fresh temporary folder and records the keys it opens
 * so TearDown closes them before clearing the folder. Set and Query wrap the value calls; Query
 * asks for the size first. The tests cover every value type round-tripping through the text,
 * case-insensitive names, narrow-string conversion, sizes, access rights and limits. They also
 * cover file modes and access lists, refusing stores others could change or that are damaged or
 * too large, and reporting saves lost to a held lock.
 */
#include "platform/registry/Registry.h"
#include "platform/registry/RegistryStore.h"

#include <gtest/gtest.h>
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cfloat>
#include <cstdio>
#include <chrono>
#include <filesystem>
#include <cstring>
#include <vector>

#include "tests/platform/registry/TempFolder.h"
#include "tests/support/FileAccess.h"
#include "tests/support/HomelessUser.h"

namespace {

using namespace plat;
using Bytes = std::vector<std::uint8_t>;

constexpr char16_t kRsiPath[] = u"Software\\Korvane\\Calvexa\\Indicators\\RSI";

// For example u"ab" gives 61 00 62 00 00 00, six bytes.
Bytes Utf16Bytes(std::u16string_view text) {  // little-endian code units with the terminating zero
  Bytes bytes;
  for (char16_t unit : text) {
    bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
  }
  bytes.push_back(0);
  bytes.push_back(0);
  return bytes;
}

class PlatRegistry : public ::testing::Test {
 protected:
  void SetUp() override { SetRegistryFolder(folder_.Path()); }
  void TearDown() override {
    // Handles are closed while the test's folder is still the registry folder, and only then is
    // the folder cleared.
    for (HKEY key : open_) RegCloseKey(key);
    SetRegistryFolder({});
  }

  HKEY Create(HKEY root, const char16_t* path, REGSAM sam = KEY_ALL_ACCESS) {
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyEx(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, sam, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The handle is recorded even when creation failed, so a test that closes a key itself must
    // remove it from open_ first.
    open_.push_back(key);
    return key;
  }
  HKEY Open(HKEY root, const char16_t* path, REGSAM sam, LONG expected = ERROR_SUCCESS) {
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyEx(root, path, 0, sam, &key), expected);
    // Only a handle actually opened is recorded, so an expected failure leaves nothing to close.
    if (key) open_.push_back(key);
    return key;
  }
  static LONG Set(HKEY key, const char16_t* name, DWORD type, const Bytes& data) {
    return RegSetValueEx(key, name, 0, type, data.data(), static_cast<DWORD>(data.size()));
  }
  static LONG Query(HKEY key, const char16_t* name, DWORD& type, Bytes& data) {
    DWORD size = 0;
    // The first call passes no buffer and only learns the size; a failure there, such as a missing
    // value, is returned at once.
    if (LONG sized = RegQueryValueEx(key, name, nullptr, &type, nullptr, &size); sized != ERROR_SUCCESS) return sized;
    // 0xCC filler means any byte the query leaves unwritten shows up as a difference from the
    // expected data.
    data.assign(size, 0xCC);
    LONG result = RegQueryValueEx(key, name, nullptr, &type, data.data(), &size);
    // Cut to the size the query reports, so data holds exactly the stored bytes.
    data.resize(size);
    return result;
  }

  TempFolder folder_;
  std::vector<HKEY> open_;
};

TEST_F(PlatRegistry, EveryKindOfValueComesBackBitForBitFromTheFile) {
  double largest = DBL_MAX;
  Bytes largestBytes(8);
  // DBL_MAX's eight bytes stored as binary test that every byte pattern survives the hex text.
  std::memcpy(largestBytes.data(), &largest, 8);
  Bytes longBinary(300);
  // The product wraps as a byte: i = 37 gives 259, stored as 3, so the 300 bytes cover all byte
  // values.
  for (std::size_t i = 0; i < longBinary.size(); ++i) longBinary[i] = static_cast<std::uint8_t>(i * 7);
  struct Case {
    const char16_t* name;
    DWORD type;
    Bytes data;
  } cases[] = {
      {u"Length", REG_DWORD, {0x0E, 0, 0, 0}},
      {u"Choice", REG_DWORD, {0xFF, 0xFF, 0xFF, 0xFF}},
      {u"Short dword", REG_DWORD, {1, 2, 3}},
      {u"Title", REG_SZ, Utf16Bytes(u"Relative \"strength\" C:\\x")},
      {u"Accents", REG_SZ, Utf16Bytes(u"caf\u00e9 \u20ac \U0001F4C8")},
      {u"Two lines", REG_SZ, Utf16Bytes(u"first\nsecond")},
      {u"Unterminated", REG_SZ, {'a', 0, 'b', 0}},
      {u"Empty", REG_SZ, {}},
      {u"Folder", REG_EXPAND_SZ, Utf16Bytes(u"%HOME%\\data")},
      {u"Level", REG_BINARY, largestBytes},
      {u"Blob", REG_BINARY, {}},
      {u"Long", REG_BINARY, longBinary},
      {u"", REG_SZ, Utf16Bytes(u"default value")},
  };
  HKEY key = Create(HKEY_CURRENT_USER, kRsiPath);
  // The cases include a three-byte DWORD, a string without its terminator, empty data and the
  // unnamed default value, all of which must come back unchanged.
  for (const auto& c : cases) ASSERT_EQ(Set(key, c.name, c.type, c.data), ERROR_SUCCESS);

  // A second folder holding only a copy of the file proves that everything went through the text.
  TempFolder copy;
  std::filesystem::create_directories(copy.Path());
  // Only user.reg is copied, so the reread in the new folder can get its values from nowhere but
  // the file's text.
  std::filesystem::copy_file(folder_.Path() / "user.reg", copy.Path() / "user.reg");
  SetRegistryFolder(copy.Path());
  HKEY reread = Open(HKEY_CURRENT_USER, kRsiPath, KEY_READ);
  ASSERT_NE(reread, nullptr);
  for (const auto& c : cases) {
    DWORD type = 0;
    Bytes data;
    ASSERT_EQ(Query(reread, c.name, type, data), ERROR_SUCCESS) << plat::Utf16ToUtf8(c.name);
    EXPECT_EQ(type, c.type) << plat::Utf16ToUtf8(c.name);
    EXPECT_EQ(data, c.data) << plat::Utf16ToUtf8(c.name);
  }
  // An empty problem means the copied text parsed without any complaint.
  EXPECT_EQ(RegStoreProblem(HKEY_CURRENT_USER), "");
}

TEST_F(PlatRegistry, FileIsInTheRegExportLayout) {
  HKEY key = Create(HKEY_CURRENT_USER, kRsiPath);
  ASSERT_EQ(Set(key, u"Length", REG_DWORD, {0x0E, 0, 0, 0}), ERROR_SUCCESS);
  ASSERT_EQ(Set(key, u"Name", REG_SZ, Utf16Bytes(u"a\\b")), ERROR_SUCCESS);
  ASSERT_EQ(Set(key, u"Bytes", REG_BINARY, {0xDE, 0xAD}), ERROR_SUCCESS);
  const std::string text = ReadWholeFile(folder_.Path() / "user.reg");
  // rfind at position 0 succeeds only if the header starts the file.
  EXPECT_EQ(text.rfind("Windows Registry Editor Version 5.00\n", 0), 0u) << text;
  // DWORDs are written as eight lowercase hex digits, backslashes in strings are doubled, and
  // binary bytes are comma-separated hex.
  EXPECT_NE(text.find("[HKEY_CURRENT_USER\\Software\\Korvane\\Calvexa\\Indicators\\RSI]\n"
                      "\"Length\"=dword:0000000e\n"
                      "\"Name\"=\"a\\\\b\"\n"
                      "\"Bytes\"=hex:de,ad\n"),
            std::string::npos)
      << text;
}

TEST_F(PlatRegistry, KeyAndValueNamesIgnoreCase) {
  HKEY key = Create(HKEY_CURRENT_USER, kRsiPath);
  ASSERT_EQ(Set(key, u"Length", REG_DWORD, {1, 0, 0, 0}), ERROR_SUCCESS);
  HKEY other = Open(HKEY_CURRENT_USER, u"SOFTWARE\\korvane\\CALVEXA\\indicators\\rsi", KEY_ALL_ACCESS);
  ASSERT_NE(other, nullptr);
  // "LENGTH" names the same value as "Length", so this replaces 1 with 2 instead of adding a
  // second value.
  ASSERT_EQ(Set(other, u"LENGTH", REG_DWORD, {2, 0, 0, 0}), ERROR_SUCCESS);  // the later write wins
  ASSERT_EQ(Set(other, u"\u00c9t\u00e9", REG_DWORD, {3, 0, 0, 0}), ERROR_SUCCESS);

  DWORD type = 0;
  Bytes data;
  ASSERT_EQ(Query(key, u"length", type, data), ERROR_SUCCESS);
  EXPECT_EQ(data, (Bytes{2, 0, 0, 0}));
  // The name matches with the case of its accented letters changed too, not only its ASCII ones.
  ASSERT_EQ(Query(key, u"\u00e9T\u00c9", type, data), ERROR_SUCCESS);
  EXPECT_EQ(data, (Bytes{3, 0, 0, 0}));

  char16_t name[64];
  DWORD chars = 64;
  // Enumeration lists two values, at index 0 and 1, and index 2 is past the end, so the uppercase
  // write added no third.
  ASSERT_EQ(RegEnumValue(key, 0, name, &chars, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(name, chars), u"Length");  // keeps the spelling it was created with
  chars = 64;
  ASSERT_EQ(RegEnumValue(key, 1, name, &chars, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  chars = 64;
  EXPECT_EQ(RegEnumValue(key, 2, name, &chars, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
}

TEST_F(PlatRegistry, NarrowCallsConvertStringsAndCountUtf8Bytes) {
  HKEY key = Create(HKEY_CURRENT_USER, kRsiPath);
  const char cafe[] = "caf\xC3\xA9";  // 5 UTF-8 bytes and the terminator
  // Six bytes include the terminator; the stored text is converted to UTF-16.
  ASSERT_EQ(RegSetValueEx(key, "Text", 0, REG_SZ, reinterpret_cast<const BYTE*>(cafe), 6), ERROR_SUCCESS);
  const char abc[] = "abc";
  ASSERT_EQ(RegSetValueEx(key, "Three", 0, REG_SZ, reinterpret_cast<const BYTE*>(abc), 4), ERROR_SUCCESS);

  DWORD type = 0;
  Bytes wide;
  ASSERT_EQ(Query(key, u"Text", type, wide), ERROR_SUCCESS);
  // Four code units plus the terminator make ten bytes.
  EXPECT_EQ(wide, Utf16Bytes(u"caf\u00e9"));  // 10 bytes of UTF-16

  DWORD size = 0;
  // A narrow query reports the size in UTF-8 bytes with the terminator: "abc" gives 4, not the 8
  // bytes it has as UTF-16.
  ASSERT_EQ(RegQueryValueEx(key, "Three", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 4u);
  char text[8] = {};
  size = sizeof text;
  ASSERT_EQ(RegQueryValueEx(key, "Three", nullptr, &type, reinterpret_cast<BYTE*>(text), &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 4u);
  EXPECT_STREQ(text, "abc");

  const BYTE dword[] = {7, 0, 0, 0};  // non-string data passes through untouched
  ASSERT_EQ(RegSetValueEx(key, "Number", 0, REG_DWORD, dword, 4), ERROR_SUCCESS);
  DWORD number = 0;
  size = 4;
  // The narrow name is matched regardless of case as well.
  ASSERT_EQ(RegQueryValueEx(key, "number", nullptr, &type, reinterpret_cast<BYTE*>(&number), &size), ERROR_SUCCESS);
  EXPECT_EQ(number, 7u);
  EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
}

TEST_F(PlatRegistry, QueryReportsSizesShortBuffersAndMissingValues) {
  HKEY key = Create(HKEY_CURRENT_USER, kRsiPath);
  ASSERT_EQ(Set(key, u"Bytes", REG_BINARY, {1, 2, 3, 4, 5}), ERROR_SUCCESS);
  DWORD type = 0, size = 0;
  ASSERT_EQ(RegQueryValueEx(key, u"Bytes", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 5u);
  BYTE small[4] = {9, 9, 9, 9};
  size = sizeof small;
  // A 4-byte buffer for 5 stored bytes gives ERROR_MORE_DATA and sets size to the 5 needed.
  EXPECT_EQ(RegQueryValueEx(key, u"Bytes", nullptr, &type, small, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 5u);
  // A buffer without a size to bound it is refused.
  EXPECT_EQ(RegQueryValueEx(key, u"Bytes", nullptr, &type, small, nullptr), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegQueryValueEx(key, u"Missing", nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteValue(key, u"Missing"), ERROR_FILE_NOT_FOUND);
  // Deletion finds the value under a name spelled in another case.
  EXPECT_EQ(RegDeleteValue(key, u"BYTES"), ERROR_SUCCESS);
  EXPECT_EQ(RegQueryValueEx(key, u"Bytes", nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
}

TEST_F(PlatRegistry, KeysHonourAccessRightsAndLifetime) {
  HKEY writable = Create(HKEY_CURRENT_USER, u"Software\\Korvane\\Velmora\\Settings");
  ASSERT_EQ(Set(writable, u"Width", REG_DWORD, {5, 0, 0, 0}), ERROR_SUCCESS);
  Open(HKEY_CURRENT_USER, u"Software\\Korvane\\Missing", KEY_READ, ERROR_FILE_NOT_FOUND);
  // A path starting with a backslash is refused as a bad path rather than reported as missing.
  Open(HKEY_CURRENT_USER, u"\\Software", KEY_READ, ERROR_BAD_PATHNAME);

  // Without KEY_SET_VALUE, setting and deleting values through this handle are denied, while reads
  // still work.
  HKEY readOnly = Open(HKEY_CURRENT_USER, u"Software\\Korvane\\Velmora\\Settings",
                       KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS | KEY_NOTIFY);
  EXPECT_EQ(Set(readOnly, u"Width", REG_DWORD, {6, 0, 0, 0}), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteValue(readOnly, u"Width"), ERROR_ACCESS_DENIED);
  DWORD type = 0;
  Bytes data;
  ASSERT_EQ(Query(readOnly, u"Width", type, data), ERROR_SUCCESS);
  EXPECT_EQ(data, (Bytes{5, 0, 0, 0}));

  // Sub-keys are listed in name order; a key with sub-keys cannot be deleted.
  Create(writable, u"b");
  Create(writable, u"A");
  char16_t name[8];
  DWORD chars = 8;
  // "A" is listed before "b" even though it was created after it.
  ASSERT_EQ(RegEnumKeyEx(readOnly, 0, name, &chars, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(name, chars), u"A");
  // A buffer of one character cannot hold the one-letter name with its terminator, so the second
  // key reports ERROR_MORE_DATA.
  chars = 1;
  EXPECT_EQ(RegEnumKeyEx(readOnly, 1, name, &chars, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
  chars = 8;
  EXPECT_EQ(RegEnumKeyEx(readOnly, 2, name, &chars, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
  // Velmora still has the Settings sub-key, so deleting it is denied.
  EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, u"Software\\Korvane\\Velmora"), ERROR_ACCESS_DENIED);
  // Sub-keys are deleted through the read-only handle, with names matched in another case.
  EXPECT_EQ(RegDeleteKey(readOnly, u"a"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKey(readOnly, u"B"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, u"Software\\Korvane\\Velmora\\Settings"), ERROR_SUCCESS);
  // The writable handle outlives its key, and every use of it now reports ERROR_KEY_DELETED.
  EXPECT_EQ(Query(writable, u"Width", type, data), ERROR_KEY_DELETED);
  EXPECT_EQ(Set(writable, u"Width", REG_DWORD, {6, 0, 0, 0}), ERROR_KEY_DELETED);

  HKEY closed = Create(HKEY_CURRENT_USER, u"Software\\Korvane\\Closed");
  // Taken off the list so TearDown does not close this handle a second time.
  open_.pop_back();
  EXPECT_EQ(RegCloseKey(closed), ERROR_SUCCESS);
  HKEY none = nullptr;
  // A null handle is refused with ERROR_INVALID_HANDLE, whether for opening a sub-key or querying
  // a value.
  EXPECT_EQ(RegOpenKeyEx(nullptr, u"x", 0, KEY_READ, &none), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegQueryValueEx(nullptr, u"x", nullptr, nullptr, nullptr, nullptr), ERROR_INVALID_HANDLE);
}

TEST_F(PlatRegistry, NamesThatWouldBreakTheFileAreRefused) {
  HKEY key = Create(HKEY_CURRENT_USER, kRsiPath);
  // A line break inside a name would split a line of the file, so such names are refused.
  EXPECT_EQ(Set(key, u"two\nlines", REG_DWORD, {1, 0, 0, 0}), ERROR_INVALID_PARAMETER);
  HKEY bad = nullptr;
  EXPECT_EQ(RegCreateKeyEx(key, u"a\nb", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &bad, nullptr),
            ERROR_INVALID_PARAMETER);
  // A doubled backslash makes an empty path segment, refused as a bad path; the out handle stays
  // null.
  EXPECT_EQ(RegCreateKeyEx(key, u"a\\\\b", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &bad, nullptr), ERROR_BAD_PATHNAME);
  EXPECT_EQ(bad, nullptr);
}

TEST_F(PlatRegistry, MachineRootLivesInItsOwnFile) {
  HKEY machine = Create(HKEY_LOCAL_MACHINE, u"Software\\Korvane");
  ASSERT_EQ(Set(machine, u"Shared", REG_DWORD, {1, 0, 0, 0}), ERROR_SUCCESS);
  // Keys of HKEY_LOCAL_MACHINE are not visible under HKEY_CURRENT_USER.
  Open(HKEY_CURRENT_USER, u"Software\\Korvane", KEY_READ, ERROR_FILE_NOT_FOUND);
  EXPECT_TRUE(std::filesystem::exists(folder_.Path() / "machine.reg"));
  // Nothing was written to the user root, so no user.reg appears.
  EXPECT_FALSE(std::filesystem::exists(folder_.Path() / "user.reg"));
  EXPECT_NE(ReadWholeFile(folder_.Path() / "machine.reg").find("[HKEY_LOCAL_MACHINE\\Software\\Korvane]"),
            std::string::npos);
}

TEST_F(PlatRegistry, ANewFileIsTheUsersAloneAndAChangeKeepsTheModeItWasGiven) {
  HKEY user = Create(HKEY_CURRENT_USER, u"Software\\Korvane");
  ASSERT_EQ(Set(user, u"First", REG_DWORD, {1, 0, 0, 0}), ERROR_SUCCESS);
  const std::filesystem::path file = folder_.Path() / "user.reg";
  // A store created by a save can be read and written by its owner only.
  EXPECT_EQ(std::filesystem::status(file).permissions(), std::filesystem::perms(0600));
  std::filesystem::permissions(file, std::filesystem::perms(0640));
  // After the mode is widened to 0640 by hand, the next save keeps 0640 rather than resetting it
  // to 0600.
  ASSERT_EQ(Set(user, u"Second", REG_DWORD, {2, 0, 0, 0}), ERROR_SUCCESS);
  EXPECT_EQ(std::filesystem::status(file).permissions(), std::filesystem::perms(0640));
}

// A list that lets one more user read the settings (what `setfacl -m u:nobody:r user.reg` makes of the
// 0600 file: -rw-r-----+ with group::---) stays that list after a change, and never becomes a plain
// 0640 that the file's group may read.
TEST_F(PlatRegistry, AChangeKeepsTheAccessListTheFileWasGiven) {
  using namespace fileaccess;
  HKEY user = Create(HKEY_CURRENT_USER, u"Software\\Korvane");
  ASSERT_EQ(Set(user, u"First", REG_DWORD, {1, 0, 0, 0}), ERROR_SUCCESS);
  const std::filesystem::path file = folder_.Path() / "user.reg";
  // Owner read-write, named user 65534 read, owning group nothing, mask read, others nothing; the
  // mode's group bits show the mask, hence 0640.
  const std::string list =
      AccessListBytes({{kOwner, 6}, {kNamedUser, 4, 65534}, {kOwningGroup, 0}, {kMask, 4}, {kOthers, 0}});
  // SetAccessList answers an errno; a nonzero one means the file system takes no access list, and
  // the test is skipped.
  if (const int error = SetAccessList(file, list)) {
    GTEST_SKIP() << file << " takes no access list: " << std::strerror(error);
  }
  ASSERT_EQ(std::filesystem::status(file).permissions(), std::filesystem::perms(0640));
  ASSERT_EQ(Set(user, u"Second", REG_DWORD, {2, 0, 0, 0}), ERROR_SUCCESS);
  EXPECT_NE(ReadWholeFile(file).find("\"Second\""), std::string::npos) << "the change was saved";
  // The saved file must carry the very same list, not just the same mode bits.
  EXPECT_EQ(AccessListOf(file), list);
  EXPECT_EQ(std::filesystem::status(file).permissions(), std::filesystem::perms(0640));
}

TEST_F(PlatRegistry, FolderDefaultsToKorvaneUnderXdgConfigHome) {
  // Clearing the folder set by SetUp makes the registry fall back to its default place.
  SetRegistryFolder({});
  TempFolder config;
  // The old value is kept so it can be restored; only EXPECT checks come before the restore, so
  // the restore runs even when one fails.
  const char* saved = std::getenv("XDG_CONFIG_HOME");
  const std::string savedValue = saved ? saved : "";
  ::setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1);
  // The default is XDG_CONFIG_HOME, then a Korvane folder, then user.reg.
  EXPECT_EQ(RegistryFile(HKEY_CURRENT_USER), config.Path() / "Korvane" / "user.reg");
  HKEY key = Create(HKEY_CURRENT_USER, u"Software");
  EXPECT_EQ(Set(key, u"x", REG_DWORD, {1, 0, 0, 0}), ERROR_SUCCESS);
  EXPECT_TRUE(std::filesystem::exists(config.Path() / "Korvane" / "user.reg"));
  if (saved)
    ::setenv("XDG_CONFIG_HOME", savedValue.c_str(), 1);
  else
    ::unsetenv("XDG_CONFIG_HOME");
}

// A user the password database does not know, without HOME: there is no settings folder, and the
// registry is neither read from nor written to the current folder, which anyone may have chosen for
// us; what is wrong says there is no home folder.
TEST(PlatRegistryWithoutHome, IsNeitherReadNorWrittenInTheCurrentFolder) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to become a user without a password entry";
  homeless::Folders folders;
  // What another user could have left there for us.
  const std::string planted = "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software]\n\"x\"=dword:00000007\n";
  std::FILE* file = std::fopen((folders.Current() / "user.reg").c_str(), "w");
  ASSERT_NE(file, nullptr);
  std::fputs(planted.c_str(), file);
  std::fclose(file);
  // homeless::Run runs the lambda as that user in the given folders and hands back the text the
  // lambda returns.
  const std::string failures = homeless::Run(folders.Current(), folders.Unwritable(), [] {
    std::string failed;
    SetRegistryFolder({});
    const std::filesystem::path stored = RegistryFile(HKEY_CURRENT_USER);
    // The file must be empty or absolute; a relative path would resolve against the current
    // folder.
    if (!stored.empty() && !stored.is_absolute()) failed += "the registry file is " + stored.string() + "\n";
    const std::string problem = RegStoreProblem(HKEY_CURRENT_USER);
    // Both the store's problem and the last failure must say there is no home folder.
    if (problem.find("no home folder") == std::string::npos) failed += "what is wrong: '" + problem + "'\n";
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, u"Software", 0, KEY_READ, &key) == ERROR_SUCCESS) {
      failed += "a key of the planted file was opened\n";
      RegCloseKey(key);
    }
    if (RegCreateKeyEx(HKEY_CURRENT_USER, u"Software\\Korvane", 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                       nullptr, &key, nullptr) == ERROR_SUCCESS) {
      failed += "a key was made\n";
      RegCloseKey(key);
    }
    if (RegLastFailureText().find("no home folder") == std::string::npos) {
      failed += "the failure: '" + RegLastFailureText() + "'\n";
    }
    return failed;
  });
  EXPECT_EQ(failures, "");
  // Only the planted user.reg is in the current folder, so nothing new was made there.
  EXPECT_EQ(folders.CurrentHolds(), "user.reg ") << "made in the current folder";
}

// The profile store keeps what the program acts on: one that another user owns or could have
// changed is not read, and no change is saved into it or beside it.
TEST_F(PlatRegistry, AStoreAnotherUserCouldChangeIsNeitherReadNorWritten) {
  const std::filesystem::path file = folder_.Path() / "user.reg";
  const std::string kept = "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software]\n\"x\"=dword:00000007\n";
  const struct {
    const char* what;
    bool needsRoot;
    mode_t folderMode;
    bool fileThere;
    uid_t owner;
    const char* why;
  } cases[] = {
      {"a store in a folder every user may write", false, 0777, true, ::geteuid(), "is writable by every user"},
      {"no store yet, in a sticky folder every user may write", false, 01777, false, ::geteuid(), "is writable by every user"},
      {"another user's store in this user's folder", true, 0700, true, 65534, "belongs to another user (uid 65534)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.needsRoot && ::geteuid() != 0) {
      // Printing instead of GTEST_SKIP skips only this case, and the loop goes on with the rest.
      std::printf("skipped \"%s\": only root can give a file to another user\n", c.what);
      continue;
    }
    ASSERT_EQ(::chmod(folder_.Path().c_str(), c.folderMode), 0);
    if (c.fileThere) {
      WriteWholeFile(file, kept);
      // For this user's own uid, chown changes nothing, so the same line serves every case.
      ASSERT_EQ(::chown(file.c_str(), c.owner, c.owner), 0);
      EXPECT_NE(RegStoreProblem(HKEY_CURRENT_USER).find(c.why), std::string::npos) << RegStoreProblem(HKEY_CURRENT_USER);
      DWORD type = 0;
      Bytes data;
      HKEY key = nullptr;
      // The key may open as part of an empty store, but the store's value must not be served.
      if (RegOpenKeyEx(HKEY_CURRENT_USER, u"Software", 0, KEY_READ, &key) == ERROR_SUCCESS) {
        EXPECT_NE(Query(key, u"x", type, data), ERROR_SUCCESS) << "a value of the store was read";
        RegCloseKey(key);
      }
    }
    HKEY created = nullptr;
    EXPECT_NE(RegCreateKeyEx(HKEY_CURRENT_USER, u"Software\\Korvane", 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                             nullptr, &created, nullptr),
              ERROR_SUCCESS);
    EXPECT_NE(RegLastFailureText().find(c.why), std::string::npos) << RegLastFailureText();
    if (created) RegCloseKey(created);
    ::chmod(folder_.Path().c_str(), 0700);
    EXPECT_EQ(c.fileThere ? ReadWholeFile(file) : std::string(), c.fileThere ? kept : std::string());
    EXPECT_EQ(std::filesystem::exists(file), c.fileThere);
    // A fresh RegistryStore for the same file gives the lock path, which must not exist: nothing
    // was written beside the store.
    EXPECT_FALSE(std::filesystem::exists(RegistryStore(file, u"HKEY_CURRENT_USER").LockPath())) << "written beside the store";
    std::filesystem::remove(file);
  }
}

TEST_F(PlatRegistry, MissingFileIsAnEmptyStoreAndReadsCreateNothing) {
  // Reading a missing store finds no key, reports no problem and creates no file.
  Open(HKEY_CURRENT_USER, u"Software", KEY_READ, ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegStoreProblem(HKEY_CURRENT_USER), "");
  EXPECT_FALSE(std::filesystem::exists(folder_.Path() / "user.reg"));
}

TEST_F(PlatRegistry, DamagedFileIsReportedWithItsLineKeptAndNeverOverwritten) {
  const std::string damaged =
      "Windows Registry Editor Version 5.00\n"
      "\n"
      "[HKEY_CURRENT_USER\\Software\\Korvane]\n"
      "\"Kept\"=dword:00000007\n"
      "\"Broken\"=dword:xyz\n"
      "\"AlsoKept\"=\"text\"\n";
  const std::filesystem::path file = folder_.Path() / "user.reg";
  WriteWholeFile(file, damaged);

  const std::string problem = RegStoreProblem(HKEY_CURRENT_USER);
  EXPECT_NE(problem.find(file.string()), std::string::npos) << problem;
  EXPECT_NE(problem.find("line 5"), std::string::npos) << problem;

  HKEY key = Open(HKEY_CURRENT_USER, u"Software\\Korvane", KEY_ALL_ACCESS);
  ASSERT_NE(key, nullptr);
  DWORD type = 0;
  Bytes data;
  ASSERT_EQ(Query(key, u"Kept", type, data), ERROR_SUCCESS);  // what could be read is still served
  EXPECT_EQ(data, (Bytes{7, 0, 0, 0}));
  // The value after the broken line is read too, so reading goes on past the damage.
  ASSERT_EQ(Query(key, u"AlsoKept", type, data), ERROR_SUCCESS);

  // Each change is refused with ERROR_BADDB, and the failure text names the file and line, so the
  // damaged text is never overwritten.
  EXPECT_EQ(Set(key, u"New", REG_DWORD, {1, 0, 0, 0}), ERROR_BADDB);
  EXPECT_NE(RegLastFailureText().find(file.string() + " line 5"), std::string::npos) << RegLastFailureText();
  HKEY created = nullptr;
  EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, u"Software\\Other", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &created,
                           nullptr),
            ERROR_BADDB);
  EXPECT_EQ(RegDeleteValue(key, u"Kept"), ERROR_BADDB);
  EXPECT_EQ(ReadWholeFile(file), damaged);
}

// For example ("\\K", 3) gives "\\K\\K\\K".
std::string Repeated(std::string_view piece, std::size_t count) {
  std::string text;
  text.reserve(piece.size() * count);
  for (std::size_t i = 0; i < count; ++i) text += piece;
  return text;
}

// Files damaged at line 5, below a good value; where the damage is not at the end, a good key
// follows it. Each is reported with its file and line, what is good stays readable, and the file is
// never rewritten: a write is refused and leaves its bytes as they were.
TEST_F(PlatRegistry, DamagedFilesAreReportedReadAsFarAsTheyAreGoodAndNeverRewritten) {
  const std::string head =
      "Windows Registry Editor Version 5.00\n"
      "\n"
      "[HKEY_CURRENT_USER\\Software\\Korvane]\n"
      "\"Kept\"=dword:00000007\n";
  const std::string tail = "[HKEY_CURRENT_USER\\Software\\After]\n\"AlsoKept\"=\"text\"\n";
  struct {
    const char* what;
    std::string damage;
    bool atTheEnd;
    const char* report;
  } const kDamaged[] = {
      {"key path 100000 levels deep", "[HKEY_CURRENT_USER" + Repeated("\\K", 100000) + "]\n\"Under\"=dword:00000001\n",
       false, "more than 512 levels deep"},
      {"key path one level too deep", "[HKEY_CURRENT_USER" + Repeated("\\K", 513) + "]\n", false,
       "more than 512 levels deep"},
      {"key name of 256 characters", "[HKEY_CURRENT_USER\\Software\\" + std::string(256, 'N') + "]\n", false,
       "longer than 255 characters"},
      {"value not UTF-8", "\"Name\"=\"caf\xE9\"\n", false, "not UTF-8"},
      {"value name not UTF-8", "\"caf\xC3\"=dword:00000001\n", false, "not UTF-8"},
      {"key not UTF-8", "[HKEY_CURRENT_USER\\Software\\caf\xE9]\n", false, "not UTF-8"},
      {"file cut inside a dword", "\"Cut\"=dword:0000", true, "cut short"},
      {"file cut inside a hex byte", "\"Cut\"=hex:01,02,0", true, "cut short"},
      {"file cut after a hex comma", "\"Cut\"=hex:01,02,", true, "cut short"},
      {"file cut after a hex line break", "\"Cut\"=hex:01,02,\\\n  ", true, "cut short"},
  };
  const std::filesystem::path file = folder_.Path() / "user.reg";
  for (const auto& c : kDamaged) {
    SCOPED_TRACE(c.what);
    const std::string damaged = head + c.damage + (c.atTheEnd ? "" : tail);
    WriteWholeFile(file, damaged);

    const std::string problem = RegStoreProblem(HKEY_CURRENT_USER);
    // Only the first 200 characters are printed, since a problem may quote a line of about 200000
    // characters.
    EXPECT_NE(problem.find(file.string() + " line 5: "), std::string::npos) << problem.substr(0, 200);
    EXPECT_NE(problem.find(c.report), std::string::npos) << problem.substr(0, 200);

    HKEY key = Open(HKEY_CURRENT_USER, u"Software\\Korvane", KEY_ALL_ACCESS);
    ASSERT_NE(key, nullptr);
    DWORD type = 0;
    Bytes data;
    ASSERT_EQ(Query(key, u"Kept", type, data), ERROR_SUCCESS);
    EXPECT_EQ(data, (Bytes{7, 0, 0, 0}));
    // The damaged values, Cut and Name, are never served.
    EXPECT_EQ(Query(key, u"Cut", type, data), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(Query(key, u"Name", type, data), ERROR_FILE_NOT_FOUND);
    if (!c.atTheEnd) {
      // The key after the damaged line is still read, so parsing resumes past the damage.
      HKEY after = Open(HKEY_CURRENT_USER, u"Software\\After", KEY_READ);
      ASSERT_NE(after, nullptr);
      ASSERT_EQ(Query(after, u"AlsoKept", type, data), ERROR_SUCCESS);
      EXPECT_EQ(data, Utf16Bytes(u"text"));
    }

    EXPECT_EQ(Set(key, u"New", REG_DWORD, {1, 0, 0, 0}), ERROR_BADDB);
    EXPECT_NE(RegLastFailureText().find(file.string() + " line 5"), std::string::npos);
    // EXPECT_TRUE prints no operands on failure, which keeps texts of hundreds of kilobytes out of
    // the output.
    EXPECT_TRUE(ReadWholeFile(file) == damaged);
    std::filesystem::remove(file);
  }
}

// The deepest key and the longest name the registry allows are written and read back whole; one
// level deeper or one character longer is refused before anything is written.
TEST_F(PlatRegistry, KeysAtTheRegistrysLimitsGoIntoTheFileAndComeBack) {
  std::u16string deepest = u"L";
  // "L" plus kMaxRegistryKeyDepth - 1 more "\\L" makes exactly kMaxRegistryKeyDepth levels.
  for (std::size_t level = 1; level < kMaxRegistryKeyDepth; ++level) deepest += u"\\L";
  const std::u16string longest(kMaxRegistryKeyNameLength, u'N');
  HKEY deep = Create(HKEY_CURRENT_USER, deepest.c_str());
  // The longest name is used both as a value name on the deepest key and as a key name below
  // Software.
  ASSERT_EQ(Set(deep, longest.c_str(), REG_DWORD, {9, 0, 0, 0}), ERROR_SUCCESS);
  HKEY named = Create(HKEY_CURRENT_USER, (u"Software\\" + longest).c_str());
  ASSERT_NE(named, nullptr);

  HKEY refused = nullptr;
  // One level below the deepest key is refused.
  EXPECT_EQ(RegCreateKeyEx(deep, u"Deeper", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &refused, nullptr),
            ERROR_INVALID_PARAMETER);
  // One character past the longest name is refused.
  EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, (u"Software\\" + longest + u"N").c_str(), 0, nullptr, 0,
                           KEY_ALL_ACCESS, nullptr, &refused, nullptr),
            ERROR_INVALID_PARAMETER);
  EXPECT_EQ(refused, nullptr);

  // One more line break changes the file's stamp, so the store parses the text again rather than
  // keep the tree it saved.
  const std::string text = ReadWholeFile(folder_.Path() / "user.reg");
  // The added line break at the end of the file changes nothing in the tree the text describes.
  WriteWholeFile(folder_.Path() / "user.reg", text + "\n");
  EXPECT_EQ(RegStoreProblem(HKEY_CURRENT_USER), "");
  HKEY reopened = Open(HKEY_CURRENT_USER, deepest.c_str(), KEY_READ);
  DWORD type = 0;
  Bytes data;
  ASSERT_EQ(Query(reopened, longest.c_str(), type, data), ERROR_SUCCESS);
  EXPECT_EQ(data, (Bytes{9, 0, 0, 0}));
  // The long-named key is reopened with the default expectation, ERROR_SUCCESS.
  Open(HKEY_CURRENT_USER, (u"Software\\" + longest).c_str(), KEY_READ);
}

TEST_F(PlatRegistry, FileWithoutTheHeaderIsDamagedAtLineOne) {
  WriteWholeFile(folder_.Path() / "user.reg", "this is not a registry file\n");
  const std::string problem = RegStoreProblem(HKEY_CURRENT_USER);
  EXPECT_NE(problem.find("line 1"), std::string::npos) << problem;
  HKEY key = nullptr;
  EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, u"Software", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_BADDB);
  // The refused create leaves the file's bytes as they were.
  EXPECT_EQ(ReadWholeFile(folder_.Path() / "user.reg"), "this is not a registry file\n");
}

TEST_F(PlatRegistry, WritingAValueAsItIsLeavesTheFileUntouched) {
  HKEY key = Create(HKEY_CURRENT_USER, kRsiPath);
  ASSERT_EQ(Set(key, u"Period", REG_DWORD, {14, 0, 0, 0}), ERROR_SUCCESS);
  const std::filesystem::path file = folder_.Path() / "user.reg";
  // Dated far back, the file shows any save by a new date.
  const auto longAgo = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 365);
  // The file is dated a year back.
  std::filesystem::last_write_time(file, longAgo);
  // The same type and bytes under a name in another case are no change, so the file is not saved
  // and its date stays.
  EXPECT_EQ(Set(key, u"period", REG_DWORD, {14, 0, 0, 0}), ERROR_SUCCESS);
  EXPECT_EQ(std::filesystem::last_write_time(file), longAgo);

  struct Change {
    DWORD type;
    Bytes data;
  };
  // The second change keeps the bytes but changes the type, and must still be saved and read back
  // as REG_BINARY.
  for (const Change& change : {Change{REG_DWORD, {15, 0, 0, 0}}, Change{REG_BINARY, {15, 0, 0, 0}}}) {
    ASSERT_EQ(Set(key, u"Period", change.type, change.data), ERROR_SUCCESS);
    DWORD type = 0;
    Bytes data;
    ASSERT_EQ(Query(key, u"Period", type, data), ERROR_SUCCESS);
    EXPECT_EQ(type, change.type);
    EXPECT_EQ(data, change.data);
  }
  // The changes did save, so the date moved forward.
  EXPECT_GT(std::filesystem::last_write_time(file), longAgo);
}

}  // namespace

namespace {

using namespace plat;

// A registry file past the bound (sparse: its size is all there is of it) is refused unread with its
// size, as a damaged one is: nothing is served from it and a change is refused, leaving it as it was.
TEST_F(PlatRegistry, AFilePastTheBoundIsRefusedUnreadAndNeverRewritten) {
  const std::filesystem::path file = folder_.Path() / "user.reg";
  WriteWholeFile(file, "Windows Registry Editor Version 5.00\n");
  // One byte past kLargestRegistryFile, made sparse by resize_file, so nothing beyond the header
  // is really written.
  std::filesystem::resize_file(file, kLargestRegistryFile + 1);

  // The file is refused by its size alone, before its text is parsed.
  EXPECT_EQ(RegStoreProblem(HKEY_CURRENT_USER),
            "registry file " + file.string() + " is not read: it is 17 MB, more than a registry file can be (at most 16 MB)");
  HKEY created = nullptr;
  EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, u"Software\\Other", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &created,
                           nullptr),
            ERROR_BADDB);
  // The refused change left the file at the same size.
  EXPECT_EQ(std::filesystem::file_size(file), kLargestRegistryFile + 1);
}

// A writer of this user's that keeps the store's lock makes a change of settings wait, within a bound,
// and then lose it: the user is told on standard error of each change lost, naming the file and the
// wait it really had (the bound, then the brief wait behind a writer past it); the change is not taken.
TEST_F(PlatRegistry, EachChangeNotSavedForAKeptLockIsSaidWithItsWait) {
  HKEY key = Create(HKEY_CURRENT_USER, kRsiPath);
  const std::filesystem::path file = RegistryFile(HKEY_CURRENT_USER);
  // The lock is taken on the path a RegistryStore for the same file gives, which is the one the
  // registry's saves lock.
  const std::filesystem::path lock = RegistryStore(file, u"HKEY_CURRENT_USER").LockPath();
  const int holder = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(holder, 0) << lock;
  // flock locks an open file description, so this descriptor blocks the store's own descriptor for
  // the lock file even within one process.
  ASSERT_EQ(::flock(holder, LOCK_EX), 0);
  testing::internal::CaptureStderr();
  // The first save waits the full bound and fails; the second, behind a writer already past the
  // bound, waits only briefly, as the message below expects.
  const LONG first = Set(key, u"Period", REG_DWORD, {14, 0, 0, 0});
  const LONG second = Set(key, u"Period", REG_DWORD, {21, 0, 0, 0});
  const std::string said = testing::internal::GetCapturedStderr();
  ::close(holder);
  ::unlink(lock.c_str());  // the stand-in writer's lock file; the store's own saves leave none
  EXPECT_EQ(first, ERROR_WRITE_FAULT);
  EXPECT_EQ(second, ERROR_WRITE_FAULT);
  // Each message starts with the program's short name, the glibc program_invocation_short_name.
  const std::string notSaved = std::string(program_invocation_short_name) + ": the registry file " + file.string() +
                               " is not saved: another writer has held its lock for more than ";
  const std::string lockFile = " (the lock file " + lock.string() + ")\n";
  EXPECT_EQ(said, notSaved + "2 s" + lockFile + notSaved + "100 ms, having kept it past 2 s before" + lockFile);
  DWORD type = 0;
  Bytes data;
  // The key was saved by Create, but neither value was, so Period does not exist.
  EXPECT_EQ(Query(key, u"Period", type, data), ERROR_FILE_NOT_FOUND) << "the lost change is not kept";
}

}  // namespace
