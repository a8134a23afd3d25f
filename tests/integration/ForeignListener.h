#pragma once
// Another user of the machine, run as the unprivileged user "nobody" (the tests run as root): it makes
// folders first and takes names in them (listening sockets, presence markers) before this user's
// programs start, and counts what it is offered.

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

namespace liveengine {

// A name another user takes: an abstract Unix socket (any user may bind one, there is no file to
// protect it) or a file in a folder that user made first.
struct ForeignName {
  enum Kind { kListener, kMarker } kind;
  std::string name;  // a path for a file, else the abstract name
};

// A process of the user nobody that makes the folders given (open to all), takes the names given, and
// counts every connection it is offered and every byte sent to it until it is asked for the count.
// It ends with this object; what it made stays.
class ForeignListener {
 public:
  ForeignListener(const std::vector<std::string>& folders, const std::vector<ForeignName>& names);
  ~ForeignListener();
  ForeignListener(const ForeignListener&) = delete;
  ForeignListener& operator=(const ForeignListener&) = delete;

  // Whether every folder was made and every name taken.
  bool Bound() const { return bound_; }
  // Connections offered and bytes received so far; {-1, -1} when the listener cannot tell.
  std::pair<long, long> Received() const;

 private:
  pid_t pid_ = -1;
  int ask_ = -1, answer_ = -1;
  bool bound_ = false;
};

}  // namespace liveengine
