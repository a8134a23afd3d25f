// The application's profile: its settings in the registry, section by section.

#include "uikit/profile/AppProfile.h"

#include <algorithm>
#include <utility>

#include "platform/registry/Registry.h"


namespace {

// This section holds the recent-file entries; CRecentFileList's Load and Save both use it.
constexpr std::string_view kRecentSection = "Recent File List";

// Opens (or, for writing, creates) a key and closes it when done.
class OpenKey {
 public:
  // Reads open the key with read access only and never create it. Writes create the key with full
  // access. On any failure key_ is null, and every caller checks get() before using it.
  OpenKey(const std::string& path, bool create) {
    const std::int32_t result =
        create ? plat::RegCreateKeyEx(plat::HKEY_CURRENT_USER, path.c_str(), 0, nullptr, plat::REG_OPTION_NON_VOLATILE,
                                      plat::KEY_ALL_ACCESS, nullptr, &key_, nullptr)
               : plat::RegOpenKeyEx(plat::HKEY_CURRENT_USER, path.c_str(), 0, plat::KEY_READ, &key_);
    if (result != plat::ERROR_SUCCESS) key_ = nullptr;
  }
  // Only a key that was opened is closed. Copying is deleted so two objects can never close the
  // same handle.
  ~OpenKey() {
    if (key_) plat::RegCloseKey(key_);
  }
  OpenKey(const OpenKey&) = delete;
  OpenKey& operator=(const OpenKey&) = delete;
  plat::HKEY get() const { return key_; }

 private:
  plat::HKEY key_ = nullptr;
};

// The raw value: its type and bytes; nullopt when missing.
std::optional<std::pair<plat::DWORD, std::vector<std::uint8_t>>> QueryValue(plat::HKEY key, const std::string& name) {
  // The first call passes no buffer and learns the value's type and byte size. The second call
  // fills a buffer of that size.
  plat::DWORD type = 0, size = 0;
  if (plat::RegQueryValueEx(key, name.c_str(), nullptr, &type, nullptr, &size) != plat::ERROR_SUCCESS)
    return std::nullopt;
  std::vector<std::uint8_t> data(size);
  if (plat::RegQueryValueEx(key, name.c_str(), nullptr, &type, data.data(), &size) != plat::ERROR_SUCCESS)
    return std::nullopt;
  // The buffer is trimmed to the size the second call reports.
  data.resize(size);
  return std::make_pair(type, std::move(data));
}

}  // namespace

CAppProfile::CAppProfile(std::string company, std::string application)
    : company_(std::move(company)), application_(std::move(application)) {}

void CAppProfile::SetRegistryKey(std::string company, std::string application) {
  company_ = std::move(company);
  application_ = std::move(application);
}

std::string CAppProfile::RootPath() const { return "Software\\" + company_ + "\\" + application_; }

std::string CAppProfile::StoreProblem() const { return plat::RegStoreProblem(plat::HKEY_CURRENT_USER); }

std::string CAppProfile::KeyPath(std::string_view section) const { return RootPath() + "\\" + std::string(section); }

std::string CAppProfile::GetProfileString(std::string_view section, std::string_view entry,
                                          std::string_view defaultValue) const {
  // An unset profile returns the default without touching the registry.
  if (!IsSet()) return std::string(defaultValue);
  OpenKey key(KeyPath(section), false);
  if (!key.get()) return std::string(defaultValue);
  auto value = QueryValue(key.get(), std::string(entry));
  // Only the string types are accepted, so a DWORD or binary value stored under the same name
  // yields the default.
  if (!value || (value->first != plat::REG_SZ && value->first != plat::REG_EXPAND_SZ))
    return std::string(defaultValue);
  std::string text(value->second.begin(), value->second.end());
  // The stored bytes include the terminating null that WriteProfileString writes (size + 1).
  // Cutting at the first '\0' drops it and anything after it, so the bytes "abc\0" give "abc".
  if (const auto end = text.find('\0'); end != std::string::npos) text.resize(end);
  return text;
}

int CAppProfile::GetProfileInt(std::string_view section, std::string_view entry, int defaultValue) const {
  if (!IsSet()) return defaultValue;
  OpenKey key(KeyPath(section), false);
  if (!key.get()) return defaultValue;
  auto value = QueryValue(key.get(), std::string(entry));
  // Only a REG_DWORD of exactly 4 bytes is read, assembled little-endian. For example, the bytes
  // FF FF FF FF give 0xFFFFFFFF, which converts to -1.
  if (!value || value->first != plat::REG_DWORD || value->second.size() != 4) return defaultValue;
  const auto& b = value->second;
  return static_cast<int>(std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 | std::uint32_t{b[2]} << 16 |
                          std::uint32_t{b[3]} << 24);
}

std::optional<std::vector<std::uint8_t>> CAppProfile::GetProfileBinary(std::string_view section,
                                                                       std::string_view entry) const {
  if (!IsSet()) return std::nullopt;
  OpenKey key(KeyPath(section), false);
  if (!key.get()) return std::nullopt;
  auto value = QueryValue(key.get(), std::string(entry));
  if (!value || value->first != plat::REG_BINARY) return std::nullopt;
  // The bytes are moved out of the local result rather than copied.
  return std::move(value->second);
}

bool CAppProfile::WriteProfileString(std::string_view section, std::string_view entry, std::string_view value) {
  if (!IsSet()) return false;
  OpenKey key(KeyPath(section), true);
  if (!key.get()) return false;
  const std::string text(value);
  // The length counts the terminating null, so the reader can cut at it.
  return plat::RegSetValueEx(key.get(), std::string(entry).c_str(), 0, plat::REG_SZ,
                             reinterpret_cast<const plat::BYTE*>(text.c_str()),
                             static_cast<plat::DWORD>(text.size() + 1)) == plat::ERROR_SUCCESS;
}

bool CAppProfile::WriteProfileInt(std::string_view section, std::string_view entry, int value) {
  if (!IsSet()) return false;
  OpenKey key(KeyPath(section), true);
  if (!key.get()) return false;
  // The unsigned conversion keeps the bit pattern, so -1 is stored as FF FF FF FF, which
  // GetProfileInt turns back into -1.
  const auto number = static_cast<std::uint32_t>(value);
  const plat::BYTE bytes[4] = {static_cast<plat::BYTE>(number), static_cast<plat::BYTE>(number >> 8),
                               static_cast<plat::BYTE>(number >> 16), static_cast<plat::BYTE>(number >> 24)};
  return plat::RegSetValueEx(key.get(), std::string(entry).c_str(), 0, plat::REG_DWORD, bytes, 4) ==
         plat::ERROR_SUCCESS;
}

bool CAppProfile::WriteProfileBinary(std::string_view section, std::string_view entry,
                                     const std::vector<std::uint8_t>& value) {
  if (!IsSet()) return false;
  OpenKey key(KeyPath(section), true);
  if (!key.get()) return false;
  return plat::RegSetValueEx(key.get(), std::string(entry).c_str(), 0, plat::REG_BINARY, value.data(),
                             static_cast<plat::DWORD>(value.size())) == plat::ERROR_SUCCESS;
}

// Entries are numbered from File1. Empty or missing entries are skipped, so gaps close up: File1
// "a", File2 "", File3 "b" loads as {a, b}.
void CRecentFileList::Load(const CAppProfile& profile) {
  files_.clear();
  for (std::size_t i = 1; i <= maxFiles_; ++i) {
    std::string file = profile.GetProfileString(kRecentSection, "File" + std::to_string(i));
    if (!file.empty()) files_.push_back(std::move(file));
  }
}

void CRecentFileList::Save(CAppProfile& profile) const {
  // Every slot up to the limit is written, and slots beyond the list are blanked so that entries
  // from an earlier, longer list do not come back on Load. Failed writes are ignored.
  for (std::size_t i = 0; i < maxFiles_; ++i)
    profile.WriteProfileString(kRecentSection, "File" + std::to_string(i + 1), i < files_.size() ? files_[i] : "");
}

void CRecentFileList::Add(const std::string& path) {
  // Erasing before inserting keeps each path once, and the resize then drops the oldest. For
  // example, with a limit of 3, {a, b, c} plus b gives {b, a, c}, and then plus d gives {d, b, a}.
  std::erase(files_, path);
  files_.insert(files_.begin(), path);
  if (files_.size() > maxFiles_) files_.resize(maxFiles_);
}

void CRecentFileList::Remove(const std::string& path) { std::erase(files_, path); }
