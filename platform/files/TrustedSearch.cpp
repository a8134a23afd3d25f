#include "platform/files/TrustedSearch.h"

#include <errno.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>
#include <set>

#include "platform/files/FileTrust.h"
#include "platform/files/SearchPath.h"

extern char** environ;

namespace plat {
namespace {

bool IsOfKind(const std::filesystem::path& file, CodeKind kind) {
  std::error_code error;
  if (kind == CodeKind::library) return ::access(file.c_str(), R_OK) == 0 && std::filesystem::is_regular_file(file, error);
  return ::access(file.c_str(), X_OK) == 0 && !std::filesystem::is_directory(file, error);
}

}  // namespace

namespace {

// Whether the line is said for the first time in this process. A caller that tries again and again
// (a library loaded on each use until it loads) would otherwise repeat it every time; the lines
// remembered are bounded, past that each is said again.
bool FirstTimeSaid(const std::string& line) {
  constexpr std::size_t kRemembered = 256;
  static std::mutex mutex;
  static std::set<std::string> said;
  std::lock_guard lock(mutex);
  if (said.count(line) != 0) return false;
  if (said.size() < kRemembered) said.insert(line);
  return true;
}

void LogRefusal(const std::filesystem::path& file, const std::string& why) {
  SayOnce(file.string() + " is not run or loaded: " + why);
}

}  // namespace

void SayOnce(const std::string& line) {
  if (FirstTimeSaid(line)) std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, line.c_str());
}

std::string RefuseIfAnotherUserCouldChange(const std::filesystem::path& file) {
  const std::string why = WhyAnotherUserCouldChange(file);
  // A file that is not there is no refusal worth a line: the caller says it is missing.
  if (why.empty() || ::access(file.c_str(), F_OK) != 0) return why;
  LogRefusal(file, why);
  return why;
}

TrustedFile OpenCodeIfNoOtherUserCouldChange(const std::filesystem::path& file) {
  TrustedFile opened = OpenIfNoOtherUserCouldChange(file);
  if (!opened.refusal.empty()) LogRefusal(file, opened.refusal);
  return opened;
}

std::filesystem::path FindInFolders(const std::vector<std::filesystem::path>& folders, std::string_view name,
                                    CodeKind kind, std::string_view listName, std::string& why, bool& refused) {
  std::string firstRefusal;
  for (const auto& folder : folders) {
    const std::filesystem::path candidate = folder / name;
    if (!IsOfKind(candidate, kind)) continue;
    const std::string reason = RefuseIfAnotherUserCouldChange(candidate);
    if (reason.empty()) return candidate;
    if (firstRefusal.empty()) firstRefusal = candidate.string() + " is not used: " + reason;
  }
  refused = !firstRefusal.empty();
  why = refused ? firstRefusal : std::string(name) + " is in no absolute folder of " + std::string(listName);
  return {};
}

std::filesystem::path FindInSearchPath(std::string_view name, CodeKind kind, std::string& why) {
  bool refused = false;
  return FindInFolders(SearchPathFolders(), name, kind, "PATH", why, refused);
}

std::string TrustedSearchPath() {
  std::string path;
  const auto add = [&path](const std::filesystem::path& folder) {
    if (!WhyAnotherUserCouldChange(folder).empty()) return;
    if (!path.empty()) path += ':';
    path += folder.string();
  };
  for (const auto& folder : SearchPathFolders()) add(folder);
  // An empty PATH is no safe value: a shell takes its empty entry for the current folder.
  if (path.empty())
    for (const char* system : {"/usr/bin", "/bin"}) add(system);
  return path.empty() ? "/nonexistent" : path;
}

std::vector<std::string> EnvironmentForStartedPrograms() {
  std::vector<std::string> environment;
  for (char** variable = environ; *variable; ++variable)
    if (!std::string_view(*variable).starts_with("PATH=")) environment.emplace_back(*variable);
  environment.push_back("PATH=" + TrustedSearchPath());
  return environment;
}

}  // namespace plat
