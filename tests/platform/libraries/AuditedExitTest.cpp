// A program running with the auditing library (its own, or one given in LD_AUDIT) ends cleanly
// wherever the heap put the C++ library's thread-local block, which the loader then hands out from the
// heap. The leak check that runs as a program of the address-sanitizer build ends once took a block
// 16 bytes past a 4 KiB boundary for one of an old C library, read a bogus range from the heap's
// bookkeeping in front of it, and crashed after every test had passed; which tests met it depended on
// what they had allocated.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/libraries/LoaderAudit.h"
#include "tests/platform/registry/TempFolder.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct ProbeEnd {
  bool exited = false;
  int code = -1;
  std::string said;  // standard output and error
};

// Runs the probe with this process's environment and the variables given, the sanitizer's quarantine
// turned off (a freed block is handed out again at once), what it says going to saidTo.
ProbeEnd RunThreadLocalBlockProbe(std::string program, const std::vector<std::string>& given, const fs::path& saidTo) {
  std::vector<std::string> variables = given;
  std::string sanitizerOptions = "ASAN_OPTIONS=quarantine_size_mb=0:thread_local_quarantine_size_kb=0";
  for (char** variable = environ; *variable; ++variable) {
    const std::string text(*variable);
    if (text.starts_with("ASAN_OPTIONS=")) {
      sanitizerOptions = text + ":quarantine_size_mb=0:thread_local_quarantine_size_kb=0";
    } else {
      variables.push_back(text);
    }
  }
  variables.push_back(sanitizerOptions);
  std::vector<char*> envp;
  for (std::string& variable : variables) envp.push_back(variable.data());
  envp.push_back(nullptr);
  char* argv[] = {program.data(), nullptr};

  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, saidTo.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ::posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  pid_t child = 0;
  const int spawned = ::posix_spawn(&child, program.c_str(), &actions, nullptr, argv, envp.data());
  ::posix_spawn_file_actions_destroy(&actions);
  ProbeEnd end;
  if (spawned != 0) return end;
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  end.exited = WIFEXITED(status);
  end.code = end.exited ? WEXITSTATUS(status) : -1;
  end.said = ReadWholeFile(saidTo);
  return end;
}

TEST(AuditedProgramExit, EndsCleanlyWithTheCppLibrarysThreadLocalBlockJustPastAPageBoundary) {
  const std::optional<fs::path> audit = plat::ActiveLoaderAudit();
  ASSERT_TRUE(audit) << "this test program is linked with the auditing library";
  struct Case {
    const char* name;
    const char* program;
    std::vector<std::string> variables;
  };
  const Case cases[] = {
      {"a program naming the auditing library", THREAD_LOCAL_BLOCK_PROBE, {}},
      {"a program started with it in LD_AUDIT", THREAD_LOCAL_BLOCK_PROBE_UNAUDITED, {"LD_AUDIT=" + audit->string()}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder temp;
    const ProbeEnd end = RunThreadLocalBlockProbe(c.program, c.variables, temp.Path() / "said");
    ASSERT_TRUE(end.exited) << end.said;
    ASSERT_NE(end.code, 2) << "no heap block of the C++ library's thread-local size came 16 bytes past a page boundary";
    EXPECT_EQ(end.said.substr(0, end.said.find('\n')), "placed")
        << "the block was handed out before the probe placed it: " << end.said;
    EXPECT_EQ(end.code, 0) << end.said;
    EXPECT_EQ(end.said.find("Sanitizer"), std::string::npos) << end.said;
  }
}

}  // namespace
