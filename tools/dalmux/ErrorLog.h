#pragma once
// Where the data manager's messages go besides standard error: a data manager started by the program
// has nowhere to show them, so each one is also kept in the log beside its settings file.

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/files/MessageLog.h"

namespace dalmux {

// The log of the settings file the command line names (dalmux.ini in the settings folder unless
// --config names another), made with that folder when the folder is missing; empty when another user
// could change that folder.
std::filesystem::path MessageLogPath(const std::vector<std::string>& arguments);

// While it lives, whatever the program writes to standard error also goes to the log.
class StandardErrorCopy {
 public:
  explicit StandardErrorCopy(plat::MessageLog& log);
  ~StandardErrorCopy();
  StandardErrorCopy(const StandardErrorCopy&) = delete;
  StandardErrorCopy& operator=(const StandardErrorCopy&) = delete;

 private:
  std::FILE* original_;
  std::FILE* copy_ = nullptr;
};

}  // namespace dalmux
