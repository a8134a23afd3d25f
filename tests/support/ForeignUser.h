#pragma once
// Another user of the machine, for tests that run as root: a process forked from the test that
// becomes the unprivileged user nobody and then does what that user would, until the test ends it.
// Without root the process cannot change its user and reports that it is not ready.

#include <sys/types.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace foreignuser {

constexpr uid_t kNobody = 65534;

// Drops root's groups and becomes nobody for good; false when that cannot be done (not root).
bool BecomeNobody();

// Runs question in a child process forked from the test and hands back the text it answers; the
// question may change what the child is (its user, its mounts) before it answers. False (with why in
// answer) when the child did not answer.
bool AnswerFromChild(const std::function<std::string()>& question, std::string& answer);

// Runs question in a child process that has become nobody and hands back the text it answers, so a
// test running as root can see a judgement as another user than root makes it. False (with why in
// answer) when the child could not become nobody or did not answer.
bool AnswerAsNobody(const std::function<std::string()>& question, std::string& answer);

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

// Opens files for reading, as any user may while they are readable by others, and holds every lock
// such a descriptor can take on them (flock, and a read lock over the whole file) until the test ends.
class ForeignFileLocks : public ForeignProcess {
 public:
  explicit ForeignFileLocks(const std::vector<std::string>& files);

 private:
  static void Hold(Channel& channel, const void* setup);
};

// Opens every file in the folders given that it can, again and again as soon as one appears (the
// temporary file of a save, the saved file), keeps each descriptor it opened and reads through all
// of them once more whenever the test asks, as another user would who wants a document being saved
// (Counts: files not its own it opened, the most bytes it read of any file not its own). A file is
// its own while what it holds begins with ownText.
class ForeignReader : public ForeignProcess {
 public:
  ForeignReader(const std::vector<std::string>& folders, const std::string& ownText);

 private:
  struct Setup {
    const std::vector<std::string>* folders;
    const std::string* ownText;
  };
  static void Read(Channel& channel, const void* setup);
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

// Sockets bound, without listening, to one loopback address "host:port" beside whoever binds it later
// with SO_REUSEADDR (a listener of this user may still bind there and listen). On Go each connects
// to the target "host:port", sends the bytes given and closes at once, so its end is no open socket
// by the time the other side looks (Counts: connections made, bytes sent).
class ForeignBoundClients : public ForeignProcess {
 public:
  ForeignBoundClients(const std::string& boundTo, int count, const std::string& target, std::string bytes);
  // Connects, sends and closes each socket; answers the counts when all are done.
  std::pair<long, long> Go() const { return Counts(); }

 private:
  struct Setup {
    const std::string* boundTo;
    int count;
    const std::string* target;
    const std::string* bytes;
  };
  static void Send(Channel& channel, const void* setup);
};

// Floods loopback TCP ports as fast as it can until the test ends it (Counts: connections made,
// connections that failed), to the targets in turn, in one of three ways: a few handshakes under way
// at once, the connections held and never read (the oldest is reset once a few hundred are held);
// the same, each connection reset at once; or handshakes begun without waiting for any of them to
// finish, held likewise, so that the listeners' queues stay full.
class ForeignFlood : public ForeignProcess {
 public:
  enum Way { kHoldUnread, kConnectAndReset, kHandshakesOnly };
  ForeignFlood(const std::vector<std::string>& targets, Way way);

 private:
  struct Setup {
    const std::vector<std::string>* targets;
    Way way;
  };
  static void Flood(Channel& channel, const void* setup);
};

// Swaps two names of a shared folder, both ways, as fast as it can until the test ends it (one
// rename that exchanges them, so either name always names one of the two). Before it starts it makes
// the folder ownFolder (0755, nobody's own; none when empty) and the link linkName in the shared
// folder leading to linkTo (Counts: swaps made, swaps that failed).
class ForeignSwapper : public ForeignProcess {
 public:
  ForeignSwapper(const std::string& sharedFolder, const std::string& name, const std::string& linkName,
                 const std::string& linkTo, const std::string& ownFolder);

 private:
  struct Setup {
    const std::string* sharedFolder;
    const std::string* name;
    const std::string* linkName;
    const std::string* linkTo;
    const std::string* ownFolder;
  };
  static void Swap(Channel& channel, const void* setup);
};

}  // namespace foreignuser
