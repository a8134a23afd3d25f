/*
 * Implements the registry calls over text-backed stores, one RegistryStore per root and file, so a
 * new registry folder gives new stores while the old ones stay in the table. A handle other than a
 * root is a heap RegistryKeyHandle holding its store, its key path and the access it was opened
 * with. The open set lets every call check a handle, and Resolve copies it so a concurrent
 * RegCloseKey does no harm. Reads take a snapshot and find the key by path each time; writes pass
 * a change function to Modify, which finds the key again on the content it changes. The char and
 * char16_t overloads share templates and differ only in converting names and string data between
 * UTF-8 and UTF-16.
 */
#include "platform/registry/Registry.h"

#include <errno.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <set>

#include "platform/registry/RegistryStore.h"
#include "platform/files/ConfigFolder.h"

namespace plat {

// path holds the names below the root and is empty for the root itself; access is what was asked
// for at open and is checked on each call.
struct RegistryKeyHandle {
  RegistryStore* store;
  std::vector<std::u16string> path;
  REGSAM access;
};

namespace {

// The failure text of the last Modify on this thread that gave one; a later success leaves it as
// it was.
thread_local std::string t_lastFailure;

// An empty folder means the settings folder from ConfigFolder() is used.
struct FolderSetting {
  std::mutex mutex;
  std::filesystem::path folder;
};

FolderSetting& Folder() {
  static FolderSetting setting;
  return setting;
}

struct StoreTable {
  std::mutex mutex;
  // By root and file: without a settings folder both roots have no file, and a store each.
  std::map<std::pair<std::uintptr_t, std::filesystem::path>, std::unique_ptr<RegistryStore>> stores;
};

struct HandleTable {
  std::mutex mutex;
  std::set<HKEY> open;
};

HandleTable& Handles() {
  static HandleTable table;
  return table;
}

// The two roots are fixed values, not entries of the open set.
bool IsRoot(HKEY key) { return key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE; }

// The file is found before the lock, from the folder as it is now; nothing in this file removes a
// store, so the reference answered stays valid.
RegistryStore& StoreFor(HKEY root) {
  static StoreTable table;
  const std::filesystem::path file = RegistryFile(root);
  std::lock_guard lock(table.mutex);
  auto& store = table.stores[{reinterpret_cast<std::uintptr_t>(root), file}];
  // The root name given to the store is the name its text is written under.
  if (!store) store = std::make_unique<RegistryStore>(file, root == HKEY_LOCAL_MACHINE ? u"HKEY_LOCAL_MACHINE" : u"HKEY_CURRENT_USER");
  return *store;
}

// A copy of what a handle stands for, taken under the table's lock so a concurrent close is harmless.
std::optional<RegistryKeyHandle> Resolve(HKEY key) {
  // Roots need no open: each call gets full access and an empty path.
  if (IsRoot(key)) return RegistryKeyHandle{&StoreFor(key), {}, KEY_ALL_ACCESS};
  HandleTable& table = Handles();
  std::lock_guard lock(table.mutex);
  if (!table.open.contains(key)) return std::nullopt;
  // The copy is made while still locked, so it stays usable after RegCloseKey deletes the handle.
  return *key;
}

HKEY NewHandle(RegistryKeyHandle contents) {
  HKEY handle = new RegistryKeyHandle(std::move(contents));
  HandleTable& table = Handles();
  std::lock_guard lock(table.mutex);
  table.open.insert(handle);
  return handle;
}

bool HasControlCharacter(std::u16string_view name) {
  return std::any_of(name.begin(), name.end(), [](char16_t c) { return c < 0x20 || c == 0x7F; });
}

// Splits a sub-key path into names; an empty path is the key itself.
LONG SplitPath(std::u16string_view subKey, std::vector<std::u16string>& parts) {
  if (subKey.empty()) return ERROR_SUCCESS;
  std::size_t start = 0;
  while (true) {
    const std::size_t slash = subKey.find(u'\\', start);
    const std::u16string_view name = subKey.substr(start, slash == std::u16string_view::npos ? subKey.npos : slash - start);
    // Two backslashes in a row or a trailing one give an empty name, which is refused.
    if (name.empty()) return ERROR_BAD_PATHNAME;
    // A control character would break the line layout of the saved file.
    if (name.size() > kMaxRegistryKeyNameLength || HasControlCharacter(name)) return ERROR_INVALID_PARAMETER;
    // Deeper keys would make a file that no reader takes back.
    if (parts.size() == kMaxRegistryKeyDepth) return ERROR_INVALID_PARAMETER;
    parts.emplace_back(name);
    if (slash == std::u16string_view::npos) return ERROR_SUCCESS;
    start = slash + 1;
  }
}

bool IsStringType(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

std::u16string ToU16(const char* text) { return Utf8ToUtf16(text ? std::string_view(text) : std::string_view()); }
std::u16string ToU16(const char16_t* text) { return text ? std::u16string(text) : std::u16string(); }

// What a caller of the given character width sees of a value's bytes.
std::vector<std::uint8_t> DataForCaller(const RegistryValue& value, bool narrow) {
  if (!narrow || !IsStringType(value.type)) return value.data;
  const std::string text = Utf16ToUtf8(RegistryDataAsUtf16(value.data));
  return {text.begin(), text.end()};
}

// A size of 0 stores no bytes and leaves data unread; a narrow caller's string data is taken as
// size bytes of UTF-8 and stored as UTF-16.
std::vector<std::uint8_t> DataFromCaller(DWORD type, const BYTE* data, DWORD size, bool narrow) {
  if (size == 0) return {};
  if (!narrow || !IsStringType(type)) return {data, data + size};
  return Utf16AsRegistryData(Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(data), size)));
}

// Hands bytes to a caller's buffer the registry's way: size only, too small, or copied.
LONG CopyData(const std::vector<std::uint8_t>& bytes, BYTE* data, DWORD* dataSize) {
  // data without dataSize is refused; with both null the call just succeeds. With data null the
  // needed size is written; a buffer too small gets the needed size and ERROR_MORE_DATA, so 6
  // bytes with *dataSize 4 set it to 6.
  if (data && !dataSize) return ERROR_INVALID_PARAMETER;
  if (!dataSize) return ERROR_SUCCESS;
  const DWORD needed = static_cast<DWORD>(bytes.size());
  if (data && *dataSize < needed) {
    *dataSize = needed;
    return ERROR_MORE_DATA;
  }
  if (data && needed) std::memcpy(data, bytes.data(), needed);
  *dataSize = needed;
  return ERROR_SUCCESS;
}

template <typename Char>
LONG CopyName(const std::u16string& name, Char* buffer, DWORD* chars) {
  if (!buffer || !chars) return ERROR_INVALID_PARAMETER;
  std::basic_string<Char> text;
  if constexpr (std::is_same_v<Char, char>)
    text = Utf16ToUtf8(name);
  else
    text = name;
  if (text.size() + 1 > *chars) return ERROR_MORE_DATA;
  std::copy(text.begin(), text.end(), buffer);
  buffer[text.size()] = Char{};
  *chars = static_cast<DWORD>(text.size());
  return ERROR_SUCCESS;
}

// A change of settings that could not be written (a lock another writer keeps, a full disk) is lost
// unless the user learns of it, and no window shows it: each one is said on standard error, naming the
// file and why (a lock kept: for how long it was waited for).
void SayWhenNotSaved(LONG result, const std::string& failure) {
  // Only ERROR_WRITE_FAULT with a failure text is said, with one write call to standard error
  // prefixed by the program's short name; its outcome is not checked.
  if (result != ERROR_WRITE_FAULT || failure.empty()) return;
  const std::string line = std::string(program_invocation_short_name) + ": " + failure + "\n";
  [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line.data(), line.size());
}

// Runs change through the store and keeps any failure text for RegLastFailureText on this thread.
LONG Modify(RegistryStore& store, const std::function<LONG(RegistryKeyNode&)>& change) {
  std::string failure;
  const LONG result = store.Modify(change, failure);
  if (!failure.empty()) t_lastFailure = failure;
  SayWhenNotSaved(result, failure);
  return result;
}

// The key a handle stands for in the current content of its file, or null when it was deleted.
const RegistryKeyNode* CurrentNode(const RegistryKeyHandle& key, RegistryStore::Snapshot& snapshot) {
  // Callers keep snapshot alive while they use the node found in it.
  snapshot = key.store->Read();
  return snapshot.root->Find(key.path);
}

// The handle of subKey below key, not yet looked up, and the handle of key itself. Fails when key is
// no open key or subKey is no relative path.
template <typename Char>
LONG SubKeyHandle(HKEY key, const Char* subKey, REGSAM sam, std::optional<RegistryKeyHandle>& parent,
                  RegistryKeyHandle& opened) {
  parent = Resolve(key);
  if (!parent) return ERROR_INVALID_HANDLE;
  // The new handle starts at the parent's path and takes the access asked for, not the parent's.
  opened = RegistryKeyHandle{parent->store, parent->path, sam};
  const std::u16string path = ToU16(subKey);
  // A leading backslash is refused because sub-key paths are relative.
  if (!path.empty() && path.front() == u'\\') return ERROR_BAD_PATHNAME;
  return SplitPath(path, opened.path);
}

template <typename Char>
LONG CreateKey(HKEY key, const Char* subKey, REGSAM sam, PHKEY result, DWORD* disposition) {
  if (!result) return ERROR_INVALID_PARAMETER;
  std::optional<RegistryKeyHandle> parent;
  RegistryKeyHandle opened{};
  if (LONG found = SubKeyHandle(key, subKey, sam, parent, opened); found != ERROR_SUCCESS) return found;

  RegistryStore::Snapshot snapshot;
  DWORD outcome = REG_OPENED_EXISTING_KEY;
  // An existing key is only opened, with no write and no access check; only a missing one needs
  // its parent to exist and to grant KEY_CREATE_SUB_KEY.
  if (!CurrentNode(opened, snapshot)) {
    if (!snapshot.root->Find(parent->path)) return ERROR_KEY_DELETED;
    if (!(parent->access & KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
    // Inside Modify the parent is looked up again, since the file may have changed since the
    // snapshot; each missing level is added, and outcome becomes REG_CREATED_NEW_KEY when any
    // level was missing.
    const LONG created = Modify(*parent->store, [&](RegistryKeyNode& root) {
      RegistryKeyNode* node = root.Find(parent->path);
      if (!node) return ERROR_KEY_DELETED;
      for (std::size_t i = parent->path.size(); i < opened.path.size(); ++i) {
        if (!node->FindChild(opened.path[i])) outcome = REG_CREATED_NEW_KEY;
        node = &node->AddChild(opened.path[i]);
      }
      return ERROR_SUCCESS;
    });
    if (created != ERROR_SUCCESS) return created;
  }
  if (disposition) *disposition = outcome;
  *result = NewHandle(std::move(opened));
  return ERROR_SUCCESS;
}

template <typename Char>
LONG OpenKey(HKEY key, const Char* subKey, REGSAM sam, PHKEY result) {
  if (!result) return ERROR_INVALID_PARAMETER;
  std::optional<RegistryKeyHandle> parent;
  RegistryKeyHandle opened{};
  if (LONG found = SubKeyHandle(key, subKey, sam, parent, opened); found != ERROR_SUCCESS) return found;
  RegistryStore::Snapshot snapshot;
  // A missing key under a present parent is ERROR_FILE_NOT_FOUND; a parent that is gone is
  // ERROR_KEY_DELETED.
  if (!CurrentNode(opened, snapshot)) return snapshot.root->Find(parent->path) ? ERROR_FILE_NOT_FOUND : ERROR_KEY_DELETED;
  *result = NewHandle(std::move(opened));
  return ERROR_SUCCESS;
}

// The current content of an open key, read into snapshot, when the key's handle grants access.
// Fails when key is no open key, the handle lacks the access, or the key has been deleted.
LONG ReadKey(HKEY key, REGSAM access, RegistryStore::Snapshot& snapshot, const RegistryKeyNode*& node) {
  auto handle = Resolve(key);
  if (!handle) return ERROR_INVALID_HANDLE;
  // The handle must hold at least one bit of access; the callers here pass one flag each.
  if (!(handle->access & access)) return ERROR_ACCESS_DENIED;
  node = CurrentNode(*handle, snapshot);
  return node ? ERROR_SUCCESS : ERROR_KEY_DELETED;
}

template <typename Char>
LONG QueryValue(HKEY key, const Char* valueName, DWORD* type, BYTE* data, DWORD* dataSize) {
  RegistryStore::Snapshot snapshot;
  const RegistryKeyNode* node = nullptr;
  if (LONG read = ReadKey(key, KEY_QUERY_VALUE, snapshot, node); read != ERROR_SUCCESS) return read;
  const RegistryValue* value = node->FindValue(ToU16(valueName));
  if (!value) return ERROR_FILE_NOT_FOUND;
  if (type) *type = value->type;
  // The char instantiation selects UTF-8 conversion of string data.
  return CopyData(DataForCaller(*value, std::is_same_v<Char, char>), data, dataSize);
}

template <typename Char>
LONG SetValue(HKEY key, const Char* valueName, DWORD type, const BYTE* data, DWORD dataSize) {
  auto handle = Resolve(key);
  if (!handle) return ERROR_INVALID_HANDLE;
  if (!(handle->access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
  // Null data is allowed only with size 0, which stores an empty value.
  if (!data && dataSize) return ERROR_INVALID_PARAMETER;
  const std::u16string name = ToU16(valueName);
  if (HasControlCharacter(name)) return ERROR_INVALID_PARAMETER;
  RegistryValue value{type, DataFromCaller(type, data, dataSize, std::is_same_v<Char, char>)};
  // Settings are often written again as they are: the file is left alone then.
  RegistryStore::Snapshot snapshot;
  // The comparison is made only when the read content had no problem; otherwise the value is
  // always written through Modify.
  if (const RegistryKeyNode* node = CurrentNode(*handle, snapshot); node && snapshot.problem.empty()) {
    const RegistryValue* current = node->FindValue(name);
    if (current && *current == value) return ERROR_SUCCESS;
  }
  // The key is found again inside Modify; if it was deleted meanwhile the answer is
  // ERROR_KEY_DELETED.
  return Modify(*handle->store, [&](RegistryKeyNode& root) {
    RegistryKeyNode* node = root.Find(handle->path);
    if (!node) return ERROR_KEY_DELETED;
    node->SetValue(name, std::move(value));
    return ERROR_SUCCESS;
  });
}

template <typename Char>
LONG DeleteValue(HKEY key, const Char* valueName) {
  auto handle = Resolve(key);
  if (!handle) return ERROR_INVALID_HANDLE;
  if (!(handle->access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
  const std::u16string name = ToU16(valueName);
  RegistryStore::Snapshot snapshot;
  const RegistryKeyNode* node = CurrentNode(*handle, snapshot);
  // Checked on a snapshot first so that a missing key or value costs no write; the change checks
  // again.
  if (!node) return ERROR_KEY_DELETED;
  if (!node->FindValue(name)) return ERROR_FILE_NOT_FOUND;
  return Modify(*handle->store, [&](RegistryKeyNode& root) {
    RegistryKeyNode* current = root.Find(handle->path);
    if (!current) return ERROR_KEY_DELETED;
    return current->RemoveValue(name) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
  });
}

template <typename Char>
LONG DeleteKey(HKEY key, const Char* subKey) {
  auto handle = Resolve(key);
  if (!handle) return ERROR_INVALID_HANDLE;
  std::vector<std::u16string> path = handle->path;
  const std::u16string text = ToU16(subKey);
  if (!text.empty() && text.front() == u'\\') return ERROR_BAD_PATHNAME;
  if (LONG split = SplitPath(text, path); split != ERROR_SUCCESS) return split;
  // An empty path is the root itself, as when subKey is empty on a root handle.
  if (path.empty()) return ERROR_ACCESS_DENIED;  // a root cannot be deleted
  const std::vector<std::u16string> parentPath(path.begin(), path.end() - 1);
  // Only a key without sub-keys may be removed: one with children gives ERROR_ACCESS_DENIED, a
  // missing one ERROR_FILE_NOT_FOUND.
  const auto removable = [&](const RegistryKeyNode& root) {
    const RegistryKeyNode* parent = root.Find(parentPath);
    const RegistryKeyNode* target = parent ? parent->FindChild(path.back()) : nullptr;
    if (!target) return ERROR_FILE_NOT_FOUND;
    return target->ChildCount() > 0 ? ERROR_ACCESS_DENIED : ERROR_SUCCESS;
  };
  // A doomed call is answered from what is read, without writing.
  if (LONG check = removable(*handle->store->Read().root); check != ERROR_SUCCESS) return check;
  return Modify(*handle->store, [&](RegistryKeyNode& root) {
    // Checked again on the content Modify works on, which may differ from what was read.
    if (LONG check = removable(root); check != ERROR_SUCCESS) return check;
    root.Find(parentPath)->RemoveChild(path.back());
    return ERROR_SUCCESS;
  });
}

template <typename Char>
LONG EnumKey(HKEY key, DWORD index, Char* name, DWORD* nameChars) {
  RegistryStore::Snapshot snapshot;
  const RegistryKeyNode* node = nullptr;
  if (LONG read = ReadKey(key, KEY_ENUMERATE_SUB_KEYS, snapshot, node); read != ERROR_SUCCESS) return read;
  // index counts from 0; a null child past the end ends the enumeration.
  const RegistryKeyNode* child = node->ChildAt(index);
  if (!child) return ERROR_NO_MORE_ITEMS;
  return CopyName(child->Name(), name, nameChars);
}

template <typename Char>
LONG EnumValue(HKEY key, DWORD index, Char* name, DWORD* nameChars, DWORD* type, BYTE* data, DWORD* dataSize) {
  RegistryStore::Snapshot snapshot;
  const RegistryKeyNode* node = nullptr;
  if (LONG read = ReadKey(key, KEY_QUERY_VALUE, snapshot, node); read != ERROR_SUCCESS) return read;
  const auto* entry = node->ValueAt(index);
  if (!entry) return ERROR_NO_MORE_ITEMS;
  // The name is copied first; if it does not fit, type and data are left untouched.
  if (LONG copied = CopyName(entry->first, name, nameChars); copied != ERROR_SUCCESS) return copied;
  if (type) *type = entry->second.type;
  return CopyData(DataForCaller(entry->second, std::is_same_v<Char, char>), data, dataSize);
}

}  // namespace

std::filesystem::path RegistryFolder() {
  FolderSetting& setting = Folder();
  {
    // The lock covers only the read of the set folder; ConfigFolder() is called outside it.
    std::lock_guard lock(setting.mutex);
    if (!setting.folder.empty()) return setting.folder;
  }
  return ConfigFolder();
}

void SetRegistryFolder(const std::filesystem::path& folder) {
  FolderSetting& setting = Folder();
  std::lock_guard lock(setting.mutex);
  // Affects later calls only: StoreFor looks up the file on each call, and handles opened before
  // keep their old store.
  setting.folder = folder;
}

std::filesystem::path RegistryFile(HKEY root) {
  // No folder (this user has no home folder) is no file: never a file in the current folder.
  const std::filesystem::path folder = RegistryFolder();
  if (folder.empty()) return {};
  if (root == HKEY_CURRENT_USER) return folder / "user.reg";
  if (root == HKEY_LOCAL_MACHINE) return folder / "machine.reg";
  // Any other key has no file.
  return {};
}

std::string RegStoreProblem(HKEY root) {
  if (!IsRoot(root)) return {};
  // Reads the store's current content to answer its problem text; a non-root key gets an empty
  // answer.
  return StoreFor(root).Read().problem;
}

// Per thread, and not cleared by later successes.
std::string RegLastFailureText() { return t_lastFailure; }

// The reserved, class, options and security arguments are ignored.
LONG RegCreateKeyEx(HKEY key, const char* subKey, DWORD, char*, DWORD, REGSAM samDesired, const void*, PHKEY result,
                    DWORD* disposition) {
  return CreateKey(key, subKey, samDesired, result, disposition);
}
LONG RegCreateKeyEx(HKEY key, const char16_t* subKey, DWORD, char16_t*, DWORD, REGSAM samDesired, const void*,
                    PHKEY result, DWORD* disposition) {
  return CreateKey(key, subKey, samDesired, result, disposition);
}
LONG RegOpenKeyEx(HKEY key, const char* subKey, DWORD, REGSAM samDesired, PHKEY result) {
  return OpenKey(key, subKey, samDesired, result);
}
LONG RegOpenKeyEx(HKEY key, const char16_t* subKey, DWORD, REGSAM samDesired, PHKEY result) {
  return OpenKey(key, subKey, samDesired, result);
}

LONG RegCloseKey(HKEY key) {
  // Roots are never freed, and closing one always succeeds.
  if (IsRoot(key)) return ERROR_SUCCESS;
  HandleTable& table = Handles();
  {
    std::lock_guard lock(table.mutex);
    // Only handles in the open set are deleted, so a second close of the same handle answers
    // ERROR_INVALID_HANDLE.
    if (table.open.erase(key) == 0) return ERROR_INVALID_HANDLE;
  }
  // Deleted outside the lock; calls that resolved the handle earlier work on their own copies.
  delete key;
  return ERROR_SUCCESS;
}

LONG RegQueryValueEx(HKEY key, const char* valueName, DWORD*, DWORD* type, BYTE* data, DWORD* dataSize) {
  return QueryValue(key, valueName, type, data, dataSize);
}
LONG RegQueryValueEx(HKEY key, const char16_t* valueName, DWORD*, DWORD* type, BYTE* data, DWORD* dataSize) {
  return QueryValue(key, valueName, type, data, dataSize);
}
LONG RegSetValueEx(HKEY key, const char* valueName, DWORD, DWORD type, const BYTE* data, DWORD dataSize) {
  return SetValue(key, valueName, type, data, dataSize);
}
LONG RegSetValueEx(HKEY key, const char16_t* valueName, DWORD, DWORD type, const BYTE* data, DWORD dataSize) {
  return SetValue(key, valueName, type, data, dataSize);
}
LONG RegDeleteValue(HKEY key, const char* valueName) { return DeleteValue(key, valueName); }
LONG RegDeleteValue(HKEY key, const char16_t* valueName) { return DeleteValue(key, valueName); }
LONG RegDeleteKey(HKEY key, const char* subKey) { return DeleteKey(key, subKey); }
LONG RegDeleteKey(HKEY key, const char16_t* subKey) { return DeleteKey(key, subKey); }

// The reserved, class and time arguments are ignored.
LONG RegEnumKeyEx(HKEY key, DWORD index, char* name, DWORD* nameChars, DWORD*, char*, DWORD*, void*) {
  return EnumKey(key, index, name, nameChars);
}
LONG RegEnumKeyEx(HKEY key, DWORD index, char16_t* name, DWORD* nameChars, DWORD*, char16_t*, DWORD*, void*) {
  return EnumKey(key, index, name, nameChars);
}
LONG RegEnumValue(HKEY key, DWORD index, char* name, DWORD* nameChars, DWORD*, DWORD* type, BYTE* data,
                  DWORD* dataSize) {
  return EnumValue(key, index, name, nameChars, type, data, dataSize);
}
LONG RegEnumValue(HKEY key, DWORD index, char16_t* name, DWORD* nameChars, DWORD*, DWORD* type, BYTE* data,
                  DWORD* dataSize) {
  return EnumValue(key, index, name, nameChars, type, data, dataSize);
}

}  // namespace plat
