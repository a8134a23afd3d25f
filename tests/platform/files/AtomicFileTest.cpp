// Replacing a file whole: the content, the permission bits, symbolic links, and failures that must
// leave the old file byte for byte with no temporary file behind.

#include "platform/files/AtomicFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <set>

#include "tests/platform/registry/TempFolder.h"
#include "tests/support/FileAccess.h"
#include "tests/support/FileSizeLimitScope.h"
#include "tests/support/UnprivilegedScope.h"

namespace {

namespace fs = std::filesystem;

std::set<std::string> Listing(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// Every link below folder with the text it holds.
std::set<std::string> LinksBelow(const fs::path& folder) {
  std::set<std::string> links;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.is_symlink()) links.insert(entry.path().string() + " -> " + fs::read_symlink(entry.path()).string());
  return links;
}

mode_t ModeOf(const fs::path& file) {
  struct stat info {};
  EXPECT_EQ(::stat(file.c_str(), &info), 0);
  return info.st_mode & 07777;
}

TEST(AtomicFile, ANewFileGetsTheBytesAndTheModeOfAnyNewFile) {
  TempFolder folder;
  const fs::path file = folder.Path() / "new.vm";
  const std::string bytes("a\0b\xff", 4);
  const auto result = plat::WriteFileAtomically(file, bytes);
  ASSERT_TRUE(result.Succeeded()) << result.failure;
  EXPECT_EQ(ReadWholeFile(file), bytes);
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(ModeOf(file), 0666 & ~mask);
  EXPECT_EQ(Listing(folder.Path()), std::set<std::string>{"new.vm"});

  const fs::path secret = folder.Path() / "private.reg";
  ASSERT_TRUE(plat::WriteFileAtomically(secret, "x", {.newFileMode = 0600, .beforeReplace = {}}).Succeeded());
  EXPECT_EQ(ModeOf(secret), 0600u);
}

TEST(AtomicFile, ReplacingKeepsThePermissionBitsAndLeavesNothingElse) {
  TempFolder folder;
  const fs::path file = folder.Path() / "kept.vm";
  WriteWholeFile(file, "old content that is longer than the new");
  ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
  ASSERT_TRUE(plat::WriteFileAtomically(file, "new").Succeeded());
  EXPECT_EQ(ReadWholeFile(file), "new");
  EXPECT_EQ(ModeOf(file), 0640u);
  EXPECT_EQ(Listing(folder.Path()), std::set<std::string>{"kept.vm"});
}

TEST(AtomicFile, ALinkIsFollowedToTheFileItNamesWhichIsReplacedBesideItself) {
  struct Case {
    const char* name;
    bool absolute;
    bool chained;
    bool dangling;
  };
  const Case cases[] = {
      {"relative link", false, false, false},
      {"absolute link", true, false, false},
      {"link to a link", false, true, false},
      {"dangling link", false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const fs::path real = folder.Path() / "store" / "real.vm";
    fs::create_directories(real.parent_path());
    fs::create_directories(folder.Path() / "links");
    if (!c.dangling) {
      WriteWholeFile(real, "before");
      ASSERT_EQ(::chmod(real.c_str(), 0600), 0);
    }
    fs::path link = folder.Path() / "links" / "doc.vm";
    fs::create_symlink(c.absolute ? real : fs::path("../store/real.vm"), link);
    if (c.chained) {
      const fs::path outer = folder.Path() / "links" / "outer.vm";
      fs::create_symlink("doc.vm", outer);
      link = outer;
    }
    const auto result = plat::WriteFileAtomically(link, "after");
    ASSERT_TRUE(result.Succeeded()) << result.failure;
    EXPECT_TRUE(fs::is_symlink(link)) << "the link stays a link";
    EXPECT_EQ(ReadWholeFile(real), "after");
    if (!c.dangling) {
      EXPECT_EQ(ModeOf(real), 0600u);
    }
    EXPECT_EQ(Listing(real.parent_path()), std::set<std::string>{"real.vm"});
  }
}

// Another user may plant a link in a shared folder under a name we are about to save: it is followed
// only where no other user chose where it leads, so such a save never lands in a file of their
// choosing that they could not write themselves.
TEST(AtomicFile, ALinkIsFollowedOnlyWhereTheSystemWouldFollowItForThisUser) {
  enum class Owner { thisUser, another };
  struct Case {
    const char* name;
    const char* save;        // the name saved, from the test folder
    bool sharedIsWorldWritable;  // shared is 1777, else 0700
    Owner link;              // owner of shared/IBM.vm, a link to the target file
    bool written;
  };
  const Case cases[] = {
      {"another user's link in a folder every user may write", "shared/IBM.vm", true, Owner::another, false},
      {"this user's link there", "shared/IBM.vm", true, Owner::thisUser, true},
      // Where another user's link leads is that user's choice, wherever it stands.
      {"another user's link in this user's own folder", "shared/IBM.vm", false, Owner::another, false},
      {"this user's link to another user's link there", "mine.vm", true, Owner::another, false},
      {"this user's link to this user's link there", "mine.vm", true, Owner::thisUser, true},
      {"another user's link as a folder on the way", "folder/IBM.vm", true, Owner::another, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.link == Owner::another && ::geteuid() != 0) {
      std::printf("skipped \"%s\": only root can give a link to another user\n", c.name);
      continue;
    }
    TempFolder folder;
    const fs::path shared = folder.Path() / "shared", secret = folder.Path() / "private" / "secret.vm";
    WriteWholeFile(secret, "root only");
    ASSERT_EQ(::chmod(secret.c_str(), 0600), 0);
    fs::create_directories(shared);
    ASSERT_EQ(::chmod(shared.c_str(), c.sharedIsWorldWritable ? 01777 : 0700), 0);
    // shared/IBM.vm leads to the secret file, and shared/private to its folder; this user's own
    // links (mine.vm, folder) lead through them.
    const fs::path planted = shared / "IBM.vm", plantedFolder = shared / "private";
    fs::create_symlink(secret, planted);
    fs::create_symlink(secret.parent_path(), plantedFolder);
    fs::create_symlink(planted, folder.Path() / "mine.vm");
    fs::create_symlink(shared / "private", folder.Path() / "folder");
    if (c.link == Owner::another) {
      for (const fs::path& link : {planted, plantedFolder}) {
        ASSERT_EQ(::lchown(link.c_str(), foreignuser::kNobody, foreignuser::kNobody), 0);
      }
    }
    const fs::path saved = folder.Path() / c.save;
    const fs::path target = c.save == std::string("folder/IBM.vm") ? secret.parent_path() / "IBM.vm" : secret;

    const auto result = plat::WriteFileAtomically(saved, "the document");
    EXPECT_EQ(result.Succeeded(), c.written) << result.failure;
    EXPECT_TRUE(fs::is_symlink(planted)) << "the link stays a link";
    EXPECT_EQ(fs::read_symlink(planted), secret);
    if (c.written) {
      EXPECT_EQ(ReadWholeFile(target), "the document");
      continue;
    }
    EXPECT_EQ(result.errorNumber, EACCES);
    EXPECT_NE(result.failure.find(saved.string()), std::string::npos) << "names the file saved: " << result.failure;
    EXPECT_NE(result.failure.find("another user"), std::string::npos) << result.failure;
    EXPECT_EQ(ReadWholeFile(secret), "root only");
    EXPECT_EQ(ModeOf(secret), 0600u);
    EXPECT_EQ(Listing(secret.parent_path()), std::set<std::string>{"secret.vm"});
    EXPECT_EQ(Listing(shared), (std::set<std::string>{"IBM.vm", "private"}));
  }
}

// A save follows a link only when no other user could have chosen where it leads: never another
// user's link, whatever folder it stands in, and never a link in a folder another user may write
// unless a sticky bit of a folder this user or root owns keeps others from replacing it. ".." is
// taken from where a link led, as the system takes it, and a loop of links fails as it would.
TEST(AtomicFile, ASaveFollowsOnlyLinksNoOtherUserCouldHaveChosen) {
  constexpr uid_t kNobody = foreignuser::kNobody;
  constexpr gid_t kNogroup = 65534;  // nobody's own group
  struct Layout {
    fs::path saved;
    fs::path landsAt;  // where the document is written when the save is followed
  };
  struct Case {
    const char* name;
    bool needsRoot;
    std::function<Layout(const fs::path& root, const fs::path& secret)> layOut;
    int errorNumber;        // 0: written at landsAt
    const char* because;    // part of the failure expected
  };
  const auto plantLink = [](const fs::path& folder, mode_t mode, gid_t group, uid_t linkOwner, const fs::path& to) {
    fs::create_directories(folder);
    EXPECT_EQ(::chown(folder.c_str(), ::geteuid(), group), 0);
    EXPECT_EQ(::chmod(folder.c_str(), mode), 0);
    fs::create_symlink(to, folder / "doc.vm");
    EXPECT_EQ(::lchown((folder / "doc.vm").c_str(), linkOwner, linkOwner == ::geteuid() ? ::getegid() : kNogroup), 0);
    return folder / "doc.vm";
  };
  const Case cases[] = {
      {"another user's link in a folder every user may write, not sticky", true,
       [&](const fs::path& root, const fs::path& secret) {
         return Layout{plantLink(root / "team", 0777, ::getegid(), kNobody, secret), secret};
       },
       EACCES, "belongs to another user"},
      {"another user's link in a folder a group with another member may write", true,
       [&](const fs::path& root, const fs::path& secret) {
         return Layout{plantLink(root / "team", 0775, kNogroup, kNobody, secret), secret};
       },
       EACCES, "belongs to another user"},
      {"this user's link in a folder every user may write, not sticky", false,
       [&](const fs::path& root, const fs::path& secret) {
         return Layout{plantLink(root / "team", 0777, ::getegid(), ::geteuid(), secret), secret};
       },
       EACCES, "is writable by every user"},
      {"this user's link in this user's folder", false,
       [&](const fs::path& root, const fs::path& secret) {
         return Layout{plantLink(root / "mine", 0700, ::getegid(), ::geteuid(), secret), secret};
       },
       0, nullptr},
      {"this user's link to this user's link", false,
       [&](const fs::path& root, const fs::path& secret) {
         const fs::path inner = plantLink(root / "mine", 0700, ::getegid(), ::geteuid(), secret);
         fs::create_symlink(inner, root / "outer.vm");
         return Layout{root / "outer.vm", secret};
       },
       0, nullptr},
      {"\"..\" after this user's link into another user's folder", true,
       [&](const fs::path& root, const fs::path&) {
         fs::create_directories(root / "theirs" / "deep");
         fs::create_directories(root / "mine");
         EXPECT_EQ(::chown((root / "theirs").c_str(), kNobody, kNogroup), 0);
         fs::create_symlink(root / "theirs" / "deep", root / "mine" / "link");
         return Layout{root / "mine" / "link" / ".." / "doc.vm", root / "theirs" / "doc.vm"};
       },
       0, nullptr},
      {"a loop of links", false,
       [&](const fs::path& root, const fs::path&) {
         fs::create_directories(root / "mine");
         fs::create_symlink("b.vm", root / "mine" / "a.vm");
         fs::create_symlink("a.vm", root / "mine" / "b.vm");
         return Layout{root / "mine" / "a.vm", {}};
       },
       ELOOP, "Too many levels of symbolic links"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needsRoot && ::geteuid() != 0) {
      std::printf("skipped \"%s\": only root can give a file to another user\n", c.name);
      continue;
    }
    TempFolder folder;
    const fs::path secret = folder.Path() / "private" / "secret.vm";
    WriteWholeFile(secret, "this user's only");
    ASSERT_EQ(::chmod(secret.c_str(), 0600), 0);
    const Layout layout = c.layOut(folder.Path(), secret);
    const std::set<std::string> links = LinksBelow(folder.Path());
    const auto result = plat::WriteFileAtomically(layout.saved, "the document");
    EXPECT_EQ(LinksBelow(folder.Path()), links) << "every link stays as it was";
    if (c.errorNumber == 0) {
      ASSERT_TRUE(result.Succeeded()) << result.failure;
      EXPECT_EQ(ReadWholeFile(layout.landsAt), "the document");
      if (layout.landsAt != secret) {
        EXPECT_EQ(ReadWholeFile(secret), "this user's only");
      }
      continue;
    }
    EXPECT_EQ(result.errorNumber, c.errorNumber) << result.failure;
    EXPECT_NE(result.failure.find(layout.saved.string()), std::string::npos) << result.failure;
    EXPECT_NE(result.failure.find(c.because), std::string::npos) << result.failure;
    EXPECT_EQ(ReadWholeFile(secret), "this user's only");
    EXPECT_EQ(Listing(secret.parent_path()), std::set<std::string>{"secret.vm"});
  }
}

TEST(AtomicFile, AFailureLeavesTheOldFileByteForByteAndNoTemporaryFile) {
  enum class Fault { BeforeReplace, FolderNotWritable, FileTooLarge };
  struct Case {
    const char* name;
    Fault fault;
    int errorNumber;
    const char* failureStart;
  };
  const Case cases[] = {
      {"fault before the rename", Fault::BeforeReplace, EIO, "cannot replace "},
      {"folder without write permission", Fault::FolderNotWritable, EACCES, "cannot create a file in "},
      {"write beyond the size limit", Fault::FileTooLarge, EFBIG, "cannot write "},
  };
  const std::string old("old\0content", 11);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    ASSERT_EQ(::chmod(folder.Path().c_str(), 0755), 0);
    const fs::path file = folder.Path() / "doc.vm";
    WriteWholeFile(file, old);
    ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
    const std::string bytes(4096, 'x');

    plat::AtomicWriteResult result;
    fs::path seenTemporary;
    switch (c.fault) {
      case Fault::BeforeReplace:
        result = plat::WriteFileAtomically(file, bytes, {.beforeReplace = [&](const fs::path& temporary) {
                                             seenTemporary = temporary;
                                             EXPECT_EQ(ReadWholeFile(temporary), bytes) << "written before the rename";
                                             EXPECT_EQ(temporary.parent_path(), folder.Path());
                                             return EIO;
                                           }});
        break;
      case Fault::FolderNotWritable: {
        ASSERT_EQ(::chmod(folder.Path().c_str(), 0555), 0);
        UnprivilegedScope user;
        result = plat::WriteFileAtomically(file, bytes);
        break;
      }
      case Fault::FileTooLarge: {
        FileSizeLimitScope limit(1024);
        result = plat::WriteFileAtomically(file, bytes);
        break;
      }
    }
    ::chmod(folder.Path().c_str(), 0755);
    EXPECT_FALSE(result.Succeeded());
    EXPECT_EQ(result.errorNumber, c.errorNumber);
    EXPECT_EQ(result.failure.rfind(c.failureStart, 0), 0u) << result.failure;
    EXPECT_NE(result.failure.find(c.fault == Fault::FolderNotWritable ? folder.Path().string() : file.string()),
              std::string::npos)
        << result.failure;
    EXPECT_EQ(ReadWholeFile(file), old);
    EXPECT_EQ(ModeOf(file), 0644u);
    EXPECT_EQ(Listing(folder.Path()), std::set<std::string>{"doc.vm"});
    if (c.fault == Fault::BeforeReplace) {
      EXPECT_FALSE(fs::exists(seenTemporary));
    }
  }
}

// A save replaces a file. What stands under the name, or where this user's own link leads, that is no
// file (a pipe, a socket, a device) is left as it is: run as root, replacing the entry a link to a
// device leads to would replace the device itself for every program on the machine. The judgment a
// caller asks for before writing refuses it in the same words.
TEST(AtomicFile, WhatIsNoFileIsNeverReplacedNorFollowedLinksWithIt) {
  struct Case {
    const char* name;
    bool (*make)(const fs::path& entry);  // false: this system or user cannot make it
    bool throughLink;
    const char* kind;
  };
  const Case cases[] = {
      {"a pipe", [](const fs::path& entry) { return ::mkfifo(entry.c_str(), 0600) == 0; }, false, "a FIFO"},
      {"a link to a pipe", [](const fs::path& entry) { return ::mkfifo(entry.c_str(), 0600) == 0; }, true, "a FIFO"},
      {"a link to a device",
       [](const fs::path& entry) { return ::mknod(entry.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0; }, true,
       "a character device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const fs::path entry = folder.Path() / "store" / "report.vm";
    fs::create_directories(entry.parent_path());
    if (!c.make(entry)) {
      std::printf("[  SKIPPED ] %s: cannot be made here (%s)\n", c.name, std::strerror(errno));
      continue;
    }
    const fs::path target = c.throughLink ? folder.Path() / "report.vm" : entry;
    if (c.throughLink) fs::create_symlink(entry, target);
    const fs::file_type before = fs::symlink_status(entry).type();

    const auto judged = plat::JudgeWriteTarget(target);
    const auto result = plat::WriteFileAtomically(target, "a document");
    EXPECT_FALSE(result.Succeeded());
    EXPECT_NE(result.failure.find("will not replace " + entry.string() + ": it is " + c.kind), std::string::npos)
        << result.failure;
    EXPECT_EQ(judged.failure, result.failure);
    EXPECT_EQ(fs::symlink_status(entry).type(), before) << "what stood there is still there";
    EXPECT_EQ(Listing(entry.parent_path()), std::set<std::string>{"report.vm"}) << "no temporary file is left";
  }
}

TEST(AtomicFile, AMissingFolderFailsWithoutCreatingIt) {
  TempFolder folder;
  EXPECT_EQ(plat::JudgeWriteTarget(folder.Path() / "absent" / "doc.vm").errorNumber, ENOENT);
  const auto result = plat::WriteFileAtomically(folder.Path() / "absent" / "doc.vm", "x");
  EXPECT_EQ(result.errorNumber, ENOENT);
  EXPECT_FALSE(fs::exists(folder.Path() / "absent"));
}

// What the system would not let the write do is refused by the judgment in the write's own words, and
// judging makes nothing: a folder this user may not write, and in a sticky folder (as /tmp is) of a
// third user a file of another user, which only its owner may replace; this user's own file there is
// judged writable. Root may write in any folder, so the write and the judgment are made as nobody.
TEST(AtomicFile, JudgingRefusesWhatTheFolderWouldNotLetTheWriteDo) {
  enum class Owner { none, thisUser, anotherUser };
  struct Case {
    const char* name;
    mode_t folderMode;
    Owner file;
    int errorNumber;
    const char* failureStart;
  };
  const Case cases[] = {
      {"a new file in a folder this user may not write", 0555, Owner::none, EACCES, "cannot create a file in "},
      {"this user's file in a folder this user may not write", 0555, Owner::thisUser, EACCES, "cannot create a file in "},
      {"another user's file in a sticky folder", 01777, Owner::anotherUser, EPERM, "cannot replace "},
      {"this user's file in a sticky folder", 01777, Owner::thisUser, 0, ""},
  };
  const bool root = ::geteuid() == 0;
  const uid_t self = root ? foreignuser::kNobody : ::geteuid();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.file == Owner::anotherUser && !root) {
      std::printf("[  SKIPPED ] %s: only root can hand a file to another user\n", c.name);
      continue;
    }
    TempFolder folder;
    const fs::path file = folder.Path() / "report.vm";
    if (c.file != Owner::none) {
      WriteWholeFile(file, "old");
      const uid_t owner = c.file == Owner::thisUser ? self : fileaccess::UnknownId(0);
      ASSERT_EQ(::chown(file.c_str(), owner, static_cast<gid_t>(-1)), 0);
      ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
    }
    ASSERT_EQ(::chmod(folder.Path().c_str(), c.folderMode), 0);
    const std::set<std::string> before = Listing(folder.Path());
    plat::AtomicWriteResult judged;
    {
      UnprivilegedScope user;
      judged = plat::JudgeWriteTarget(file);
    }
    EXPECT_EQ(Listing(folder.Path()), before) << "judging makes nothing";
    EXPECT_EQ(judged.errorNumber, c.errorNumber) << judged.failure;
    EXPECT_EQ(judged.failure.rfind(c.failureStart, 0), 0u) << judged.failure;
    plat::AtomicWriteResult written;
    {
      UnprivilegedScope user;
      written = plat::WriteFileAtomically(file, "new");
    }
    ::chmod(folder.Path().c_str(), 0700);
    EXPECT_EQ(judged.failure, written.failure) << "the judgment says what the write says";
    EXPECT_EQ(ReadWholeFile(file), c.file == Owner::none ? "" : c.errorNumber != 0 ? "old" : "new");
  }
}

// A name the write would take, a new file or this user's own file or link to one, is judged
// writable, and judging it makes and changes nothing.
TEST(AtomicFile, JudgingANameItWouldWriteLeavesTheFolderAsItWas) {
  TempFolder folder;
  WriteWholeFile(folder.Path() / "old.vm", "kept");
  fs::create_symlink(folder.Path() / "new.vm", folder.Path() / "to-new.vm");
  for (const char* name : {"new.vm", "old.vm", "to-new.vm"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(plat::JudgeWriteTarget(folder.Path() / name).failure, "");
  }
  EXPECT_EQ(Listing(folder.Path()), (std::set<std::string>{"old.vm", "to-new.vm"}));
  EXPECT_EQ(ReadWholeFile(folder.Path() / "old.vm"), "kept");
}

}  // namespace
