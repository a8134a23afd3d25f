#pragma once
// The universe the settings name: read from its file, or the embedded default when none is named.

#include <optional>
#include <string>

#include "tools/dalmux/Universe.h"

namespace dalmux {

// The universe of file (the embedded default when file is empty); on failure nothing, and error says
// why.
std::optional<Universe> LoadUniverseFile(const std::string& file, std::string& error);

}  // namespace dalmux
