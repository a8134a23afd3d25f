// A message log: every message kept with its time, the file never past its cap however many
// come, and only a plain file of this user's own is ever written.

#include "platform/system/MessageLog.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/platform/registry/TempFolder.h"
#include "tests/support/ForeignUser.h"

namespace {

namespace fs = std::filesystem;

class PlatMessageLog : public ::testing::Test {
 protected:
  TempFolder temporary_;
  const fs::path& folder_ = temporary_.Path();
};

}  // namespace

TEST_F(PlatMessageLog, KeepsEachMessageWithItsTimeInAPrivateFile) {
  const fs::path file = folder_ / "dalmux.log";
  {
    plat::MessageLog log(file);
    ASSERT_TRUE(log.Append("dalmux: first\n"));
    ASSERT_TRUE(log.Append("dalmux: second"));
  }
  struct stat status {};
  ASSERT_EQ(::stat(file.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0600u);
  const std::string text = ReadWholeFile(file);
  // "YYYY-MM-DD HH:MM:SS " in front of each message, each on a line of its own.
  ASSERT_EQ(text.size(), 2 * 20 + std::string("dalmux: first\ndalmux: second\n").size()) << text;
  EXPECT_EQ(text.substr(20, 14), "dalmux: first\n");
  EXPECT_EQ(text.substr(54), "dalmux: second\n");
  EXPECT_EQ(text[4], '-');
  EXPECT_EQ(text[13], ':');
}

TEST_F(PlatMessageLog, NeverGrowsPastItsCapAndKeepsTheNewestMessages) {
  constexpr std::size_t kCap = 1000;
  const fs::path file = folder_ / "dalmux.log";
  const fs::path older = folder_ / "dalmux.log.1";
  plat::MessageLog log(file, kCap);
  // 50-byte entries: 20 fit in the cap exactly, so the file turns over every 20 messages; and one
  // message longer than the whole log.
  for (int i = 0; i < 500; ++i) {
    char message[40];
    std::snprintf(message, sizeof message, "dalmux: message %013d\n", i);
    ASSERT_TRUE(log.Append(message));
    ASSERT_LE(fs::file_size(file), kCap) << "after message " << i;
  }
  EXPECT_EQ(fs::file_size(file), kCap);
  EXPECT_EQ(fs::file_size(older), kCap);
  EXPECT_NE(ReadWholeFile(file).find("message 0000000000499"), std::string::npos);
  EXPECT_NE(ReadWholeFile(older).find("message 0000000000479"), std::string::npos);
  EXPECT_EQ(ReadWholeFile(older).find("message 0000000000459"), std::string::npos);

  ASSERT_TRUE(log.Append(std::string(3 * kCap, 'x') + " the reason"));
  EXPECT_EQ(fs::file_size(file), kCap);
  const std::string text = ReadWholeFile(file);
  EXPECT_EQ(text.substr(text.size() - 12), " the reason\n");
}

// The data manager and the data library keep one log: a writer whose file another one has already
// moved aside writes on in the new file, and the messages moved aside stay kept.
TEST_F(PlatMessageLog, TwoWritersOfOneLogKeepTheMessagesMovedAside) {
  constexpr std::size_t kCap = 1000;
  const fs::path file = folder_ / "dalmux.log";
  const fs::path older = folder_ / "dalmux.log.1";
  plat::MessageLog first(file, kCap), second(file, kCap);
  ASSERT_TRUE(second.Append("second: before the turn"));
  // 65-byte messages: the first writer moves the file aside once.
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(first.Append("first: message " + std::string(29, 'a' + i % 26)));
  ASSERT_TRUE(second.Append("second: after the turn"));
  EXPECT_NE(ReadWholeFile(older).find("second: before the turn"), std::string::npos) << "the messages moved aside were lost";
  EXPECT_NE(ReadWholeFile(file).find("second: after the turn"), std::string::npos);
  EXPECT_LE(fs::file_size(file), kCap);
}

TEST_F(PlatMessageLog, WritesOnlyAPlainFileOfItsOwnUser) {
  const fs::path file = folder_ / "dalmux.log";
  const fs::path elsewhere = folder_ / "elsewhere";
  std::ofstream(elsewhere) << "untouched";
  struct Case {
    const char* what;
    bool needsRoot;
    void (*prepare)(const fs::path& file, const fs::path& elsewhere);
  } cases[] = {
      {"a symbolic link", false, [](const fs::path& f, const fs::path& e) { fs::create_symlink(e, f); }},
      {"a second name of another file", false, [](const fs::path& f, const fs::path& e) { fs::create_hard_link(e, f); }},
      {"a file of another user", true,
       [](const fs::path& f, const fs::path&) {
         std::ofstream(f) << "theirs";
         ASSERT_EQ(::chown(f.c_str(), foreignuser::kNobody, foreignuser::kNobody), 0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.needsRoot && ::geteuid() != 0) continue;  // only root can give a file to another user
    fs::remove(file);
    c.prepare(file, elsewhere);
    const std::string before = ReadWholeFile(file);
    plat::MessageLog log(file);
    EXPECT_FALSE(log.Append("dalmux: secret reason\n"));
    EXPECT_EQ(ReadWholeFile(file), before);
    EXPECT_EQ(ReadWholeFile(elsewhere), "untouched");
  }
}
