// Another user of the machine who takes the data manager's names first: the program sends that user
// nothing (no login, no password), starts its own data manager all the same and shows its quotes.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "columns/base/ColumnKinds.h"
#include "platform/kvtapi/wire/Endpoints.h"
#include "platform/system/ConfigFolder.h"
#include "platform/system/PresenceMarker.h"
#include "tests/integration/LiveEngineFixture.h"
#include "tests/support/TemporaryRuntimeScope.h"

using liveengine::DataManagersOf;
using liveengine::LiveEngine;
using liveengine::WaitUntil;

namespace {

constexpr uid_t kNobody = 65534;

// A name another user takes: an abstract Unix socket (any user may bind one, there is no file to
// protect it) or a file in a folder that user made first.
struct ForeignName {
  enum Kind { kListener, kMarker } kind;
  std::string name;  // a path for a file, else the abstract name
};

socklen_t AddressOf(const std::string& name, sockaddr_un& address) {
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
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
  if (taken.kind == ForeignName::kMarker && taken.name.front() == '/') {
    const int fd = ::open(taken.name.c_str(), O_RDWR | O_CREAT, 0666);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    return fd >= 0 && ::fcntl(fd, F_OFD_SETLK, &lock) == 0 ? fd : -1;
  }
  const int fd = ::socket(AF_UNIX, taken.kind == ForeignName::kListener ? SOCK_STREAM : SOCK_DGRAM, 0);
  sockaddr_un address;
  const socklen_t length = AddressOf(taken.name, address);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0) return -1;
  if (taken.kind == ForeignName::kListener && ::listen(fd, 8) != 0) return -1;
  return fd;
}

// A process of the unprivileged user "nobody" that makes the folders given (open to all), takes the
// names given, and counts every connection it is offered and every byte sent to it until it is asked
// for the count.
class ForeignListener {
 public:
  ForeignListener(const std::vector<std::string>& folders, const std::vector<ForeignName>& names) {
    int ready[2], ask[2], answer[2];
    if (::pipe(ready) != 0 || ::pipe(ask) != 0 || ::pipe(answer) != 0) return;
    pid_ = ::fork();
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
    bound_ = ::read(ready[0], &status, 1) == 1 && status == 'y';
    ::close(ready[0]);
  }
  ~ForeignListener() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (ask_ >= 0) ::close(ask_);
    if (answer_ >= 0) ::close(answer_);
  }

  bool Bound() const { return bound_; }
  // Connections offered and bytes received so far; {-1, -1} when the listener cannot tell.
  std::pair<long, long> Received() const {
    long counts[2] = {-1, -1};
    if (::write(ask_, "?", 1) != 1 || ::read(answer_, counts, sizeof counts) != sizeof counts) return {-1, -1};
    return {counts[0], counts[1]};
  }

 private:
  [[noreturn]] static void Serve(const std::vector<std::string>& folders, const std::vector<ForeignName>& names,
                                 int ready, int ask, int answer) {
    bool bound = ::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0;
    ::umask(0);
    for (const auto& folder : folders) bound = bound && ::mkdir(folder.c_str(), 0777) == 0;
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

  pid_t pid_ = -1;
  int ask_ = -1, answer_ = -1;
  bool bound_ = false;
};

class ForeignListenerTest : public LiveEngine {};

}  // namespace

TEST_F(ForeignListenerTest, AnotherUsersListenerGetsNothingAndTheProgramStartsItsOwnDataManager) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the other user's listener as the user nobody";
  TemporaryRuntimeScope runtime;
  const std::string strInstance = "livetest" + std::to_string(::getpid());
  const std::string strTitle = "Brisklane DataManager (" + strInstance + ")";
  const std::string strKey = plat::kvt::DataManagerKey(strInstance, {});
  // The names a data manager of this instance went by once, one for every user of the machine; and
  // this user's private folder in the temporary folder, made first by the other user, with the
  // data manager's socket and presence marker in it.
  const std::string strTaken = runtime.OwnFolder().string();
  ForeignListener foreign({strTaken}, {{ForeignName::kListener, "velmora-dalmux/" + strInstance},
                                       {ForeignName::kMarker, "Korvane/window/" + strTitle},
                                       {ForeignName::kListener, strTaken + "/" + plat::kvt::DataManagerSocketFileName(strKey)},
                                       {ForeignName::kMarker, strTaken + "/" + plat::PresenceMarkerFileName(strTitle, strKey)}});
  ASSERT_TRUE(foreign.Bound());

  StartInstance({COLUMN_KIND_ASSET, COLUMN_KIND_OPTION});
  const EngineNameList vOptions = OpenChain();
  EXPECT_GE(vOptions.size(), 20u);
  EXPECT_TRUE(WaitUntil([&] { return Value(COLUMN_KIND_ASSET, u"IBM", u"Last").has_value(); }))
      << "the asset's last price never came";
  EXPECT_EQ(DataManagersOf(m_strSettings).size(), 1u) << "the program started its own data manager";
  EXPECT_TRUE(std::filesystem::exists(plat::ConfigFolder() / "run" / plat::kvt::DataManagerSocketFileName(strKey)))
      << "the data manager listens in the settings folder, the other user having taken the temporary one";
  EXPECT_EQ(foreign.Received(), (std::pair<long, long>{0, 0})) << "connections and bytes the other user received";
}
