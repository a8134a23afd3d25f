// What a started program brings before the loader's auditing library can act in it: a script's
// interpreter, the auditing libraries it names, and the loader's variables of the environment it
// gets. Each is judged before it starts; what another user could change refuses the start, says so
// naming the path, and never runs.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>

#include "platform/libraries/LoaderAudit.h"
#include "platform/libraries/ProgramStartCheck.h"
#include "platform/system/ShellExecute.h"
#include "tests/platform/libraries/ForeignFolders.h"
#include "tests/platform/libraries/LoadMark.h"
#include "tests/platform/libraries/WatchedStart.h"
#include "tests/platform/registry/TempFolder.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/StandardErrorCapture.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr auto kNeverRuns = std::chrono::milliseconds(500);
constexpr auto kRunsWithin = std::chrono::seconds(20);

// The mark the code the tests must not run leaves when it runs.
class StartMark : public LoadMark {
 public:
  StartMark() : LoadMark("their-code-ran") {}
};

fs::path WriteProgram(const fs::path& file, const std::string& text) {
  WriteWholeFile(file, text);
  ::chmod(file.c_str(), 0755);
  return file;
}

// A script that leaves the mark when it runs: the code of another user's interpreter.
constexpr char kMarkingScript[] = "#!/bin/sh\n: > \"$VELMORA_LOAD_MARK\"\n";

// What starting program (in folder, when given) answers, and what it said on standard error meanwhile.
struct Started {
  std::intptr_t answer = 0;
  std::string said;
};
Started Start(const fs::path& program, const StartMark& mark, const fs::path& folder = {}) {
  StandardErrorCapture capture((mark.Folder() / "stderr").string());
  Started started;
  started.answer = plat::ShellExecute(nullptr, "open", program.c_str(), nullptr,
                                      folder.empty() ? nullptr : folder.c_str(), plat::SW_SHOWNORMAL);
  started.said = capture.Text();
  return started;
}

// A copy of file at copy with the first text written replaced by meant, padded with the string's own
// end: a name in the program's string table the build could not write ("$ORIGIN").
void CopyWithNameReplaced(const fs::path& file, const fs::path& copy, const std::string& written,
                          const std::string& meant) {
  std::string bytes = ReadWholeFile(file);
  const std::size_t at = bytes.find(written);
  ASSERT_NE(at, std::string::npos);
  ASSERT_LE(meant.size(), written.size());
  bytes.replace(at, written.size(), meant + std::string(written.size() - meant.size(), '\0'));
  WriteWholeFile(copy, bytes);
  ::chmod(copy.c_str(), 0755);
}

// The data manager's program names an auditing library (DT_AUDIT, or DT_DEPAUDIT) in a folder another
// user could change, which the system's loader would load into it before anything else: it is not
// started, and says why naming that library, which never runs.
TEST(PlatProgramStart, AnAuditingLibraryTheProgramNamesInAnotherUsersFolderIsNotLoaded) {
  const fs::path foreign = AUDIT_FOREIGN_FOLDER, audit = foreign / "libvelmoraauditmark.so";
  const struct {
    const char* tag;
    fs::path program;
  } cases[] = {{"DT_AUDIT", AUDITING_PROGRAM}, {"DT_DEPAUDIT", DEPAUDITING_PROGRAM}};
  for (const auto& c : cases) {
    for (const ForeignFolderKind& kind : kForeignFolders) {
      SCOPED_TRACE(std::string(c.tag) + " in " + kind.what);
      if (!MakeForeignFolder(kind, foreign, PLAIN_MARK_LIBRARY, audit.filename())) continue;
      TempFolder temp;
      const fs::path program = temp.Path() / "dalmux.exe";
      fs::copy_file(c.program, program);
      StartMark mark;
      const Started started = Start(program, mark);
      const bool ran = mark.MadeWithin(kNeverRuns);
      fs::remove_all(foreign);
      EXPECT_EQ(started.answer, plat::SE_ERR_ACCESSDENIED);
      EXPECT_FALSE(ran) << "the other user's auditing library ran as this user";
      EXPECT_NE(started.said.find(program.string() + " is not started: it names " + audit.string() +
                                  " as an auditing library (" + c.tag + ")"),
                std::string::npos)
          << started.said;
      EXPECT_NE(started.said.find(kind.because), std::string::npos) << started.said;
    }
  }
}

// Named beside the program ("$ORIGIN/..."), where the loader takes it from the program's own folder,
// an auditing library of this user's own is judged as that file, and the program starts with it.
TEST(PlatProgramStart, AnAuditingLibraryBesideTheProgramIsJudgedThereAndLoads) {
  TempFolder temp;
  const fs::path program = temp.Path() / "dalmux.exe";
  const fs::path foreignAudit = fs::path(AUDIT_FOREIGN_FOLDER) / "libvelmoraauditmark.so";
  CopyWithNameReplaced(AUDITING_PROGRAM, program, foreignAudit.string(), "$ORIGIN/libvelmoraauditmark.so");
  fs::copy_file(PLAIN_MARK_LIBRARY, temp.Path() / "libvelmoraauditmark.so");
  StartMark mark;
  const Started started = Start(program, mark);
  EXPECT_EQ(started.answer, plat::SE_STARTED) << started.said;
  EXPECT_TRUE(mark.MadeWithin(kRunsWithin)) << "the program did not run with the auditing library beside it";
}

// A script names its interpreter on its first line ("#!"), which the system runs in its place: one
// another user could change, directly or as the interpreter of the script's own interpreter, or one
// named relatively (from the folder it is started in) is refused by name and never runs; a chain of
// this user's own runs.
TEST(PlatProgramStart, AScriptRunsOnlyAnInterpreterNoOtherUserCouldChange) {
  TempFolder temp;
  const fs::path foreign = temp.Path() / "theirs", own = temp.Path() / "own", work = temp.Path() / "work";
  for (const fs::path& folder : {own, work}) fs::create_directories(folder);
  const fs::path marking = WriteProgram(temp.Path() / "marking.sh", kMarkingScript);
  WriteProgram(work / "interp", kMarkingScript);  // what a relative interpreter name finds there
  const fs::path theirs = foreign / "interp";
  const fs::path middle = WriteProgram(own / "middle", "#!" + theirs.string() + "\n");
  const struct {
    const char* what;
    std::string firstLine;
    fs::path refused;  // the interpreter named in the refusal
  } cases[] = {
      {"their interpreter", "#!" + theirs.string() + " -e", theirs},
      {"an interpreter of its own run by theirs", "#! " + middle.string(), theirs},
      {"an interpreter named relatively", "#!interp", "interp"},
  };
  int number = 0;  // each script a name of its own: a refusal is said once for each
  for (const auto& c : cases) {
    for (const ForeignFolderKind& kind : kForeignFolders) {
      SCOPED_TRACE(std::string(c.what) + " in " + kind.what);
      if (!MakeForeignFolder(kind, foreign, marking, "interp")) continue;
      const fs::path script =
          WriteProgram(own / ("dalmux-" + std::to_string(++number)), c.firstLine + "\nexit 0\n");
      StartMark mark;
      const Started started = Start(script, mark, work);
      EXPECT_FALSE(mark.MadeWithin(kNeverRuns)) << "the interpreter ran as this user";
      EXPECT_EQ(started.answer, plat::SE_ERR_ACCESSDENIED);
      EXPECT_NE(started.said.find(script.string() + " is not started: "), std::string::npos) << started.said;
      EXPECT_NE(started.said.find("its interpreter (#!) " + c.refused.string() + ","), std::string::npos)
          << started.said;
    }
  }
  SCOPED_TRACE("a chain of this user's own");
  fs::remove_all(foreign);
  fs::create_directories(foreign);
  fs::copy_file(marking, theirs);
  const fs::path script = WriteProgram(own / "dalmux.exe", "#!" + middle.string() + "\n");
  StartMark mark;
  const Started started = Start(script, mark, work);
  EXPECT_EQ(started.answer, plat::SE_STARTED) << started.said;
  EXPECT_TRUE(mark.MadeWithin(kRunsWithin)) << "the script's own interpreters did not run";
}

// LD_PRELOAD and LD_AUDIT name libraries the started program's loader loads before anything else: a
// file in a folder another user could change, or one missing where another user could make it before
// the program starts, or one named relatively, refuses the start, said naming it, and never runs; a
// file of this user's own is loaded.
TEST(PlatProgramStart, LibrariesTheEnvironmentPreloadsAreJudgedBeforeItStarts) {
  TempFolder temp;
  const fs::path open = temp.Path() / "open", sticky = temp.Path() / "sticky", own = temp.Path() / "own";
  for (const fs::path& folder : {open, sticky, own}) fs::create_directories(folder);
  ASSERT_EQ(::chmod(open.c_str(), 0777), 0);
  ASSERT_EQ(::chmod(sticky.c_str(), 01777), 0);
  for (const fs::path& folder : {open, own}) fs::copy_file(PLAIN_MARK_LIBRARY, folder / "libmark.so");
  const fs::path program = WriteProgram(own / "dalmux.exe", "#!/bin/sh\nexit 0\n");
  const struct {
    const char* what;
    std::string entry;
    bool starts;
  } cases[] = {
      {"a library in a folder every user may write", (open / "libmark.so").string(), false},
      {"a library missing from a folder every user may add to", (sticky / "libmark.so").string(), false},
      {"a library named relatively", "own/libmark.so", false},
      {"a library of this user's own", (own / "libmark.so").string(), true},
  };
  const fs::path savedFolder = fs::current_path();
  fs::current_path(temp.Path());
  for (const char* variable : {"LD_PRELOAD", "LD_AUDIT"}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(variable) + ": " + c.what);
      StartMark mark;
      Started started;
      {
        const ScopedEnvironment scope(variable, c.entry);
        started = Start(program, mark);
      }
      if (c.starts) {
        EXPECT_EQ(started.answer, plat::SE_STARTED) << started.said;
        EXPECT_TRUE(mark.MadeWithin(kRunsWithin)) << "this user's own library was not loaded";
        continue;
      }
      EXPECT_EQ(started.answer, plat::SE_ERR_ACCESSDENIED);
      EXPECT_FALSE(mark.MadeWithin(kNeverRuns));
      EXPECT_NE(started.said.find(program.string() + " is not started: " + variable + " names " + c.entry +
                                  ", which is not used: "),
                std::string::npos)
          << started.said;
    }
  }
  fs::current_path(savedFolder);
}

// Another user's library, copied by them into a folder of theirs: the same through their own folder.
TEST(PlatProgramStart, AnotherUsersPreloadedLibraryIsNotLoaded) {
  const ForeignFolderKind& kind = kForeignFolders[1];
  TempFolder temp;
  const fs::path theirs = temp.Path() / "theirs", program = WriteProgram(temp.Path() / "dalmux.exe", "#!/bin/sh\n");
  if (!MakeForeignFolder(kind, theirs, PLAIN_MARK_LIBRARY, "libmark.so")) return;
  for (const char* variable : {"LD_PRELOAD", "LD_AUDIT"}) {
    SCOPED_TRACE(variable);
    StartMark mark;
    Started started;
    {
      const ScopedEnvironment scope(variable, (theirs / "libmark.so").string());
      started = Start(program, mark);
    }
    EXPECT_EQ(started.answer, plat::SE_ERR_ACCESSDENIED);
    EXPECT_FALSE(mark.MadeWithin(kNeverRuns)) << "the other user's library ran as this user";
    const std::string named = variable + std::string(" names ") + (theirs / "libmark.so").string();
    EXPECT_NE(started.said.find(named), std::string::npos)
        << started.said;
    EXPECT_NE(started.said.find(kind.because), std::string::npos) << started.said;
  }
}

// The environment a program started now gets, as the system handed it to it ("NAME=value" each, in
// order), recorded by a script in folder; empty when it did not start.
std::vector<std::string> StartedEnvironment(const fs::path& folder) {
  const fs::path written = folder / "environment";
  const fs::path script = WriteProgram(folder / "record.sh", "#!/bin/sh\ncp /proc/$$/environ \"$1.tmp\"\n"
                                                             "mv \"$1.tmp\" \"$1\"\n");
  const std::intptr_t answer = plat::StartProgram(script, {written.string()});
  EXPECT_EQ(answer, plat::SE_STARTED);
  const auto end = std::chrono::steady_clock::now() + kRunsWithin;
  while (answer == plat::SE_STARTED && !fs::exists(written) && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const std::string text = ReadWholeFile(written);
  std::vector<std::string> variables;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t stop = std::min(text.find('\0', at), text.size());
    variables.push_back(text.substr(at, stop - at));
    at = stop + 1;
  }
  return variables;
}

// The entries of environment of the variable name.
std::vector<std::string> VariablesNamed(const std::vector<std::string>& environment, const std::string& name) {
  std::vector<std::string> named;
  for (const std::string& variable : environment)
    if (variable.starts_with(name + "=")) named.push_back(variable);
  return named;
}

// This process's environment as the test gives it, whatever setenv would make of it, for a scope.
class RawEnvironment {
 public:
  explicit RawEnvironment(std::vector<std::string> variables) : variables_(std::move(variables)), saved_(environ) {
    for (std::string& variable : variables_) pointers_.push_back(variable.data());
    pointers_.push_back(nullptr);
    environ = pointers_.data();
  }
  ~RawEnvironment() { environ = saved_; }
  RawEnvironment(const RawEnvironment&) = delete;
  RawEnvironment& operator=(const RawEnvironment&) = delete;

 private:
  std::vector<std::string> variables_;
  std::vector<char*> pointers_;
  char** saved_;
};

// The environment with the variable name given again, after the others, as value.
std::vector<std::string> WithLibraryPathTwice(const std::string& first, const std::string& last) {
  std::vector<std::string> variables;
  for (char** variable = environ; *variable; ++variable)
    if (!std::string_view(*variable).starts_with("LD_LIBRARY_PATH=")) variables.emplace_back(*variable);
  variables.insert(variables.begin(), "LD_LIBRARY_PATH=" + first);
  variables.push_back("LD_LIBRARY_PATH=" + last);
  return variables;
}

// LD_LIBRARY_PATH given twice: the system's loader takes the last, so that is the one the started
// program gets, once, and its loader judges. A last value naming a folder every user may write, where
// a library the program needs lies, while the first names this user's own: the loader passes that
// library by, saying so, and neither it nor the program's code runs. With both this user's own, the
// environment holds the last value alone.
TEST(PlatProgramStart, ALibraryPathGivenTwiceIsJudgedAndGivenOnceAsTheLoaderTakesIt) {
  if (!plat::ActiveLoaderAudit())
    GTEST_SKIP() << "no auditing library is active in this test program, so it starts no program";
  TempFolder temp;
  const fs::path own = temp.Path() / "own", open = temp.Path() / "open", start = temp.Path() / "start";
  for (const fs::path& folder : {own, open, start}) fs::create_directories(folder);
  ASSERT_EQ(::chmod(open.c_str(), 0777), 0);
  const std::string need = fs::path(MARKING_NEED_LIBRARY).filename().string();
  for (const fs::path& folder : {own, open}) fs::copy_file(MARKING_NEED_LIBRARY, folder / need);
  {
    SCOPED_TRACE("the last value names a folder every user may write");
    const fs::path program = start / "dalmux.exe";
    fs::copy_file(NEEDING_PROGRAM, program);
    StartMark mark;
    WatchedStart started;
    {
      const RawEnvironment environment(WithLibraryPathTwice(own.string(), open.string()));
      started = StartWatched(program, temp.Path());
    }
    ASSERT_EQ(started.answer, plat::SE_STARTED);
    ASSERT_TRUE(started.ended) << "the started program did not end";
    EXPECT_FALSE(mark.Made()) << "a library of the folder every user may write ran";
    EXPECT_EQ(started.code, 127) << "the program's code ran without its library: " << started.said;
    EXPECT_NE(started.said.find((open / need).string() + " is not used: the folder " + open.string() +
                                " is writable by every user"),
              std::string::npos)
        << started.said;
  }
  SCOPED_TRACE("both values name this user's own folders");
  std::vector<std::string> environment;
  {
    const RawEnvironment raw(WithLibraryPathTwice(open.string(), own.string()));
    environment = StartedEnvironment(temp.Path());
  }
  EXPECT_EQ(VariablesNamed(environment, "LD_LIBRARY_PATH"),
            std::vector<std::string>{"LD_LIBRARY_PATH=" + own.string()});
}

// A started program, the data manager as any, runs under this program's own auditing library, which
// its loader loads first and asks of each path it would open: it gets it in LD_AUDIT.
TEST(PlatProgramStart, AStartedProgramGetsThisProgramsAuditingLibrary) {
  const std::optional<fs::path> auditing = plat::ActiveLoaderAudit();
  if (!auditing) GTEST_SKIP() << "no auditing library is active in this test program (none is under ThreadSanitizer)";
  TempFolder temp;
  const std::vector<std::string> environment = StartedEnvironment(temp.Path());
  EXPECT_EQ(VariablesNamed(environment, "LD_AUDIT"), std::vector<std::string>{"LD_AUDIT=" + auditing->string()});
}

// Under it, the started program's loader passes by a path another user could change as it comes to
// it, and says so: a program that a started script runs with LD_LIBRARY_PATH naming a folder every
// user may write, where a library it needs lies, never runs that library.
TEST(PlatProgramStart, AStartedProgramsLoaderPassesByWhatAnotherUserCouldChange) {
  if (!plat::ActiveLoaderAudit())
    GTEST_SKIP() << "no auditing library is active in this test program (none is under ThreadSanitizer)";
  TempFolder temp;
  const fs::path open = temp.Path() / "open";
  fs::create_directories(open);
  ASSERT_EQ(::chmod(open.c_str(), 0777), 0);
  const std::string need = fs::path(MARKING_NEED_LIBRARY).filename().string();
  fs::copy_file(MARKING_NEED_LIBRARY, open / need);
  StartMark mark;
  // Set inside the watching script, where nothing of this program judges it beforehand.
  const WatchedStart started = StartWatched(NEEDING_PROGRAM, temp.Path(), {}, "LD_LIBRARY_PATH='" + open.string() + "'");
  ASSERT_EQ(started.answer, plat::SE_STARTED);
  ASSERT_TRUE(started.ended) << "the started program did not end";
  EXPECT_FALSE(mark.Made()) << "the library of the folder every user may write ran";
  EXPECT_NE(started.said.find((open / need).string()), std::string::npos) << started.said;
  EXPECT_NE(started.said.find("is writable by every user"), std::string::npos) << started.said;
}

// The loader's variables a started program gets: each once, LD_LIBRARY_PATH and LD_PRELOAD as the
// last value (as the loader takes them), LD_AUDIT every entry of every value (as the loader takes
// them), then this program's own auditing library last; the rest as they were.
TEST(PlatProgramStart, TheLoadersVariablesAreGivenOnceWithTheAuditingLibraryLast) {
  TempFolder temp;
  const std::string own = temp.Path().string();
  const std::string ours = own + "/libours.so";
  const struct {
    const char* what;
    std::vector<std::string> given;
    std::optional<fs::path> auditing;
    std::vector<std::string> expected;
  } cases[] = {
      {"nothing of the loader's", {"HOME=/root", "LANG=C"}, ours, {"HOME=/root", "LANG=C", "LD_AUDIT=" + ours}},
      {"each given twice",
       {"LD_AUDIT=" + own + "/a.so", "LD_LIBRARY_PATH=/first", "X=1", "LD_PRELOAD=" + own + "/p1.so",
        "LD_AUDIT=" + own + "/b.so:" + own + "/c.so", "LD_LIBRARY_PATH=/last",
        "LD_PRELOAD=" + own + "/p2.so libbare.so"},
       ours,
       {"X=1", "LD_LIBRARY_PATH=/last", "LD_PRELOAD=" + own + "/p2.so libbare.so",
        "LD_AUDIT=" + own + "/a.so:" + own + "/b.so:" + own + "/c.so:" + ours}},
      {"no auditing library active", {"LD_LIBRARY_PATH=", "LD_PRELOAD=" + own + "/p.so"}, std::nullopt,
       {"LD_LIBRARY_PATH=", "LD_PRELOAD=" + own + "/p.so"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> environment = c.given;
    std::string why;
    EXPECT_TRUE(plat::LoaderVariablesForStart(environment, c.auditing, "/velmora/dalmux.exe", why)) << why;
    EXPECT_EQ(environment, c.expected);
  }
  // A bare name the loader looks for: in LD_PRELOAD only while the auditing library judges its search,
  // never in LD_AUDIT, which the loader searches for before any auditing library acts.
  const struct {
    std::string given;
    std::optional<fs::path> auditing;
  } refused[] = {
      {"LD_PRELOAD=libbare.so", std::nullopt}, {"LD_AUDIT=libbare.so", ours}, {"LD_AUDIT=$ORIGIN/a.so", ours}};
  for (const auto& r : refused) {
    SCOPED_TRACE(r.given);
    std::vector<std::string> environment{r.given};
    std::string why;
    EXPECT_FALSE(plat::LoaderVariablesForStart(environment, r.auditing, "/velmora/dalmux.exe", why));
    EXPECT_NE(why.find(" names " + r.given.substr(r.given.find('=') + 1) + ", which is not used: "), std::string::npos)
        << why;
  }
  // This program's own, handed on, is judged as the others.
  const fs::path open = temp.Path() / "open";
  fs::create_directories(open);
  ASSERT_EQ(::chmod(open.c_str(), 0777), 0);
  std::vector<std::string> environment{"LANG=C"};
  std::string why;
  EXPECT_FALSE(plat::LoaderVariablesForStart(environment, open / "libours.so", "/velmora/dalmux.exe", why));
  EXPECT_NE(why.find("auditing library " + (open / "libours.so").string() + " is not used: the folder " +
                     open.string() + " is writable by every user"),
            std::string::npos)
      << why;
}

}  // namespace
