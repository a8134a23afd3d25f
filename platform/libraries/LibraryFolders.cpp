#include "platform/libraries/LibraryFolders.h"

#include <fcntl.h>
#include <glob.h>
#include <sys/auxv.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string_view>

#include "platform/files/FileDescriptor.h"
#include "platform/files/FileTrust.h"
#include "platform/files/SearchPath.h"

namespace plat {
namespace {

namespace fs = std::filesystem;

// The loader's own folders, searched after those of its configuration.
#if defined(__x86_64__)
constexpr const char* kBuiltInFolders[] = {"/lib/x86_64-linux-gnu", "/usr/lib/x86_64-linux-gnu", "/lib", "/usr/lib"};
#else
constexpr const char* kBuiltInFolders[] = {"/lib", "/usr/lib"};
#endif

// An include may name files that include others in turn; a loop of them ends here.
constexpr int kMaxIncludeDepth = 8;

std::vector<std::string> ProcessorLevelSubfolders() {
  std::vector<std::string> subfolders;
#if defined(__x86_64__)
  // Highest level first, as the loader tries them; a level this processor lacks would load code it
  // cannot run.
  if (__builtin_cpu_supports("x86-64-v4")) subfolders.emplace_back("glibc-hwcaps/x86-64-v4");
  if (__builtin_cpu_supports("x86-64-v3")) subfolders.emplace_back("glibc-hwcaps/x86-64-v3");
  if (__builtin_cpu_supports("x86-64-v2")) subfolders.emplace_back("glibc-hwcaps/x86-64-v2");
#endif
  return subfolders;
}

// The older subfolders: "tls", then the platform's name and the hardware's, alone and nested, as the
// loader of this C library combines them (later loaders try none of them).
std::vector<std::string> PlatformSubfolders() {
  std::vector<std::string> subfolders;
#if defined(__x86_64__) && defined(__GLIBC__) && (__GLIBC__ == 2 && __GLIBC_MINOR__ < 37)
  const char* platformName = reinterpret_cast<const char*>(::getauxval(AT_PLATFORM));
  const std::string platform = platformName && *platformName ? platformName : "x86_64";
  const std::string hardware = "x86_64";
  for (const std::string prefix : {"tls/", ""}) {
    subfolders.push_back(prefix + platform + "/" + hardware);
    subfolders.push_back(prefix + platform);
    subfolders.push_back(prefix + hardware);
    if (!prefix.empty()) subfolders.push_back("tls");
  }
#endif
  return subfolders;
}

void AddOnce(std::vector<fs::path>& folders, const fs::path& folder) {
  if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
}

// The words of text separated by any of separators.
std::vector<std::string> Words(std::string_view text, std::string_view separators) {
  std::vector<std::string> words;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = std::min(text.find_first_of(separators, start), text.size());
    if (end > start) words.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return words;
}

void ReadLoaderConfiguration(const fs::path& file, int depth, std::vector<fs::path>& folders);

// The files an include line's patterns name, in the order the loader's cache tool takes them; a
// relative pattern is taken from the folder of the file that names it.
void FollowInclude(const fs::path& file, std::string_view patterns, int depth, std::vector<fs::path>& folders) {
  for (const std::string& word : Words(patterns, " \t")) {
    const fs::path pattern = fs::path(word).is_absolute() ? fs::path(word) : file.parent_path() / word;
    glob_t matches{};
    if (::glob(pattern.c_str(), 0, nullptr, &matches) == 0)
      for (std::size_t i = 0; i < matches.gl_pathc; ++i)
        ReadLoaderConfiguration(matches.gl_pathv[i], depth + 1, folders);
    ::globfree(&matches);
  }
}

void ReadLoaderConfiguration(const fs::path& file, int depth, std::vector<fs::path>& folders) {
  if (depth > kMaxIncludeDepth) return;
  const TrustedFile opened = OpenIfNoOtherUserCouldChange(file);
  if (opened.fd < 0) return;  // missing, or another user could name folders in it
  const FileDescriptor fd(opened.fd);
  std::string text;
  if (!ReadAll(fd.Get(), text)) return;
  for (std::string_view line : Words(text, "\n")) {
    line = line.substr(0, line.find('#'));
    const std::vector<std::string> words = Words(line, " \t\r");
    if (words.empty() || words.front() == "hwcap") continue;
    if (words.front() == "include") {
      FollowInclude(file, line.substr(line.find("include") + 7), depth, folders);
      continue;
    }
    for (const std::string& folder : Words(line, " \t\r,:="))
      if (IsAbsoluteFolder(folder)) AddOnce(folders, folder);
  }
}

}  // namespace

std::vector<std::string> LoaderSubfolders() {
  std::vector<std::string> subfolders = ProcessorLevelSubfolders();
  for (const std::string& subfolder : PlatformSubfolders())
    if (std::find(subfolders.begin(), subfolders.end(), subfolder) == subfolders.end()) subfolders.push_back(subfolder);
  subfolders.emplace_back();
  return subfolders;
}

std::vector<fs::path> WithLoaderSubfolders(const std::vector<fs::path>& folders) {
  const std::vector<std::string> subfolders = LoaderSubfolders();
  std::vector<fs::path> searched;
  for (const fs::path& folder : folders)
    for (const std::string& subfolder : subfolders) AddOnce(searched, subfolder.empty() ? folder : folder / subfolder);
  return searched;
}

std::vector<fs::path> LoaderSearchPathFolders() {
  std::vector<fs::path> folders;
  const char* loaderPath = std::getenv("LD_LIBRARY_PATH");
  if (!loaderPath) return folders;
  for (const std::string& entry : Words(loaderPath, ":;"))
    if (IsAbsoluteFolder(entry) && entry.find('$') == std::string::npos) folders.emplace_back(entry);
  return folders;
}

std::optional<std::string> LoaderLibraryPathAtStart() {
  if (::getauxval(AT_SECURE) != 0) return std::nullopt;
  const FileDescriptor fd(::open("/proc/self/environ", O_RDONLY | O_CLOEXEC));
  std::string environment;
  if (fd.Get() < 0 || !ReadAll(fd.Get(), environment)) {
    const char* now = std::getenv("LD_LIBRARY_PATH");
    return now ? std::optional<std::string>(now) : std::nullopt;
  }
  constexpr std::string_view kName = "LD_LIBRARY_PATH=";
  for (std::size_t start = 0; start < environment.size();) {
    const std::size_t end = std::min(environment.find('\0', start), environment.size());
    const std::string_view variable = std::string_view(environment).substr(start, end - start);
    if (variable.starts_with(kName)) return std::string(variable.substr(kName.size()));
    start = end + 1;
  }
  return std::nullopt;
}

std::vector<fs::path> SystemLibraryFolders(const fs::path& conf) {
  std::vector<fs::path> folders;
  ReadLoaderConfiguration(conf, 0, folders);
  for (const char* folder : kBuiltInFolders) AddOnce(folders, folder);
  return folders;
}

std::vector<fs::path> LibrarySearchFolders() {
  std::vector<fs::path> folders = SearchPathFolders();
  std::vector<fs::path> loaderFolders = LoaderSearchPathFolders();
  const std::vector<fs::path> system = SystemLibraryFolders();
  loaderFolders.insert(loaderFolders.end(), system.begin(), system.end());
  for (const fs::path& folder : WithLoaderSubfolders(loaderFolders)) AddOnce(folders, folder);
  return folders;
}

}  // namespace plat
