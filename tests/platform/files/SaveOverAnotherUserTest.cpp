// A save under a name another user's file holds: the other user (nobody) reads every file it can
// open in the folder during the saves and after them, and must read not one byte of the document.
// The saving side is an ordinary user (a user id of its own, forked from the test) or root. A file of
// the saver's own that nobody has given a second name in their folder counts as theirs: a file with
// more than one name says nothing of who should read what is saved under this one.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "platform/files/AtomicFile.h"
#include "tests/platform/registry/TempFolder.h"
#include "tests/support/ForeignUser.h"
#include "tests/support/HomelessUser.h"

namespace save_over_another_user {

namespace fs = std::filesystem;

constexpr uid_t kNobody = foreignuser::kNobody;
constexpr gid_t kNogroup = 65534;
constexpr int kSaves = 20;
const std::string kTheirWords = "nobody's own words";

struct Look {
  uid_t owner = 0;
  mode_t mode = 0;
};

Look LookOf(const fs::path& file) {
  struct stat info {};
  if (::lstat(file.c_str(), &info) != 0) return {static_cast<uid_t>(-1), 0};
  return {info.st_uid, static_cast<mode_t>(info.st_mode & 07777)};
}

std::set<std::string> Listing(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

void Give(const fs::path& path, uid_t owner, gid_t group, mode_t mode) {
  ASSERT_EQ(::chown(path.c_str(), owner, group), 0) << path;
  ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
}

// The document, large enough that its writing takes a while, and never beginning with their words.
std::string Document(int save) {
  std::string text = "this user's document, save " + std::to_string(save) + "\n";
  while (text.size() < (256u << 10)) text += "positions, trades and the password of the data manager\n";
  return text;
}

enum class Saver { ordinaryUser, root };
enum class Folder { theirTeamFolder, stickyFolder, theirOwnFolder };
enum class Existing { theirs0666, saversOwn0640, saversOwn0666LinkedByThem };

struct Case {
  const char* what;
  Saver saver;
  Folder folder;
  Existing existing;
  bool replaced;     // whether the save may replace what is there
  uid_t endsOwnedBy;  // when replaced: kNobody, or 0 for whoever saved
  mode_t endsWithMode;
  bool nobodyMayRead = false;  // the document is nobody's own
};

// Saves kSaves times as the saver with a umask of 077, asking the reader to look while each
// temporary file is complete but not yet renamed; answers the failures, one a line.
std::string SaveAgainAndAgain(const fs::path& file, const foreignuser::ForeignReader& reader, bool replaced) {
  ::umask(077);
  std::string failures;
  for (int save = 0; save < kSaves; ++save) {
    const auto lookFirst = [&reader](const fs::path&) {
      reader.Counts();
      return 0;
    };
    const plat::AtomicWriteResult result =
        plat::WriteFileAtomically(file, Document(save), {.newFileMode = 0666, .beforeReplace = lookFirst});
    if (result.Succeeded() != replaced) {
      failures += "save " + std::to_string(save) + ": " + (replaced ? result.failure : "it replaced their file") + "\n";
      break;
    }
  }
  return failures;
}

TEST(SaveOverAnotherUser, NobodyReadsAByteOfTheDocumentAndTheFileEndsAsOwnedAsItShould) {
  if (::geteuid() != 0) GTEST_SKIP() << "the other user's side runs as nobody, which only root can become";
  const Case cases[] = {
      // In a folder the saver may rename in, their file is replaced by one of the saver's own with
      // the mode any new file of the saver gets.
      {"an ordinary user over nobody's 0666 file in nobody's team folder", Saver::ordinaryUser,
       Folder::theirTeamFolder, Existing::theirs0666, true, 0, 0600},
      // A sticky folder lets no one but nobody replace it: the save fails, and has shown nothing.
      {"an ordinary user over nobody's 0666 file in a sticky folder", Saver::ordinaryUser, Folder::stickyFolder,
       Existing::theirs0666, false, 0, 0},
      {"root over nobody's 0666 file in a sticky folder", Saver::root, Folder::stickyFolder, Existing::theirs0666,
       true, 0, 0600},
      // In nobody's own folder root gives the file back to nobody, as it was.
      {"root over nobody's 0666 file in nobody's own folder", Saver::root, Folder::theirOwnFolder,
       Existing::theirs0666, true, kNobody, 0666, true},
      {"an ordinary user over their own 0640 file in a sticky folder", Saver::ordinaryUser, Folder::stickyFolder,
       Existing::saversOwn0640, true, 0, 0640},
      // nobody may write the saver's 0666 file, and so may link it into their folder: it is replaced as
      // their file is, by one with the mode of the saver's new files.
      {"an ordinary user over their own 0666 file that nobody linked into their team folder", Saver::ordinaryUser,
       Folder::theirTeamFolder, Existing::saversOwn0666LinkedByThem, true, 0, 0600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const homeless::Folders folders;  // Current() is sticky and open to every user, as /tmp is
    const uid_t ordinaryUser = homeless::UnknownUserId();
    ASSERT_NE(ordinaryUser, 0u);
    const uid_t saverId = c.saver == Saver::root ? 0 : ordinaryUser;
    fs::path folder = folders.Current();
    if (c.folder != Folder::stickyFolder) {
      folder /= "team";
      fs::create_directory(folder);
      Give(folder, kNobody, kNogroup, c.folder == Folder::theirTeamFolder ? 0777 : 0755);
    }
    const fs::path file = folder / "IBM.vm", saversOwn = folders.Current() / "mine" / "IBM.vm";
    switch (c.existing) {
      case Existing::theirs0666:
        WriteWholeFile(file, kTheirWords);
        Give(file, kNobody, kNogroup, 0666);
        break;
      case Existing::saversOwn0640:
        WriteWholeFile(file, kTheirWords);
        Give(file, saverId, saverId, 0640);
        break;
      case Existing::saversOwn0666LinkedByThem:
        WriteWholeFile(saversOwn, kTheirWords);  // nobody may write it: they wrote their words in it
        Give(saversOwn.parent_path(), saverId, saverId, 0700);
        Give(saversOwn, saverId, saverId, 0666);
        ASSERT_EQ(::link(saversOwn.c_str(), file.c_str()), 0);
        break;
    }
    const std::string before = ReadWholeFile(file);

    const foreignuser::ForeignReader reader({folder.string()}, kTheirWords);
    ASSERT_TRUE(reader.Ready());
    std::string failures;
    if (c.saver == Saver::root) {
      const mode_t umask = ::umask(077);
      failures = SaveAgainAndAgain(file, reader, c.replaced);
      ::umask(umask);
    } else {
      failures = homeless::Run(folders.Current(), folders.Unwritable(),
                               [&] { return SaveAgainAndAgain(file, reader, c.replaced); });
    }
    EXPECT_EQ(failures, "");
    const auto [othersOpened, bytesRead] = reader.Counts();
    if (!c.nobodyMayRead) {
      EXPECT_EQ(bytesRead, 0) << "nobody read " << bytesRead << " bytes of the document, from " << othersOpened
                              << " files";
    }
    // The reader does read a file it may read (larger than the document), so none read above is no
    // reader that never reads.
    const fs::path control = folder / "control.vm";
    const std::string controlText(512u << 10, 'c');
    WriteWholeFile(control, controlText);
    Give(control, 0, 0, 0644);
    EXPECT_EQ(reader.Counts().second, static_cast<long>(controlText.size())) << "the reader read all of control.vm";
    fs::remove(control);
    EXPECT_EQ(Listing(folder), std::set<std::string>{"IBM.vm"}) << "no temporary file is left";
    const Look look = LookOf(file);
    if (!c.replaced) {
      EXPECT_EQ(ReadWholeFile(file), before);
      EXPECT_EQ(look.owner, kNobody);
      continue;
    }
    EXPECT_EQ(ReadWholeFile(file), Document(kSaves - 1));
    EXPECT_EQ(look.owner, c.endsOwnedBy == kNobody ? kNobody : saverId);
    EXPECT_EQ(look.mode, c.endsWithMode) << std::oct << look.mode;
  }
}

}  // namespace save_over_another_user
