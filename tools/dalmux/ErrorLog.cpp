#include "tools/dalmux/ErrorLog.h"

#include <unistd.h>

#include <string_view>

#include "platform/kvtapi/wire/Endpoints.h"
#include "platform/profile/ProfileFile.h"
#include "platform/files/FileDescriptor.h"

namespace dalmux {

namespace {

namespace fs = std::filesystem;

// What the copy of standard error writes: the bytes to the original stream and into the log.
ssize_t WriteToBoth(void* cookie, const char* data, std::size_t size) {
  auto* log = static_cast<plat::MessageLog*>(cookie);
  [[maybe_unused]] const bool shown = plat::WriteAll(STDERR_FILENO, std::string_view(data, size));
  log->Append(std::string_view(data, size));
  return static_cast<ssize_t>(size);
}

}  // namespace

fs::path MessageLogPath(const std::vector<std::string>& arguments) {
  std::string configFile = "dalmux.ini";
  for (std::size_t i = 0; i + 1 < arguments.size(); i += 2) {
    if (arguments[i] == "--config") configFile = arguments[i + 1];
  }
  const fs::path settingsFile = plat::ProfileFilePath(configFile);
  // Without a log (its folder is one another user could change) messages go to standard error only.
  fs::path log = plat::kvt::MessageLogPath(settingsFile);
  std::error_code ignored;
  if (!log.empty()) fs::create_directories(log.parent_path(), ignored);
  return log;
}

StandardErrorCopy::StandardErrorCopy(plat::MessageLog& log) : original_(stderr) {
  copy_ = ::fopencookie(&log, "w", cookie_io_functions_t{nullptr, WriteToBoth, nullptr, nullptr});
  if (copy_ == nullptr) return;
  // One message a line, written whole as it ends.
  std::setvbuf(copy_, nullptr, _IOLBF, 0);
  stderr = copy_;
}

StandardErrorCopy::~StandardErrorCopy() {
  if (copy_ == nullptr) return;
  stderr = original_;
  std::fclose(copy_);
}

}  // namespace dalmux
