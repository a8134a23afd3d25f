#pragma once
// The program file's version information and file times, read once at start-up: the version texts
// of its version resource (in the language of the resource's first translation), the file version as
// four numbers and the file's creation, last access and last write times. Everything is empty (times
// zero) until read and stays so when there is nothing to read.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "uikit/version/VersionResource.h"

// 100-nanosecond intervals since 1 January 1601 (UTC).
using FILETIME = std::uint64_t;

class CFileVersionInfo {
 public:
  CFileVersionInfo();
  virtual ~CFileVersionInfo();

  // Load, then LoadFileTimes; always true.
  virtual bool Init();
  // Reads the version resource of the program file. False when the file or its resource is missing.
  bool Load();
  // Reads the file's three times; they stay zero when the file cannot be read.
  void LoadFileTimes();

  std::string GetFileName() const { return m_strFileName; }
  std::string GetCompanyName() const { return m_strCompanyName; }
  std::string GetLegalCopyright() const { return m_strLegalCopyright; }
  std::string GetFileDescription() const { return m_strFileDescription; }
  std::string GetFileVersion() const { return m_strFileVersion; }
  std::string GetInternalName() const { return m_strInternalName; }
  std::string GetOriginalFileName() const { return m_strOriginalFileName; }
  std::string GetProductName() const { return m_strProductName; }
  std::string GetProductVersion() const { return m_strProductVersion; }
  // The fixed file version as "a.b.c.d".
  std::string GetVersionText() const { return m_strVersion; }
  const VS_FIXEDFILEINFO& GetFixedFileInfo() const { return m_fixedInfo; }
  std::uint16_t GetLanguageId() const { return m_wLanguage; }
  std::uint16_t GetCodePage() const { return m_wCodePage; }
  // The "%04x%04x" name of the string block the texts were read from.
  std::string GetStringBlockName() const;

  std::string GetCreationTime() const { return FileTimeText(m_ftCreation); }
  std::string GetLastAccessTime() const { return FileTimeText(m_ftLastAccess); }
  std::string GetLastWriteTime() const { return FileTimeText(m_ftLastWrite); }
  FILETIME GetCreationFileTime() const { return m_ftCreation; }
  FILETIME GetLastWriteFileTime() const { return m_ftLastWrite; }

  // A file time as date and time in the user's locale, taken as it stands (no conversion to local
  // time); "Invalid DateTime" when it lies beyond the year 9999.
  static std::string FileTimeText(FILETIME time);

 protected:
  // The program file (empty when unknown) and its version resource (nullopt when it has none).
  virtual std::filesystem::path ModuleFileName() const;
  virtual std::optional<CVersionResource> ReadVersionResource(const std::filesystem::path& file) const;

 private:
  std::string m_strFileName;
  std::string m_strCompanyName;
  std::string m_strLegalCopyright;
  std::string m_strFileDescription;
  std::string m_strFileVersion;
  std::string m_strInternalName;
  std::string m_strOriginalFileName;
  std::string m_strProductName;
  std::string m_strProductVersion;
  std::string m_strVersion;
  VS_FIXEDFILEINFO m_fixedInfo;
  std::uint16_t m_wLanguage = 0;
  std::uint16_t m_wCodePage = 0;
  FILETIME m_ftCreation = 0;
  FILETIME m_ftLastAccess = 0;
  FILETIME m_ftLastWrite = 0;
};
