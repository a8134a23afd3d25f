#include "platform/system/PresenceMarker.h"

#include <fcntl.h>
#include <unistd.h>

#include "platform/system/FileDescriptor.h"
#include "platform/system/RuntimeFolder.h"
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

int OpenMarkerFile(std::string_view title, std::string_view scope, int flags) {
  const auto folder = PrivateRuntimeFolder();
  if (!folder) return -1;
  const auto path = *folder / PresenceMarkerFileName(title, scope);
  return ::open(path.c_str(), flags | O_CLOEXEC | O_NOFOLLOW, 0600);
}

}  // namespace

std::string PresenceMarkerFileName(std::string_view title, std::string_view scope) {
  std::string text(scope);
  text += '\n';
  text += title;
  return "window-" + NameDigest(text) + ".lock";
}

PresenceMarker::PresenceMarker(std::string_view title, std::string_view scope) {
  FileDescriptor fd(OpenMarkerFile(title, scope, O_RDWR | O_CREAT));
  struct flock lock = WholeFileLock();
  // The file stays behind its holder: removing it would let a second holder lock a new file while a
  // third still holds the old one.
  if (fd.Get() >= 0 && ::fcntl(fd.Get(), F_OFD_SETLK, &lock) == 0) fd_ = fd.Release();
}

PresenceMarker::~PresenceMarker() {
  if (fd_ >= 0) ::close(fd_);
}

bool FindWindow(std::string_view title, std::string_view scope) {
  FileDescriptor fd(OpenMarkerFile(title, scope, O_RDONLY));
  if (fd.Get() < 0) return false;
  struct flock lock = WholeFileLock();
  return ::fcntl(fd.Get(), F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
}

bool FindWindow(std::u16string_view title) { return FindWindow(Utf16ToUtf8(title)); }

}  // namespace plat
