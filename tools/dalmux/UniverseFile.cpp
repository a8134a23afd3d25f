#include "tools/dalmux/UniverseFile.h"

#include <cerrno>
#include <cstring>

#include "platform/files/BoundedRead.h"
#include "platform/files/FileDescriptor.h"
#include "platform/files/FileTrust.h"

namespace dalmux {

std::optional<Universe> LoadUniverseFile(const std::string& file, std::string& error) {
  if (file.empty()) return ParseUniverse(DefaultUniverseText(), error);
  // The universe is what the program serves as the market: nothing another user could have written
  // in it is served. What is read is judged once it is open, so nothing swapped in meanwhile is read.
  const plat::TrustedFile opened = plat::OpenIfNoOtherUserCouldChange(file);
  if (!opened.refusal.empty()) {
    error = "the universe file " + file + " is not read: " + opened.refusal;
    if (const std::string mend = plat::MendWords(opened); !mend.empty()) error += "; " + mend;
    return std::nullopt;
  }
  if (opened.missing) {
    error = "cannot read universe file " + file + ": " + std::strerror(ENOENT);
    return std::nullopt;
  }
  const plat::FileDescriptor fd(opened.fd);
  // A file of gigabytes would be held whole and parsed while the program could not even be stopped.
  std::string text;
  const plat::WholeFileRead read = plat::ReadOpenFileWhole(fd.Get(), kLargestUniverseFile, "a universe file", text);
  if (!read.refusal.empty()) {
    error = "the universe file " + file + " is not read: it " + read.refusal;
    return std::nullopt;
  }
  if (read.errorNumber != 0) {
    error = "cannot read universe file " + file + ": " + std::strerror(read.errorNumber);
    return std::nullopt;
  }
  return ParseUniverse(text, error);
}

}  // namespace dalmux
