#pragma once
// Where a print to a file must land as a save would: a team folder every user may write (no sticky
// bit) in which another user (nobody) left report.pdf, their own file open to everyone (0666), and
// link.pdf, their link to keep.vm, a file of this user's in a folder closed to everyone else; pipe.pdf,
// their FIFO, which no one reads; and dangling.pdf, their link to dalmux.ini in that closed folder,
// where nothing is. A print to report.pdf must leave a file of this user's own with a new file's mode
// holding the whole PDF; a print to link.pdf must leave keep.vm and the link as they were; a print to
// pipe.pdf or dangling.pdf must leave them as they were, and nothing made where the dangling link
// leads. Only root can hand nobody the files: for another user nothing is made and whyNot says so.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/platform/registry/TempFolder.h"

class ForeignPrintFolder {
 public:
  static constexpr uid_t kNobody = 65534;
  static constexpr gid_t kNogroup = 65534;

  ForeignPrintFolder() {
    if (::geteuid() != 0) {
      whyNot = "the other user's files are handed to nobody, which only root can do";
      return;
    }
    team = MakeFolder(temp_.Path() / "team", 0777);
    const std::filesystem::path own = MakeFolder(temp_.Path() / "own", 0700);
    kept = own / "keep.vm";
    WriteWholeFile(kept, kKeptWords);
    ::chmod(kept.c_str(), 0600);
    report = team / "report.pdf";
    WriteWholeFile(report, "nobody's own words");
    link = team / "link.pdf";
    std::filesystem::create_symlink(kept, link);
    fifo = team / "pipe.pdf";
    dangling = team / "dangling.pdf";
    danglingTarget = own / "dalmux.ini";
    std::filesystem::create_symlink(danglingTarget, dangling);
    if (::chown(report.c_str(), kNobody, kNogroup) != 0 || ::chmod(report.c_str(), 0666) != 0 ||
        ::lchown(link.c_str(), kNobody, kNogroup) != 0 || ::mkfifo(fifo.c_str(), 0666) != 0 ||
        ::chown(fifo.c_str(), kNobody, kNogroup) != 0 || ::lchown(dangling.c_str(), kNobody, kNogroup) != 0)
      whyNot = "the other user's files could not be handed to nobody";
  }

  // The file a print to report.pdf leaves: this user's own, with the mode of a new file (0666 less
  // the umask), holding a whole PDF of that many pages.
  ::testing::AssertionResult HoldsOwnPdf(int nPages) const {
    struct stat info {};
    if (::lstat(report.c_str(), &info) != 0) return ::testing::AssertionFailure() << report << " is gone";
    if (!S_ISREG(info.st_mode)) return ::testing::AssertionFailure() << report << " is no regular file";
    if (info.st_uid != ::geteuid())
      return ::testing::AssertionFailure() << report << " still belongs to uid " << info.st_uid;
    const mode_t newFileMode = 0666 & ~Umask();
    if ((info.st_mode & 07777) != newFileMode)
      return ::testing::AssertionFailure() << report << " has mode " << std::oct << (info.st_mode & 07777)
                                           << ", a new file " << newFileMode;
    const std::string pdf = ReadWholeFile(report);
    if (pdf.rfind("%PDF-", 0) != 0) return ::testing::AssertionFailure() << report << " does not begin as a PDF";
    const std::size_t end = pdf.find_last_not_of("\r\n") + 1;  // 0 for no text at all
    if (end < 5 || pdf.compare(end - 5, 5, "%%EOF") != 0)
      return ::testing::AssertionFailure() << report << " does not end as a PDF";
    if (PageObjects(pdf) != nPages)
      return ::testing::AssertionFailure() << report << " has " << PageObjects(pdf) << " pages, not " << nPages;
    return ::testing::AssertionSuccess();
  }

  // What a print to link.pdf leaves: the link leading where it did, and keep.vm as it was.
  ::testing::AssertionResult LeftTheLinkAndItsTarget() const {
    std::error_code error;
    if (!std::filesystem::is_symlink(link, error) || std::filesystem::read_symlink(link, error) != kept)
      return ::testing::AssertionFailure() << link << " is no longer the link to " << kept;
    struct stat info {};
    if (::lstat(kept.c_str(), &info) != 0 || info.st_uid != ::geteuid() || (info.st_mode & 07777) != 0600)
      return ::testing::AssertionFailure() << kept << " was replaced";
    if (ReadWholeFile(kept) != kKeptWords) return ::testing::AssertionFailure() << kept << " was written";
    return ::testing::AssertionSuccess();
  }

  // What a print to pipe.pdf or dangling.pdf leaves: the FIFO and the link as they were, and nothing
  // where the link leads.
  ::testing::AssertionResult LeftTheFifoAndTheDanglingLink() const {
    struct stat info {};
    if (::lstat(fifo.c_str(), &info) != 0 || !S_ISFIFO(info.st_mode) || info.st_uid != kNobody)
      return ::testing::AssertionFailure() << fifo << " is no longer nobody's FIFO";
    std::error_code error;
    if (!std::filesystem::is_symlink(dangling, error) || std::filesystem::read_symlink(dangling, error) != danglingTarget)
      return ::testing::AssertionFailure() << dangling << " is no longer the link to " << danglingTarget;
    if (::lstat(danglingTarget.c_str(), &info) == 0)
      return ::testing::AssertionFailure() << danglingTarget << ", where nobody's link leads, was made";
    return ::testing::AssertionSuccess();
  }

  // The page objects of a PDF ("/Type /Page", not the page tree's "/Type /Pages").
  static int PageObjects(const std::string& pdf) {
    int nPages = 0;
    const std::string page = "/Type /Page";
    for (std::size_t at = pdf.find(page); at != std::string::npos; at = pdf.find(page, at + page.size()))
      if (at + page.size() >= pdf.size() || pdf[at + page.size()] != 's') ++nPages;
    return nPages;
  }

  std::string whyNot;  // why the folder is not made; empty when it is
  std::filesystem::path team, report, link, kept, fifo, dangling, danglingTarget;

 private:
  static constexpr const char* kKeptWords = "this user's document, kept";

  // The process's umask, read from the kernel without changing it.
  static mode_t Umask() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
      if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
    return 022;
  }

  TempFolder temp_;
};
