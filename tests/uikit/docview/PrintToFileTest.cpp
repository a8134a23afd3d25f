// A print to a file through CPrintToFile on the offscreen Qt platform: the pages are rendered in a
// folder of this user's alone, then written as a save would write them; what is no file is never
// printed over; another user's file printed over in a team folder stays as closed as it was; a print
// to a printer, and the pages a preview draws for itself, go as they are. The other user's side (their
// file open to everyone, their link) is met by each view's print test.

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/files/RuntimeFolder.h"
#include "tests/platform/registry/TempFolder.h"
#include "tests/support/FileAccess.h"
#include "tests/support/FileSizeLimitScope.h"
#include "tests/support/ForeignPrintFolder.h"
#include "tests/support/ForeignUser.h"
#include "tests/support/HangGuard.h"
#include "tests/support/ReachableTempFolder.h"
#include "tests/uikit/dialog/ModalDriver.h"
#include "uikit/docview/Application.h"
#include "uikit/docview/PrintToFile.h"

namespace {

namespace fs = std::filesystem;
using EOutcome = CPrintToFile::EOutcome;

// Where the printer was sending its pages while they were painted.
struct Painting {
  QString name;
  QPrinter::OutputFormat format = QPrinter::NativeFormat;
  bool chosenThere = false;  // whether the chosen file stood there meanwhile
  fs::path file;             // the file the name led to
  struct stat info {};       // of that file
};

// Paints two pages on the printer, noting where it sent them.
std::function<bool()> TwoPages(QPrinter& printer, Painting& seen, const fs::path& chosen) {
  return [&printer, &seen, chosen] {
    seen.name = printer.outputFileName();
    seen.format = printer.outputFormat();
    seen.chosenThere = fs::exists(fs::symlink_status(chosen));
    const fs::path name(QFile::encodeName(seen.name).toStdString());
    std::error_code error;
    seen.file = fs::is_symlink(name, error) ? fs::read_symlink(name, error) : name;
    ::stat(name.c_str(), &seen.info);
    QPainter painter;
    if (!painter.begin(&printer)) return false;
    painter.drawText(100, 100, QStringLiteral("first page"));
    printer.newPage();
    painter.drawText(100, 100, QStringLiteral("second page"));
    return painter.end();
  };
}

QString NameOf(const fs::path& path) { return QFile::decodeName(path.c_str()); }

// Paints pages of noise on the printer, a new picture on each, which compression hardly shrinks:
// some 0.3 MB a page (512 by 512 pixels of random colour, taken at the writer's JPEG quality).
std::function<bool()> NoisePages(QPrinter& printer, int nPages) {
  return [&printer, nPages] {
    std::mt19937 random(7);
    QPainter painter;
    if (!painter.begin(&printer)) return false;
    for (int page = 0; page < nPages; ++page) {
      if (page > 0) printer.newPage();
      QImage noise(512, 512, QImage::Format_RGB32);
      for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x) noise.setPixel(x, y, random() & 0xffffffu);
      painter.drawImage(QRect(0, 0, 512, 512), noise);
    }
    return painter.end();
  };
}

// Whether bytes are a whole PDF of that many pages: they begin as one and end with its end mark.
::testing::AssertionResult IsWholePdf(const std::string& bytes, int nPages) {
  const std::size_t end = bytes.find_last_not_of("\r\n") + 1;
  if (bytes.rfind("%PDF-", 0) != 0) return ::testing::AssertionFailure() << "it does not begin as a PDF";
  if (end < 5 || bytes.compare(end - 5, 5, "%%EOF") != 0)
    return ::testing::AssertionFailure() << "its " << bytes.size() << " bytes end without the PDF's end";
  if (ForeignPrintFolder::PageObjects(bytes) != nPages)
    return ::testing::AssertionFailure() << "it has " << ForeignPrintFolder::PageObjects(bytes) << " pages";
  return ::testing::AssertionSuccess();
}

std::set<std::string> Listing(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// The pages go straight to a file of this user's alone (0600, one name) beside the chosen one, of the
// chosen kind, while the chosen file is not yet there; then the whole PDF stands under the chosen
// name, nothing else is left beside it, and the printer keeps the name and kind chosen.
TEST(PrintToFile, PagesAreRenderedInAFileOfThisUsersAloneBesideTheChosenOneAndThenPutInPlace) {
  testmodal::PromptingApplication app;
  const TempFolder folder;
  std::set<std::string> printed;
  for (const char* name : {"report.pdf", "REPORT.PDF", "report"}) {
    SCOPED_TRACE(name);
    const fs::path chosen = folder.Path() / name;
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(NameOf(chosen));
    Painting seen;
    EXPECT_EQ(CPrintToFile::Print(printer, TwoPages(printer, seen, chosen)), EOutcome::painted);
    printed.insert(name);

    EXPECT_EQ(seen.file.parent_path(), folder.Path()) << seen.file;
    EXPECT_TRUE(S_ISREG(seen.info.st_mode));
    EXPECT_EQ(seen.info.st_uid, ::geteuid());
    EXPECT_EQ(seen.info.st_mode & 07777, 0600u) << std::oct << (seen.info.st_mode & 07777);
    EXPECT_EQ(seen.info.st_nlink, 1u);
    EXPECT_EQ(seen.format, QPrinter::PdfFormat);
    EXPECT_FALSE(seen.chosenThere) << "nothing stands under the chosen name until the pages are done";
    EXPECT_EQ(Listing(folder.Path()), printed);
    EXPECT_EQ(printer.outputFileName(), NameOf(chosen));
    EXPECT_EQ(printer.outputFormat(), QPrinter::PdfFormat);
    EXPECT_TRUE(IsWholePdf(ReadWholeFile(chosen), 2));
  }
  EXPECT_EQ(app.Texts(), std::vector<std::string>{});
}

// A name that stands for what is no file is refused as a save refuses it, in the program's box naming
// it, and left as it was; a print that could not begin writes nothing and is no refusal; the printer
// keeps the name either way.
TEST(PrintToFile, WhatIsNoFileIsNeverPrintedOverAndAPrintThatCannotBeginWritesNothing) {
  const TempFolder folder;
  const fs::path pipe = folder.Path() / "pipe.pdf";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const fs::path subfolder = MakeFolder(folder.Path() / "folder.pdf", 0700);
  struct Case {
    const char* what;
    fs::path chosen;
    bool bBegins;
    EOutcome outcome;
    std::string shown;  // the start of the box's text; empty for none
  } cases[] = {
      {"a FIFO", pipe, true, EOutcome::refused,
       "Cannot print to \"" + pipe.string() + "\": will not replace " + pipe.string() + ": it is a FIFO"},
      {"a folder", subfolder, true, EOutcome::refused,
       "Cannot print to \"" + subfolder.string() + "\": will not replace " + subfolder.string() + ": it is a folder"},
      {"a print that cannot begin", folder.Path() / "new.pdf", false, EOutcome::notPainted, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testmodal::PromptingApplication app;
    QPrinter printer;
    printer.setOutputFileName(NameOf(c.chosen));
    const fs::file_type before = fs::symlink_status(c.chosen).type();
    Painting seen;
    const std::function<bool()> paint = TwoPages(printer, seen, c.chosen);
    EXPECT_EQ(CPrintToFile::Print(printer, [&] { return c.bBegins && paint(); }), c.outcome);
    EXPECT_EQ(fs::symlink_status(c.chosen).type(), before);
    EXPECT_EQ(printer.outputFileName(), NameOf(c.chosen));
    const std::vector<std::string> texts = app.Texts();
    if (c.shown.empty()) {
      EXPECT_EQ(texts, std::vector<std::string>{});
    } else {
      ASSERT_EQ(texts.size(), 1u);
      EXPECT_EQ(texts[0].rfind(c.shown, 0), 0u) << texts[0];
    }
  }
}

// A print over another user's printout in a team folder that passes its group on (nobody's, the
// team's, 0640): the printout becomes this user's (root's here, in a folder not nobody's own), the
// team's, and no more open than nobody's file was, though a new file would be 0644 under the umask of
// 022: a member of the team reads it, a user outside the team and nobody do not.
TEST(PrintToFile, APrintOverAnotherUsersFileIsNoMoreOpenThanTheirFile) {
  using namespace fileaccess;
  if (::geteuid() != 0) GTEST_SKIP() << "the file is handed to nobody and read by other users, which only root can do";
  const ReachableTempFolder root;
  if (!root.WhyNot().empty()) GTEST_SKIP() << root.WhyNot();
  const unsigned team = UnknownId(0), member = UnknownId(1), outsider = UnknownId(2);
  ASSERT_NE(outsider, 0u) << "no unknown user and group ids";
  ASSERT_EQ(::chmod(root.Path().c_str(), 0755), 0);
  const fs::path folder = MakeFolder(root.Path() / "team", 0755), chosen = folder / "report.pdf";
  ASSERT_EQ(::chown(folder.c_str(), 0, team), 0);
  ASSERT_EQ(::chmod(folder.c_str(), 02775), 0);
  WriteWholeFile(chosen, "nobody's own words");
  ASSERT_EQ(::chown(chosen.c_str(), foreignuser::kNobody, team), 0);
  ASSERT_EQ(::chmod(chosen.c_str(), 0640), 0);

  testmodal::PromptingApplication app;
  QPrinter printer;
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(NameOf(chosen));
  Painting seen;
  const mode_t umask = ::umask(022);
  const EOutcome outcome = CPrintToFile::Print(printer, TwoPages(printer, seen, chosen));
  ::umask(umask);
  ASSERT_EQ(outcome, EOutcome::painted) << ::testing::PrintToString(app.Texts());
  struct stat info {};
  ASSERT_EQ(::lstat(chosen.c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, 0u);
  EXPECT_EQ(info.st_gid, team);
  EXPECT_EQ(info.st_mode & 07777, 0640u) << std::oct << (info.st_mode & 07777);
  const std::string printout = ReadWholeFile(chosen);
  EXPECT_TRUE(IsWholePdf(printout, 2));
  EXPECT_TRUE(ReadAs({member, member, {team}}, chosen) == printout) << "a member of the team";
  EXPECT_EQ(ReadAs({outsider, outsider, {}}, chosen).substr(0, 20), "(may not read)") << "a user outside the team";
  EXPECT_EQ(ReadAs({foreignuser::kNobody, foreignuser::kNobody, {}}, chosen).substr(0, 20), "(may not read)") << "nobody";
}

// A print whose file cannot be written whole (here every write past 1 MB fails, as on a full disk) is
// a refusal in the usual box, and replaces nothing: the last printout keeps its words, and no file of
// the print's is left beside it.
TEST(PrintToFile, APrintThatCannotBeWrittenWholeIsRefusedAndReplacesNothing) {
  testmodal::PromptingApplication app;
  const TempFolder folder;
  const fs::path chosen = folder.Path() / "report.pdf";
  WriteWholeFile(chosen, "the last printout");
  QPrinter printer;
  printer.setOutputFileName(NameOf(chosen));
  EOutcome outcome = EOutcome::painted;
  {
    const FileSizeLimitScope limit(1 << 20);
    outcome = CPrintToFile::Print(printer, NoisePages(printer, 8));
  }
  EXPECT_EQ(outcome, EOutcome::refused);
  const std::string left = ReadWholeFile(chosen);
  EXPECT_TRUE(left == "the last printout") << "the last printout was replaced by " << left.size() << " bytes";
  EXPECT_EQ(Listing(folder.Path()), std::set<std::string>{"report.pdf"});
  const std::vector<std::string> texts = app.Texts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].rfind("Cannot print to \"" + chosen.string() + "\": ", 0), 0u) << texts[0];
}

// Some megabytes printed to a folder with room are written whole however little room there is in the
// private runtime folder: in a child of the test, a memory file system of 256 KB stands over that
// folder, seen by the child alone. Where /proc is not mounted (taken away in the child too), the pages
// are rendered in that folder after all: they do not fit, the print is refused, the last one stays.
TEST(PrintToFile, ALargePrintNeedsRoomOnlyWhereTheChosenFileIs) {
  if (::geteuid() != 0) GTEST_SKIP() << "a small file system over the runtime folder is mounted for the test alone, which needs root";
  const std::optional<fs::path> runtime = plat::PrivateRuntimeFolder();
  ASSERT_TRUE(runtime.has_value()) << plat::WhyNoPrivateRuntimeFolder();
  constexpr int kPages = 16;
  const struct Case {
    const char* what;
    bool bProc;  // whether /proc stays mounted
  } cases[] = {{"with /proc", true}, {"without /proc", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TempFolder folder;
    const fs::path chosen = folder.Path() / "large.pdf";
    WriteWholeFile(chosen, "the last printout");
    const HangGuard guard(std::chrono::seconds(120), std::string("a large print in a child of the test, ") + c.what);
    std::string said;  // the outcome, then the boxes' texts, a line each
    ASSERT_TRUE(foreignuser::AnswerFromChild(
        [&]() -> std::string {
          if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
              ::mount("tmpfs", runtime->c_str(), "tmpfs", 0, "size=256k,mode=0700") != 0 ||
              (!c.bProc && ::umount2("/proc", MNT_DETACH) != 0))
            return std::string("cannot make the child's mounts: ") + std::strerror(errno);
          testmodal::PromptingApplication app;
          QPrinter printer;
          printer.setOutputFileName(NameOf(chosen));
          const EOutcome outcome = CPrintToFile::Print(printer, NoisePages(printer, kPages));
          std::string answer = outcome == EOutcome::painted ? "painted\n" : outcome == EOutcome::refused ? "refused\n" : "not painted\n";
          for (const std::string& text : app.Texts()) answer += text + "\n";
          return answer;
        },
        said))
        << said;
    const std::string printout = ReadWholeFile(chosen);
    if (c.bProc) {
      EXPECT_EQ(said, "painted\n");
      EXPECT_GT(printout.size(), 4u << 20);
      EXPECT_TRUE(IsWholePdf(printout, kPages));
    } else {
      EXPECT_EQ(said.rfind("refused\nCannot print to \"" + chosen.string() + "\": the printout was not written whole", 0), 0u) << said;
      EXPECT_TRUE(printout == "the last printout") << "the last printout was replaced by " << printout.size() << " bytes";
    }
    EXPECT_EQ(Listing(folder.Path()), std::set<std::string>{"large.pdf"});
  }
}

// Printed to a printer (no output file name), or drawn by a print preview for itself while the
// printer holds a name, the pages are painted on the printer as it is, and no file is written.
TEST(PrintToFile, APrintToAPrinterAndAPreviewsOwnPagesGoAsTheyAre) {
  testmodal::PromptingApplication app;
  const TempFolder folder;
  QPrinter toPrinter;
  QString seenName = QStringLiteral("(not painted)");
  EXPECT_EQ(CPrintToFile::Print(toPrinter, [&] {
              seenName = toPrinter.outputFileName();
              return false;
            }),
            EOutcome::notPainted);
  EXPECT_EQ(seenName, QString());

  const fs::path chosen = folder.Path() / "report.pdf";
  QPrinter printer;
  printer.setOutputFileName(NameOf(chosen));
  QPrintPreviewWidget preview(&printer);
  std::vector<QString> names;
  QObject::connect(&preview, &QPrintPreviewWidget::paintRequested, [&](QPrinter* pPrinter) {
    Painting seen;
    CPrintToFile::Print(*pPrinter, TwoPages(*pPrinter, seen, chosen));
    names.push_back(seen.name);
  });
  preview.updatePreview();
  EXPECT_EQ(names, std::vector<QString>{NameOf(chosen)}) << "the preview's pages are painted as they are";
  EXPECT_EQ(preview.pageCount(), 2);
  EXPECT_FALSE(fs::exists(chosen));
  EXPECT_EQ(app.Texts(), std::vector<std::string>{});
}

}  // namespace
