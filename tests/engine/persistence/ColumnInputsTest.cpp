/*
 * Tests that column inputs saved under one registry key per column load back with their types
 * intact, that each stored type has a fixed registry form, and that a stored value whose type,
 * size or range does not fit its input is skipped so the input keeps its default. The fixture
 * points the registry at a temporary folder in SetUp and undoes that in TearDown. Key, Store and
 * Stored share one open handle in key_, and each call replaces it. DefaultInputs gives every test
 * the same six inputs, indexed by the enum in the same order. A parameterized table covers the
 * rejected forms.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "engine/persistence/ColumnInputs.h"
#include "platform/registry/Registry.h"
#include "platform/text/Strings.h"
#include "tests/platform/registry/TempFolder.h"

namespace {

using namespace plat;
using Bytes = std::vector<std::uint8_t>;

// The same path goes to SaveColumnInputs and LoadColumnInputs and to Key, so values written by
// hand land where the loader reads them.
constexpr std::u16string_view kBase = COLUMN_INPUTS_REGISTRY_PATH;
// Three choices, ended by a null entry, so the stored indexes that load are -1 to 2; the bad-value
// table checks 3 and -2.
constexpr const char16_t* kChoices[] = {u"Close", u"Open", u"High", nullptr};

// Inputs of every stored type, each with a default that no test stores.
CFieldValueList DefaultInputs() {
  // The order of these Add calls must match the enum below, because tests reach each input by its
  // position.
  CFieldValueList inputs;
  inputs.Add(MakeIntValue(u"Length", nullptr, 14));
  inputs.Add(MakeDoubleValue(u"Factor", nullptr, 2.5));
  inputs.Add(MakeChoiceValue(u"Price", nullptr, MakeChoiceList(kChoices, 0)));
  CFieldValue text(u"Label", nullptr, FIELD_TYPE_STRING, 0);
  text.SetString(u"none");
  inputs.Add(text);
  inputs.Add(MakeBoolValue(u"Smooth", nullptr, false));
  CFieldValue blob(u"Extra", nullptr, FIELD_TYPE_BLOB, 0);
  // Two bytes of 9 differ from the empty and five-byte blobs the tests store, so a kept default
  // can be told apart from a loaded value.
  const std::uint8_t defaultBytes[] = {9, 9};
  blob.SetBlob(defaultBytes, sizeof defaultBytes);
  inputs.Add(blob);
  return inputs;
}

// Positions of the inputs in the order DefaultInputs adds them.
enum { kLength, kFactor, kPrice, kLabel, kSmooth, kExtra };

class ColumnInputsStore : public ::testing::Test {
 protected:
  // gtest builds a new fixture, and so a new folder_, for each test.
  void SetUp() override { SetRegistryFolder(folder_.Path()); }
  void TearDown() override {
    // Key leaves its last handle open, so it is closed here before the registry folder is reset.
    if (key_) RegCloseKey(key_);
    SetRegistryFolder({});
  }

  // The column's key, opened (and created) for writing values by hand.
  HKEY Key(const char16_t* column) {
    // Only one handle is held at a time, so a key returned earlier becomes invalid on the next
    // Key, Store or Stored call.
    if (key_) RegCloseKey(key_);
    key_ = nullptr;
    std::u16string path(kBase);
    path += u"\\";
    path += column;
    // RegCreateKeyEx also creates a missing key, so this works for a column that was never saved.
    // EXPECT is used because gtest allows ASSERT only in functions returning void.
    EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                             nullptr, &key_, nullptr),
              ERROR_SUCCESS);
    return key_;
  }

  void Store(const char16_t* column, const char* name, DWORD type, const Bytes& data) {
    // An ASSERT failure here returns only from this helper; the test goes on but is marked failed.
    ASSERT_EQ(RegSetValueEx(Key(column), name, 0, type, data.data(), static_cast<DWORD>(data.size())), ERROR_SUCCESS);
  }

  // The stored value as a narrow caller sees it; type 0 when it is missing.
  std::pair<DWORD, Bytes> Stored(const char16_t* column, const char* name) {
    HKEY key = Key(column);
    DWORD type = 0;
    DWORD size = 0;
    // The first query passes no buffer and only learns the type and size; a missing value gives
    // type 0, so a comparison with a real type fails clearly.
    if (RegQueryValueEx(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return {0, {}};
    Bytes data(size);
    EXPECT_EQ(RegQueryValueEx(key, name, nullptr, &type, data.data(), &size), ERROR_SUCCESS);
    return {type, data};
  }

  TempFolder folder_;
  HKEY key_ = nullptr;
};

// Lowest byte first: LittleEndian(30, 4) gives {30, 0, 0, 0}, and LittleEndian(0xFFFFFFF9, 4)
// gives {F9, FF, FF, FF}, the 32-bit two's complement of -7.
Bytes LittleEndian(std::uint64_t value, int count) {
  Bytes bytes;
  for (int i = 0; i < count; ++i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  return bytes;
}

TEST_F(ColumnInputsStore, EveryTypeRoundTripsInItsStoredForm) {
  CFieldValueList saved = DefaultInputs();
  // The values sit at edges: a negative int, the largest double, choice -1 and an empty blob.
  saved.MutableAt(kLength)->SetInt(-7);
  saved.MutableAt(kFactor)->SetDouble(DBL_MAX);
  saved.MutableAt(kPrice)->Choices().SetCurrent(-1);
  saved.MutableAt(kLabel)->SetString(u"abc");
  saved.MutableAt(kSmooth)->SetBool(true);
  saved.MutableAt(kExtra)->SetBlob(nullptr, 0);
  ASSERT_EQ(SaveColumnInputs(kBase, u"RSI", saved), 1);

  // The stored forms, written the way the table of stored types gives them.
  EXPECT_EQ(Stored(u"RSI", "Length"), std::make_pair(DWORD{REG_DWORD}, LittleEndian(0xFFFFFFF9u, 4)));
  Bytes maxBytes(8);
  const double max = DBL_MAX;
  std::memcpy(maxBytes.data(), &max, 8);  // the host is little-endian, as the stored form
  EXPECT_EQ(Stored(u"RSI", "Factor"), std::make_pair(DWORD{REG_BINARY}, maxBytes));
  // Choice -1 is stored as a dword with all four bytes 0xFF.
  EXPECT_EQ(Stored(u"RSI", "Price"), std::make_pair(DWORD{REG_DWORD}, Bytes{0xFF, 0xFF, 0xFF, 0xFF}));
  // The narrow reader sees the text as three bytes plus its terminating zero.
  EXPECT_EQ(Stored(u"RSI", "Label"), std::make_pair(DWORD{REG_SZ}, Bytes{'a', 'b', 'c', 0}));
  EXPECT_EQ(Stored(u"RSI", "Smooth"), std::make_pair(DWORD{REG_DWORD}, Bytes{1, 0, 0, 0}));
  // An empty blob is stored as a zero-length REG_BINARY and is not left missing; a missing value
  // would read back as type 0.
  EXPECT_EQ(Stored(u"RSI", "Extra"), std::make_pair(DWORD{REG_BINARY}, Bytes{}));

  CFieldValueList loaded = DefaultInputs();
  // Starting from choice 2 rather than the default 0 shows that the stored -1 overwrites the
  // index.
  loaded.MutableAt(kPrice)->Choices().SetCurrent(2);
  ASSERT_EQ(LoadColumnInputs(kBase, u"RSI", loaded), 1);
  EXPECT_EQ(loaded.GetAt(kLength).IntValue(), -7);
  const double factor = loaded.GetAt(kFactor).DoubleValue();
  // Comparing the bytes makes the check exact for the bit pattern of DBL_MAX.
  EXPECT_EQ(std::memcmp(&max, &factor, sizeof max), 0);
  EXPECT_EQ(loaded.GetAt(kPrice).Choices().Current(), -1);
  // Loading keeps the list's three entries; only the current index comes from storage.
  EXPECT_EQ(loaded.GetAt(kPrice).Choices().Count(), 3);
  EXPECT_EQ(loaded.GetAt(kLabel).Text(), u"abc");
  EXPECT_TRUE(loaded.GetAt(kSmooth).BoolValue());
  EXPECT_TRUE(loaded.GetAt(kExtra).Blob().empty());
  const CFieldValueList defaults = DefaultInputs();
  // Loading keeps each input's field type.
  for (int i = 0; i < defaults.Size(); ++i) EXPECT_EQ(loaded.GetAt(i).Type(), defaults.GetAt(i).Type());

  // Loaded values are no change of their own: assigning the same values afterwards still counts
  // as one, so the first change of a freshly added column is always saved.
  CFieldValueList same = loaded;
  loaded.AssignValues(same);
  EXPECT_TRUE(loaded.HasChanged());
}

TEST_F(ColumnInputsStore, ChoiceIndexAndBlobBytesRoundTrip) {
  CFieldValueList saved = DefaultInputs();
  saved.MutableAt(kPrice)->Choices().SetCurrent(2);
  const std::uint8_t bytes[] = {0, 1, 2, 0xFE, 0xFF};
  saved.MutableAt(kExtra)->SetBlob(bytes, sizeof bytes);
  // -0.1 has no exact binary form, so the exact comparison below shows that all 8 bytes come back
  // unchanged.
  saved.MutableAt(kFactor)->SetDouble(-0.1);
  ASSERT_EQ(SaveColumnInputs(kBase, u"MACD", saved), 1);

  CFieldValueList loaded = DefaultInputs();
  ASSERT_EQ(LoadColumnInputs(kBase, u"MACD", loaded), 1);
  EXPECT_EQ(loaded.GetAt(kPrice).Choices().Current(), 2);
  EXPECT_EQ(loaded.GetAt(kExtra).Blob(), Bytes(bytes, bytes + sizeof bytes));
  EXPECT_EQ(loaded.GetAt(kFactor).DoubleValue(), -0.1);
}

TEST_F(ColumnInputsStore, AMissingKeyKeepsTheDefaults) {
  CFieldValueList inputs = DefaultInputs();
  // With no key, LoadColumnInputs answers 0 and touches no input.
  EXPECT_EQ(LoadColumnInputs(kBase, u"Never Saved", inputs), 0);
  EXPECT_EQ(inputs.GetAt(kLength).IntValue(), 14);
  EXPECT_EQ(inputs.GetAt(kFactor).DoubleValue(), 2.5);
  EXPECT_EQ(inputs.GetAt(kPrice).Choices().Current(), 0);
  EXPECT_EQ(inputs.GetAt(kLabel).Text(), u"none");
}

TEST_F(ColumnInputsStore, AMissingValueKeepsItsDefaultAndTheOthersLoad) {
  Store(u"CCI", "Length", REG_DWORD, LittleEndian(30, 4));
  CFieldValueList inputs = DefaultInputs();
  // A key holding just one value still answers 1; every input without a stored value keeps its
  // default.
  EXPECT_EQ(LoadColumnInputs(kBase, u"CCI", inputs), 1);
  EXPECT_EQ(inputs.GetAt(kLength).IntValue(), 30);
  EXPECT_EQ(inputs.GetAt(kFactor).DoubleValue(), 2.5);
}

// One row of the table; what names the case in the test name and in failure output.
struct BadValue {
  const char* what;
  const char* name;
  DWORD type;
  Bytes data;
};

// Makes gtest print the row's description instead of its raw bytes.
void PrintTo(const BadValue& bad, std::ostream* out) { *out << bad.what; }

// Stored values that do not fit their input: each is ignored, the default stays.
class ColumnInputsBadValue : public ColumnInputsStore, public ::testing::WithParamInterface<BadValue> {};

TEST_P(ColumnInputsBadValue, IsIgnoredAndTheDefaultKept) {
  const BadValue& bad = GetParam();
  Store(u"Momentum", bad.name, bad.type, bad.data);
  CFieldValueList inputs = DefaultInputs();
  CFieldValue* input = inputs.MutableByName(Utf8ToUtf16(bad.name).c_str());
  ASSERT_NE(input, nullptr);
  // ReadColumnInput answers 0 for the single rejected value. The whole load still answers 1
  // because the key exists.
  EXPECT_EQ(ReadColumnInput(Key(u"Momentum"), *input), 0);
  EXPECT_EQ(LoadColumnInputs(kBase, u"Momentum", inputs), 1);

  const CFieldValueList defaults = DefaultInputs();
  // Every accessor of every input is compared, so a stray write to any input, not only the
  // targeted one, shows up.
  for (int i = 0; i < defaults.Size(); ++i) {
    SCOPED_TRACE(i);
    const CFieldValue& got = inputs.GetAt(i);
    const CFieldValue& want = defaults.GetAt(i);
    EXPECT_EQ(got.IntValue(), want.IntValue());
    EXPECT_EQ(got.DoubleValue(), want.DoubleValue());
    EXPECT_EQ(got.Choices().Current(), want.Choices().Current());
    EXPECT_EQ(got.Text(), want.Text());
    EXPECT_EQ(got.BoolValue(), want.BoolValue());
    EXPECT_EQ(got.Blob(), want.Blob());
  }
}

// A quiet NaN bit pattern as 8 little-endian bytes.
const Bytes kNaN = LittleEndian(0x7FF8000000000000ull, 8);

// Each row pairs an input with a stored form it must reject: wrong registry type, wrong byte
// count, a double that is NaN, or a choice index outside -1 to 2.
INSTANTIATE_TEST_SUITE_P(
    Table, ColumnInputsBadValue,
    ::testing::Values(BadValue{"int as a two-digit text", "Length", REG_SZ, Bytes{'2', '0', 0}},
                      BadValue{"int of three bytes", "Length", REG_DWORD, Bytes{1, 2, 3}},
                      BadValue{"int of eight bytes", "Length", REG_DWORD, Bytes{1, 0, 0, 0, 0, 0, 0, 0}},
                      BadValue{"double of four bytes", "Factor", REG_BINARY, Bytes{0, 0, 0x80, 0x3F}},
                      BadValue{"double as a dword", "Factor", REG_DWORD, Bytes{1, 0, 0, 0}},
                      BadValue{"double that is no number", "Factor", REG_BINARY, kNaN},
                      BadValue{"choice past the list", "Price", REG_DWORD, Bytes{3, 0, 0, 0}},
                      BadValue{"choice below -1", "Price", REG_DWORD, Bytes{0xFE, 0xFF, 0xFF, 0xFF}},
                      BadValue{"text as binary", "Label", REG_BINARY, Bytes{'a', 0}},
                      BadValue{"bool as a text", "Smooth", REG_SZ, Bytes{'1', 0}},
                      BadValue{"blob as a dword", "Extra", REG_DWORD, Bytes{1, 0, 0, 0}}),
    [](const ::testing::TestParamInfo<BadValue>& info) {
      std::string name;
      // gtest parameter names may hold only letters, digits and underscores, so "int of three
      // bytes" becomes "int_of_three_bytes".
      for (const char* c = info.param.what; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
      return name;
    });

TEST_F(ColumnInputsStore, ATextWithoutItsZeroIsIgnored) {
  // Written as UTF-16 code units without the terminating zero unit.
  const Bytes unterminated{'x', 0, 'y', 0};
  // The char16_t overload writes 4 bytes, two UTF-16 code units with no terminating zero unit. The
  // load answers 1 but leaves the label at "none".
  ASSERT_EQ(RegSetValueEx(Key(u"TRIX"), u"Label", 0, REG_SZ, unterminated.data(), 4), ERROR_SUCCESS);
  CFieldValueList inputs = DefaultInputs();
  EXPECT_EQ(LoadColumnInputs(kBase, u"TRIX", inputs), 1);
  EXPECT_EQ(inputs.GetAt(kLabel).Text(), u"none");
}

TEST_F(ColumnInputsStore, AnExpandableTextLoads) {
  Store(u"TRIX", "Label", REG_EXPAND_SZ, Bytes{'%', 'H', '%', 0});
  CFieldValueList inputs = DefaultInputs();
  EXPECT_EQ(LoadColumnInputs(kBase, u"TRIX", inputs), 1);
  // REG_EXPAND_SZ loads like REG_SZ, and the text stays literal with no expansion of %H%.
  EXPECT_EQ(inputs.GetAt(kLabel).Text(), u"%H%");
}

// Registry value names ignore case, so "Length" and "LENGTH" write one value. The second input's 8
// overwrites the first's 5, and both inputs load 8.
TEST_F(ColumnInputsStore, NamesThatDifferInCaseShareOneValue) {
  CFieldValueList inputs;
  inputs.Add(MakeIntValue(u"Length", nullptr, 5));
  inputs.Add(MakeIntValue(u"LENGTH", nullptr, 8));
  ASSERT_EQ(SaveColumnInputs(kBase, u"ADX", inputs), 1);

  CFieldValueList loaded;
  loaded.Add(MakeIntValue(u"Length", nullptr, 0));
  loaded.Add(MakeIntValue(u"LENGTH", nullptr, 0));
  ASSERT_EQ(LoadColumnInputs(kBase, u"adx", loaded), 1);  // key names ignore case as well
  EXPECT_EQ(loaded.GetAt(0).IntValue(), 8);
  EXPECT_EQ(loaded.GetAt(1).IntValue(), 8);
}

TEST_F(ColumnInputsStore, UnnamedInputsAreNeitherWrittenNorRead) {
  CFieldValueList inputs;
  inputs.Add(MakeIntValue(u"", nullptr, 5));
  inputs.Add(MakeIntValue(nullptr, nullptr, 6));
  ASSERT_EQ(SaveColumnInputs(kBase, u"Ulcer Index", inputs), 1);
  // Saving answers 1 but skips unnamed inputs. WriteColumnInput answers 0, and enumerating index 0
  // finds no values in the key.
  EXPECT_EQ(WriteColumnInput(Key(u"Ulcer Index"), inputs.GetAt(0)), 0);
  DWORD count = 0;
  DWORD nameChars = 64;
  char name[64];
  EXPECT_EQ(RegEnumValue(Key(u"Ulcer Index"), count, name, &nameChars, nullptr, nullptr, nullptr, nullptr),
            ERROR_NO_MORE_ITEMS);

  Store(u"Ulcer Index", "", REG_DWORD, LittleEndian(77, 4));  // the key's default value
  CFieldValueList loaded = inputs;
  // The key's default value, whose name is empty, is not read into unnamed inputs; they keep 5 and
  // 6.
  EXPECT_EQ(LoadColumnInputs(kBase, u"Ulcer Index", loaded), 1);
  EXPECT_EQ(loaded.GetAt(0).IntValue(), 5);
  EXPECT_EQ(loaded.GetAt(1).IntValue(), 6);
}

TEST_F(ColumnInputsStore, AKeyThatCannotBeCreatedAnswersZero) {
  // Filling user.reg in the temporary folder with text that is not a registry file makes creating
  // the column key fail, so SaveColumnInputs answers 0.
  WriteWholeFile(folder_.Path() / "user.reg", "this is no registry file\n");
  const CFieldValueList inputs = DefaultInputs();
  EXPECT_EQ(SaveColumnInputs(kBase, u"Parabolic", inputs), 0);
}

}  // namespace
