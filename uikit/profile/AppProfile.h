#pragma once
// The application's profile: its settings in the registry under
// HKEY_CURRENT_USER\Software\<company>\<application>, one key per section, read and written value by
// value (every write is saved at once by the registry store). Texts are UTF-8 here and UTF-16 in the
// registry.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>


class CAppProfile {
 public:
  // An empty company name leaves the profile unset: reads give their defaults, writes fail.
  CAppProfile(std::string company = {}, std::string application = {});

  void SetRegistryKey(std::string company, std::string application);
  bool IsSet() const { return !company_.empty() && !application_.empty(); }
  // "Software\<company>\<application>".
  std::string RootPath() const;
  // The company part, the application's registry key name.
  const std::string& Company() const { return company_; }

  std::string GetProfileString(std::string_view section, std::string_view entry,
                               std::string_view defaultValue = {}) const;
  int GetProfileInt(std::string_view section, std::string_view entry, int defaultValue) const;
  std::optional<std::vector<std::uint8_t>> GetProfileBinary(std::string_view section, std::string_view entry) const;

  // What is wrong with the file the profile is kept in (its name, the line and the fault), or empty
  // when it reads whole. A damaged file is read as far as it is good and never written over.
  std::string StoreProblem() const;

  bool WriteProfileString(std::string_view section, std::string_view entry, std::string_view value);
  bool WriteProfileInt(std::string_view section, std::string_view entry, int value);
  bool WriteProfileBinary(std::string_view section, std::string_view entry, const std::vector<std::uint8_t>& value);

 private:
  std::string KeyPath(std::string_view section) const;

  std::string company_;
  std::string application_;
};

// The list of recently used files kept in the profile's "Recent File List" section as "File1",
// "File2"... (most recent first), at most a fixed number of them.
class CRecentFileList {
 public:
  explicit CRecentFileList(std::size_t maxFiles) : maxFiles_(maxFiles) {}

  void Load(const CAppProfile& profile);
  void Save(CAppProfile& profile) const;
  // Puts path first, dropping an older entry of the same path and the oldest beyond the limit.
  void Add(const std::string& path);
  void Remove(const std::string& path);
  const std::vector<std::string>& Files() const { return files_; }
  std::size_t MaxFiles() const { return maxFiles_; }

 private:
  std::size_t maxFiles_;
  std::vector<std::string> files_;
};

