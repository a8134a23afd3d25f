#include "platform/system/ConfigFolder.h"

#include <cstdlib>

namespace plat {

std::filesystem::path ConfigFolder() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config && *config == '/') return std::filesystem::path(config) / "Korvane";
  const char* home = std::getenv("HOME");
  return std::filesystem::path(home && *home ? home : ".") / ".config" / "Korvane";
}

}  // namespace plat
