#include "platform/files/RuntimeFolder.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <vector>

#include "platform/files/PresenceMarker.h"
#include "tests/support/ForeignUser.h"
#include "tests/support/HomelessUser.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryRuntimeScope.h"

namespace {

namespace fs = std::filesystem;

mode_t PermissionsOf(const fs::path& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// The settings folder pointed at a folder of the runtime scope, restored afterwards.
ScopedEnvironment ConfigHome(const fs::path& home) { return ScopedEnvironment("XDG_CONFIG_HOME", home.string()); }

TEST(PlatRuntimeFolder, TakesTheFirstCandidateNoOtherUserCanEnter) {
  enum Expected { kRuntime, kTemporary, kSettings };
  struct Case {
    const char* what;
    bool needsRoot;
    std::function<void(const TemporaryRuntimeScope&, const fs::path& runtime)> prepare;
    Expected expected;
  } cases[] = {
      {"a private XDG_RUNTIME_DIR", false,
       [](const TemporaryRuntimeScope&, const fs::path& runtime) {
         ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
       },
       kRuntime},
      {"an XDG_RUNTIME_DIR others may enter", false,
       [](const TemporaryRuntimeScope&, const fs::path& runtime) {
         ::chmod(runtime.c_str(), 0755);
         ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
       },
       kTemporary},
      {"a relative XDG_RUNTIME_DIR", false,
       [](const TemporaryRuntimeScope&, const fs::path&) { ::setenv("XDG_RUNTIME_DIR", "run", 1); }, kTemporary},
      {"a symbolic link to a private folder in place of velmora-<uid>", false,
       [](const TemporaryRuntimeScope& scope, const fs::path& runtime) {
         fs::create_symlink(runtime, scope.OwnFolder());
       },
       kSettings},
      {"velmora-<uid> of this user but open to others", false,
       [](const TemporaryRuntimeScope& scope, const fs::path&) {
         fs::create_directory(scope.OwnFolder());
         ::chmod(scope.OwnFolder().c_str(), 0777);
       },
       kSettings},
      {"velmora-<uid> made first by another user", true,
       [](const TemporaryRuntimeScope& scope, const fs::path&) {
         fs::create_directory(scope.OwnFolder());
         ::chmod(scope.OwnFolder().c_str(), 0700);
         ASSERT_EQ(::chown(scope.OwnFolder().c_str(), foreignuser::kNobody, foreignuser::kNobody), 0);
       },
       kSettings},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.needsRoot && ::geteuid() != 0) continue;  // only root can give a folder to another user
    TemporaryRuntimeScope scope;
    const fs::path runtime = scope.Folder() / "user-runtime";
    fs::create_directory(runtime);
    ::chmod(runtime.c_str(), 0700);
    const auto home = ConfigHome(scope.Folder() / "home");
    c.prepare(scope, runtime);
    const fs::path expected[] = {runtime / "velmora", scope.OwnFolder(), scope.Folder() / "home" / "Korvane" / "run"};

    const auto folder = plat::PrivateRuntimeFolder();
    ASSERT_TRUE(folder.has_value());
    EXPECT_EQ(*folder, expected[c.expected]);
    EXPECT_EQ(PermissionsOf(*folder), 0700u);
    EXPECT_TRUE(plat::IsPrivateFolder(*folder));
  }
}

TEST(PlatRuntimeFolder, AFolderTooLongForASocketAddressIsPassedOver) {
  TemporaryRuntimeScope scope;
  const fs::path runtime = scope.Folder() / std::string(90, 'r');
  fs::create_directory(runtime);
  ::chmod(runtime.c_str(), 0700);
  ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  const auto folder = plat::PrivateRuntimeFolder();
  ASSERT_TRUE(folder.has_value());
  EXPECT_EQ(*folder, scope.OwnFolder());
}

// The folder taken changes while a holder runs (velmora-<uid> open to others when it started, private
// now, as when another user's folder there is gone and this user made it): the holder is still found,
// where it went, and no second holder starts.
TEST(PlatRuntimeFolder, AMarkerIsFoundInWhicheverFolderItsHolderWentTo) {
  TemporaryRuntimeScope scope;
  const auto home = ConfigHome(scope.Folder() / "home");
  fs::create_directory(scope.OwnFolder());
  ::chmod(scope.OwnFolder().c_str(), 0777);
  const std::string title = "Velmora test moved holder " + std::to_string(::getpid());
  plat::PresenceMarker first(title, "scope");
  ASSERT_TRUE(first.Held());
  const fs::path run = scope.Folder() / "home" / "Korvane" / "run";
  ASSERT_TRUE(fs::exists(run / plat::PresenceMarkerFileName(title, "scope")));

  ::chmod(scope.OwnFolder().c_str(), 0700);
  ASSERT_EQ(plat::PrivateRuntimeFolder(), scope.OwnFolder());
  EXPECT_TRUE(plat::FindWindow(title, "scope"));
  EXPECT_EQ(plat::FindWindowFolder(title, "scope"), run);
  plat::PresenceMarker second(title, "scope");
  EXPECT_FALSE(second.Held());
  EXPECT_FALSE(fs::exists(scope.OwnFolder() / plat::PresenceMarkerFileName(title, "scope")));
}

// Settings in a folder too long for a socket address in its run, and velmora-<uid> not to be had:
// one short private folder of an unforeseeable name stands in, the same for every program, and a new
// one when it was removed.
TEST(PlatRuntimeFolder, ASettingsFolderTooLongForASocketGetsAShortPrivateFolder) {
  TemporaryRuntimeScope scope;
  const auto home = ConfigHome(scope.Folder() / std::string(70, 'h'));
  fs::create_directory(scope.OwnFolder());
  ::chmod(scope.OwnFolder().c_str(), 0777);
  const std::string prefix = (scope.Folder() / ("velmora-" + std::to_string(::geteuid()) + "-")).string();
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "made" : "made again after it was removed");
    const auto folder = plat::PrivateRuntimeFolder();
    ASSERT_TRUE(folder.has_value());
    EXPECT_EQ(folder->string().rfind(prefix, 0), 0u) << *folder;
    EXPECT_EQ(folder->string().size(), prefix.size() + 6);
    EXPECT_EQ(PermissionsOf(*folder), 0700u);
    EXPECT_LT(folder->string().size() + 32, sizeof(sockaddr_un::sun_path));
    EXPECT_EQ(plat::PrivateRuntimeFolder(), folder);
    EXPECT_EQ(plat::ExistingPrivateRuntimeFolders(), std::vector<fs::path>{*folder});
    fs::remove(*folder);
  }
}

// A user the password database does not know, without HOME, whose TMPDIR it cannot write: there is
// no settings folder, so no run in it; never the current folder, which anyone may have chosen for us.
// Asked for the folder, the answer is none, with a message that says why.
TEST(PlatRuntimeFolder, WithoutAHomeFolderNoneIsTakenAndTheMessageSaysWhy) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to become a user without a password entry";
  homeless::Folders folders;
  const std::string failures = homeless::Run(folders.Current(), folders.Unwritable(), [] {
    std::string failed;
    if (const auto folder = plat::PrivateRuntimeFolder()) failed += "took " + folder->string() + "\n";
    for (const auto& folder : plat::ExistingPrivateRuntimeFolders()) failed += "found " + folder.string() + "\n";
    const std::string why = plat::WhyNoPrivateRuntimeFolder();
    for (const char* said : {"no private folder", "XDG_RUNTIME_DIR", "velmora-", "no home folder"}) {
      if (why.find(said) == std::string::npos) failed += "the message does not say '" + std::string(said) + "': " + why + "\n";
    }
    return failed;
  });
  EXPECT_EQ(failures, "");
  EXPECT_EQ(folders.CurrentHolds(), "") << "made in the current folder";
}

TEST(PlatRuntimeFolder, NameDigestsTellTextsApartAndKeepTheirLength) {
  EXPECT_EQ(plat::NameDigest("a").size(), 16u);
  EXPECT_EQ(plat::NameDigest(std::string(500, 'x')).size(), 16u);
  EXPECT_NE(plat::NameDigest("default@/home/a/.config/Korvane/dalmux.ini"),
            plat::NameDigest("default@/home/b/.config/Korvane/dalmux.ini"));
  EXPECT_EQ(plat::NameDigest(""), "cbf29ce484222325");  // the FNV-1a offset basis
}

}  // namespace
