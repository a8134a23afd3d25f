#pragma once
// One registry root kept in one text file. Reads see the file as it is on disk (parsed again only
// when it changed). A change is made under an exclusive lock (LockPath): the file is read again, the
// change applied to what it holds now, and the result written to a temporary file that replaces the
// old one by rename, so concurrent writers in any process keep each other's values and a reader never
// sees half a file. A file that cannot be understood is never replaced.
//
// A writer holds the lock for milliseconds; one stopped while it holds it (in a debugger, a stopped
// job) must not hold up every save, which the window makes as it opens a document. A save waits for
// the lock within a bound, then is not made, and its failure names the file and the wait. Once a wait
// has run out, the saves after it wait only briefly while that same lock file is still held: its
// writer is stuck, and a document's several settings would each wait the bound out again. A writer
// that takes the lock afterwards holds a lock file of its own, and is waited for within the bound.

#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/registry/RegistryCodes.h"
#include "platform/registry/RegistryTree.h"

namespace plat {

// The largest registry file read, far above any real one: a larger one is refused unread, as a
// damaged one is, and never replaced.
inline constexpr std::uint64_t kLargestRegistryFile = std::uint64_t{16} << 20;

// How long a save waits for another writer's lock before it is not made, as a message waits for the
// log's lock; and how long for a lock file whose holder has kept it past that bound.
inline constexpr std::chrono::milliseconds kRegistryLockPatience{2000};
inline constexpr std::chrono::milliseconds kRegistryLockPatienceOnceStuck{100};

class RegistryStore {
 public:
  RegistryStore(std::filesystem::path file, std::u16string rootName,
                std::chrono::milliseconds lockPatience = kRegistryLockPatience);
  RegistryStore(const RegistryStore&) = delete;
  RegistryStore& operator=(const RegistryStore&) = delete;

  struct Snapshot {
    std::shared_ptr<const RegistryKeyNode> root;  // never null; what could be read
    std::string problem;                          // empty when the file was read whole
  };
  Snapshot Read();

  // Applies change to the file's current content and saves it. change answers ERROR_SUCCESS to save
  // or an error code to give up; that code is returned. A damaged or unreadable file answers
  // ERROR_BADDB and a failed save ERROR_ACCESS_DENIED or ERROR_WRITE_FAULT (also when another writer
  // keeps the lock past the patience), with failure describing it.
  LONG Modify(const std::function<LONG(RegistryKeyNode& root)>& change, std::string& failure);

  const std::filesystem::path& File() const { return file_; }
  // The file whose lock every writer of this file takes, whatever its environment or the spelling of
  // its folder: "<file>.save.lock" beside it, in the folder no other user can change (else nothing is
  // saved). It is made closed to
  // everyone else and removed while still held, so no other user can ever have opened it and so hold
  // it. (A "<file>.lock" left there by an earlier version may have been open to others; it is not
  // used.)
  std::filesystem::path LockPath() const;

 private:
  struct FileStamp {
    bool exists = false;
    std::uint64_t device = 0, inode = 0, size = 0;
    std::int64_t modifiedNs = 0;
    bool operator==(const FileStamp&) const = default;
  };
  struct Loaded {
    RegistryKeyNode root;
    std::string problem;
    FileStamp stamp;
  };

  static FileStamp StampOf(const struct stat& info);
  Loaded Load() const;
  FileStamp Stamp() const;
  std::string Save(const RegistryKeyNode& root, int& errorNumber) const;
  // The lock file at LockPath(), locked within the patience, which is shortened for a lock file whose
  // holder kept it past the patience before; waited says which it was. -1 with errno (EWOULDBLOCK
  // when another writer kept it) on failure. A writer may make the file anew while this one waits, so
  // the lock counts only on the file still at the path.
  int Lock(std::chrono::milliseconds& waited);
  std::chrono::milliseconds PatienceFor(const FileStamp& lockFile);
  void RememberLockOutcome(const FileStamp& lockFile, bool ranOut);

  std::filesystem::path file_;
  std::u16string rootName_;
  std::chrono::milliseconds lockPatience_;
  std::mutex stuckMutex_;
  std::optional<FileStamp> stuckLockFile_;  // the lock file a wait last ran out on, until one is taken
  std::mutex cacheMutex_;
  FileStamp cachedStamp_;
  bool cacheValid_ = false;
  Snapshot cached_;
};

}  // namespace plat
