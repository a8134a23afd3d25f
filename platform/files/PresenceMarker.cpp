#include "platform/files/PresenceMarker.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

#include "platform/files/FileDescriptor.h"
#include "platform/files/RuntimeFolder.h"
#include "platform/text/Strings.h"

namespace plat {
namespace {

// An open file description lock on the whole file: it belongs to the open file, so it goes when the
// holder closes it or dies, and a descriptor closed on exec leaves started programs without it.
struct flock WholeFileLock() {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  return lock;
}

// Whether some process holds the marker file of that name in the folder.
bool HeldIn(const std::filesystem::path& folder, const std::string& name) {
  FileDescriptor fd(::open((folder / name).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (fd.Get() < 0) return false;
  struct flock lock = WholeFileLock();
  return ::fcntl(fd.Get(), F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
}

// Whether a holder of the name runs in another of the private folders than this one.
bool HeldElsewhere(const std::filesystem::path& folder, const std::string& name) {
  for (const auto& other : ExistingPrivateRuntimeFolders()) {
    std::error_code ignored;
    if (!std::filesystem::equivalent(other, folder, ignored) && HeldIn(other, name)) return true;
  }
  return false;
}

}  // namespace

std::string PresenceMarkerFileName(std::string_view title, std::string_view scope) {
  std::string text(scope);
  text += '\n';
  text += title;
  return "window-" + NameDigest(text) + ".lock";
}

PresenceMarker::PresenceMarker(std::string_view title, std::string_view scope) {
  const auto folder = PrivateRuntimeFolder();
  if (!folder) return;
  const std::string name = PresenceMarkerFileName(title, scope);
  const auto path = *folder / name;
  // A holder that ends removes its file while it still holds the lock; whoever opened the file just
  // before may lock it after that and then holds a file no one else can find: it tries again.
  for (int attempt = 0; attempt < 8; ++attempt) {
    FileDescriptor fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    struct flock lock = WholeFileLock();
    if (fd.Get() < 0 || ::fcntl(fd.Get(), F_OFD_SETLK, &lock) != 0) return;
    if (IsFileAt(fd.Get(), path)) {
      fd_ = fd.Release();
      path_ = path.string();
      holder_ = ::getpid();
      break;
    }
  }
  // The private folder taken may change while programs run: one that went to another folder before
  // keeps the title. Looked at after taking it, so that of two starting together at least one sees
  // the other.
  if (fd_ >= 0 && HeldElsewhere(*folder, name)) Release();
}

PresenceMarker::~PresenceMarker() { Release(); }

void PresenceMarker::Release() {
  if (fd_ < 0) return;
  if (::getpid() == holder_) ::unlink(path_.c_str());
  ::close(std::exchange(fd_, -1));
}

std::optional<std::filesystem::path> FindWindowFolder(std::string_view title, std::string_view scope) {
  const std::string name = PresenceMarkerFileName(title, scope);
  for (auto& folder : ExistingPrivateRuntimeFolders()) {
    if (HeldIn(folder, name)) return std::move(folder);
  }
  return std::nullopt;
}

bool FindWindow(std::string_view title, std::string_view scope) { return FindWindowFolder(title, scope).has_value(); }

bool FindWindow(std::u16string_view title) { return FindWindow(Utf16ToUtf8(title)); }

}  // namespace plat
