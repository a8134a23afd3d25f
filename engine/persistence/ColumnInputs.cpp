/*
 * Loads and saves a column's inputs as named values under one registry key per column: the base
 * path plus the column's name, under HKEY_CURRENT_USER. LoadColumnInputs and SaveColumnInputs open
 * or create that key and pass each input to ReadColumnInput or WriteColumnInput. Those choose the
 * storage form by the input's field type: ints, choices and bools as DWORDs, doubles as eight
 * little-endian bytes of REG_BINARY, texts as zero-ended UTF-8 REG_SZ, and blobs as REG_BINARY. A
 * value that is missing, or has the wrong type or size, leaves the input as it was, so the
 * column's defaults stand.
 */
#include "engine/persistence/ColumnInputs.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "columns/base/IndicatorColumnBase.h"
#include "platform/text/Strings.h"

using plat::BYTE;
using plat::DWORD;
using plat::HKEY;

namespace {

// Registry names and texts travel in the narrow form, which the registry keeps as UTF-8.
std::string KeyPath(std::u16string_view basePath, std::u16string_view columnName) {
  // Example: base path A and column name B give the key path A\B.
  std::u16string path(basePath);
  path += u'\\';
  path += columnName;
  return plat::Utf16ToUtf8(path);
}

std::string ValueName(const CFieldValue& input) { return plat::Utf16ToUtf8(input.Name()); }

template <std::size_t N>
std::uint64_t FromLittleEndian(const std::array<BYTE, N>& bytes) {
  std::uint64_t value = 0;
  // Walks from the last byte down, so bytes[0] ends up least significant: {0x34, 0x12, 0, 0} gives
  // 0x1234.
  for (std::size_t i = N; i-- > 0;) value = (value << 8) | bytes[i];
  return value;
}

template <std::size_t N>
std::array<BYTE, N> ToLittleEndian(std::uint64_t value) {
  std::array<BYTE, N> bytes{};
  // Byte i takes bits 8i to 8i+7, the inverse of FromLittleEndian, so a value written and read
  // back is the same whatever the host's byte order.
  for (std::size_t i = 0; i < N; ++i) bytes[i] = static_cast<BYTE>(value >> (8 * i));
  return bytes;
}

// The type and size of a stored value; false when it is missing.
bool QueryShape(HKEY hKey, const std::string& name, DWORD& type, DWORD& size) {
  type = 0;
  size = 0;
  // With no buffer given, the query reports only the type and the byte size.
  return plat::RegQueryValueEx(hKey, name.c_str(), nullptr, &type, nullptr, &size) == plat::ERROR_SUCCESS;
}

// Reads a value that must be of the given type and exactly N bytes long: a shorter or longer value
// would only fill part of the slot, so it is refused whole.
template <std::size_t N>
bool QueryExact(HKEY hKey, const std::string& name, DWORD wantedType, std::array<BYTE, N>& bytes) {
  DWORD type = 0;
  DWORD size = static_cast<DWORD>(N);
  // A stored value longer than N does not fit the buffer, so this call fails and the read is
  // refused.
  if (plat::RegQueryValueEx(hKey, name.c_str(), nullptr, &type, bytes.data(), &size) != plat::ERROR_SUCCESS) {
    return false;
  }
  // A shorter value succeeds in the call but is caught here by the size check.
  return type == wantedType && size == N;
}

bool QueryDword(HKEY hKey, const std::string& name, std::uint32_t& value) {
  std::array<BYTE, 4> bytes{};
  if (!QueryExact(hKey, name, plat::REG_DWORD, bytes)) return false;
  value = static_cast<std::uint32_t>(FromLittleEndian(bytes));
  return true;
}

// The bytes of a value of one of the given types, of any length.
bool QueryBytes(HKEY hKey, const std::string& name, std::initializer_list<DWORD> types, std::vector<BYTE>& bytes) {
  DWORD type = 0;
  DWORD size = 0;
  // The first query learns the size, so the buffer can be sized before the bytes are read.
  if (!QueryShape(hKey, name, type, size)) return false;
  bool typeOk = false;
  for (DWORD wanted : types) typeOk = typeOk || type == wanted;
  if (!typeOk) return false;
  bytes.assign(size + 1, 0);  // one byte of room beyond the announced size
  DWORD read = size;
  // The value can change between the two queries. A value that has grown makes this call fail, and
  // the type is checked again below.
  if (plat::RegQueryValueEx(hKey, name.c_str(), nullptr, &type, bytes.data(), &read) != plat::ERROR_SUCCESS) {
    return false;
  }
  typeOk = false;
  for (DWORD wanted : types) typeOk = typeOk || type == wanted;
  if (!typeOk) return false;
  // Trims the buffer to the byte count actually read.
  bytes.resize(read);
  return true;
}

// Loaded values replace the input's slot without change flags, as the column's defaults have none.
int ReadInt(HKEY hKey, const std::string& name, CFieldValue& input) {
  std::uint32_t stored = 0;
  if (!QueryDword(hKey, name, stored)) return 0;
  // The DWORD's bits are taken as a signed int, matching WriteColumnInput's cast: -5 is stored as
  // 0xFFFFFFFB and comes back as -5.
  input = MakeIntValue(input.Name(), input.Description(), static_cast<std::int32_t>(stored), input.Format());
  return 1;
}

int ReadDouble(HKEY hKey, const std::string& name, CFieldValue& input) {
  std::array<BYTE, 8> bytes{};
  if (!QueryExact(hKey, name, plat::REG_BINARY, bytes)) return 0;
  const double stored = std::bit_cast<double>(FromLittleEndian(bytes));
  if (std::isnan(stored)) return 0;  // no input means "not a number"; a NaN is damage
  input = MakeDoubleValue(input.Name(), input.Description(), stored, input.Format());
  return 1;
}

int ReadChoice(HKEY hKey, const std::string& name, CFieldValue& input) {
  std::uint32_t stored = 0;
  if (!QueryDword(hKey, name, stored)) return 0;
  const auto index = static_cast<std::int32_t>(stored);
  // -1 is "nothing chosen"; any other index must name one of the offered choices.
  if (index < -1 || index >= input.Choices().Count()) return 0;
  CChoiceList choices = input.Choices();
  choices.SetCurrent(index);
  input = MakeChoiceValue(input.Name(), input.Description(), choices);
  return 1;
}

int ReadBool(HKEY hKey, const std::string& name, CFieldValue& input) {
  std::uint32_t stored = 0;
  if (!QueryDword(hKey, name, stored)) return 0;
  // Any nonzero DWORD loads as true.
  input = MakeBoolValue(input.Name(), input.Description(), stored != 0);
  return 1;
}

int ReadString(HKEY hKey, const std::string& name, CFieldValue& input) {
  std::vector<BYTE> bytes;
  if (!QueryBytes(hKey, name, {plat::REG_SZ, plat::REG_EXPAND_SZ}, bytes)) return 0;
  if (bytes.empty() || bytes.back() != 0) return 0;                     // a text must end in its zero byte
  const std::string text(reinterpret_cast<const char*>(bytes.data()));  // up to the first zero
  CFieldValue loaded(input.Name(), input.Description(), FIELD_TYPE_STRING, input.Format());
  loaded.SetString(plat::Utf8ToUtf16(text));
  input = loaded;
  return 1;
}

int ReadBlob(HKEY hKey, const std::string& name, CFieldValue& input) {
  std::vector<BYTE> bytes;
  if (!QueryBytes(hKey, name, {plat::REG_BINARY}, bytes)) return 0;
  CFieldValue loaded(input.Name(), input.Description(), FIELD_TYPE_BLOB, input.Format());
  // A blob of any length, zero included, is taken as it stands.
  loaded.SetBlob(bytes.data(), bytes.size());
  input = loaded;
  return 1;
}

int SetValue(HKEY hKey, const std::string& name, DWORD type, const BYTE* data, std::size_t size) {
  return plat::RegSetValueEx(hKey, name.c_str(), 0, type, data, static_cast<DWORD>(size)) == plat::ERROR_SUCCESS ? 1
                                                                                                                 : 0;
}

int SetDword(HKEY hKey, const std::string& name, std::uint32_t value) {
  const auto bytes = ToLittleEndian<4>(value);
  return SetValue(hKey, name, plat::REG_DWORD, bytes.data(), bytes.size());
}

}  // namespace

int ReadColumnInput(HKEY hKey, CFieldValue& input) {
  // An unnamed input has no value name to look up, so nothing is read and the input keeps its
  // value.
  if (input.Name() == nullptr || input.Name()[0] == u'\0') return 0;
  const std::string name = ValueName(input);
  switch (input.Type()) {
    case FIELD_TYPE_INT:
      return ReadInt(hKey, name, input);
    case FIELD_TYPE_DOUBLE:
      return ReadDouble(hKey, name, input);
    case FIELD_TYPE_CHOICE:
      return ReadChoice(hKey, name, input);
    case FIELD_TYPE_STRING:
      return ReadString(hKey, name, input);
    case FIELD_TYPE_BOOL:
      return ReadBool(hKey, name, input);
    case FIELD_TYPE_BLOB:
      return ReadBlob(hKey, name, input);
    default:
      return 0;
  }
}

int WriteColumnInput(HKEY hKey, const CFieldValue& input) {
  if (input.Name() == nullptr || input.Name()[0] == u'\0') return 0;
  const std::string name = ValueName(input);
  switch (input.Type()) {
    case FIELD_TYPE_INT:
      // The int's bits are written unchanged as a DWORD, and ReadInt casts them back to signed.
      return SetDword(hKey, name, static_cast<std::uint32_t>(input.IntValue()));
    case FIELD_TYPE_DOUBLE: {
      // The double's exact bit pattern is stored, so a NaN written here is refused on reading.
      const auto bytes = ToLittleEndian<8>(std::bit_cast<std::uint64_t>(input.DoubleValue()));
      return SetValue(hKey, name, plat::REG_BINARY, bytes.data(), bytes.size());
    }
    case FIELD_TYPE_CHOICE:
      return SetDword(hKey, name, static_cast<std::uint32_t>(input.Choices().Current()));
    case FIELD_TYPE_STRING: {
      const std::string text = plat::Utf16ToUtf8(input.Text());
      // Adding 1 to the size stores the terminating zero that ReadString requires.
      return SetValue(hKey, name, plat::REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), text.size() + 1);
    }
    case FIELD_TYPE_BOOL:
      return SetDword(hKey, name, input.BoolValue() ? 1 : 0);
    case FIELD_TYPE_BLOB:
      return SetValue(hKey, name, plat::REG_BINARY, input.Blob().data(), input.Blob().size());
    default:
      return 0;
  }
}

int LoadColumnInputs(std::u16string_view basePath, std::u16string_view columnName, CFieldValueList& inputs) {
  HKEY hKey = nullptr;
  if (plat::RegOpenKeyEx(plat::HKEY_CURRENT_USER, KeyPath(basePath, columnName).c_str(), 0, plat::KEY_READ, &hKey) !=
      plat::ERROR_SUCCESS) {
    return 0;
  }
  // Each input's result is ignored: an input that fails keeps its current value, and the call
  // still returns 1 once the key is open.
  for (CFieldValue& input : inputs) ReadColumnInput(hKey, input);
  plat::RegCloseKey(hKey);
  return 1;
}

int LoadColumnInputs(std::u16string_view basePath, CIndicatorColumnBase& column) {
  // Reads into the column's own input list in place.
  return LoadColumnInputs(basePath, column.GetName(), *column.GetInputs());
}

int SaveColumnInputs(std::u16string_view basePath, std::u16string_view columnName, const CFieldValueList& inputs) {
  HKEY hKey = nullptr;
  // Creates the key when it is missing and opens it when present. Values already stored there for
  // names not in the list stay.
  if (plat::RegCreateKeyEx(plat::HKEY_CURRENT_USER, KeyPath(basePath, columnName).c_str(), 0, nullptr,
                           plat::REG_OPTION_NON_VOLATILE, plat::KEY_READ | plat::KEY_WRITE, nullptr, &hKey,
                           nullptr) != plat::ERROR_SUCCESS) {
    return 0;
  }
  // As with loading, a failed write of one input does not stop the others or change the result.
  for (const CFieldValue& input : inputs) WriteColumnInput(hKey, input);
  plat::RegCloseKey(hKey);
  return 1;
}

int SaveColumnInputs(std::u16string_view basePath, CIndicatorColumnBase& column) {
  return SaveColumnInputs(basePath, column.GetName(), *column.GetInputs());
}
