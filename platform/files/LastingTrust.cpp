#include "platform/files/LastingTrust.h"

#include <sys/stat.h>

#include <cerrno>

#include "platform/files/FileTrust.h"

namespace plat {
namespace {

namespace fs = std::filesystem;

// Each folder on the way judged as the last part of a path, where no sticky bit protects it.
std::string WhyAlongEveryFolder(const fs::path& path) {
  fs::path part = path.root_path();
  const fs::path relative = path.relative_path();
  std::string why = WhyAnotherUserCouldChangeOrMake(part);
  for (auto name = relative.begin(); why.empty() && name != relative.end(); ++name) {
    part /= *name;
    why = WhyAnotherUserCouldChangeOrMake(part);
    struct stat status {};
    // What is not there yet would be made in the folder just judged, and so would all below it.
    if (why.empty() && ::lstat(part.c_str(), &status) != 0 && errno == ENOENT) break;
  }
  return why;
}

}  // namespace

std::string WhyAnotherUserCouldTakeLater(const fs::path& path) {
  if (!path.is_absolute()) return path.string() + " is not named from the root";
  // As written, not shortened: "link/.." is where the link leads, then up, as the kernel walks it.
  const fs::path& written = path;
  std::string why = WhyAlongEveryFolder(written);
  if (!why.empty()) return why;
  std::error_code error;
  const fs::path resolved = fs::weakly_canonical(written, error);
  if (error) return written.string() + " cannot be examined: " + error.message();
  return resolved == written ? std::string() : WhyAlongEveryFolder(resolved);
}

}  // namespace plat
