#pragma once
// Verdicts kept on the paths the loader tries: what a judge said of a path (why another user could
// change it; empty when none could) is kept while everything on the path's way is as it was when it
// was judged: every folder the way passes (from the root, through each link and where it leads), each
// link, and the file, each by its device, inode and change time, which moves with its owner, mode and
// access list, with a file's content, and with every entry made, removed or renamed in a folder. So a
// folder far up the way made writable by every user, given away or swapped for another has the path
// judged afresh, while a program loading a library again and again has it judged once: the loader
// tries the same few folders for every name.
//
// A verdict is kept only when what it looked at last changed well before it was judged
// (kSettledSeconds): a later change in the same tick of the file system's clock (a second or two on
// some) would leave a change time as it was. Not safe for threads: the auditing library uses it only
// under the loader's lock, which the loader holds while it searches.

#include <sys/stat.h>
#include <time.h>

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace plat {

class VerdictCache {
 public:
  // How long before a verdict what it looked at must have last changed: past the coarsest clock of the
  // file systems a library may be on (FAT's two seconds).
  static constexpr time_t kSettledSeconds = 2;
  using Clock = struct timespec (*)();
  static struct timespec SystemTime();

  // At most limit verdicts are kept (a search through ever new folders starts afresh past it); now
  // tells the time against which change times are taken.
  explicit VerdictCache(std::size_t limit = 1024, Clock now = &SystemTime);

  // The verdict on the absolute path: a kept one while it holds, else judge()'s, which is kept when
  // everything on the way had settled before judge() ran (so a change while it judged, or after,
  // leaves nothing kept, or a way that no longer holds). A judge may ask for other verdicts, its
  // folder's say.
  template <typename Judge>
  std::string Why(const std::string& path, const Judge& judge) {
    if (const std::string* kept = Holding(path)) return *kept;
    const struct timespec judged = now_();
    std::string why = judge();
    if (std::shared_ptr<const Way> way = LookAtWay(path, judged)) Keep(path, std::move(way), why);
    return why;
  }

  std::size_t Size() const { return kept_.size(); }

 private:
  // One entry on a way as it was looked at (a link not followed).
  struct Seen {
    std::string name;
    dev_t device;
    ino_t inode;
    struct timespec changed;
  };
  // A path's way: the way of its folder, when a kept verdict on the folder recorded it, and the
  // entries past it (or, without one, every entry from the root).
  struct Way {
    std::shared_ptr<const Way> folder;
    std::vector<Seen> entries;
  };
  struct Verdict {
    std::shared_ptr<const Way> way;
    std::string why;
  };

  static bool Unchanged(const Seen& seen);
  static bool Unchanged(const Way& way);
  const std::string* Holding(const std::string& path);
  std::shared_ptr<const Way> LookAtWay(const std::string& path, const struct timespec& judged) const;
  bool LookBesideFolder(const std::string& path, Way& way) const;
  static bool LookAlongWalk(const std::string& path, Way& way);
  void Keep(const std::string& path, std::shared_ptr<const Way> way, std::string why);

  std::size_t limit_;
  Clock now_;
  std::map<std::string, Verdict> kept_;
};

}  // namespace plat
