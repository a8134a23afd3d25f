// One held registry key: DWORDs, strings, bytes and archived objects read and written.

#include "uikit/registrykey/RegistryKey.h"

#include <cstring>
#include <limits>
#include <new>

using namespace plat;

namespace {

bool IsRoot(HKEY key) { return key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE; }

constexpr REGSAM kReadOnlyAccess = KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS | KEY_NOTIFY;

// Byte 0 is the lowest: the bytes 34 12 00 00 give 0x1234.
DWORD LittleEndianDword(const BYTE* bytes) {
  return static_cast<DWORD>(bytes[0]) | static_cast<DWORD>(bytes[1]) << 8 | static_cast<DWORD>(bytes[2]) << 16 |
         static_cast<DWORD>(bytes[3]) << 24;
}

}  // namespace

CRegistryKey::CRegistryKey(BOOL bLocalMachine, BOOL bReadOnly)
    : m_hKey(bLocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER), m_bReadOnly(bReadOnly) {}

CRegistryKey::~CRegistryKey() { Close(); }

// Closes the handle it replaces, so the object owns at most one opened key at a time; the new key
// may be null (after Close) or a root.
void CRegistryKey::Hold(HKEY key) {
  // The two roots the constructor can hold are predefined handles rather than opened ones, so they
  // are never passed to RegCloseKey.
  if (m_hKey && !IsRoot(m_hKey)) RegCloseKey(m_hKey);
  m_hKey = key;
}

void CRegistryKey::Close() { Hold(nullptr); }

// Each registry call goes through here, so LastResult, LastType and LastSize describe the latest
// one; the answer is TRUE only for ERROR_SUCCESS.
BOOL CRegistryKey::Record(LONG result, DWORD type, DWORD size) {
  m_lLastResult = result;
  m_dwLastType = type;
  m_dwLastSize = size;
  return result == ERROR_SUCCESS;
}

BOOL CRegistryKey::OpenBelow(const std::string& subKey) {
  HKEY opened = nullptr;
  // Opens relative to the key now held; on failure the held key stays as it was and only the
  // result is recorded.
  const LONG result = RegOpenKeyEx(m_hKey, subKey.c_str(), 0, m_bReadOnly ? kReadOnlyAccess : KEY_ALL_ACCESS, &opened);
  if (result == ERROR_SUCCESS) Hold(opened);
  return Record(result, 0, 0);
}

BOOL CRegistryKey::Open(const std::string& subKey) {
  // The path is stored even when the open fails; OpenSubKey leaves it alone.
  m_strPath = subKey;
  return OpenBelow(subKey);
}

BOOL CRegistryKey::OpenSubKey(const std::string& subKey) { return OpenBelow(subKey); }

BOOL CRegistryKey::Create(const std::string& subKey) {
  // Refused before any registry call, so LastResult still holds the previous call's result.
  if (m_bReadOnly) return FALSE;
  HKEY created = nullptr;
  // RegCreateKeyEx also opens a key that exists already, so Create on an existing key succeeds and
  // holds it.
  const LONG result = RegCreateKeyEx(m_hKey, subKey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                                     nullptr, &created, nullptr);
  if (result == ERROR_SUCCESS) Hold(created);
  return Record(result, 0, 0);
}

BOOL CRegistryKey::ValueExists(const std::string& name) {
  DWORD type = 0;
  // Null data and size ask only for the type, so the size of the value does not matter here.
  const LONG result = RegQueryValueEx(m_hKey, name.c_str(), nullptr, &type, nullptr, nullptr);
  return Record(result, result == ERROR_SUCCESS ? type : 0, 0);
}

BOOL CRegistryKey::DeleteValue(const std::string& name) {
  // A writable object, or one with no key (where the call fails and is recorded), deletes through
  // the held handle.
  if (!m_bReadOnly || !m_hKey) return Record(RegDeleteValue(m_hKey, name.c_str()), 0, 0);
  // A read-only object holds its key without the right to change it: deleting asks for that right.
  HKEY writable = nullptr;
  // An empty subkey name reopens the held key itself, now with KEY_SET_VALUE; that extra handle is
  // closed right after the delete.
  LONG result = RegOpenKeyEx(m_hKey, "", 0, KEY_SET_VALUE, &writable);
  if (result == ERROR_SUCCESS) {
    result = RegDeleteValue(writable, name.c_str());
    RegCloseKey(writable);
  }
  return Record(result, 0, 0);
}

BOOL CRegistryKey::DeleteKey(const std::string& subKey, BOOL bLocalMachine) {
  // Goes through a root rather than the held key, so it works even after Close.
  return Record(RegDeleteKey(bLocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER, subKey.c_str()), 0, 0);
}

BOOL CRegistryKey::Query(const std::string& name, DWORD& type, BYTE* data, DWORD& size) {
  type = 0;
  // On ERROR_MORE_DATA the registry puts the needed size into size, which is recorded, and the
  // call still answers FALSE.
  const LONG result = RegQueryValueEx(m_hKey, name.c_str(), nullptr, &type, data, &size);
  return Record(result, type, size);
}

BOOL CRegistryKey::Set(const std::string& name, DWORD type, const BYTE* data, DWORD size) {
  return Record(RegSetValueEx(m_hKey, name.c_str(), 0, type, data, size), type, size);
}

BOOL CRegistryKey::WriteDword(const std::string& name, DWORD value) {
  if (m_bReadOnly) return FALSE;
  // Stored little-endian by hand: 0x12345678 becomes 78 56 34 12, which LittleEndianDword turns
  // back.
  const BYTE bytes[4] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8), static_cast<BYTE>(value >> 16),
                         static_cast<BYTE>(value >> 24)};
  return Set(name, REG_DWORD, bytes, sizeof bytes);
}

BOOL CRegistryKey::ReadDword(const std::string& name, DWORD& value) {
  BYTE bytes[4] = {0, 0, 0, 0};
  // A value longer than 4 bytes fails with ERROR_MORE_DATA and leaves value unchanged.
  DWORD type = 0, size = sizeof bytes;
  if (!Query(name, type, bytes, size)) return FALSE;
  value = LittleEndianDword(bytes);
  return TRUE;
}

BOOL CRegistryKey::WriteString(const std::string& name, const std::string& text) {
  if (m_bReadOnly) return FALSE;
  // Keeps text.size() + 1, the length with its terminating zero, inside a DWORD; "abc" is written
  // as 4 bytes.
  if (text.size() >= std::numeric_limits<DWORD>::max()) return FALSE;
  return Set(name, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), static_cast<DWORD>(text.size() + 1));
}

BOOL CRegistryKey::ReadString(const std::string& name, std::string& text) {
  char buffer[kStringBufferSize] = {};
  DWORD type = 0, size = sizeof buffer;
  if (!Query(name, type, reinterpret_cast<BYTE*>(buffer), size)) return FALSE;
  // strnlen is bounded by the size read, so "abc" stored as 4 bytes reads back as 3 characters,
  // and a 200-byte value with no zero keeps all 200.
  text.assign(buffer, ::strnlen(buffer, size));
  return TRUE;
}

BOOL CRegistryKey::WriteBinary(const std::string& name, const BYTE* data, DWORD count) {
  if (m_bReadOnly) return FALSE;
  return Set(name, REG_BINARY, data, count);
}

BOOL CRegistryKey::ReadBinary(const std::string& name, std::vector<BYTE>& bytes) {
  DWORD type = 0, size = 0;
  // The first query, with no buffer, only learns the size; the second reads into a vector of that
  // size.
  if (!Query(name, type, nullptr, size)) return FALSE;
  std::vector<BYTE> read(size);
  if (!Query(name, type, read.data(), size)) return FALSE;
  // The second query reports the bytes actually written, and the vector is cut to that count.
  read.resize(size);
  bytes = std::move(read);
  return TRUE;
}

template <typename Body>
BOOL CRegistryKey::Archived(Body&& body) {
  // Only these two exception types become FALSE; any other exception leaves the call.
  try {
    return body();
  } catch (const CArchiveException&) {
    return FALSE;
  } catch (const std::bad_alloc&) {
    return FALSE;
  }
}

BOOL CRegistryKey::WriteArchived(const std::string& name, const std::function<void(CArchive&)>& store) {
  if (m_bReadOnly) return FALSE;
  return Archived([&] {
    CMemFile file;
    CArchive ar(file, CArchive::store, 4096);
    store(ar);
    // Flush and Close push the archive's 4096-byte buffer into the memory file; reading Bytes
    // before them could miss its tail.
    ar.Flush();
    ar.Close();
    const std::vector<BYTE>& bytes = file.Bytes();
    // A buffer longer than a DWORD can express is refused before the narrowing cast.
    if (bytes.size() > std::numeric_limits<DWORD>::max()) return FALSE;
    return Set(name, REG_BINARY, bytes.data(), static_cast<DWORD>(bytes.size()));
  });
}

BOOL CRegistryKey::ReadArchived(const std::string& name, const std::function<void(CArchive&)>& load) {
  std::vector<BYTE> bytes;
  // A missing value fails here, before load runs.
  if (!ReadBinary(name, bytes)) return FALSE;
  return Archived([&] {
    // load reads from the value's bytes in memory, so short or damaged data surfaces as a
    // CArchiveException that Archived turns into FALSE.
    CMemFile file(std::move(bytes));
    CArchive ar(file, CArchive::load, 4096);
    load(ar);
    return TRUE;
  });
}

BOOL CRegistryKey::WriteObject(const std::string& name, CObject& object) {
  return WriteArchived(name, [&](CArchive& ar) { object.Serialize(ar); });
}

BOOL CRegistryKey::ReadObject(const std::string& name, CObject& object) {
  return ReadArchived(name, [&](CArchive& ar) { object.Serialize(ar); });
}

BOOL CRegistryKey::ReadObjectList(const std::string& name, CObList& list) {
  list.RemoveAll();
  return ReadObject(name, list);
}

// The collection is loaded into a new one and handed over only when the whole value was read: a
// damaged value must not wipe what the caller holds (often its defaults).
template <typename Collection, typename Resize>
BOOL CRegistryKey::ReadThroughFixedBuffer(const std::string& name, Collection& collection, Resize resize) {
  // A value longer than 4096 bytes fails the query with ERROR_MORE_DATA and leaves the collection
  // alone.
  std::vector<BYTE> buffer(kCollectionBufferSize, 0);
  DWORD type = 0, size = kCollectionBufferSize;
  if (!Query(name, type, buffer.data(), size)) return FALSE;
  if (type != REG_BINARY) return TRUE;
  // Cut to the value's length so the archive does not read the buffer's trailing zeros as data.
  buffer.resize(size);
  return Archived([&] {
    Collection loaded;
    CMemFile file(std::move(buffer));
    CArchive ar(file, CArchive::load, 4096);
    loaded.Serialize(ar);
    // The resize hook runs on the new copy before it replaces the caller's collection.
    resize(loaded);
    collection = std::move(loaded);
    return TRUE;
  });
}

BOOL CRegistryKey::ReadStringList(const std::string& name, CStringList& list) {
  return ReadThroughFixedBuffer(name, list, [](CStringList&) {});
}

BOOL CRegistryKey::ReadStringArray(const std::string& name, CStringArray& array) {
  // An array of 3 that reads 5 stored strings keeps the first 3.
  const int before = array.GetSize();
  return ReadThroughFixedBuffer(name, array, [before](CStringArray& a) { a.SetSize(before); });
}

BOOL CRegistryKey::ReadByteArray(const std::string& name, CByteArray& array) {
  const int before = array.GetSize();
  return ReadThroughFixedBuffer(name, array, [before](CByteArray& a) { a.SetSize(before); });
}

BOOL CRegistryKey::ReadDwordArray(const std::string& name, CDWordArray& array) {
  return ReadThroughFixedBuffer(name, array, [](CDWordArray&) {});
}

BOOL CRegistryKey::WriteWordArray(const std::string& name, const CWordArray& array) {
  return WriteArchived(name, [&](CArchive& ar) {
    ar << static_cast<std::uint32_t>(array.GetSize());
    for (std::uint16_t word : array.Items()) ar << word;
  });
}

BOOL CRegistryKey::ReadWordArray(const std::string& name, CWordArray& array) {
  return ReadArchived(name, [&](CArchive& ar) {
    std::uint32_t count = 0;
    ar >> count;
    // Multiplied in 64 bits so a huge stored count cannot wrap: 10 words need 20 bytes, and with
    // only 12 left the load stops before allocating.
    if (std::uint64_t{count} * 2 > ar.BytesLeft())
      throw CArchiveException(CArchiveException::endOfFile, "the word array ends early");
    CWordArray loaded;
    loaded.SetSize(static_cast<int>(count));
    for (std::uint32_t i = 0; i < count; ++i) ar >> loaded[static_cast<int>(i)];
    // Reached only after every word was read, so a short value leaves the caller's array
    // untouched.
    array = std::move(loaded);
  });
}

BOOL CRegistryKey::WriteRect(const std::string& name, const Rect& rect) {
  // 16 bytes in all, in the order ReadRect reads them back.
  return WriteArchived(name, [&](CArchive& ar) { ar << rect.left << rect.top << rect.right << rect.bottom; });
}

BOOL CRegistryKey::ReadRect(const std::string& name, Rect& rect) {
  // Read into a local so a failed load leaves rect unchanged.
  Rect read;
  if (!ReadArchived(name, [&](CArchive& ar) { ar >> read.left >> read.top >> read.right >> read.bottom; }))
    return FALSE;
  rect = read;
  return TRUE;
}

BOOL CRegistryKey::WritePoint(const std::string& name, DWORD x, DWORD y) {
  CDWordArray point;
  // Stored through CDWordArray's Serialize, so the value has that class's archive form rather than
  // bare numbers.
  for (DWORD value : {x, y, DWORD{0}, DWORD{0}, DWORD{0}}) point.Add(value);
  return WriteObject(name, point);
}

BOOL CRegistryKey::ReadPoint(const std::string& name, DWORD& x, DWORD& y) {
  CDWordArray point;
  // Only the first two elements are used; fewer than two fail and leave x and y unchanged.
  if (!ReadObject(name, point) || point.GetSize() < 2) return FALSE;
  x = point[0];
  y = point[1];
  return TRUE;
}
