// The other user's reads of files that appear in folders it shares with this user.

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "tests/support/ForeignUser.h"

namespace foreignuser {
namespace {

// Between two looks at the folders, a short wait for the test's question.
constexpr int kLookEveryMs = 1;

// What the open file holds now, from its start.
std::string Content(int fd) {
  std::string text;
  char buffer[65536];
  for (off_t at = 0;;) {
    const ssize_t count = ::pread(fd, buffer, sizeof buffer, at);
    if (count <= 0) return text;
    text.append(buffer, static_cast<std::size_t>(count));
    at += count;
  }
}

class Reads {
 public:
  Reads(const std::vector<std::string>& folders, const std::string& ownText) : folders_(folders), ownText_(ownText) {}
  ~Reads() {
    for (const auto& held : held_) ::close(held.second.fd);
  }

  // Opens what is new in the folders, then reads through every descriptor held.
  void Look() {
    for (const std::string& folder : folders_) OpenNewIn(folder);
    for (auto& [id, held] : held_) {
      // A file unchanged since it was last read holds nothing new.
      struct stat info {};
      if (::fstat(held.fd, &info) != 0 || (info.st_size == held.size && info.st_mtim.tv_sec == held.changed.tv_sec &&
                                           info.st_mtim.tv_nsec == held.changed.tv_nsec))
        continue;
      held.size = info.st_size;
      held.changed = info.st_mtim;
      const std::string text = Content(held.fd);
      if (text.rfind(ownText_, 0) == 0 || text.empty()) continue;
      othersOpened_.insert(id);
      mostRead_ = std::max(mostRead_, static_cast<long>(text.size()));
    }
  }
  long OthersOpened() const { return static_cast<long>(othersOpened_.size()); }
  long MostRead() const { return mostRead_; }

 private:
  using FileId = std::pair<dev_t, ino_t>;
  struct Held {
    int fd;
    off_t size = -1;  // and the time of its last change, when it was last read
    timespec changed{};
  };

  void OpenNewIn(const std::string& folder) {
    DIR* listing = ::opendir(folder.c_str());
    if (!listing) return;
    while (const dirent* entry = ::readdir(listing)) {
      const int fd = ::openat(::dirfd(listing), entry->d_name, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
      if (fd < 0) continue;
      struct stat info {};
      if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || !held_.emplace(FileId{info.st_dev, info.st_ino}, Held{fd}).second)
        ::close(fd);
    }
    ::closedir(listing);
  }

  const std::vector<std::string>& folders_;
  const std::string& ownText_;
  std::map<FileId, Held> held_;
  std::set<FileId> othersOpened_;
  long mostRead_ = 0;
};

}  // namespace

ForeignReader::ForeignReader(const std::vector<std::string>& folders, const std::string& ownText) {
  const Setup setup{&folders, &ownText};
  Start(&ForeignReader::Read, &setup);
}

void ForeignReader::Read(Channel& channel, const void* data) {
  const auto& setup = *static_cast<const Setup*>(data);
  Reads reads(*setup.folders, *setup.ownText);
  channel.Ready(true);
  for (;;) {
    reads.Look();
    pollfd asked{channel.AskFd(), POLLIN, 0};
    if (::poll(&asked, 1, kLookEveryMs) <= 0) continue;
    if (!channel.Asked()) return;
    reads.Look();  // what is there at the moment the test asks
    channel.Answer(reads.OthersOpened(), reads.MostRead());
  }
}

}  // namespace foreignuser
