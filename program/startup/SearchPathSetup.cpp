// The data manager's folder, from the settings file, put in front of the search path.

#include "program/startup/SearchPathSetup.h"

#include <utility>

#include "platform/profile/ProfileFile.h"
#include "platform/files/SearchPath.h"

namespace {

// Capacity of the buffer that "StartPath" is read into.
constexpr std::size_t kMaxPath = 260;

// Whether PATH names the folder already, with or without its trailing separator.
bool IsSearched(std::string_view folder) {
  for (const auto& searched : plat::SearchPathFolders()) {
    // Each PATH entry is trimmed the same way as the folder, so "/opt/dm/" in PATH matches the
    // folder "/opt/dm".
    if (SearchPathFolder(searched.string()) == folder) return true;
  }
  return false;
}

}  // namespace

std::string SearchPathFolder(std::string_view startPath) {
  std::string folder(startPath);
  // Only one trailing '/' goes: "/opt/dm/" gives "/opt/dm", "/opt/dm//" gives "/opt/dm/", and "/"
  // stays because its size is 1.
  if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

bool ExtendSearchPath(std::string& error) {
  if (plat::GetSearchPath().empty()) {
    error = "the search path (PATH) is not set";
    return false;
  }
  // The settings file is checked before it is read, so a refused file reports its own reason
  // rather than a missing "StartPath".
  if (std::string refusal = plat::WhyProfileFileIsRefused("dalmux.ini"); !refusal.empty()) {
    error = std::move(refusal);
    return false;
  }
  char startPath[kMaxPath] = {};
  plat::GetPrivateProfileString("dalmux", "StartPath", "", startPath, kMaxPath, "dalmux.ini");
  // The default is empty, so a missing key and an empty value fail alike.
  if (startPath[0] == '\0') {
    error = "\"StartPath\" of section \"dalmux\" is missing in " + plat::ProfileFilePath("dalmux.ini").string();
    return false;
  }
  const std::string folder = SearchPathFolder(startPath);
  // A folder PATH already names leaves PATH unchanged and counts as success.
  if (IsSearched(folder)) return true;
  if (!plat::PrependSearchPath(folder)) {
    error = "the folder of \"StartPath\" cannot go into the search path (it is not an absolute folder, or it holds "
            "a ':')";
    return false;
  }
  return true;
}
