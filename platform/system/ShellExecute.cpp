#include "platform/system/ShellExecute.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <thread>
#include <utility>

#include "platform/files/FileDescriptor.h"
#include "platform/files/FileTrust.h"
#include "platform/libraries/JudgedLibrary.h"
#include "platform/libraries/LoaderAudit.h"
#include "platform/libraries/ProgramStartCheck.h"
#include "platform/files/SearchPath.h"
#include "platform/files/TrustedSearch.h"

namespace plat {
namespace {

std::intptr_t ResultForErrno(int error) {
  switch (error) {
    case 0: return SE_STARTED;
    case ENOENT: return SE_ERR_FNF;
    case ENOTDIR: return SE_ERR_PNF;
    case ENOEXEC: return SE_ERR_BAD_FORMAT;
    case ENOMEM:
    case EAGAIN: return SE_ERR_OOM_OR_RESOURCES;
    default: return SE_ERR_ACCESSDENIED;
  }
}

// The program file that will run: a name without '/' from the absolute folders of the search path, a
// path from the root as given; nothing for a relative path, which names wherever the process stands.
std::filesystem::path Resolve(const std::filesystem::path& program) {
  if (program.native().find('/') != std::string::npos) {
    if (IsAbsoluteFolder(program.native())) return program;
    return {};
  }
  std::string why;
  return FindInSearchPath(program.native(), CodeKind::program, why);
}

// Checks the file before starting anything, so that the common failures need no child process.
int CheckProgramFile(const std::filesystem::path& file) {
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0) return errno;
  if (S_ISDIR(info.st_mode)) return EACCES;
  if (::access(file.c_str(), X_OK) != 0) return errno;
  return 0;
}

// Where a started program's standard error goes.
enum class StandardError { discarded, kept };

class SpawnSetup {
 public:
  // folder: a descriptor of the working folder, or -1 to stay where this process stands.
  SpawnSetup(int folder, StandardError standardError) {
    ::posix_spawn_file_actions_init(&actions_);
    ::posix_spawnattr_init(&attributes_);
    const int lastToNull = standardError == StandardError::kept ? 1 : 2;
    for (int fd = 0; fd <= lastToNull; ++fd)
      ::posix_spawn_file_actions_addopen(&actions_, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
    if (folder >= 0) ::posix_spawn_file_actions_addfchdir_np(&actions_, folder);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    sigdelset(&all, SIGKILL);
    sigdelset(&all, SIGSTOP);
    ::posix_spawnattr_setsigmask(&attributes_, &none);
    ::posix_spawnattr_setsigdefault(&attributes_, &all);
    ::posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  }
  ~SpawnSetup() {
    ::posix_spawn_file_actions_destroy(&actions_);
    ::posix_spawnattr_destroy(&attributes_);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  int Spawn(const char* file, char* const argv[], char* const envp[], pid_t& child) {
    return ::posix_spawn(&child, file, &actions_, &attributes_, argv, envp);
  }

 private:
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attributes_;
};

// What a program is started with, as the spawn takes it: the program path first among the arguments,
// and each list as pointers ended by a null one.
class SpawnLists {
 public:
  SpawnLists(const std::filesystem::path& file, const std::vector<std::string>& arguments,
             std::vector<std::string> environment)
      : environment_(std::move(environment)) {
    arguments_.push_back(file.string());
    arguments_.insert(arguments_.end(), arguments.begin(), arguments.end());
    argv_ = PointersTo(arguments_);
    envp_ = PointersTo(environment_);
  }
  SpawnLists(const SpawnLists&) = delete;
  SpawnLists& operator=(const SpawnLists&) = delete;

  const char* File() const { return arguments_.front().c_str(); }
  char* const* Argv() { return argv_.data(); }
  char* const* Envp() { return envp_.data(); }

 private:
  static std::vector<char*> PointersTo(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& text : strings) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
  }
  std::vector<std::string> arguments_;
  std::vector<std::string> environment_;
  std::vector<char*> argv_;
  std::vector<char*> envp_;
};

// Spawns from a short-lived intermediate child, which exits at once: the program is then nobody's
// child here and the system reaps it when it ends. The spawn's result comes back through a pipe.
int SpawnDetached(const std::filesystem::path& file, const std::vector<std::string>& arguments,
                  std::vector<std::string> environment, int folder) {
  SpawnLists lists(file, arguments, std::move(environment));
  SpawnSetup setup(folder, StandardError::discarded);

  int pipeEnds[2];
  if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return errno;
  const pid_t intermediate = ::fork();
  if (intermediate < 0) {
    const int error = errno;
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    return error;
  }
  if (intermediate == 0) {
    ::close(pipeEnds[0]);
    pid_t started = 0;
    const int result = setup.Spawn(lists.File(), lists.Argv(), lists.Envp(), started);
    [[maybe_unused]] ssize_t written = ::write(pipeEnds[1], &result, sizeof result);
    ::_exit(0);
  }
  ::close(pipeEnds[1]);
  int result = EAGAIN;
  ssize_t got;
  do {
    got = ::read(pipeEnds[0], &result, sizeof result);
  } while (got < 0 && errno == EINTR);
  ::close(pipeEnds[0]);
  if (got != static_cast<ssize_t>(sizeof result)) result = EAGAIN;
  while (::waitpid(intermediate, nullptr, 0) < 0 && errno == EINTR) {
  }
  return result;
}

// Waits for child to end, at most until limit has passed; one still running then is killed with its
// process group (it leads one: it was started in a session of its own). Either way it is reaped.
void WaitForEnd(pid_t child, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    const pid_t ended = ::waitpid(child, nullptr, WNOHANG);
    if (ended == child || (ended < 0 && errno != EINTR)) return;
    if (std::chrono::steady_clock::now() >= end) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ::kill(-child, SIGKILL);
  while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
}

// Spawns the program as a child of this process, with this process's standard error, and waits for
// it as WaitForEnd does; the spawn's error, 0 when it ran.
int SpawnAndWait(const std::filesystem::path& file, const std::vector<std::string>& arguments,
                 std::vector<std::string> environment, std::chrono::milliseconds limit) {
  SpawnLists lists(file, arguments, std::move(environment));
  SpawnSetup setup(-1, StandardError::kept);
  pid_t child = 0;
  if (const int error = setup.Spawn(lists.File(), lists.Argv(), lists.Envp(), child)) return error;
  WaitForEnd(child, limit);
  return 0;
}

// Opens the working folder a program is to start in, which must be named from the root and be one
// no other user can change: the program takes relative names from it. The folder is entered by this
// descriptor, so what was judged is where the program starts. An answer other than SE_STARTED says
// why not; opened is then -1.
std::intptr_t OpenWorkingFolder(const std::filesystem::path& file, const std::filesystem::path& folder, int& opened) {
  if (!folder.is_absolute()) return SE_ERR_PNF;
  const TrustedFile judged = OpenFolderIfNoOtherUserCouldChange(folder);
  opened = judged.fd;
  if (opened >= 0) return SE_STARTED;
  std::error_code error;
  if (judged.missing || !std::filesystem::is_directory(folder, error)) return SE_ERR_PNF;
  std::string why = judged.refusal;
  if (const std::string mend = MendWords(judged); !mend.empty()) why += "; " + mend;
  std::fprintf(stderr, "%s: %s is not started in %s: %s\n", program_invocation_short_name, file.c_str(), folder.c_str(),
               why.c_str());
  return SE_ERR_ACCESSDENIED;
}

// The shell's code for what the check before a start found.
std::intptr_t ResultForCheck(const StartCheck& check) {
  switch (check.verdict) {
    case StartCheck::Verdict::start: return SE_STARTED;
    case StartCheck::Verdict::malformed: return SE_ERR_BAD_FORMAT;
    case StartCheck::Verdict::missing: return SE_ERR_FNF;
    case StartCheck::Verdict::refused: break;
  }
  return SE_ERR_ACCESSDENIED;
}

// Whether what the program brings before the loader's auditing library acts is only what no other
// user could change (ProgramStartCheck.h): SE_STARTED when it is, else the shell's code for why not,
// which is said on standard error. What its loader opens after that, its auditing library judges.
std::intptr_t JudgeWhatItBrings(const std::filesystem::path& file) {
  const TrustedFile opened = OpenCodeIfNoOtherUserCouldChange(file);
  JudgedLibrary program;
  program.fd = FileDescriptor(opened.fd);
  program.file = file;
  if (program.fd.Get() < 0) {
    if (!opened.refusal.empty()) return SE_ERR_ACCESSDENIED;  // said as it was judged
    SayOnce(file.string() + " is not started: it cannot be read, so what it would load cannot be judged");
    return SE_ERR_ACCESSDENIED;
  }
  const StartCheck check = CheckBeforeStart(std::move(program));
  if (check.verdict != StartCheck::Verdict::start && check.verdict != StartCheck::Verdict::refused)
    SayOnce(file.string() + " is not started: " + check.why);
  return ResultForCheck(check);
}

// A program judged fit to start: the file that runs, the environment it gets, and the working folder
// it enters (-1: where this process stands).
struct JudgedStart {
  std::filesystem::path file;
  std::vector<std::string> environment;
  FileDescriptor folder{-1};
};

// Finds and judges program, and the working folder when one is given, as StartProgram says: SE_STARTED
// with start filled in when it may be started, else the shell's code for why not.
std::intptr_t JudgeStart(const std::filesystem::path& program, const std::filesystem::path& workingFolder,
                         JudgedStart& start) {
  if (program.empty()) return SE_ERR_FNF;
  start.file = Resolve(program);
  const std::filesystem::path& file = start.file;
  if (file.empty()) return SE_ERR_FNF;
  if (int error = CheckProgramFile(file)) {
    if (error == ENOENT && !std::filesystem::is_directory(file.parent_path())) return SE_ERR_PNF;
    return ResultForErrno(error);
  }
  if (!workingFolder.empty()) {
    int folderDescriptor = -1;
    const std::intptr_t opened = OpenWorkingFolder(file, workingFolder, folderDescriptor);
    if (opened != SE_STARTED) return opened;
    start.folder = FileDescriptor(folderDescriptor);
  }
  // A program found by its bare name was judged as it was found; one named by its path is judged here.
  const bool namedByPath = program.native().find('/') != std::string::npos;
  if (namedByPath && !RefuseIfAnotherUserCouldChange(file).empty()) return SE_ERR_ACCESSDENIED;
  // The program runs under this program's own auditing library, which judges each path its loader
  // opens; without it nothing would judge what the program loads, so nothing starts.
  const std::optional<std::filesystem::path> auditing = ActiveLoaderAudit();
  if (!auditing) {
    SayOnce(file.string() + " is not started: this program's auditing library is not active, so nothing would "
            "judge the libraries it loads");
    return SE_ERR_ACCESSDENIED;
  }
  start.environment = EnvironmentForStartedPrograms();
  std::string refusal;
  if (!LoaderVariablesForStart(start.environment, auditing, file, refusal)) return SE_ERR_ACCESSDENIED;
  return JudgeWhatItBrings(file);
}

}  // namespace

std::intptr_t StartProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                           const std::filesystem::path& workingFolder) {
  JudgedStart start;
  if (const std::intptr_t judged = JudgeStart(program, workingFolder, start); judged != SE_STARTED) return judged;
  return ResultForErrno(SpawnDetached(start.file, arguments, std::move(start.environment), start.folder.Get()));
}

std::intptr_t StartProgramAndWait(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                                  std::chrono::milliseconds limit) {
  JudgedStart start;
  if (const std::intptr_t judged = JudgeStart(program, {}, start); judged != SE_STARTED) return judged;
  return ResultForErrno(SpawnAndWait(start.file, arguments, std::move(start.environment), limit));
}

bool OpenWithDesktop(const std::string& target) {
  if (target.empty() || target.front() == '-') return false;  // the opener would take it for an option
  return StartProgram("xdg-open", {target}) > SE_ERR_NOASSOC;
}

std::vector<std::string> SplitParameters(const char* parameters) {
  std::vector<std::string> result;
  if (!parameters) return result;
  std::string current;
  bool inArgument = false, quoted = false;
  for (const char* p = parameters; *p; ++p) {
    if (*p == '\\' && p[1] == '"') {
      current += '"';
      inArgument = true;
      ++p;
    } else if (*p == '"') {
      quoted = !quoted;
      inArgument = true;
    } else if ((*p == ' ' || *p == '\t') && !quoted) {
      if (inArgument) result.push_back(std::move(current));
      current.clear();
      inArgument = false;
    } else {
      current += *p;
      inArgument = true;
    }
  }
  if (inArgument) result.push_back(std::move(current));
  return result;
}

std::intptr_t ShellExecute(void*, const char* operation, const char* file, const char* parameters,
                           const char* directory, int) {
  if (operation && std::strcmp(operation, "open") != 0) return SE_ERR_NOASSOC;
  if (!file || !*file) return SE_ERR_FNF;
  return StartProgram(file, SplitParameters(parameters), directory ? directory : "");
}

}  // namespace plat
