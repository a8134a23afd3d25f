// The files the data manager's settings name, through the real program: a universe file another
// user could change stops it with the reason before anything is served, and a relative name in the
// settings file is the settings folder's, never the folder the program was started in.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "DalmuxProcess.h"
#include "RawClient.h"
#include "tests/platform/registry/TempFolder.h"
#include "tests/support/ForeignUser.h"

using dalmux_test::DalmuxOptions;
using dalmux_test::DalmuxProcess;
namespace fs = std::filesystem;

namespace {

// The program's own market holds IBM, which the test asks for; the other one does not.
constexpr char kOwnMarket[] = "underlying IBM equity 150 0.25 International Business Machines Corp\n";
constexpr char kOtherMarket[] = "underlying MSFT equity 300 0.3 Microsoft Corp\n";

void AddSetting(const DalmuxProcess& server, const std::string& line) {
  std::ofstream(server.Folder() + "/dalmux.ini", std::ios::app) << line << "\n";
}

}  // namespace

TEST(DalmuxNamedFiles, ARelativeUniverseFileIsReadFromTheSettingsFolderNotTheCurrentFolder) {
  TempFolder current;
  WriteWholeFile(current.Path() / "universe.txt", kOtherMarket);
  DalmuxOptions options;
  options.workingFolder = current.Path().string();
  DalmuxProcess server(options);
  WriteWholeFile(fs::path(server.Folder()) / "universe.txt", kOwnMarket);
  AddSetting(server, "UniverseFile=universe.txt");
  ASSERT_TRUE(server.Start()) << server.Output();
  dalmux_test::ExpectStillServing(server);
}

// Another user left a universe file of their own in a folder every user may add to, such as /tmp,
// and the data manager is started there. Named from the root in the settings, or typed relatively
// on the command line, the file is refused with the reason; named relatively in the settings, it is
// not even looked for. Either way the program stops, its log says why, and nothing is served.
TEST(DalmuxNamedFiles, AnotherUsersUniverseFileStopsTheProgramBeforeAnythingIsServed) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the universe file to the user nobody";
  TempFolder shared;
  ASSERT_EQ(::chmod(shared.Path().c_str(), 01777), 0);
  const fs::path theirs = shared.Path() / "universe.txt";
  WriteWholeFile(theirs, kOtherMarket);
  ASSERT_EQ(::chown(theirs.c_str(), foreignuser::kNobody, foreignuser::kNobody), 0);
  const std::string refused =
      "the universe file " + theirs.string() + " is not read: the file " + theirs.string() + " belongs to another user (uid 65534)";

  const struct {
    const char* what;
    std::string setting;  // empty: none
    std::vector<std::string> typed;
    bool lookedForInSettingsFolder;  // else the sentence is refused
  } cases[] = {
      {"named from the root in the settings", "UniverseFile=" + theirs.string(), {}, false},
      {"named relatively in the settings", "UniverseFile=universe.txt", {}, true},
      {"typed relatively on the command line", "", {"--universe", "universe.txt"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DalmuxOptions options;
    options.workingFolder = shared.Path().string();
    options.extraArguments = c.typed;
    DalmuxProcess server(options);
    if (!c.setting.empty()) AddSetting(server, c.setting);
    const std::string said =
        c.lookedForInSettingsFolder ? "cannot read universe file " + server.Folder() + "/universe.txt" : refused;
    EXPECT_EQ(server.RunToEnd(), 2);
    const std::string output = server.Output();
    EXPECT_NE(output.find("dalmux: " + said), std::string::npos) << output;
    std::ifstream log(server.Folder() + "/dalmux.log");
    const std::string logged((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(logged.find(said), std::string::npos) << logged;
    EXPECT_EQ(logged.find("dalmux ready"), std::string::npos) << "it served: " << logged;
  }
}

// The user's own universe file that is no file of text to read: a pipe nobody writes, a link to a
// device without end, a sparse file of 2 GiB. Each stops the program at once (within the harness's
// 10 s, where reading the 2 GiB file took twice that and the program could not be stopped meanwhile)
// with the reason, before anything is served.
TEST(DalmuxNamedFiles, AUniverseFileThatIsNoPlainFileOrTooLargeStopsTheProgramAtOnce) {
  const struct {
    const char* name;
    void (*make)(const fs::path& file);
    const char* why;  // follows "the universe file <file> is not read: "; empty: any reason
  } cases[] = {
      {"fifo.txt", [](const fs::path& file) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }, ""},
      {"device.txt", [](const fs::path& file) { fs::create_symlink("/dev/zero", file); }, ""},
      {"huge.txt",
       [](const fs::path& file) {
         std::ofstream(file).flush();
         ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
         fs::resize_file(file, std::uintmax_t{2} << 30);
       },
       "it is 2.0 GB, more than a universe file can be (at most 16 MB)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DalmuxProcess server;
    const fs::path file = fs::path(server.Folder()) / c.name;
    c.make(file);
    AddSetting(server, "UniverseFile=" + file.string());
    EXPECT_EQ(server.RunToEnd(), 2);
    const std::string output = server.Output();
    EXPECT_NE(output.find("dalmux: the universe file " + file.string() + " is not read: " + c.why), std::string::npos)
        << output;
    EXPECT_EQ(output.find("dalmux ready"), std::string::npos) << "it served: " << output;
  }
}
