#pragma once
// Another user of the machine, for tests that run as root: a process forked from the test that
// becomes the unprivileged user nobody and then does what that user would, until the test ends it.
// Without root the process cannot change its user and reports that it is not ready.

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

namespace foreignuser {

constexpr uid_t kNobody = 65534;

// A forked process of the user nobody that answers two counts whenever the test asks.
class ForeignProcess {
 public:
  ForeignProcess(const ForeignProcess&) = delete;
  ForeignProcess& operator=(const ForeignProcess&) = delete;
  ~ForeignProcess();

  // Whether the process became nobody and set up all it was given.
  bool Ready() const { return ready_; }
  // The process's two counts so far; {-1, -1} when it cannot tell.
  std::pair<long, long> Counts() const;

 protected:
  // What the process runs as nobody: it reports whether it is ready through Channel::Ready, and
  // answers Channel::Answer whenever Channel::Asked says the test asks.
  class Channel {
   public:
    void Ready(bool ready);
    int AskFd() const { return ask_; }
    // Reads the question; false when the test has gone (the process then ends).
    bool Asked() const;
    void Answer(long first, long second) const;

   private:
    friend class ForeignProcess;
    int ready_ = -1, ask_ = -1, answer_ = -1;
  };
  using Body = void (*)(Channel& channel, const void* setup);

  ForeignProcess() = default;
  // Forks and runs body(channel, setup) in the child, which never returns; waits until it is ready.
  void Start(Body body, const void* setup);

 private:
  pid_t pid_ = -1;
  int ask_ = -1, answer_ = -1;
  bool ready_ = false;
};

// A name the other user takes: an abstract Unix socket (any user may bind one) or a file path, to
// listen on or hold as a presence marker, or a loopback TCP address "host:port" to listen on or only
// to be bound to (a socket that neither listens nor connects).
struct ForeignName {
  enum Kind { kListener, kMarker, kTcpListener, kTcpBound } kind;
  std::string name;
};

// Makes the folders given (open to all), takes the names given, and counts every connection it is
// offered and every byte sent to it (Counts: connections, bytes).
class ForeignListener : public ForeignProcess {
 public:
  ForeignListener(const std::vector<std::string>& folders, const std::vector<ForeignName>& names);

 private:
  struct Setup {
    const std::vector<std::string>* folders;
    const std::vector<ForeignName>* names;
  };
  static void Serve(Channel& channel, const void* setup);
};

// Holds idle connections that never send a byte: perTarget of them to each target (a loopback TCP
// address "host:port", or a Unix socket path), opening again every few hundred milliseconds those
// that were closed or could not be made (Counts: connections made, connections the other end closed).
class ForeignConnections : public ForeignProcess {
 public:
  ForeignConnections(const std::vector<std::string>& targets, int perTarget);

 private:
  struct Setup {
    const std::vector<std::string>* targets;
    int perTarget;
  };
  static void Hold(Channel& channel, const void* setup);
};

}  // namespace foreignuser
