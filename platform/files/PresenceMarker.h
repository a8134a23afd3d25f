#pragma once
// Whether a program with a given window title is running, without any window list: the program
// holds a PresenceMarker (a lock on a file in this user's private runtime folder, named after the
// title) while it runs, and FindWindow(title) asks whether someone holds it. Only this user's own
// processes can hold or see it; it is released with its holder, also when the holder dies (one that
// ends normally removes the file too), and is not passed on to programs the holder starts. A scope
// keeps equal titles apart (a data manager's title names its instance, the scope its settings file).
// A marker is taken in the private runtime folder and looked for in every folder that could be it
// (see RuntimeFolder.h), so a holder is found wherever it went.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace plat {

class PresenceMarker {
 public:
  explicit PresenceMarker(std::string_view title, std::string_view scope = {});
  ~PresenceMarker();
  PresenceMarker(const PresenceMarker&) = delete;
  PresenceMarker& operator=(const PresenceMarker&) = delete;

  // False when another holder already has this title (or there is no private runtime folder).
  bool Held() const { return fd_ >= 0; }

 private:
  void Release();

  int fd_ = -1;
  std::string path_;
  int holder_ = 0;  // the process id of the holder: a forked copy leaves the file alone
};

// True while some process of this user holds a marker with this title and scope.
bool FindWindow(std::string_view title, std::string_view scope = {});
bool FindWindow(std::u16string_view title);
// The private folder where a process of this user holds that marker, if one does.
std::optional<std::filesystem::path> FindWindowFolder(std::string_view title, std::string_view scope = {});

// The marker's file name in the private runtime folder.
std::string PresenceMarkerFileName(std::string_view title, std::string_view scope = {});

}  // namespace plat
