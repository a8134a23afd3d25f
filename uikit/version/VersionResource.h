#pragma once
// What a program file's version resource holds and how it is queried: the fixed version record, the
// translation table and the version texts, each text under "\StringFileInfo\<block>\<name>" where the
// block names the language and code page ("040904b0"). The program's own resource is made from the
// build's four-part version.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct VS_FIXEDFILEINFO {
  std::uint32_t dwSignature = 0;
  std::uint32_t dwStrucVersion = 0;
  std::uint32_t dwFileVersionMS = 0;
  std::uint32_t dwFileVersionLS = 0;
  std::uint32_t dwProductVersionMS = 0;
  std::uint32_t dwProductVersionLS = 0;
  std::uint32_t dwFileFlagsMask = 0;
  std::uint32_t dwFileFlags = 0;
  std::uint32_t dwFileOS = 0;
  std::uint32_t dwFileType = 0;
  std::uint32_t dwFileSubtype = 0;
  std::uint32_t dwFileDateMS = 0;
  std::uint32_t dwFileDateLS = 0;
};

inline constexpr std::uint32_t VS_FFI_SIGNATURE = 0xFEEF04BD;
inline constexpr std::uint32_t VS_FFI_STRUCVERSION = 0x00010000;

class CVersionResource {
 public:
  VS_FIXEDFILEINFO fixedInfo;
  // Entries of the translation table: language id in the low word, code page in the high word.
  std::vector<std::uint32_t> translations;
  // Full query paths ("\StringFileInfo\040904b0\CompanyName") and their texts (UTF-8).
  std::vector<std::pair<std::string, std::string>> strings;

  // The text at a query path (names compared ignoring case), or nullopt.
  std::optional<std::string> QueryString(std::string_view path) const;
};

// The running program's resource: the build's version as file and product version, the translation
// US English / UTF-16 and the product's texts.
CVersionResource ProgramVersionResource();
