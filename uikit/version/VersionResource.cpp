// A version resource queried by path: the fixed record, the translations and the texts.

#include "uikit/version/VersionResource.h"

#include "platform/system/ProgramVersion.h"
#include "platform/text/Strings.h"

std::optional<std::string> CVersionResource::QueryString(std::string_view path) const {
  // The scan is linear, so when paths are duplicated the first entry wins.
  for (const auto& [name, text] : strings)
    if (plat::EqualsNoCase(name, path)) return text;
  return std::nullopt;
}

CVersionResource ProgramVersionResource() {
  const plat::ProgramVersion version = plat::GetProgramVersion();
  CVersionResource resource;
  VS_FIXEDFILEINFO& fixed = resource.fixedInfo;
  fixed.dwSignature = VS_FFI_SIGNATURE;
  fixed.dwStrucVersion = VS_FFI_STRUCVERSION;
  // Major and minor share the high dword and build and revision the low one, 16 bits each, which
  // is the layout CFileVersionInfo unpacks into "a.b.c.d".
  fixed.dwFileVersionMS = std::uint32_t{version.major} << 16 | version.minor;
  fixed.dwFileVersionLS = std::uint32_t{version.build} << 16 | version.revision;
  fixed.dwProductVersionMS = fixed.dwFileVersionMS;
  fixed.dwProductVersionLS = fixed.dwFileVersionLS;
  fixed.dwFileFlagsMask = 0x3F;
  fixed.dwFileType = 1;  // an application
  // The language sits in the low word and the code page in the high word, so a reader's block name
  // comes out as "040904b0", the block that the texts below are stored under.
  constexpr std::uint32_t kEnglishUtf16 = 0x04B0u << 16 | 0x0409u;
  resource.translations.push_back(kEnglishUtf16);
  const std::string block = "\\StringFileInfo\\040904b0\\";
  // The FileVersion and ProductVersion texts come from this text, not from the four numbers in the
  // fixed record.
  const std::string versionText = plat::ProgramVersionText();
  const std::pair<const char*, std::string> texts[] = {
      {"CompanyName", "Korvane"},
      {"FileDescription", "Velmora options analysis"},
      {"FileVersion", versionText},
      {"InternalName", "Velmora"},
      {"LegalCopyright", "Copyright (C) Korvane. All rights reserved."},
      {"OriginalFilename", "velmora"},
      {"ProductName", "Velmora"},
      {"ProductVersion", versionText},
  };
  for (const auto& [name, text] : texts) resource.strings.emplace_back(block + name, text);
  return resource;
}
