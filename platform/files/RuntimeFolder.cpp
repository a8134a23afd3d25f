#include "platform/files/RuntimeFolder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/files/ConfigFolder.h"
#include "platform/files/FileDescriptor.h"

namespace plat {
namespace {

namespace fs = std::filesystem;

// Room left in a socket address for a file name in the folder.
constexpr std::size_t kSocketNameRoom = 32;
// The file in the settings folder's run that names the short folder standing in for it.
constexpr char kShortFolderRecord[] = "short-folder";
constexpr std::size_t kLongestRecord = 1024;

bool FitsSocketAddress(const fs::path& folder) {
  return folder.native().size() + kSocketNameRoom < sizeof(sockaddr_un::sun_path);
}

// Makes the folder when it is missing (closed to others from the start); answers whether it is
// private now.
bool MakePrivateFolder(const fs::path& folder) {
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
  return IsPrivateFolder(folder);
}

std::optional<fs::path> FromEnvironment(const char* variable) {
  const char* value = std::getenv(variable);
  if (value == nullptr || value[0] != '/') return std::nullopt;
  return fs::path(value);
}

fs::path TemporaryFolder() { return FromEnvironment("TMPDIR").value_or("/tmp"); }

std::string UserId() { return std::to_string(::geteuid()); }

// The folder when it fits a socket address and is private (made first when asked to).
std::optional<fs::path> Usable(const fs::path& folder, bool make) {
  if (!FitsSocketAddress(folder)) return std::nullopt;
  if (make ? MakePrivateFolder(folder) : IsPrivateFolder(folder)) return folder;
  return std::nullopt;
}

std::optional<fs::path> InUserRuntimeFolder(bool make) {
  const auto runtime = FromEnvironment("XDG_RUNTIME_DIR");
  if (!runtime || !IsPrivateFolder(*runtime)) return std::nullopt;
  return Usable(*runtime / "velmora", make);
}

std::optional<fs::path> InTemporaryFolder(bool make) { return Usable(TemporaryFolder() / ("velmora-" + UserId()), make); }

// The short folder the record names, when the record is a file of this user's and the folder is
// usable. The record sits in a private folder, so no one else wrote it; it is checked all the same.
std::optional<fs::path> RecordedFolder(const fs::path& record) {
  FileDescriptor fd(::open(record.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  struct stat status {};
  if (fd.Get() < 0 || ::fstat(fd.Get(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != ::geteuid()) {
    return std::nullopt;
  }
  char text[kLongestRecord];
  const ssize_t n = ::read(fd.Get(), text, sizeof text);
  if (n <= 0 || static_cast<std::size_t>(n) == sizeof text) return std::nullopt;
  const fs::path folder(std::string(text, static_cast<std::size_t>(n)));
  if (!folder.is_absolute()) return std::nullopt;
  return Usable(folder, false);
}

// Makes a short folder of an unforeseeable name (so no other user can make it first) and records it.
std::optional<fs::path> MakeRecordedFolder(const fs::path& record) {
  std::string pattern = (TemporaryFolder() / ("velmora-" + UserId() + "-XXXXXX")).string();
  if (!FitsSocketAddress(pattern) || ::mkdtemp(pattern.data()) == nullptr) return std::nullopt;
  const fs::path written = record.string() + ".new";
  FileDescriptor fd(::open(written.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
  const bool recorded = fd.Get() >= 0 && ::write(fd.Get(), pattern.data(), pattern.size()) ==
                                             static_cast<ssize_t>(pattern.size());
  if (!recorded || ::rename(written.c_str(), record.c_str()) != 0) {
    ::unlink(written.c_str());
    ::rmdir(pattern.c_str());
    return std::nullopt;
  }
  return fs::path(pattern);
}

// The settings folder's run, or the short folder that stands in for it when run is too long for a
// socket address. Programs starting together agree on one short folder: the record is read and made
// under a lock on run.
std::optional<fs::path> InSettingsFolder(bool make) {
  // Without a home folder there is no settings folder, and no run in it: never a relative run, which
  // would be in the current folder, one anyone may have chosen for us.
  const fs::path settings = ConfigFolder();
  if (!settings.is_absolute()) return std::nullopt;
  const fs::path run = settings / "run";
  if (make) {
    std::error_code ignored;
    fs::create_directories(settings, ignored);
  }
  if (FitsSocketAddress(run)) return Usable(run, make);
  if (!(make ? MakePrivateFolder(run) : IsPrivateFolder(run))) return std::nullopt;
  const fs::path record = run / kShortFolderRecord;
  if (!make) return RecordedFolder(record);
  FileDescriptor lock(::open(run.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (lock.Get() < 0 || ::flock(lock.Get(), LOCK_EX) != 0) return std::nullopt;
  if (auto folder = RecordedFolder(record)) return folder;
  return MakeRecordedFolder(record);
}

using Candidate = std::optional<fs::path> (*)(bool make);
constexpr Candidate kCandidates[] = {InUserRuntimeFolder, InTemporaryFolder, InSettingsFolder};

}  // namespace

bool IsPrivateFolder(const fs::path& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == ::geteuid() &&
         (status.st_mode & 077) == 0;
}

std::optional<fs::path> PrivateRuntimeFolder() {
  for (Candidate candidate : kCandidates) {
    if (auto folder = candidate(true)) return folder;
  }
  return std::nullopt;
}

std::string WhyNoPrivateRuntimeFolder() {
  const auto runtime = FromEnvironment("XDG_RUNTIME_DIR");
  const std::string noSettings = WhyNoConfigFolder();
  std::vector<std::string> tried{runtime ? (*runtime / "velmora").string() : "velmora in XDG_RUNTIME_DIR, which names no folder from the root",
                                 (TemporaryFolder() / ("velmora-" + UserId())).string()};
  if (noSettings.empty()) tried.push_back((ConfigFolder() / "run").string());
  std::string why = "no private folder for local sockets: none of " + tried[0];
  for (std::size_t i = 1; i < tried.size(); ++i) why += (i + 1 == tried.size() ? " and " : ", ") + tried[i];
  why += " is, or can be made, a folder of this user's alone that is short enough for a socket address";
  if (!noSettings.empty()) why += ", and there is no settings folder for the last choice: " + noSettings;
  return why;
}

std::vector<fs::path> ExistingPrivateRuntimeFolders() {
  std::vector<fs::path> folders;
  for (Candidate candidate : kCandidates) {
    if (auto folder = candidate(false)) folders.push_back(std::move(*folder));
  }
  return folders;
}

std::string NameDigest(std::string_view text) {
  std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
  for (char c : text) hash = (hash ^ static_cast<std::uint8_t>(c)) * 1099511628211ull;
  char digits[17];
  std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(hash));
  return digits;
}

std::filesystem::path PrivateLockFileFor(const std::filesystem::path& file, std::string_view kind) {
  const auto folder = PrivateRuntimeFolder();
  if (!folder) return {};
  std::error_code error;
  fs::path full = fs::weakly_canonical(fs::absolute(file, error), error);
  if (error) full = fs::absolute(file, error).lexically_normal();
  return *folder / (std::string(kind) + "-" + NameDigest(full.string()) + ".lock");
}

}  // namespace plat
