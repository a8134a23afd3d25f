#include "tools/dalmux/UniverseFile.h"

#include <fstream>
#include <sstream>

namespace dalmux {

std::optional<Universe> LoadUniverseFile(const std::string& file, std::string& error) {
  if (file.empty()) return ParseUniverse(DefaultUniverseText(), error);
  std::ifstream in(file);
  if (!in) {
    error = "cannot read universe file " + file;
    return std::nullopt;
  }
  std::ostringstream text;
  text << in.rdbuf();
  return ParseUniverse(text.str(), error);
}

}  // namespace dalmux
