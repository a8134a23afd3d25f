// The system's loader shows the program's auditing library each path it is about to open, composed by
// its own rules ($ORIGIN in LD_LIBRARY_PATH, the last of two LD_LIBRARY_PATH, the glibc-hwcaps
// subfolders its tunables leave, the folders a library's RUNPATH names), and a path another user could
// change is passed by, said with the reason, before anything of it runs. A program without the
// auditing library loads nothing; one started with it in LD_AUDIT judges as the program does. What
// the auditing library itself needs, loaded before it is active, never comes from the loader's search
// path.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "platform/files/FileDescriptor.h"
#include "platform/files/FileTrust.h"
#include "platform/libraries/DynamicLibrary.h"
#include "platform/libraries/ElfDynamicSection.h"
#include "platform/libraries/LoaderAudit.h"
#include "tests/platform/libraries/LoadMark.h"
#include "tests/platform/libraries/WatchedStart.h"
#include "tests/platform/registry/TempFolder.h"
#include "tests/support/ForeignUser.h"
#include "tests/support/LinesNaming.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/StandardErrorCapture.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using plat::DynamicLibrary;

constexpr const char* kMarking = "libproxydll.so";  // the mark library's own file name

// What a run of a load probe came to: its exit code (LoadProbe.cpp: 0 not loaded, 1 loaded) and what
// it said on standard error.
struct ProbeRun {
  int code = -1;
  std::string said;
};

// Runs program (a load probe) standing in folder, loading name, with this process's environment but
// for the loader's variables and PATH, which are those of loaderVariables ("LD_LIBRARY_PATH=...")
// and /usr/bin:/bin; what it said on standard error and output is read from saidTo. Started through
// launcher (a program and its arguments, before the probe's) when one is given.
ProbeRun RunProbe(const fs::path& program, const fs::path& folder, const std::string& name,
                  const std::vector<std::string>& loaderVariables, const fs::path& saidTo,
                  std::vector<std::string> launcher = {}) {
  std::vector<std::string> variables;
  for (char** variable = environ; *variable; ++variable) {
    const std::string_view text(*variable);
    if (!text.starts_with("LD_") && !text.starts_with("GLIBC_TUNABLES=") && !text.starts_with("PATH="))
      variables.emplace_back(text);
  }
  variables.insert(variables.end(), loaderVariables.begin(), loaderVariables.end());
  variables.push_back("PATH=/usr/bin:/bin");
  std::vector<char*> envp;
  for (auto& variable : variables) envp.push_back(variable.data());
  envp.push_back(nullptr);
  launcher.insert(launcher.end(), {program.string(), folder.string(), name});
  std::vector<char*> argv;
  for (std::string& argument : launcher) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const std::string path = launcher.front();
  ProbeRun run;
  StandardErrorCapture capture(saidTo.string());
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);
  pid_t child = 0;
  const int spawned = ::posix_spawn(&child, path.c_str(), &actions, nullptr, argv.data(), envp.data());
  ::posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return run;
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.said = capture.Text();
  return run;
}

TEST(PlatLoaderAudit, TheProgramsOwnAuditingLibraryIsActiveInItsTests) {
  const auto audit = plat::ActiveLoaderAudit();
  ASSERT_TRUE(audit) << "this test program is linked with the auditing library";
  EXPECT_TRUE(audit->is_absolute()) << *audit;
  EXPECT_EQ(audit->filename(), "libvelmoraaudit.so");
  EXPECT_TRUE(fs::is_regular_file(*audit)) << *audit;
  // The program names it in itself (DT_AUDIT) as the GNU linker writes it, whichever linker linked it:
  // with lld, the entry written as the program's own name is turned into that, and no such name is left.
  const plat::FileDescriptor self(::open("/proc/self/exe", O_RDONLY | O_CLOEXEC));
  plat::ElfDynamicInfo info;
  bool isElf = false;
  std::string why;
  ASSERT_TRUE(plat::ReadElfProgramInfo(self.Get(), info, isElf, why)) << why;
  EXPECT_EQ(info.audit, audit->string());
  EXPECT_EQ(info.soname, "");
}

using SearchCaseMaker =
    std::function<void(const fs::path& root, std::vector<std::string>& variables, fs::path& passedBy)>;

// The cases of the loader's own search where a copy of it went wrong, each run by a copy of the load
// probe in a folder of its own (its $ORIGIN), loading the mark library by its bare name.
struct SearchCase {
  const char* what;
  bool nobodys;  // the other user's side is nobody's folder, made only as root
  // Lays out the files under root (the probe is root/prog/probe), and says the loader's variables and
  // the file that must be passed by (empty when the library loads).
  SearchCaseMaker make;
  const char* because;  // in the line said of the file passed by
};

// A folder of the kind: every user may write it, or (as root) another user's own, holding the mark library.
fs::path ForeignFolderWithMark(const fs::path& folder, bool nobodys) {
  fs::create_directories(folder);
  fs::copy_file(LOAD_MARK_LIBRARY, folder / kMarking);
  if (nobodys) {
    EXPECT_EQ(::chown((folder / kMarking).c_str(), foreignuser::kNobody, foreignuser::kNobody), 0);
    EXPECT_EQ(::chown(folder.c_str(), foreignuser::kNobody, foreignuser::kNobody), 0);
  }
  EXPECT_EQ(::chmod(folder.c_str(), nobodys ? 0755 : 0777), 0);
  return folder / kMarking;
}

// LD_LIBRARY_PATH names plug in the program's folder through the word given, this user's link to a
// foreign folder holding the mark library.
SearchCaseMaker OriginLinkedToForeignFolder(bool nobodys, std::string word) {
  return [nobodys, word](const fs::path& root, std::vector<std::string>& variables, fs::path& passedBy) {
    ForeignFolderWithMark(root / "theirs", nobodys);
    fs::create_directory_symlink(root / "theirs", root / "prog" / "plug");
    variables = {"LD_LIBRARY_PATH=" + word + "/plug"};
    passedBy = root / "prog" / "plug" / kMarking;
  };
}

TEST(PlatLoaderAudit, EachPathTheLoadersSearchComposesIsJudgedAsItOpensIt) {
  const SearchCase cases[] = {
      {"$ORIGIN in LD_LIBRARY_PATH through this user's link to a folder every user may write", false,
       OriginLinkedToForeignFolder(false, "$ORIGIN"), "is writable by every user"},
      {"${ORIGIN} in LD_LIBRARY_PATH through this user's link to another user's folder", true,
       OriginLinkedToForeignFolder(true, "${ORIGIN}"), "belongs to another user"},
      {"a bare $ORIGIN in LD_LIBRARY_PATH: the program's own folder", false,
       [](const fs::path& root, std::vector<std::string>& variables, fs::path&) {
         fs::copy_file(LOAD_MARK_LIBRARY, root / "prog" / kMarking);
         variables = {"LD_LIBRARY_PATH=$ORIGIN"};
       },
       nullptr},
      {"LD_LIBRARY_PATH given twice, the last naming a folder every user may write", false,
       [](const fs::path& root, std::vector<std::string>& variables, fs::path& passedBy) {
         fs::create_directories(root / "mine");
         passedBy = ForeignFolderWithMark(root / "theirs", false);
         variables = {"LD_LIBRARY_PATH=" + (root / "mine").string(), "LD_LIBRARY_PATH=" + (root / "theirs").string()};
       },
       "is writable by every user"},
      {"the glibc-hwcaps subfolder the loader's tunables leave out, and the file every user may write above it",
       false,
       [](const fs::path& root, std::vector<std::string>& variables, fs::path& passedBy) {
         const fs::path folder = root / "lib", level = folder / "glibc-hwcaps" / "x86-64-v2";
         fs::create_directories(level);
         fs::copy_file(LOAD_MARK_LIBRARY, level / kMarking);
         fs::copy_file(LOAD_MARK_LIBRARY, folder / kMarking);
         EXPECT_EQ(::chmod((folder / kMarking).c_str(), 0666), 0);
         variables = {"LD_LIBRARY_PATH=" + folder.string(), "GLIBC_TUNABLES=glibc.cpu.hwcaps=-SSE4_2"};
         passedBy = folder / kMarking;
       },
       "is writable by every user"},
      {"LD_LIBRARY_PATH of more folders than the auditing library keeps verdicts of, the library in the last",
       false,
       [](const fs::path& root, std::vector<std::string>& variables, fs::path&) {
         std::string list;
         for (int folder = 0; folder < 1100; ++folder) {
           const fs::path path = root / "many" / std::to_string(folder);
           fs::create_directories(path);
           list += (list.empty() ? "" : ":") + path.string();
         }
         fs::copy_file(LOAD_MARK_LIBRARY, root / "many" / "1099" / kMarking);
         variables = {"LD_LIBRARY_PATH=" + list};
       },
       nullptr},
      {"an empty entry of LD_LIBRARY_PATH, with the library where the process stands", false,
       [](const fs::path& root, std::vector<std::string>& variables, fs::path& passedBy) {
         fs::copy_file(LOAD_MARK_LIBRARY, root / "here" / kMarking);
         variables = {"LD_LIBRARY_PATH=:"};
         passedBy = std::string(kMarking) + " (from the folder the process stands in)";
       },
       "the loader's search names it by a folder not named from the root"},
  };
  for (const SearchCase& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.nobodys && ::geteuid() != 0) {
      std::cout << "[ skipped  ] " << c.what << ": only root can give a folder to another user\n";
      continue;
    }
    TempFolder temp;
    const fs::path program = temp.Path() / "prog" / "probe", here = temp.Path() / "here";
    fs::create_directories(program.parent_path());
    fs::create_directories(here);
    fs::copy_file(LOAD_PROBE, program);
    std::vector<std::string> variables;
    fs::path passedBy;
    c.make(temp.Path(), variables, passedBy);
    LoadMark mark("their-library-ran");
    const ProbeRun run = RunProbe(program, here, kMarking, variables, mark.Folder() / "stderr");
    if (!c.because) {
      EXPECT_EQ(run.code, 1) << run.said;
      EXPECT_TRUE(mark.Made()) << run.said;
      continue;
    }
    EXPECT_EQ(run.code, 0) << run.said;
    EXPECT_FALSE(mark.Made()) << "the library another user could change ran: " << run.said;
    // Said once by the auditing library, after the program's name, and again in the probe's error.
    EXPECT_EQ(LinesNaming(run.said, "probe: " + passedBy.string() + " is not used: "), 1u) << run.said;
    EXPECT_NE(run.said.find("the library " + std::string(kMarking) + " is not loaded: " + passedBy.string()),
              std::string::npos)
        << run.said;
    EXPECT_NE(run.said.find(c.because), std::string::npos) << run.said;
  }
}

// The loader's cache names a folder every user may write, as a stale cache or one ldconfig built from
// a configuration naming such a folder would: the loader finds the library there by the cache, and
// passes it by. Run in a mount namespace of its own with a cache of its own over /etc/ld.so.cache,
// which only root may make.
TEST(PlatLoaderAudit, ALibraryTheLoadersCacheNamesIsJudgedAsAnyOther) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can put a cache of its own in the loader's place";
  if (!fs::exists("/usr/bin/unshare") || !fs::exists("/usr/sbin/ldconfig"))
    GTEST_SKIP() << "no unshare or ldconfig to make a cache of its own with";
  TempFolder temp;
  const fs::path theirs = ForeignFolderWithMark(temp.Path() / "theirs", false), conf = temp.Path() / "ld.so.conf",
                 cache = temp.Path() / "ld.so.cache";
  WriteWholeFile(conf, theirs.parent_path().string() + "\n");
  ASSERT_EQ(std::system(("/usr/sbin/ldconfig -f " + conf.string() + " -C " + cache.string()).c_str()), 0);
  LoadMark mark("their-library-ran");
  const ProbeRun run =
      RunProbe(LOAD_PROBE, temp.Path(), kMarking, {}, mark.Folder() / "stderr",
               {"/usr/bin/unshare", "-m", "/bin/sh", "-c", "mount --bind \"$0\" /etc/ld.so.cache && exec \"$@\"",
                cache.string()});
  EXPECT_EQ(run.code, 0) << run.said;
  EXPECT_FALSE(mark.Made()) << "the library the cache named ran: " << run.said;
  EXPECT_NE(run.said.find("the library " + std::string(kMarking) + " is not loaded: " + theirs.string() +
                          " is not used: the folder " + theirs.parent_path().string() + " is writable by every user"),
            std::string::npos)
      << run.said;
}

// A program linked without the auditing library loads nothing, not even a library of this user's
// own; started with it in LD_AUDIT (as the data manager is), it loads that library, and passes by a
// file every user may write as the program does.
TEST(PlatLoaderAudit, WithoutTheAuditingLibraryNothingLoadsAndWithItInTheEnvironmentAllIsJudged) {
  const auto audit = plat::ActiveLoaderAudit();
  ASSERT_TRUE(audit);
  TempFolder temp;
  const fs::path mine = temp.Path() / "mine", theirs = temp.Path() / "theirs";
  fs::create_directories(mine);
  fs::copy_file(LOAD_MARK_LIBRARY, mine / kMarking);
  ForeignFolderWithMark(theirs, false);
  const struct {
    const char* what;
    std::vector<std::string> variables;
    int code;
    const char* said;
  } cases[] = {
      {"without it, this user's library", {"LD_LIBRARY_PATH=" + mine.string()}, 0,
       "the program's auditing library, which judges each file the system's loader opens, is not active"},
      {"with it in LD_AUDIT, this user's library", {"LD_LIBRARY_PATH=" + mine.string(), "LD_AUDIT=" + audit->string()}, 1,
       nullptr},
      {"with it in LD_AUDIT, a file every user may write",
       {"LD_LIBRARY_PATH=" + theirs.string(), "LD_AUDIT=" + audit->string()}, 0,
       "is not used: the folder"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LoadMark mark("library-ran");
    const ProbeRun run = RunProbe(LOAD_PROBE_UNAUDITED, temp.Path(), kMarking, c.variables, mark.Folder() / "stderr");
    EXPECT_EQ(run.code, c.code) << run.said;
    EXPECT_EQ(mark.Made(), c.code == 1) << run.said;
    if (c.said) {
      EXPECT_NE(run.said.find(c.said), std::string::npos) << run.said;
    }
  }
}

// A program without the auditing library starts nothing, since nothing would judge what the started
// program loads: refused, said, its code never ran. With it in LD_AUDIT, the same program starts.
TEST(PlatLoaderAudit, WithoutTheAuditingLibraryNoProgramStarts) {
  const auto audit = plat::ActiveLoaderAudit();
  ASSERT_TRUE(audit);
  TempFolder temp;
  const fs::path script = temp.Path() / "dalmux.exe";
  WriteWholeFile(script, "#!/bin/sh\n: > \"$VELMORA_LOAD_MARK\"\n");
  ASSERT_EQ(::chmod(script.c_str(), 0755), 0);
  const struct {
    const char* what;
    std::vector<std::string> variables;
    int answer;
  } cases[] = {
      {"without it", {}, 5},
      {"with it in LD_AUDIT", {"LD_AUDIT=" + audit->string()}, 42},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LoadMark mark("program-ran");
    const ProbeRun run =
        RunProbe(START_PROBE_UNAUDITED, temp.Path(), script.string(), c.variables, mark.Folder() / "stderr");
    EXPECT_EQ(run.code, c.answer) << run.said;
    EXPECT_EQ(mark.MadeWithin(std::chrono::milliseconds(c.answer == 42 ? 20000 : 500)), c.answer == 42) << run.said;
    if (c.answer == 5) {
      EXPECT_NE(run.said.find(script.string() + " is not started: this program's auditing library is not active"),
                std::string::npos)
          << run.said;
    }
  }
}

// A vendor's library names in its RUNPATH a folder of this user's that holds what it needs, with a
// soname of its own or none: the loader finds it there, judged, and the library answers.
TEST(PlatLoaderAudit, AVendorsLibraryFindsItsNeedThroughItsRunpathWithOrWithoutASoname) {
  const fs::path folder = NEEDED_FOREIGN_FOLDER, needed = folder / fs::path(NEEDED_FOREIGN_LIBRARY).filename();
  for (const fs::path sibling : {NEEDED_FOREIGN_LIBRARY, NEEDED_NO_SONAME_LIBRARY}) {
    SCOPED_TRACE(sibling.string());
    fs::remove_all(folder);
    fs::create_directories(folder);
    ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
    fs::copy_file(sibling, needed);
    std::string error;
    const auto loaded = DynamicLibrary::Load(NEEDING_FOREIGN_LIBRARY, error);
    ASSERT_NE(loaded, nullptr) << error;
    const auto answer = reinterpret_cast<int (*)()>(loaded->Function(1));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42) << "41 from the needed library, one more from the library loaded";
  }
  fs::remove_all(folder);
}

// Another user's C library under its file name in a folder every user may add to (sticky, as /tmp
// is), where the loader's search would find it: the stand-in leaves a mark if its code runs.
fs::path FolderWithTheirCLibrary(const fs::path& folder) {
  fs::create_directories(folder);
  fs::copy_file(STANDIN_LIBC, folder / "libc.so.6");
  EXPECT_EQ(::chmod(folder.c_str(), 01777), 0);
  return folder / "libc.so.6";
}

// The auditing library's own needs (the C library) are loaded into a namespace of its own before it
// is active there: whatever LD_LIBRARY_PATH names, another user's libc.so.6 never runs, in a program
// that names the auditing library itself, in one given it in LD_AUDIT, or behind an empty entry in
// one that starts in that folder; the program still loads what it loads, and what it says of the file
// it passed by stays true.
TEST(PlatLoaderAudit, TheAuditingLibrarysOwnNeedsNeverComeFromTheLoadersSearchPath) {
  const auto audit = plat::ActiveLoaderAudit();
  ASSERT_TRUE(audit);
  TempFolder temp;
  const fs::path theirs = temp.Path() / "theirs", theirLibc = FolderWithTheirCLibrary(theirs);
  const std::string notUsed = theirLibc.string() + " is not used: the folder " + theirs.string() +
                              " is writable by every user";
  const struct {
    const char* what;
    const char* program;
    std::vector<std::string> variables;
    std::vector<std::string> launcher;
    std::string said;
  } cases[] = {
      {"LD_LIBRARY_PATH names the folder", LOAD_PROBE, {"LD_LIBRARY_PATH=" + theirs.string()}, {}, notUsed},
      {"an empty entry of LD_LIBRARY_PATH, started in the folder", LOAD_PROBE, {"LD_LIBRARY_PATH=/usr/local/lib:"},
       {"/usr/bin/env", "-C", theirs.string()}, "libc.so.6 (from the folder the process stands in) is not used"},
      {"the auditing library given in LD_AUDIT", LOAD_PROBE_UNAUDITED,
       {"LD_LIBRARY_PATH=" + theirs.string(), "LD_AUDIT=" + audit->string()}, {}, notUsed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LoadMark mark("their-libc-ran");
    const ProbeRun run =
        RunProbe(c.program, temp.Path(), ORDINAL_TEST_LIBRARY, c.variables, mark.Folder() / "stderr", c.launcher);
    EXPECT_FALSE(mark.Made()) << "another user's C library ran: " << run.said;
    EXPECT_EQ(run.code, 1) << "loaded, as only an active auditing library lets it: " << run.said;
    EXPECT_NE(run.said.find(c.said), std::string::npos) << run.said;
  }
}

// The same through the judged start, as the data manager and the desktop's cache tools are started:
// the started program gets the auditing library in LD_AUDIT, and LD_LIBRARY_PATH as it is here.
TEST(PlatLoaderAudit, AStartedProgramsAuditingLibraryNeverTakesAnotherUsersCLibrary) {
  TempFolder temp;
  const fs::path theirs = temp.Path() / "theirs", notes = temp.Path() / "notes",
                 theirLibc = FolderWithTheirCLibrary(theirs);
  fs::create_directories(notes);
  LoadMark mark("their-libc-ran");
  const ScopedEnvironment searchPath("LD_LIBRARY_PATH", theirs.string());
  const WatchedStart started = StartWatched("/bin/true", notes);
  ASSERT_EQ(started.answer, plat::SE_STARTED);
  EXPECT_TRUE(started.ended);
  EXPECT_EQ(started.code, 0) << started.said;
  EXPECT_FALSE(mark.Made()) << "another user's C library ran: " << started.said;
  EXPECT_NE(started.said.find(theirLibc.string() + " is not used: "), std::string::npos) << started.said;
}

// Where the auditing library's needs are found is written in it: in a DT_RPATH (searched before
// LD_LIBRARY_PATH; a DT_RUNPATH would come after it, and void the DT_RPATH), folders named from the
// root that no other user could change, each need there (or named by a full path of that kind).
TEST(PlatLoaderAudit, TheAuditingLibraryNamesWhereItsNeedsAre) {
  const auto audit = plat::ActiveLoaderAudit();
  ASSERT_TRUE(audit);
  const plat::FileDescriptor fd(::open(audit->c_str(), O_RDONLY | O_CLOEXEC));
  plat::ElfDynamicInfo info;
  std::string why;
  ASSERT_TRUE(plat::ReadElfDynamicInfo(fd.Get(), info, why)) << why;
  EXPECT_FALSE(info.runpath) << *info.runpath;
  ASSERT_TRUE(info.rpath) << "no DT_RPATH in " << *audit;
  std::vector<fs::path> folders;
  for (std::size_t at = 0; at <= info.rpath->size();) {
    const std::size_t end = std::min(info.rpath->find(':', at), info.rpath->size());
    folders.emplace_back(info.rpath->substr(at, end - at));
    at = end + 1;
  }
  for (const fs::path& folder : folders) {
    EXPECT_TRUE(folder.is_absolute()) << *info.rpath;
    EXPECT_EQ(plat::WhyAnotherUserCouldChange(folder), "") << folder;
  }
  ASSERT_FALSE(info.needed.empty());
  for (const std::string& need : info.needed) {
    SCOPED_TRACE(need);
    fs::path found = need;
    for (auto folder = folders.begin(); !found.is_absolute() && folder != folders.end(); ++folder)
      if (fs::exists(*folder / need)) found = *folder / need;
    ASSERT_TRUE(found.is_absolute()) << "not in " << *info.rpath;
    EXPECT_EQ(plat::WhyAnotherUserCouldChange(found), "");
  }
}

}  // namespace
