#pragma once
// The universe the settings name: read from its file, or the embedded default when none is named.

#include <cstdint>
#include <optional>
#include <string>

#include "tools/dalmux/Universe.h"

namespace dalmux {

// The largest universe file read, far above any real one (a universe is a few lines per underlying):
// a larger one is refused unread.
inline constexpr std::uint64_t kLargestUniverseFile = std::uint64_t{16} << 20;

// The universe of file, named from the root (the embedded default when file is empty); on failure
// nothing, and error says why. A file another user could change is not read: error then names the
// file, the reason and what mends it, as for the settings file. Nor is a file that is not a regular
// one (a FIFO, a device), nor one larger than kLargestUniverseFile.
std::optional<Universe> LoadUniverseFile(const std::string& file, std::string& error);

}  // namespace dalmux
