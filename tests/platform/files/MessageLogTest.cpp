// A message log: every message kept with its time, the file never past its cap however many
// come, and only a plain file of this user's own is ever written.

#include "platform/files/MessageLog.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/platform/registry/TempFolder.h"
#include "tests/support/ForeignUser.h"
#include "tests/support/StandardErrorCapture.h"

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

// A folder stands where the full log would be moved aside (which the log never removes): standard
// error says so once, and every message is still kept, the log its newest whole messages within the
// cap. Each message goes through a log of its own, as the data library writes them.
TEST_F(PlatMessageLog, AFullLogThatCannotBeMovedAsideKeepsItsNewestMessagesAndSaysSoOnce) {
  constexpr std::size_t kCap = 1000, kEntry = 50;
  constexpr int kMessages = 100;
  const fs::path file = folder_ / "dalmux.log";
  const fs::path older = folder_ / "dalmux.log.1";
  WriteWholeFile(older / "kept.txt", "the user's own");
  const StandardErrorCapture said((folder_ / "stderr.txt").string());
  for (int i = 0; i < kMessages; ++i) {
    char message[40];
    std::snprintf(message, sizeof message, "dalmux: message %013d\n", i);
    ASSERT_TRUE(plat::MessageLog(file, kCap).Append(message)) << "message " << i << " was dropped";
    ASSERT_LE(fs::file_size(file), kCap) << "after message " << i;
  }
  const std::string text = ReadWholeFile(file);
  EXPECT_EQ(text.size() % kEntry, 0u) << "a message was cut";
  EXPECT_GE(text.size(), kCap / 2) << "more was dropped than the cap asks";
  // The newest messages, one run without a gap up to the last.
  std::vector<int> numbers;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    int number = -1;
    ASSERT_EQ(std::sscanf(line.c_str() + 20, "dalmux: message %d", &number), 1) << line;
    numbers.push_back(number);
  }
  ASSERT_FALSE(numbers.empty());
  EXPECT_EQ(numbers.back(), kMessages - 1);
  for (std::size_t k = 1; k < numbers.size(); ++k) EXPECT_EQ(numbers[k], numbers[k - 1] + 1);

  const std::string warning = said.Text();
  const std::string sentence = "the full log " + file.string() + " cannot be moved aside to " + older.string() +
                               ": Is a directory; the log keeps its newest messages within 1000 bytes instead\n";
  EXPECT_NE(warning.find(sentence), std::string::npos) << warning;
  EXPECT_EQ(warning.find(sentence), warning.rfind(sentence)) << "said more than once: " << warning;
  EXPECT_EQ(ReadWholeFile(older / "kept.txt"), "the user's own");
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

namespace {

// Processes that each append their numbered messages to one log at once, started together.
class Writers {
 public:
  Writers(const fs::path& file, std::size_t cap, int processes, int messages) {
    int start[2];
    if (::pipe(start) != 0) return;
    for (int writer = 0; writer < processes; ++writer) {
      const pid_t pid = ::fork();
      if (pid == 0) {
        ::close(start[1]);
        char go;
        [[maybe_unused]] const auto got = ::read(start[0], &go, 1);
        plat::MessageLog log(file, cap);
        bool written = true;
        for (int i = 0; i < messages; ++i) written = log.Append(Message(writer, i)) && written;
        ::_exit(written ? 0 : 1);
      }
      if (pid > 0) pids_.push_back(pid);
    }
    ::close(start[0]);
    ::close(start[1]);  // every writer's read returns: they begin together
  }
  // Whether every writer is done; failed counts those that ended without writing all their messages.
  bool Done(int& failed) {
    for (auto it = pids_.begin(); it != pids_.end();) {
      int status = 0;
      if (::waitpid(*it, &status, WNOHANG) == 0) {
        ++it;
        continue;
      }
      if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failed;
      it = pids_.erase(it);
    }
    return pids_.empty();
  }
  // "writer W message NNNNNNNN", 29 characters: with the time in front and its line end, 50 bytes.
  static std::string Message(int writer, int i) {
    char text[40];
    std::snprintf(text, sizeof text, "writer %d message %012d", writer, i);
    return text;
  }

 private:
  std::vector<pid_t> pids_;
};

// Each writer's message numbers in the text, in the order they stand.
std::map<int, std::vector<int>> MessagesByWriter(const std::string& text) {
  std::map<int, std::vector<int>> found;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    int writer = -1, i = -1;
    if (line.size() > 20 && std::sscanf(line.c_str() + 20, "writer %d message %d", &writer, &i) == 2) {
      found[writer].push_back(i);
    }
  }
  return found;
}

}  // namespace

// Several processes writing one log: only one of them at a time moves a full file aside, so the kept
// file is always a full one (never a fresh file moved over it), and the two files hold the newest
// messages of every writer, none lost between them.
TEST_F(PlatMessageLog, SeveralWritingProcessesKeepAFullOlderFileAndLoseNoMessage) {
  // 50-byte entries, 40 to a full file: a file is moved aside exactly when it holds 2,000 bytes.
  constexpr std::size_t kCap = 2000, kEntry = 50;
  constexpr int kProcesses = 4, kMessages = 4000;
  ASSERT_EQ(20 + Writers::Message(0, 0).size() + 1, kEntry);
  const fs::path file = folder_ / "dalmux.log";
  const fs::path older = folder_ / "dalmux.log.1";
  Writers writers(file, kCap, kProcesses, kMessages);
  int looks = 0, notFull = 0, failed = 0;
  std::size_t smallest = kCap;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  bool done = false;
  while (!(done = writers.Done(failed)) && std::chrono::steady_clock::now() < until) {
    std::ifstream in(older, std::ios::binary);
    if (!in) continue;  // none moved aside yet
    const std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ++looks;
    if (kept.size() != kCap) {
      ++notFull;
      smallest = std::min(smallest, kept.size());
    }
  }
  ASSERT_TRUE(done) << "the writers did not finish within a minute";
  EXPECT_EQ(failed, 0) << "writers that could not write every message";
  EXPECT_GT(looks, 0);
  EXPECT_EQ(notFull, 0) << "of " << looks << " looks the kept file was not full, down to " << smallest << " bytes";

  const std::string kept = ReadWholeFile(older), current = ReadWholeFile(file);
  EXPECT_EQ(kept.size(), kCap);
  EXPECT_LE(current.size(), kCap);
  EXPECT_EQ(current.size() % kEntry, 0u) << "a message was torn";
  // Whatever the order the writers took turns in, the two files together are the last messages
  // written: for each writer a run of its numbers without a gap, ending with its last one.
  const auto both = MessagesByWriter(kept + current);
  std::size_t total = 0;
  for (const auto& [writer, numbers] : both) {
    SCOPED_TRACE("writer " + std::to_string(writer));
    total += numbers.size();
    ASSERT_FALSE(numbers.empty());
    EXPECT_EQ(numbers.back(), kMessages - 1);
    for (std::size_t k = 1; k < numbers.size(); ++k) {
      ASSERT_EQ(numbers[k], numbers[k - 1] + 1) << "messages lost between " << numbers[k - 1] << " and " << numbers[k];
    }
  }
  EXPECT_EQ(total * kEntry, kept.size() + current.size());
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

// Another user opened the log and a lock file beside it while both were readable by others, and holds
// every lock those descriptors can take; the user may have closed the lock file to others since.
// No message waits for those locks or is lost.
TEST_F(PlatMessageLog, AnotherUserHoldingTheLogOpenForReadingNeitherLosesNorDelaysAMessage) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can act as another user";
  ASSERT_EQ(::chmod(folder_.c_str(), 0755), 0);
  struct Case {
    const char* what;
    mode_t lockModeAfter;  // the lock file's mode once the other user holds it
  } cases[] = {{"the lock file still open to others", 0644}, {"the lock file closed to others since", 0600}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path file = folder_ / "dalmux.log", lock = folder_ / "dalmux.log.lock";
    fs::remove(file);
    fs::remove(lock);
    for (const fs::path& made : {file, lock}) {
      std::ofstream{made};
      ASSERT_EQ(::chmod(made.c_str(), 0644), 0);
    }
    foreignuser::ForeignFileLocks reader({file.string(), lock.string()});
    ASSERT_TRUE(reader.Ready());
    ASSERT_EQ(::chmod(lock.c_str(), c.lockModeAfter), 0);

    constexpr int kMessages = 10;
    const auto start = std::chrono::steady_clock::now();
    {
      plat::MessageLog log(file);
      for (int i = 0; i < kMessages; ++i) EXPECT_TRUE(log.Append("dalmux: message " + std::to_string(i))) << i;
    }
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    EXPECT_LT(took.count(), 200) << "the messages waited for another user's lock";
    const std::string text = ReadWholeFile(file);
    for (int i = 0; i < kMessages; ++i) {
      EXPECT_NE(text.find("dalmux: message " + std::to_string(i) + "\n"), std::string::npos) << i;
    }
    struct stat status {};
    ASSERT_EQ(::stat(file.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
  }
}

// The lock is a plain file of this user's, closed to everyone else, in a folder only this user may
// enter; one found open to others is made anew, since anyone who opened it meanwhile could hold it,
// and a writer that had the old one open takes the new one. The last writer leaves no lock file.
TEST_F(PlatMessageLog, TheLockFileIsPrivateAndOneOpenToOthersIsReplaced) {
  const fs::path file = folder_ / "dalmux.log";
  plat::MessageLog first(file), second(file);
  ASSERT_TRUE(first.Append("dalmux: first"));
  const fs::path lock = first.LockPath();
  EXPECT_EQ(second.LockPath(), lock) << "one lock for every writer of the log";
  struct stat before {};
  ASSERT_EQ(::stat(lock.c_str(), &before), 0) << lock;
  EXPECT_EQ(before.st_mode & 07777, 0600u);
  EXPECT_EQ(before.st_uid, ::geteuid());
  EXPECT_NE(lock.parent_path(), folder_) << "the lock is not beside the log, where others may look";
  struct stat folder {};
  ASSERT_EQ(::stat(lock.parent_path().c_str(), &folder), 0);
  EXPECT_EQ(folder.st_mode & 077, 0u) << "the lock's folder is closed to others";
  EXPECT_EQ(folder.st_uid, ::geteuid());

  ASSERT_EQ(::chmod(lock.c_str(), 0644), 0);
  // Keeps the old lock file's inode from being taken by the new one.
  const int held = ::open(lock.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_TRUE(second.Append("dalmux: second"));
  struct stat after {};
  ASSERT_EQ(::stat(lock.c_str(), &after), 0);
  EXPECT_EQ(after.st_mode & 07777, 0600u);
  EXPECT_NE(after.st_ino, before.st_ino) << "the lock file open to others was kept";
  ASSERT_TRUE(first.Append("dalmux: third"));
  const std::string text = ReadWholeFile(file);
  for (const char* message : {"dalmux: first\n", "dalmux: second\n", "dalmux: third\n"}) {
    EXPECT_NE(text.find(message), std::string::npos) << message;
  }
  ::close(held);
}

TEST_F(PlatMessageLog, TheLastWriterLeavesNoLockFile) {
  const fs::path file = folder_ / "dalmux.log";
  fs::path lock;
  {
    plat::MessageLog first(file);
    {
      plat::MessageLog second(file);
      ASSERT_TRUE(second.Append("dalmux: second"));
      lock = second.LockPath();
      ASSERT_TRUE(first.Append("dalmux: first"));
    }
    EXPECT_TRUE(first.Append("dalmux: after the second ended"));
    EXPECT_TRUE(fs::exists(lock));
  }
  EXPECT_FALSE(fs::exists(lock)) << lock;
  EXPECT_NE(ReadWholeFile(file).find("dalmux: after the second ended\n"), std::string::npos);
}
