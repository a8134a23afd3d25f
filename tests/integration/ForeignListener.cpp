/*
 * Forks a child that gives up root to become the user nobody, makes the given folders and takes
 * the given socket names or lock files, so a test can see how the engine behaves when another user
 * got there first. The child reports success or failure once on a ready pipe, which the
 * constructor blocks on to set bound_. A pair of pipes then lets Received ask the child how many
 * connections it accepted and how many bytes it read. The destructor kills and reaps the child;
 * closing the ask pipe alone would also end it.
 */
#include "tests/integration/ForeignListener.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>

namespace liveengine {

namespace {

constexpr uid_t kNobody = 65534;

socklen_t AddressOf(const std::string& name, sockaddr_un& address) {
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  // A leading '/' marks a filesystem path; anything else becomes an abstract name. Here
  // sun_path[0] stays zero from the memset, and the length counts only the bytes used, because
  // every byte within the length belongs to the name: "abc" gives offsetof + 1 + 3.
  if (name.front() == '/') {
    std::memcpy(address.sun_path, name.data(), name.size());
    return sizeof address;
  }
  std::memcpy(address.sun_path + 1, name.data(), name.size());
  return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
}

// Takes a name as the user nobody: a listening socket, or a presence marker (a datagram socket for an
// abstract name, a locked file for a path). Answers the descriptor, -1 on failure.
int Take(const ForeignName& taken) {
  // An open-file-description lock with zero start and length covers the whole file. It is held as
  // long as the descriptor stays open, which means as long as the child lives.
  if (taken.kind == ForeignName::kMarker && taken.name.front() == '/') {
    const int fd = ::open(taken.name.c_str(), O_RDWR | O_CREAT, 0666);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    return fd >= 0 && ::fcntl(fd, F_OFD_SETLK, &lock) == 0 ? fd : -1;
  }
  // Listeners are stream sockets; a marker with an abstract name is only a bound datagram socket.
  const int fd = ::socket(AF_UNIX, taken.kind == ForeignName::kListener ? SOCK_STREAM : SOCK_DGRAM, 0);
  sockaddr_un address;
  const socklen_t length = AddressOf(taken.name, address);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0) return -1;
  if (taken.kind == ForeignName::kListener && ::listen(fd, 8) != 0) return -1;
  return fd;
}

// The other user's side, in the forked process: says on ready whether everything was taken, then
// answers each byte on ask with the counts on answer, until ask closes.
[[noreturn]] void Serve(const std::vector<std::string>& folders, const std::vector<ForeignName>& names, int ready,
                        int ask, int answer) {
  // Groups and gid must be dropped before the uid, since after setuid the process may no longer
  // change them. A failure still reaches the ready write, as 'n'.
  bool bound = ::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0;
  ::umask(0);
  for (const auto& folder : folders) bound = bound && ::mkdir(folder.c_str(), 0777) == 0;
  // Slot 0 is the ask pipe, then the listeners, then the accepted connections; listeners marks
  // that boundary.
  std::vector<pollfd> watched{{ask, POLLIN, 0}};
  for (const auto& taken : names) {
    const int fd = Take(taken);
    bound = bound && fd >= 0;
    if (taken.kind == ForeignName::kListener) watched.push_back({fd, POLLIN, 0});
  }
  const char status = bound ? 'y' : 'n';
  [[maybe_unused]] auto written = ::write(ready, &status, 1);
  const std::size_t listeners = watched.size();
  long counts[2] = {0, 0};
  for (;;) {
    if (::poll(watched.data(), watched.size(), -1) <= 0) continue;
    for (std::size_t i = 0; i < watched.size(); ++i) {
      if (!(watched[i].revents & (POLLIN | POLLHUP))) continue;
      if (i == 0) {
        char question;
        // The parent closed ask, so the child leaves at once without running inherited exit
        // handlers.
        if (::read(ask, &question, 1) != 1) ::_exit(0);
        written = ::write(answer, counts, sizeof counts);
      } else if (i < listeners) {
        const int connection = ::accept(watched[i].fd, nullptr, nullptr);
        if (connection >= 0) {
          ++counts[0];
          watched.push_back({connection, POLLIN, 0});
        }
      } else {
        char bytes[4096];
        const ssize_t n = ::recv(watched[i].fd, bytes, sizeof bytes, MSG_DONTWAIT);
        if (n > 0) counts[1] += n;
        if (n == 0) watched[i].fd = -1;  // a closed connection: poll skips it from now on
      }
    }
  }
}

}  // namespace

ForeignListener::ForeignListener(const std::vector<std::string>& folders, const std::vector<ForeignName>& names) {
  int ready[2], ask[2], answer[2];
  if (::pipe(ready) != 0 || ::pipe(ask) != 0 || ::pipe(answer) != 0) return;
  pid_ = ::fork();
  // Each side closes the other's pipe ends. Otherwise the child would never see end-of-file on
  // ask, and the parent would hang on ready if the child died before writing.
  if (pid_ == 0) {
    ::close(ready[0]);
    ::close(ask[1]);
    ::close(answer[0]);
    Serve(folders, names, ready[1], ask[0], answer[1]);
  }
  ::close(ready[1]);
  ::close(ask[0]);
  ::close(answer[1]);
  ask_ = ask[1];
  answer_ = answer[0];
  char status = 0;
  // Blocks until the child writes its byte; 'n' or end-of-file means false.
  bound_ = ::read(ready[0], &status, 1) == 1 && status == 'y';
  ::close(ready[0]);
}

ForeignListener::~ForeignListener() {
  // Waiting reaps the killed child so no zombie is left.
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (ask_ >= 0) ::close(ask_);
  if (answer_ >= 0) ::close(answer_);
}

std::pair<long, long> ForeignListener::Received() const {
  long counts[2] = {-1, -1};
  // One '?' brings exactly one reply of two longs, accepted connections and bytes read; any short
  // write or read answers {-1, -1}.
  if (::write(ask_, "?", 1) != 1 || ::read(answer_, counts, sizeof counts) != sizeof counts) return {-1, -1};
  return {counts[0], counts[1]};
}

}  // namespace liveengine
