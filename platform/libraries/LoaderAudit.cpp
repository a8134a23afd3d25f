#include "platform/libraries/LoaderAudit.h"

namespace plat {

std::optional<std::filesystem::path> ActiveLoaderAudit() {
  return std::nullopt;  // not yet linked into the program
}

}  // namespace plat
