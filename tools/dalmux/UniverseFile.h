#pragma once
// The universe the settings name: read from its file, or the embedded default when none is named.

#include <optional>
#include <string>

#include "tools/dalmux/Universe.h"

namespace dalmux {

// The universe of file, named from the root (the embedded default when file is empty); on failure
// nothing, and error says why. A file another user could change is not read: error then names the
// file, the reason and what mends it, as for the settings file.
std::optional<Universe> LoadUniverseFile(const std::string& file, std::string& error);

}  // namespace dalmux
