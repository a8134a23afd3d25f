#pragma once
// Walking a path name by name as the system resolves it when a file is opened: a link's text is
// followed from the folder the link stands in, and ".." goes up from where the walk stands (after a
// link, from the folder the link led to, not from the name written before it). Every check of a path
// and every write through one walks it here, so what is judged is what is opened.
//
// The walk goes by descriptors from the root down: each name is opened in the folder opened before it
// without following a link (O_PATH|O_NOFOLLOW), and what was opened is what the judge sees, what a
// link's text is read from and, for a folder, where the next name is opened. So a folder on the way
// that is renamed or swapped for a link after it was judged changes nothing for the rest of the walk,
// nor for a caller that goes on from the folder the walk hands back.

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>

#include "platform/files/FileDescriptor.h"

namespace plat {

// One name looked up on the way.
struct PathStep {
  std::filesystem::path folder;  // where the walk stands: a folder named without links, "." or ".."
  struct stat folderInfo {};     // of the folder as the walk opened it
  int folderFd = -1;             // the folder as the walk opened it (O_PATH); valid while it is judged
  std::filesystem::path entry;   // folder / the name
  struct stat entryInfo {};      // of the entry itself, a link not followed; meaningful when it exists
  bool exists = false;
  bool last = false;             // no name follows it, neither of the path nor of a link's text
};

// Why the walk must stop at step (before it follows a link or goes into a folder); empty to go on.
using PathStepJudge = std::function<std::string(const PathStep& step)>;

struct PathWalkResult {
  std::filesystem::path reached;  // where the path leads, named without links, "." or ".."
  bool exists = false;            // whether something is there (reachedInfo describes it)
  struct stat reachedInfo {};
  // Why the walk stopped before it arrived: the judge's words, else the system's error met at
  // stoppedAt (ENOENT for a missing folder on the way, ELOOP past the system's count of links).
  std::string refusal;
  int errorNumber = 0;
  std::filesystem::path stoppedAt;
  // When it arrived: the folder that holds what it reached, as the walk opened and judged it (an
  // O_PATH descriptor), and the name of what it reached there (empty for the root itself). A step
  // taken later relative to them acts in that folder, whatever its name leads to by then.
  FileDescriptor folder{-1};
  std::string name;

  bool Arrived() const { return refusal.empty() && errorNumber == 0; }
};

// Walks an absolute path; a relative one is taken from the current folder. judge sees every step.
PathWalkResult WalkPath(const std::filesystem::path& path, const PathStepJudge& judge = {});

}  // namespace plat
