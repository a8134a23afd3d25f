#include "platform/registry/RegistryStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

#include "platform/registry/RegFileText.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/BoundedRead.h"
#include "platform/files/ConfigFolder.h"
#include "platform/files/FileDescriptor.h"
#include "platform/files/FileLock.h"
#include "platform/files/FileTrust.h"

namespace plat {
namespace {

std::string ErrorText(int errorNumber) { return std::error_code(errorNumber, std::generic_category()).message(); }

std::string DescribeProblems(const std::filesystem::path& file, const std::vector<RegFileProblem>& problems) {
  std::string text = "registry file " + file.string() + " line " + std::to_string(problems.front().line) + ": " +
                     problems.front().message;
  if (problems.size() > 1) text += " (and " + std::to_string(problems.size() - 1) + " more problems)";
  return text;
}

LONG ErrorForSave(int errorNumber) {
  return errorNumber == EACCES || errorNumber == EPERM || errorNumber == EROFS ? ERROR_ACCESS_DENIED
                                                                                : ERROR_WRITE_FAULT;
}

// Opens the lock file, a plain file of this user's closed to everyone else. One that is not, or was
// open to others once, is made anew: another user who opened it then could hold its lock for good.
int OpenPrivateLockFile(const std::string& lockPath) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return -1;
    struct stat status {};
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == ::geteuid() &&
        (status.st_mode & 077) == 0)
      return fd;
    ::close(fd);
    if (::unlink(lockPath.c_str()) != 0) return -1;
  }
  errno = EPERM;
  return -1;
}

// A wait in words: "2 s", "100 ms".
std::string WaitWords(std::chrono::milliseconds wait) {
  if (wait.count() % 1000 == 0) return std::to_string(wait.count() / 1000) + " s";
  return std::to_string(wait.count()) + " ms";
}

// Why there is no file to read or save: this user has no home folder, so no settings folder.
std::string WhyNoFile() {
  const std::string why = WhyNoConfigFolder();
  return why.empty() ? "there is no folder for it" : why;
}

}  // namespace

RegistryStore::RegistryStore(std::filesystem::path file, std::u16string rootName,
                             std::chrono::milliseconds lockPatience)
    : file_(std::move(file)), rootName_(std::move(rootName)), lockPatience_(lockPatience) {
  cached_.root = std::make_shared<RegistryKeyNode>();
}

std::filesystem::path RegistryStore::LockPath() const {
  // The folder as the kernel finds it, so that settings folders spelled otherwise (through a link, with
  // "." or "..") still share one lock.
  std::error_code error;
  std::filesystem::path folder = std::filesystem::weakly_canonical(file_.parent_path(), error);
  if (error) folder = file_.parent_path().lexically_normal();
  return folder / (file_.filename().string() + ".save.lock");
}

std::chrono::milliseconds RegistryStore::PatienceFor(const FileStamp& lockFile) {
  const std::lock_guard lock(stuckMutex_);
  return stuckLockFile_ == lockFile ? std::min(lockPatience_, kRegistryLockPatienceOnceStuck) : lockPatience_;
}

void RegistryStore::RememberLockOutcome(const FileStamp& lockFile, bool ranOut) {
  const std::lock_guard lock(stuckMutex_);
  if (ranOut)
    stuckLockFile_ = lockFile;
  else
    stuckLockFile_.reset();
}

int RegistryStore::Lock(std::chrono::milliseconds& waited) {
  const std::string lockPath = LockPath().string();
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    FileDescriptor lockFd(OpenPrivateLockFile(lockPath));
    struct stat info {};
    if (lockFd.Get() < 0 || ::fstat(lockFd.Get(), &info) != 0) return -1;
    // The lock file is written by no one: its stamp (made at its creation) tells one from the next.
    const FileStamp lockFile = StampOf(info);
    waited = PatienceFor(lockFile);
    if (!LockExclusiveBefore(lockFd.Get(), start + waited)) {
      const int error = errno;
      if (error == EWOULDBLOCK) RememberLockOutcome(lockFile, true);
      errno = error;
      return -1;
    }
    if (IsFileAt(lockFd.Get(), lockPath)) {
      RememberLockOutcome(lockFile, false);
      return lockFd.Release();
    }
  }
}

RegistryStore::FileStamp RegistryStore::StampOf(const struct stat& info) {
  return {true, static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
          static_cast<std::uint64_t>(info.st_size),
          static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

RegistryStore::FileStamp RegistryStore::Stamp() const {
  struct stat info {};
  if (::stat(file_.c_str(), &info) != 0) return {};
  return StampOf(info);
}

RegistryStore::Loaded RegistryStore::Load() const {
  Loaded loaded;
  if (file_.empty()) {
    loaded.problem = "the registry is not read: " + WhyNoFile();
    return loaded;
  }
  // Another user's settings, or settings another user could have changed, are no one's to act on;
  // what is read is judged once it is open, so nothing made or swapped in after a check is read.
  const TrustedFile opened = OpenIfNoOtherUserCouldChange(file_);
  if (opened.missing) return loaded;
  if (!opened.refusal.empty()) {
    loaded.problem = "registry file " + file_.string() + " is not read: " + opened.refusal;
    if (const std::string mend = MendWords(opened); !mend.empty()) loaded.problem += "; " + mend;
    return loaded;
  }
  FileDescriptor fd(opened.fd);
  struct stat info {};
  if (::fstat(fd.Get(), &info) != 0) {
    loaded.problem = "cannot read registry file " + file_.string() + ": " + ErrorText(errno);
    return loaded;
  }
  // Read again at every change of settings: a file of gigabytes would be held whole each time.
  std::string text;
  const WholeFileRead read = ReadOpenFileWhole(fd.Get(), kLargestRegistryFile, "a registry file", text);
  if (!read.refusal.empty()) {
    loaded.problem = "registry file " + file_.string() + " is not read: it " + read.refusal;
    return loaded;
  }
  if (read.errorNumber != 0) {
    loaded.problem = "cannot read registry file " + file_.string() + ": " + ErrorText(read.errorNumber);
    return loaded;
  }
  loaded.stamp = StampOf(info);
  RegFileContents contents = ParseRegFileText(text, rootName_);
  loaded.root = std::move(contents.root);
  if (!contents.problems.empty()) loaded.problem = DescribeProblems(file_, contents.problems);
  return loaded;
}

RegistryStore::Snapshot RegistryStore::Read() {
  std::lock_guard lock(cacheMutex_);
  const FileStamp stamp = Stamp();
  if (cacheValid_ && stamp == cachedStamp_) return cached_;
  Loaded loaded = Load();
  cached_.root = std::make_shared<const RegistryKeyNode>(std::move(loaded.root));
  cached_.problem = std::move(loaded.problem);
  cachedStamp_ = loaded.stamp;
  // An unreadable file is looked at again next time rather than cached as empty.
  cacheValid_ = cached_.problem.empty() || loaded.stamp.exists;
  return cached_;
}

std::string RegistryStore::Save(const RegistryKeyNode& root, int& errorNumber) const {
  // The settings are the user's own: a new file is readable by nobody else.
  const AtomicWriteResult written =
      WriteFileAtomically(file_, FormatRegFileText(root, rootName_), {.newFileMode = 0600, .beforeReplace = {}});
  errorNumber = written.errorNumber;
  return written.Succeeded() ? std::string() : "cannot save registry file " + file_.string() + ": " + written.failure;
}

LONG RegistryStore::Modify(const std::function<LONG(RegistryKeyNode& root)>& change, std::string& failure) {
  if (file_.empty()) {
    failure = "the registry is not saved: " + WhyNoFile();
    return ERROR_ACCESS_DENIED;
  }
  // Nothing goes where another user could change it or have put something in its way.
  if (const std::string why = WhyAnotherUserCouldChangeOrMake(file_); !why.empty()) {
    failure = "the registry file " + file_.string() + " is not saved: " + why;
    return ERROR_ACCESS_DENIED;
  }
  std::error_code error;
  std::filesystem::create_directories(file_.parent_path(), error);
  if (error) {
    failure = "cannot create the registry folder " + file_.parent_path().string() + ": " + error.message();
    return ErrorForSave(error.value());
  }
  std::chrono::milliseconds waited{};
  FileDescriptor lockFd(Lock(waited));
  if (lockFd.Get() < 0) {
    const int error = errno;
    if (error == EWOULDBLOCK) {
      failure = "the registry file " + file_.string() + " is not saved: another writer has held its lock for more " +
                "than " + WaitWords(waited) +
                (waited < lockPatience_ ? ", having kept it past " + WaitWords(lockPatience_) + " before" : "") +
                " (the lock file " + LockPath().string() + ")";
      return ERROR_WRITE_FAULT;
    }
    failure = "cannot lock the registry lock file " + LockPath().string() + ": " + ErrorText(error);
    return ErrorForSave(error);
  }
  // The lock file is removed while still held, so none stays behind; a writer waiting on it finds it
  // gone once it has the lock and makes a new one.
  const struct RemovedWhileHeld {
    std::string path;
    ~RemovedWhileHeld() { ::unlink(path.c_str()); }
  } removeLock{LockPath().string()};
  Loaded current = Load();
  if (!current.problem.empty()) {
    failure = current.problem + "; the file is left as it is and the change is not saved";
    return ERROR_BADDB;
  }
  const LONG result = change(current.root);
  if (result != ERROR_SUCCESS) return result;
  int errorNumber = 0;
  failure = Save(current.root, errorNumber);
  if (!failure.empty()) return ErrorForSave(errorNumber);

  std::lock_guard lock(cacheMutex_);
  cached_.root = std::make_shared<const RegistryKeyNode>(std::move(current.root));
  cached_.problem.clear();
  cachedStamp_ = Stamp();
  cacheValid_ = true;
  return ERROR_SUCCESS;
}

}  // namespace plat
