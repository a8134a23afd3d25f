#pragma once
// The folder of this user's local sockets and presence markers. No other user may enter it, so no one
// else can take a name in it first, listen in a data manager's place or pretend that one runs. In turn:
//   1. $XDG_RUNTIME_DIR/velmora, when XDG_RUNTIME_DIR is a folder of this user closed to everyone else;
//   2. velmora-<uid> in $TMPDIR (default /tmp), made here when missing;
//   3. run in the settings folder, for when another user made the second one first (none when this
//      user has no home folder, so no settings folder: never a relative run); when a socket
//      address in it would be too long, a folder of a short unforeseeable name made in $TMPDIR
//      (velmora-<uid>-XXXXXX), whose name the settings folder's run keeps.
// A candidate is taken only when it is a real folder (no symbolic link), owned by this user, closed to
// group and others, and short enough that a socket address in it fits.
//
// Which candidate is taken may change while programs run (another user makes or removes the second
// one), so whoever looks for a program of this user that already runs looks in every candidate.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// The first candidate that is private now, made when missing.
std::optional<std::filesystem::path> PrivateRuntimeFolder();
// Why PrivateRuntimeFolder() has none, as a sentence naming each candidate and what is wrong with it.
std::string WhyNoPrivateRuntimeFolder();
// Every candidate that is there and private, in turn; nothing is made.
std::vector<std::filesystem::path> ExistingPrivateRuntimeFolders();

// Whether path is a folder (not a symbolic link to one) owned by this user and closed to group and
// others.
bool IsPrivateFolder(const std::filesystem::path& path);

// Sixteen hexadecimal digits standing for text, for file names that must stay short.
std::string NameDigest(std::string_view text);
// A lock file for file in the private runtime folder, where no other user can ever have opened it
// and so hold its lock: "<kind>-<digest of the file's full path>.lock", the same for every process
// that locks file. Empty when there is no private runtime folder.
std::filesystem::path PrivateLockFileFor(const std::filesystem::path& file, std::string_view kind);

}  // namespace plat
