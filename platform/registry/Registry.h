#pragma once
// The registry: keys with typed values under two roots, HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE,
// reached through the calls Win32 code knows. Each root lives in a text file of the ".reg" layout
// in the registry folder: "user.reg" and "machine.reg". Key and value names ignore case.
//
// Every call comes in two forms: names as UTF-8 (char) or as UTF-16 (char16_t). String data
// (REG_SZ, REG_EXPAND_SZ, REG_MULTI_SZ) is kept as UTF-16; the UTF-8 form converts it both ways and
// counts its sizes in UTF-8 bytes, as the narrow Win32 calls do with the ANSI code page.
//
// Every change is saved at once (see RegistryStore). A registry file that cannot be understood is
// still read as far as it can be, but no change is saved over it: writes answer ERROR_BADDB and
// RegLastFailureText() names the file and the line.

#include <filesystem>
#include <string>

#include "platform/registry/RegistryCodes.h"
#include "platform/registry/RegistryTree.h"

namespace plat {

struct RegistryKeyHandle;
using HKEY = RegistryKeyHandle*;
using PHKEY = HKEY*;

inline const HKEY HKEY_CURRENT_USER = reinterpret_cast<HKEY>(std::uintptr_t{0x80000001});
inline const HKEY HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(std::uintptr_t{0x80000002});

// The folder of the registry files: the one set by SetRegistryFolder, else the settings folder
// (ConfigFolder: $XDG_CONFIG_HOME/Korvane, else the home folder's .config/Korvane); empty when there
// is none.
std::filesystem::path RegistryFolder();
// Points the registry at another folder (tests); an empty path returns to the default. Keys opened
// before stay with the folder they were opened in.
void SetRegistryFolder(const std::filesystem::path& folder);
// The file that holds a root key; empty for any other handle, and when there is no folder for the
// files (this user has no home folder): the registry is then neither read nor saved.
std::filesystem::path RegistryFile(HKEY root);
// What is wrong with a root's file (with its name and line), or empty when it reads whole.
std::string RegStoreProblem(HKEY root);
// The detailed text of this thread's last registry failure that had one (damaged file, failed save).
std::string RegLastFailureText();

// subKey is a path of names separated by '\\'. samDesired is KEY_READ, KEY_WRITE, KEY_ALL_ACCESS or
// a combination of the single rights. keyClass, security and lastWriteTime are not kept.
LONG RegCreateKeyEx(HKEY key, const char* subKey, DWORD reserved, char* keyClass, DWORD options, REGSAM samDesired,
                    const void* security, PHKEY result, DWORD* disposition);
LONG RegCreateKeyEx(HKEY key, const char16_t* subKey, DWORD reserved, char16_t* keyClass, DWORD options,
                    REGSAM samDesired, const void* security, PHKEY result, DWORD* disposition);
LONG RegOpenKeyEx(HKEY key, const char* subKey, DWORD options, REGSAM samDesired, PHKEY result);
LONG RegOpenKeyEx(HKEY key, const char16_t* subKey, DWORD options, REGSAM samDesired, PHKEY result);
LONG RegCloseKey(HKEY key);

// A null or empty value name is the key's default value.
LONG RegQueryValueEx(HKEY key, const char* valueName, DWORD* reserved, DWORD* type, BYTE* data, DWORD* dataSize);
LONG RegQueryValueEx(HKEY key, const char16_t* valueName, DWORD* reserved, DWORD* type, BYTE* data,
                     DWORD* dataSize);
LONG RegSetValueEx(HKEY key, const char* valueName, DWORD reserved, DWORD type, const BYTE* data, DWORD dataSize);
LONG RegSetValueEx(HKEY key, const char16_t* valueName, DWORD reserved, DWORD type, const BYTE* data,
                   DWORD dataSize);
LONG RegDeleteValue(HKEY key, const char* valueName);
LONG RegDeleteValue(HKEY key, const char16_t* valueName);
// Deletes a key that has no sub-keys (ERROR_ACCESS_DENIED when it has some).
LONG RegDeleteKey(HKEY key, const char* subKey);
LONG RegDeleteKey(HKEY key, const char16_t* subKey);

// Sub-keys in name order. nameChars: in, the buffer size in characters with the terminator; out, the
// name's length without it.
LONG RegEnumKeyEx(HKEY key, DWORD index, char* name, DWORD* nameChars, DWORD* reserved, char* keyClass,
                  DWORD* classChars, void* lastWriteTime);
LONG RegEnumKeyEx(HKEY key, DWORD index, char16_t* name, DWORD* nameChars, DWORD* reserved, char16_t* keyClass,
                  DWORD* classChars, void* lastWriteTime);
// Values in the order they were first set.
LONG RegEnumValue(HKEY key, DWORD index, char* name, DWORD* nameChars, DWORD* reserved, DWORD* type, BYTE* data,
                  DWORD* dataSize);
LONG RegEnumValue(HKEY key, DWORD index, char16_t* name, DWORD* nameChars, DWORD* reserved, DWORD* type,
                  BYTE* data, DWORD* dataSize);

}  // namespace plat
