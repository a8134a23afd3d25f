#pragma once
// Whether a program with a given window title is running, without any window list: the program
// holds a PresenceMarker (an abstract Unix datagram socket named after the title) while it runs,
// and FindWindow(title) asks whether such a socket exists. The marker disappears with its holder,
// also when the holder dies, and is not passed on to programs the holder starts.

#include <string>
#include <string_view>

namespace plat {

class PresenceMarker {
 public:
  explicit PresenceMarker(std::string_view title);
  ~PresenceMarker();
  PresenceMarker(const PresenceMarker&) = delete;
  PresenceMarker& operator=(const PresenceMarker&) = delete;

  // False when another holder already has this title (or no socket could be made).
  bool Held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// True while some process holds a marker with this title.
bool FindWindow(std::string_view title);
bool FindWindow(std::u16string_view title);

}  // namespace plat
