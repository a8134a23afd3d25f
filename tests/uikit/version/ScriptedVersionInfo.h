#pragma once
// Version information over a resource the test writes, read for a real file (the test program).

#include <cstdint>
#include <optional>
#include <string>

#include "uikit/version/FileVersionInfo.h"

class ScriptedVersionInfo : public CFileVersionInfo {
 public:
  explicit ScriptedVersionInfo(std::optional<CVersionResource> resource) : resource_(std::move(resource)) {}

  // A resource whose "FileVersion" text (block 040904b0) is text.
  static std::unique_ptr<ScriptedVersionInfo> WithFileVersion(const std::string& text) {
    CVersionResource resource;
    resource.translations = {0x04B00409};
    resource.strings = {{"\\StringFileInfo\\040904b0\\FileVersion", text}};
    return std::make_unique<ScriptedVersionInfo>(resource);
  }

 protected:
  std::optional<CVersionResource> ReadVersionResource(const std::filesystem::path&) const override {
    return resource_;
  }

 private:
  std::optional<CVersionResource> resource_;
};

// A resource with only its fixed version numbers set.
inline CVersionResource ResourceOf(std::uint32_t versionMS, std::uint32_t versionLS) {
  CVersionResource resource;
  resource.fixedInfo.dwSignature = VS_FFI_SIGNATURE;
  resource.fixedInfo.dwFileVersionMS = versionMS;
  resource.fixedInfo.dwFileVersionLS = versionLS;
  return resource;
}
