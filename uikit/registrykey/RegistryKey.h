#pragma once
// CRegistryKey: holds one open registry key and reads and writes its values: DWORDs, strings, raw
// bytes, and objects in their archive form (exactly the bytes their Serialize stores, with no header
// of this class's own). Each open goes below the key held and replaces it, so the root given at
// construction serves one open; after Close every open, read and write fails.
//
// A read-only object refuses Create and every write without asking the registry; deleting a value or
// a key still acts. Failures answer FALSE and leave the output arguments as they were; archive and
// memory errors while archiving are caught and answer FALSE too.

#include <cstdint>
#include <string>
#include <vector>

#include "uikit/docview/Collections.h"
#include "uikit/docview/Object.h"
#include "platform/registry/Registry.h"

using BOOL = int;
inline constexpr BOOL FALSE = 0;
inline constexpr BOOL TRUE = 1;
using DWORD = plat::DWORD;
using BYTE = plat::BYTE;

class CRegistryKey : public CObject {
 public:
  struct Rect {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const Rect&) const = default;
  };

  // The fixed buffers of the string and collection readers.
  static constexpr DWORD kStringBufferSize = 200;
  static constexpr DWORD kCollectionBufferSize = 4096;

  CRegistryKey(BOOL bLocalMachine, BOOL bReadOnly);
  ~CRegistryKey() override;
  CRegistryKey(const CRegistryKey&) = delete;
  CRegistryKey& operator=(const CRegistryKey&) = delete;

  BOOL Open(const std::string& subKey);
  BOOL OpenSubKey(const std::string& subKey);
  BOOL Create(const std::string& subKey);
  void Close();

  BOOL ValueExists(const std::string& name);
  BOOL DeleteValue(const std::string& name);
  // Deletes subKey below HKEY_LOCAL_MACHINE or HKEY_CURRENT_USER, whatever key the object holds.
  BOOL DeleteKey(const std::string& subKey, BOOL bLocalMachine);

  BOOL WriteDword(const std::string& name, DWORD value);
  // A value of up to 4 bytes of any type; missing high bytes read as zero.
  BOOL ReadDword(const std::string& name, DWORD& value);
  BOOL WriteString(const std::string& name, const std::string& text);
  // A value of up to 200 bytes; the text ends at its first zero or at the end of the bytes.
  BOOL ReadString(const std::string& name, std::string& text);
  BOOL WriteBinary(const std::string& name, const BYTE* data, DWORD count);
  BOOL ReadBinary(const std::string& name, std::vector<BYTE>& bytes);

  BOOL WriteObject(const std::string& name, CObject& object);
  BOOL ReadObject(const std::string& name, CObject& object);
  // Deletes the list's elements, then loads it.
  BOOL ReadObjectList(const std::string& name, CObList& list);

  // Through a 4096-byte buffer; only a REG_BINARY value is loaded (another type leaves the collection
  // as it was and answers TRUE). The string and byte arrays keep the number of elements they had.
  BOOL ReadStringList(const std::string& name, CStringList& list);
  BOOL ReadStringArray(const std::string& name, CStringArray& array);
  BOOL ReadByteArray(const std::string& name, CByteArray& array);
  BOOL ReadDwordArray(const std::string& name, CDWordArray& array);

  // A 32-bit element count followed by the 16-bit words.
  BOOL WriteWordArray(const std::string& name, const CWordArray& array);
  BOOL ReadWordArray(const std::string& name, CWordArray& array);
  // Left, top, right, bottom as four 32-bit integers.
  BOOL WriteRect(const std::string& name, const Rect& rect);
  BOOL ReadRect(const std::string& name, Rect& rect);
  // A DWORD array of x, y and three zeros.
  BOOL WritePoint(const std::string& name, DWORD x, DWORD y);
  BOOL ReadPoint(const std::string& name, DWORD& x, DWORD& y);

  plat::LONG LastResult() const { return m_lLastResult; }
  DWORD LastType() const { return m_dwLastType; }
  DWORD LastSize() const { return m_dwLastSize; }
  const std::string& Path() const { return m_strPath; }
  bool IsOpen() const { return m_hKey != nullptr; }

 private:
  BOOL OpenBelow(const std::string& subKey);
  void Hold(plat::HKEY key);
  BOOL Query(const std::string& name, DWORD& type, BYTE* data, DWORD& size);
  BOOL Set(const std::string& name, DWORD type, const BYTE* data, DWORD size);
  BOOL Record(plat::LONG result, DWORD type, DWORD size);
  // Runs an archive over bytes, loading or storing; archive and memory errors answer FALSE.
  template <typename Body>
  BOOL Archived(Body&& body);
  BOOL WriteArchived(const std::string& name, const std::function<void(CArchive&)>& store);
  BOOL ReadArchived(const std::string& name, const std::function<void(CArchive&)>& load);
  template <typename Collection, typename Resize>
  BOOL ReadThroughFixedBuffer(const std::string& name, Collection& collection, Resize resize);

  plat::LONG m_lLastResult = plat::ERROR_SUCCESS;
  DWORD m_dwLastType = 0;
  DWORD m_dwLastSize = 0;
  plat::HKEY m_hKey;
  std::string m_strPath;
  BOOL m_bReadOnly;
};
