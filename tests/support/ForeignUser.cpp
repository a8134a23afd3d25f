/*
 * Implements the helpers declared for playing another user: address parsing and reset-close for
 * sockets, the forked nobody processes, and one-shot questions answered by a child.
 * ForeignProcess::Start forks a child that drops to nobody and runs a body, and the two sides then
 * talk over three pipes: a one-byte ready status, a one-byte question and a two-long answer. Each
 * subclass constructor puts a Setup of pointers on its own stack and hands it to Start. The child
 * reads that Setup in its copy of the parent's memory and never returns from the body, so those
 * pointers still lead somewhere in the child. AnswerFromChild and AnswerAsNobody instead run one
 * question in a child and collect its text through a pipe.
 */
#include "tests/support/ForeignUser.h"
#include "tests/support/ForeignSockets.h"

#include <fcntl.h>
#include <grp.h>
#include <netdb.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace foreignuser {
namespace {

using detail::AddressOf;
using detail::Target;
using detail::TargetsOf;

// How often ForeignConnections::Hold opens again the slots that were closed or never connected.
constexpr int kReopenMs = 250;

// A name starting with '/' becomes a path, and the result is the full struct size; any other name
// becomes abstract, with a zero byte first and a length of offsetof(sun_path) + 1 + the name's
// length. The length is clipped to sun_path less 2, so a path always keeps a zero byte from the
// memset after it.
socklen_t UnixAddress(const std::string& name, sockaddr_storage& storage) {
  std::memset(&storage, 0, sizeof storage);
  auto& address = reinterpret_cast<sockaddr_un&>(storage);
  address.sun_family = AF_UNIX;
  const std::size_t length = std::min(name.size(), sizeof address.sun_path - 2);
  if (name.front() == '/') {
    std::memcpy(address.sun_path, name.data(), length);
    return sizeof address;
  }
  std::memcpy(address.sun_path + 1, name.data(), length);  // abstract: a leading zero byte
  return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + length);
}

bool IsTcpTarget(const std::string& target) { return target.front() != '/' && target.find(':') != std::string::npos; }

// Takes a name: a listening socket, or a presence marker (a datagram socket for an abstract name, a
// locked file for a path). Answers the descriptor, -1 on failure.
int Take(const ForeignName& taken) {
  // The open-file-description write lock has l_start and l_len at 0, so it covers the whole file.
  // It lasts as long as the descriptor, which the child keeps until it is killed.
  if (taken.kind == ForeignName::kMarker && taken.name.front() == '/') {
    const int fd = ::open(taken.name.c_str(), O_RDWR | O_CREAT, 0666);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    return fd >= 0 && ::fcntl(fd, F_OFD_SETLK, &lock) == 0 ? fd : -1;
  }
  // A kTcpBound name is parsed as host:port like a TCP listener, but it is never made to listen
  // further down.
  const bool tcp = taken.kind == ForeignName::kTcpListener || taken.kind == ForeignName::kTcpBound;
  sockaddr_storage address;
  const socklen_t length = AddressOf(taken.name, tcp, address);
  if (length == 0) return -1;
  const int fd = ::socket(address.ss_family, taken.kind == ForeignName::kMarker ? SOCK_DGRAM : SOCK_STREAM, 0);
  const int no = 0;
  // Turning IPV6_V6ONLY off lets a socket bound to a v6 address also take IPv4-mapped traffic.
  if (address.ss_family == AF_INET6) ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &no, sizeof no);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0) return -1;
  // Markers and bound-only sockets stay unlistening; every other kind listens with a backlog of
  // 64.
  const bool listens = taken.kind != ForeignName::kMarker && taken.kind != ForeignName::kTcpBound;
  if (listens && ::listen(fd, 64) != 0) return -1;
  return fd;
}

}  // namespace

// The groups and the gid must change before the uid, because once the uid is nobody the process
// may no longer change them.
bool BecomeNobody() { return ::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0; }

// The host is split at the last colon, so "[::1]:8080" gives host "[::1]", stripped to "::1", and
// port "8080". The numeric flags keep getaddrinfo from doing any name lookup; the result is 0 when
// there is no colon or the text does not parse.
socklen_t detail::AddressOf(const std::string& target, bool tcp, sockaddr_storage& storage) {
  if (!tcp) return UnixAddress(target, storage);
  const auto colon = target.rfind(':');
  std::string host = target.substr(0, colon);
  if (host.size() >= 2 && host.front() == '[') host = host.substr(1, host.size() - 2);
  addrinfo hints{};
  hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (colon == std::string::npos || ::getaddrinfo(host.c_str(), target.c_str() + colon + 1, &hints, &found) != 0) return 0;
  std::memcpy(&storage, found->ai_addr, found->ai_addrlen);
  const auto length = found->ai_addrlen;
  ::freeaddrinfo(found);
  return length;
}

// Every text yields one entry, even an unreadable one with length 0, so the index of an entry
// matches its index in targets.
std::vector<Target> detail::TargetsOf(const std::vector<std::string>& targets, bool (*tcp)(const std::string&)) {
  std::vector<Target> addresses;
  for (const auto& text : targets) {
    Target target{};
    target.length = AddressOf(text, tcp(text), target.address);
    addresses.push_back(target);
  }
  return addresses;
}

// SO_LINGER on with a zero timeout makes close send a reset, so the connection does not wait out
// TIME_WAIT on this side.
void detail::Reset(int fd) {
  const linger abort{1, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
  ::close(fd);
}

// Closing the write end right after the byte lets the parent's read in Start return even when this
// is never called again.
void ForeignProcess::Channel::Ready(bool ready) {
  const char status = ready ? 'y' : 'n';
  [[maybe_unused]] auto written = ::write(ready_, &status, 1);
  ::close(ready_);
}

// Blocks for one byte; read returns 0 once the parent has closed its write end in ~ForeignProcess,
// which makes this false.
bool ForeignProcess::Channel::Asked() const {
  char question;
  return ::read(ask_, &question, 1) == 1;
}

// Both counts go out in one write of two longs, within PIPE_BUF, so Counts reads them together.
void ForeignProcess::Channel::Answer(long first, long second) const {
  const long counts[2] = {first, second};
  [[maybe_unused]] auto written = ::write(answer_, counts, sizeof counts);
}

// Every end the child does not use is closed there, so the parent's ask_ is the only writer and
// its close gives the child EOF. If fork fails, pid_ is -1 and ready_ stays false. The parent
// blocks on the ready pipe until it gets 'y', 'n' or EOF from a child that died.
void ForeignProcess::Start(Body body, const void* setup) {
  int ready[2], ask[2], answer[2];
  if (::pipe2(ready, O_CLOEXEC) != 0 || ::pipe2(ask, O_CLOEXEC) != 0 || ::pipe2(answer, O_CLOEXEC) != 0) return;
  pid_ = ::fork();
  if (pid_ == 0) {
    ::close(ready[0]);
    ::close(ask[1]);
    ::close(answer[0]);
    Channel channel;
    channel.ready_ = ready[1];
    channel.ask_ = ask[0];
    channel.answer_ = answer[1];
    if (!BecomeNobody()) {
      channel.Ready(false);
      ::_exit(1);
    }
    body(channel, setup);
    ::_exit(0);
  }
  ::close(ready[1]);
  ::close(ask[0]);
  ::close(answer[1]);
  ask_ = ask[1];
  answer_ = answer[0];
  char status = 0;
  ready_ = pid_ > 0 && ::read(ready[0], &status, 1) == 1 && status == 'y';
  ::close(ready[0]);
}

// SIGKILL ends the body wherever it loops, and waitpid reaps the child before the pipe ends are
// closed.
ForeignProcess::~ForeignProcess() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (ask_ >= 0) ::close(ask_);
  if (answer_ >= 0) ::close(answer_);
}

// Writes one question byte, then blocks until the child has written both counts.
std::pair<long, long> ForeignProcess::Counts() const {
  long counts[2] = {-1, -1};
  if (::write(ask_, "?", 1) != 1 || ::read(answer_, counts, sizeof counts) != sizeof counts) return {-1, -1};
  return {counts[0], counts[1]};
}

ForeignFileLocks::ForeignFileLocks(const std::vector<std::string>& files) { Start(&ForeignFileLocks::Hold, &files); }

// A file that fails to open or lock makes ready false, but the loop still opens the remaining
// files. The descriptors are never closed, so the locks last until the process is killed.
void ForeignFileLocks::Hold(Channel& channel, const void* setup) {
  bool ready = true;
  for (const std::string& file : *static_cast<const std::vector<std::string>*>(setup)) {
    const int fd = ::open(file.c_str(), O_RDONLY);
    struct flock whole {};
    whole.l_type = F_RDLCK;
    ready = ready && fd >= 0 && ::flock(fd, LOCK_EX) == 0 && ::fcntl(fd, F_OFD_SETLK, &whole) == 0;
  }
  channel.Ready(ready);
  while (channel.Asked()) channel.Answer(0, 0);
}

ForeignListener::ForeignListener(const std::vector<std::string>& folders, const std::vector<ForeignName>& names) {
  const Setup setup{&folders, &names};
  Start(&ForeignListener::Serve, &setup);
}

// With umask 0, mkdir gives the folders exactly 0777. A failed Take still pushes fd -1, which poll
// ignores. Slot 0 is the question, then the listeners up to listeners, then accepted connections
// appended behind them.
void ForeignListener::Serve(Channel& channel, const void* data) {
  const auto& setup = *static_cast<const Setup*>(data);
  ::umask(0);
  bool ready = true;
  for (const auto& folder : *setup.folders) ready = ready && ::mkdir(folder.c_str(), 0777) == 0;
  std::vector<pollfd> watched{{channel.AskFd(), POLLIN, 0}};
  for (const auto& taken : *setup.names) {
    const int fd = Take(taken);
    ready = ready && fd >= 0;
    if (taken.kind != ForeignName::kMarker && taken.kind != ForeignName::kTcpBound) watched.push_back({fd, POLLIN, 0});
  }
  channel.Ready(ready);
  const std::size_t listeners = watched.size();
  long connections = 0, bytes = 0;
  for (;;) {
    if (::poll(watched.data(), watched.size(), -1) <= 0) continue;
    for (std::size_t i = 0; i < watched.size(); ++i) {
      if (!(watched[i].revents & (POLLIN | POLLHUP))) continue;
      if (i == 0) {
        if (!channel.Asked()) return;
        channel.Answer(connections, bytes);
      } else if (i < listeners) {
        // An accepted connection is appended with revents 0, so it is only read after the next
        // poll.
        const int connection = ::accept(watched[i].fd, nullptr, nullptr);
        if (connection >= 0) {
          ++connections;
          watched.push_back({connection, POLLIN, 0});
        }
      } else {
        char received[4096];
        const ssize_t n = ::recv(watched[i].fd, received, sizeof received, MSG_DONTWAIT);
        if (n > 0) bytes += n;
        if (n == 0) watched[i].fd = -1;  // a closed connection: poll skips it from now on
      }
    }
  }
}

ForeignConnections::ForeignConnections(const std::vector<std::string>& targets, int perTarget) {
  const Setup setup{&targets, perTarget};
  Start(&ForeignConnections::Hold, &setup);
}

// Slot i belongs to target (i - 1) / perTarget; with perTarget 3, slots 1 to 3 go to target 0 and
// slots 4 to 6 to target 1.
void ForeignConnections::Hold(Channel& channel, const void* data) {
  const auto& setup = *static_cast<const Setup*>(data);
  const std::vector<Target> targets = TargetsOf(*setup.targets, &IsTcpTarget);
  // Slot 0 is the test's question; then perTarget slots for each target, -1 while closed.
  std::vector<pollfd> slots{{channel.AskFd(), POLLIN, 0}};
  slots.resize(1 + targets.size() * static_cast<std::size_t>(setup.perTarget), pollfd{-1, POLLIN, 0});
  long made = 0, closed = 0;
  const auto reopen = [&] {
    for (std::size_t i = 1; i < slots.size(); ++i) {
      if (slots[i].fd >= 0) continue;
      const Target& target = targets[(i - 1) / static_cast<std::size_t>(setup.perTarget)];
      const int fd = ::socket(target.address.ss_family, SOCK_STREAM | SOCK_NONBLOCK, 0);
      // A connect still in progress counts as made; if it later fails, poll reports an error, recv
      // fails and the slot is counted as closed and retried.
      if (fd >= 0 && (::connect(fd, reinterpret_cast<const sockaddr*>(&target.address), target.length) == 0 ||
                      errno == EINPROGRESS)) {
        slots[i].fd = fd;
        ++made;
      } else if (fd >= 0) {
        ::close(fd);
      }
    }
  };
  reopen();
  channel.Ready(true);
  auto next = std::chrono::steady_clock::now() + std::chrono::milliseconds(kReopenMs);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(next - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      reopen();
      next = std::chrono::steady_clock::now() + std::chrono::milliseconds(kReopenMs);
      continue;
    }
    // The wait lasts only until the next reopen is due, so the reopen stays on schedule while the
    // sockets are idle.
    if (::poll(slots.data(), slots.size(), static_cast<int>(left.count())) <= 0) continue;
    if (slots[0].revents & (POLLIN | POLLHUP)) {
      if (!channel.Asked()) return;
      channel.Answer(made, closed);
    }
    for (std::size_t i = 1; i < slots.size(); ++i) {
      if (slots[i].fd < 0 || !(slots[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char received[512];
      const ssize_t n = ::recv(slots[i].fd, received, sizeof received, MSG_DONTWAIT);
      // Data or EAGAIN keeps the connection; 0 (the other end closed) or any other error closes it
      // and frees the slot.
      if (n > 0 || (n < 0 && errno == EAGAIN)) continue;
      ::close(slots[i].fd);
      slots[i].fd = -1;
      ++closed;
    }
  }
}

// The child exits 0 only when the whole text was written. The parent reads until EOF, then waits
// for the child, retrying on EINTR. Any other exit status, such as 2 from AnswerAsNobody, makes
// this false.
bool AnswerFromChild(const std::function<std::string()>& question, std::string& answer) {
  answer.clear();
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) {
    answer = "no pipe to the child";
    return false;
  }
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipeFds[0]);
    const std::string text = question();
    const bool written = ::write(pipeFds[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::_exit(written ? 0 : 3);
  }
  ::close(pipeFds[1]);
  char buffer[512];
  for (ssize_t count; child > 0 && (count = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) answer.append(buffer, count);
  ::close(pipeFds[0]);
  int status = 0;
  while (child > 0 && ::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (child > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
  answer = child < 0 ? "the child could not be started" : "the child did not answer";
  return false;
}

// The wrapped question first becomes nobody in the child and exits with 2 when it cannot, which
// AnswerFromChild reports as no answer.
bool AnswerAsNobody(const std::function<std::string()>& question, std::string& answer) {
  const bool answered = AnswerFromChild(
      [&] {
        if (!BecomeNobody()) ::_exit(2);
        return question();
      },
      answer);
  if (!answered) answer = "the child could not become nobody or did not answer";
  return answered;
}

}  // namespace foreignuser
