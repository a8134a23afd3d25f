/*
 * Exercises the layer's ShellExecute, StartProgram, StartProgramAndWait and SplitParameters on
 * real /bin/sh scripts written into the fixture's TempFolder. Each script leaves a file behind
 * when it runs, and because a start returns before the program has run, the tests poll for that
 * file with AppearsWithin. Refusals are checked against the SE_ERR code returned, starts by the
 * contents of the files the scripts write. Several tests then call waitpid to confirm that no
 * child of this process is left to reap.
 */
#include "platform/system/ShellExecute.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <thread>

#include "platform/files/PresenceMarker.h"
#include "tests/platform/registry/TempFolder.h"
#include "tests/support/HangGuard.h"
#include "tests/support/ProcessFile.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/StandardErrorCapture.h"

namespace {

using namespace plat;

// Polls for a file that a started program writes; the program runs on its own, so there is nothing to join.
bool AppearsWithin(const std::filesystem::path& file, std::chrono::seconds limit) {
  // The deadline uses the steady clock, so a change of wall-clock time cannot shorten or stretch
  // the wait.
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (std::filesystem::exists(file)) return true;
    // Checks every 10 ms, so a 20-second limit allows about 2000 checks before giving up.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// Prefixes body with a /bin/sh line and sets the mode, 0755 by default so every user may read and
// run it; the chmod result is not checked, and the returned path is folder/name.
std::filesystem::path WriteScript(const std::filesystem::path& folder, const std::string& name, const std::string& body,
                                  mode_t mode = 0755) {
  const std::filesystem::path script = folder / name;
  WriteWholeFile(script, "#!/bin/sh\n" + body);
  ::chmod(script.c_str(), mode);
  return script;
}

class PlatShellExecute : public ::testing::Test {
 protected:
  TempFolder folder_;
};

TEST_F(PlatShellExecute, FailuresAnswerTheShellsCodes) {
  const std::filesystem::path plain = folder_.Path() / "plain.txt";
  WriteWholeFile(plain, "not a program\n");
  const std::filesystem::path script = WriteScript(folder_.Path(), "ok.sh", "exit 0\n");
  // The file begins with byte 0x7F and the letters ELF, as an ELF executable does, and the mode
  // set below makes it runnable; its length of 19 is that one byte plus the 18 characters after
  // it.
  const std::filesystem::path garbage = folder_.Path() / "garbage.exe";
  WriteWholeFile(garbage, std::string("\x7F" "ELF but not really", 19));
  ::chmod(garbage.c_str(), 0755);
  // In order, the cases are: a missing file in an existing folder, the same with a null operation,
  // a bare name found nowhere, a file under a missing folder, a good script with a missing working
  // folder, a text file, a folder, the fake ELF file, an operation other than open, and an empty
  // name.
  struct Case {
    const char* operation;
    std::string file;
    const char* directory;
    std::intptr_t expected;
  } cases[] = {
      {"open", (folder_.Path() / "dalmux.exe").string(), nullptr, SE_ERR_FNF},
      {nullptr, (folder_.Path() / "dalmux.exe").string(), nullptr, SE_ERR_FNF},
      {"open", "velmora-no-such-program-anywhere", nullptr, SE_ERR_FNF},
      {"open", (folder_.Path() / "missing" / "dalmux.exe").string(), nullptr, SE_ERR_PNF},
      {"open", script.string(), "/velmora/no/such/folder", SE_ERR_PNF},
      {"open", plain.string(), nullptr, SE_ERR_ACCESSDENIED},
      {"open", folder_.Path().string(), nullptr, SE_ERR_ACCESSDENIED},
      {"open", garbage.string(), nullptr, SE_ERR_BAD_FORMAT},
      {"print", script.string(), nullptr, SE_ERR_NOASSOC},
      {"open", "", nullptr, SE_ERR_FNF},
  };
  // Each call passes a null first argument and null parameters, so only the operation, the file
  // and the working folder vary between cases.
  for (const auto& c : cases)
    EXPECT_EQ(ShellExecute(nullptr, c.operation, c.file.c_str(), nullptr, c.directory, SW_SHOWNORMAL), c.expected)
        << c.file;
}

TEST_F(PlatShellExecute, StartsTheProgramWithItsArgumentsUntouchedAndLeavesNoChild) {
  // The script writes its working folder to "$1.tmp" and drops that argument. It then writes each
  // remaining argument on its own line to <script>.args.tmp and renames it, so the .args file
  // appears only once it is complete.
  const std::filesystem::path script = WriteScript(
      folder_.Path(), "record.sh", "pwd > \"$1.tmp\"\nshift\nprintf '%s\\n' \"$@\" >> \"$0.args.tmp\"\n"
                                   "mv \"$0.args.tmp\" \"$0.args\"\n");
  const std::filesystem::path work = folder_.Path() / "work";
  std::filesystem::create_directories(work);
  const std::string marker = (folder_.Path() / "pwned").string();
  // Mixes a quoted path, a quoted two-word argument, command substitution, a command separator and
  // escaped quotes; if a shell ever read this string, one of the touch commands would create
  // marker.
  const std::string parameters =
      "\"" + (folder_.Path() / "cwd").string() + "\" \"two words\" $(touch " + marker + ") ;touch " + marker + " \\\"q\\\"";

  const std::intptr_t result = ShellExecute(nullptr, "open", script.c_str(), parameters.c_str(), work.c_str(), SW_HIDE);
  // The test treats any answer above 32 as a successful start.
  ASSERT_GT(result, 32);
  const std::filesystem::path args = script.string() + ".args";
  ASSERT_TRUE(AppearsWithin(args, std::chrono::seconds(20)));
  // Traced: the quoted cwd path is consumed by shift, "two words" stays one argument, $(touch and
  // marker) split at the blank, ;touch is one word, and \"q\" arrives as "q" without its
  // backslashes.
  EXPECT_EQ(ReadWholeFile(args), "two words\n$(touch\n" + marker + ")\n;touch\n" + marker + "\n\"q\"\n");
  // The marker must be absent, which shows that no substitution or separator in the parameters was
  // carried out.
  EXPECT_FALSE(std::filesystem::exists(marker));
  // pwd ran in the folder passed as the working directory, not in this process's own folder.
  EXPECT_EQ(ReadWholeFile(folder_.Path() / "cwd.tmp"), work.string() + "\n");

  // The program was started through a process that has already ended: nothing is left to reap here.
  errno = 0;
  // waitpid(-1, ..., WNOHANG) fails with ECHILD only when this process has no children at all,
  // running or ended; errno was cleared first so that the ECHILD seen here comes from this call.
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

TEST_F(PlatShellExecute, StartedProgramsDoNotInheritAPresenceMarker) {
  // The process id in the title keeps test processes that run at the same time from finding each
  // other's marker.
  const std::string title = "Velmora shell test " + std::to_string(::getpid());
  const std::filesystem::path done = folder_.Path() / "started";
  const std::filesystem::path script = WriteScript(folder_.Path(), "linger.sh", "touch \"$1\"\nsleep 3\n");
  {
    PresenceMarker marker(title);
    ASSERT_TRUE(marker.Held());
    // StartProgram takes the program path and an argument list; linger.sh touches its first
    // argument and then keeps running for 3 seconds.
    ASSERT_GT(StartProgram(script, {done.string()}), 32);
    // Waiting for the touch proves the script is running before the block ends and the marker is
    // released.
    ASSERT_TRUE(AppearsWithin(done, std::chrono::seconds(20)));
  }
  EXPECT_FALSE(FindWindow(title));  // the program still runs, but the marker went with its holder
}

// A program named without a folder is looked for in the absolute folders of the search path only:
// the current folder (an empty entry or '.') and a relative folder may be another user's to fill.
TEST_F(PlatShellExecute, ABareProgramNameIsLookedForOnlyInAbsoluteFolders) {
  const std::filesystem::path here = folder_.Path() / "here";
  const std::filesystem::path started = folder_.Path() / "started";
  const std::string name = "velmora-bare-name-probe";
  // A copy of the probe sits in here and another in here/bin; running either one touches started.
  for (const auto& folder : {here, here / "bin"}) {
    std::filesystem::create_directories(folder);
    WriteScript(folder, name, "touch \"" + started.string() + "\"\n");
  }
  const std::string savedPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  const std::filesystem::path savedFolder = std::filesystem::current_path();
  // With here as the working folder, '.', an empty entry and 'bin' would each reach one of the two
  // copies.
  std::filesystem::current_path(here);
  // In each of these PATH values the copies can be reached only through a relative entry: a
  // trailing empty entry, a leading empty entry, '.', 'bin' and './bin'.
  for (const char* searchPath : {"/usr/bin:/bin:", ":/usr/bin", ".", "bin", "/usr/bin:./bin"}) {
    ::setenv("PATH", searchPath, 1);
    EXPECT_EQ(ShellExecute(nullptr, "open", name.c_str(), nullptr, nullptr, SW_SHOWNORMAL), SE_ERR_FNF)
        << "PATH " << searchPath;
  }
  ::setenv("PATH", (".:bin:" + (here / "bin").string() + ":/usr/bin:/bin").c_str(), 1);
  EXPECT_GT(ShellExecute(nullptr, "open", name.c_str(), nullptr, nullptr, SW_SHOWNORMAL), 32)
      << "an absolute folder still serves";
  EXPECT_TRUE(AppearsWithin(started, std::chrono::seconds(20)));
  std::filesystem::current_path(savedFolder);
  ::setenv("PATH", savedPath.c_str(), 1);
}

// A program named by a relative path would be found from wherever the process stands, perhaps a
// folder another user can write: only a path from the root starts one.
TEST_F(PlatShellExecute, AProgramNamedByARelativePathIsNotStarted) {
  const std::filesystem::path here = folder_.Path() / "here";
  const std::filesystem::path started = folder_.Path() / "started";
  std::filesystem::create_directories(here / "bin");
  // Only one copy exists, in here/bin, and from here each relative spelling in the loop names that
  // same file.
  const std::filesystem::path script = WriteScript(here / "bin", "probe", "touch \"" + started.string() + "\"\n");
  const std::filesystem::path savedFolder = std::filesystem::current_path();
  std::filesystem::current_path(here);
  // The plain, dot-led and parent-led relative forms all point at an existing script, yet each one
  // answers not found.
  for (const char* relative : {"bin/probe", "./bin/probe", "../here/bin/probe"})
    EXPECT_EQ(ShellExecute(nullptr, "open", relative, nullptr, nullptr, SW_SHOWNORMAL), SE_ERR_FNF) << relative;
  EXPECT_GT(ShellExecute(nullptr, "open", script.c_str(), nullptr, nullptr, SW_SHOWNORMAL), 32)
      << "the same program named from the root starts";
  EXPECT_TRUE(AppearsWithin(started, std::chrono::seconds(20)));
  std::filesystem::current_path(savedFolder);
}

// A program takes relative names from its working folder: one that another user could fill, or one
// named relatively (wherever this process stands), starts nothing; a folder of this user's own does.
TEST_F(PlatShellExecute, AProgramIsStartedOnlyInAWorkingFolderNoOtherUserCanChange) {
  // The probe writes its physical working folder (pwd -P resolves symbolic links) to "$1.tmp" and
  // renames it to "$1", so the result file appears only once it is complete.
  const std::filesystem::path script = WriteScript(folder_.Path(), "probe.sh", "pwd -P > \"$1.tmp\"\nmv \"$1.tmp\" \"$1\"\n");
  const std::filesystem::path own = folder_.Path() / "own", open = folder_.Path() / "open";
  std::filesystem::create_directories(own);
  std::filesystem::create_directories(open);
  // Mode 01777 lets every user write the folder and adds the sticky bit, as on shared temporary
  // folders; the case below still expects the folder to be refused.
  ASSERT_EQ(::chmod(open.c_str(), 01777), 0);
  const std::filesystem::path savedFolder = std::filesystem::current_path();
  // Standing in the temp folder makes the relative name own resolve to the real own folder, so
  // that case's refusal comes from the name being relative, not from a missing folder.
  std::filesystem::current_path(folder_.Path());
  struct Case {
    const char* what;
    std::string directory;
    std::intptr_t expected;
  } cases[] = {
      {"a folder every user may write", open.string(), SE_ERR_ACCESSDENIED},
      {"a folder named relatively", "own", SE_ERR_PNF},
      {"this user's own folder", own.string(), SE_STARTED},
  };
  // Gives each case its own result file, started-in-1 through started-in-3.
  int number = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::filesystem::path where = folder_.Path() / ("started-in-" + std::to_string(++number));
    // The result file's path is the parameters string and the case's folder is the working folder.
    EXPECT_EQ(ShellExecute(nullptr, "open", script.c_str(), where.c_str(), c.directory.c_str(), SW_HIDE), c.expected);
    // A refused case started nothing, so there is no file to wait for.
    if (c.expected != SE_STARTED) continue;
    ASSERT_TRUE(AppearsWithin(where, std::chrono::seconds(20)));
    EXPECT_EQ(ReadWholeFile(where), c.directory + "\n");
  }
  std::filesystem::current_path(savedFolder);
}

// A waited start returns once the program has ended, with nothing left to reap; what the program says
// on standard error reaches this program's.
TEST_F(PlatShellExecute, AWaitedStartReturnsOnceTheProgramHasEndedAndKeepsItsStandardError) {
  const std::filesystem::path done = folder_.Path() / "done";
  const std::filesystem::path script =
      WriteScript(folder_.Path(), "slow.sh", "sleep 0.3\necho \"its own words\" >&2\nprintf '%s\\n' \"$@\" > \"$1\"\n");
  std::intptr_t answer = 0;
  std::string said;
  {
    const StandardErrorCapture capture((folder_.Path() / "stderr").string());
    const HangGuard guard(std::chrono::seconds(60), "a waited start of a program that ends by itself");
    // done becomes $1, so printf writes all three arguments, one per line, into done; "$HOME" must
    // come back literally, not expanded.
    answer = StartProgramAndWait(script, {done.string(), "two words", "$HOME"}, std::chrono::seconds(60));
    // The captured text is read inside the block, while the capture object still exists.
    said = capture.Text();
  }
  EXPECT_EQ(answer, SE_STARTED);
  EXPECT_EQ(ReadWholeFile(done), done.string() + "\ntwo words\n$HOME\n") << "not ended when the call returned";
  EXPECT_NE(said.find("its own words"), std::string::npos) << said;
  errno = 0;
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

// Whether the process is gone, or ended and waiting for a parent that is not this process.
bool Ended(pid_t pid) {
  // In /proc/<pid>/stat the command name sits in parentheses and may itself hold ')', so the last
  // ')' marks its end, with the state letter one blank after it. For example, "1234 (sh) S 1 ..."
  // gives ") S", which is not ended, while text with no ')' counts as gone.
  const std::string stat = ProcessFileText("/proc/" + std::to_string(pid) + "/stat");
  const std::size_t nameEnd = stat.rfind(')');
  return nameEnd == std::string::npos || stat.compare(nameEnd, 3, ") Z") == 0;
}

// A program that runs past its limit is ended, with what it started meanwhile, and reaped.
TEST_F(PlatShellExecute, AWaitedStartEndsAProgramThatRunsPastItsLimitWithWhatItStarted) {
  const std::filesystem::path ids = folder_.Path() / "ids";
  // The script starts sleep 120 in the background, writes its own pid ($$) and the sleep's pid
  // ($!), then waits for the sleep, so it can end only when something ends it.
  const std::filesystem::path script =
      WriteScript(folder_.Path(), "lasting.sh", "sleep 120 &\necho $$ $! > \"$1.tmp\"\nmv \"$1.tmp\" \"$1\"\nwait\n");
  {
    const HangGuard guard(std::chrono::seconds(60), "a waited start of a program that runs past its limit");
    // The 4-second limit falls far short of the sleep's 120 seconds, so the call has to end both
    // processes, and it still answers SE_STARTED.
    EXPECT_EQ(StartProgramAndWait(script, {ids.string()}, std::chrono::seconds(4)), SE_STARTED);
  }
  pid_t program = 0, started = 0;
  // ids holds the script's pid and then the sleep's pid, separated by a blank.
  std::istringstream(ReadWholeFile(ids)) >> program >> started;
  ASSERT_GT(program, 0);
  ASSERT_GT(started, 0);
  EXPECT_TRUE(Ended(program));
  // The background sleep is given up to 20 more seconds to be gone, checked every 10 ms.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!Ended(started) && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(Ended(started)) << "what the program started still runs";
  errno = 0;
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

// A waited start is judged as any start: what StartProgram refuses, it refuses with the same answer
// and the program never runs.
TEST_F(PlatShellExecute, AWaitedStartIsJudgedAsAnyStart) {
  const std::filesystem::path ran = folder_.Path() / "ran";
  const std::filesystem::path script = WriteScript(folder_.Path(), "probe.sh", "touch \"" + ran.string() + "\"\n");
  const std::filesystem::path open = folder_.Path() / "open";
  std::filesystem::create_directories(open);
  // Mode 0777, with no sticky bit, lets every user write the folder.
  ASSERT_EQ(::chmod(open.c_str(), 0777), 0);
  const std::filesystem::path theirs = WriteScript(open, "probe.sh", "touch \"" + ran.string() + "\"\n");
  // libx.so is an empty file, named in the last case as the preloaded library.
  WriteWholeFile(open / "libx.so", "");
  const struct {
    const char* what;
    std::filesystem::path program;
    const char* preload;  // LD_PRELOAD for the start, or null
    std::intptr_t expected;
  } cases[] = {
      {"a missing program", folder_.Path() / "missing.sh", nullptr, SE_ERR_FNF},
      {"a relative path", "bin/probe.sh", nullptr, SE_ERR_FNF},
      {"a program in a folder every user may write", theirs, nullptr, SE_ERR_ACCESSDENIED},
      {"a preloaded library in such a folder", script, "libx.so", SE_ERR_ACCESSDENIED},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string preload = c.preload ? (open / c.preload).string() : std::string();
    // preload is declared before scope, so the string that c_str points into outlives scope; cases
    // without a library pass null for LD_PRELOAD.
    const ScopedEnvironment scope({{"LD_PRELOAD", c.preload ? preload.c_str() : nullptr}});
    EXPECT_EQ(StartProgramAndWait(c.program, {}, std::chrono::seconds(60)), c.expected);
    // Both probe scripts touch ran, so its absence shows that no refused case ran either script.
    EXPECT_FALSE(std::filesystem::exists(ran));
  }
}

// Blanks and tabs separate arguments. Double quotes group words, may sit inside a word and can
// make an empty argument. A backslash before a quote yields the quote, shell characters stay as
// text, and both null and empty input give no arguments.
TEST(PlatShellParameters, SplitAtBlanksWithQuotesGrouping) {
  struct Case {
    const char* parameters;
    std::vector<std::string> expected;
  } cases[] = {
      {nullptr, {}},
      {"", {}},
      {"  a  b\tc ", {"a", "b", "c"}},
      {"\"two words\" x", {"two words", "x"}},
      {"\"\"", {""}},
      {"pre\"mid dle\"post", {"premid dlepost"}},
      {"say \\\"hi\\\"", {"say", "\"hi\""}},
      {"$HOME `id` ;|&", {"$HOME", "`id`", ";|&"}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitParameters(c.parameters), c.expected) << (c.parameters ? c.parameters : "null");
}

}  // namespace
