// A print to a file through CPrintToFile on the offscreen Qt platform: the pages are rendered in a
// folder of this user's alone, then written as a save would write them; what is no file is never
// printed over; a print to a printer, and the pages a preview draws for itself, go as they are. The
// other user's side (their file, their link) is met by each view's print test.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QPainter>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/files/RuntimeFolder.h"
#include "tests/platform/registry/TempFolder.h"
#include "tests/support/ForeignPrintFolder.h"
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
  struct stat folder {};     // the folder of the file the pages went to
};

// Paints two pages on the printer, noting where it sent them.
std::function<bool()> TwoPages(QPrinter& printer, Painting& seen, const fs::path& chosen) {
  return [&printer, &seen, chosen] {
    seen.name = printer.outputFileName();
    seen.format = printer.outputFormat();
    seen.chosenThere = fs::exists(fs::symlink_status(chosen));
    ::lstat(fs::path(QFile::encodeName(seen.name).toStdString()).parent_path().c_str(), &seen.folder);
    QPainter painter;
    if (!painter.begin(&printer)) return false;
    painter.drawText(100, 100, QStringLiteral("first page"));
    printer.newPage();
    painter.drawText(100, 100, QStringLiteral("second page"));
    return painter.end();
  };
}

QString NameOf(const fs::path& path) { return QFile::decodeName(path.c_str()); }

// The pages go to a new folder of this user's alone (no other user may enter it) in the private
// runtime folder, in a file of the chosen kind, while the chosen file is not yet there; then the
// whole PDF stands under the chosen name, the folder is gone, and the printer keeps the name and kind
// chosen.
TEST(PrintToFile, PagesAreRenderedInAFolderOfThisUsersAloneAndThenPutInPlace) {
  testmodal::PromptingApplication app;
  const TempFolder folder;
  const std::optional<fs::path> runtime = plat::PrivateRuntimeFolder();
  ASSERT_TRUE(runtime.has_value()) << plat::WhyNoPrivateRuntimeFolder();
  for (const char* name : {"report.pdf", "REPORT.PDF", "report"}) {
    SCOPED_TRACE(name);
    const fs::path chosen = folder.Path() / name;
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(NameOf(chosen));
    Painting seen;
    EXPECT_EQ(CPrintToFile::Print(printer, TwoPages(printer, seen, chosen)), EOutcome::painted);

    const fs::path rendered(QFile::encodeName(seen.name).toStdString());
    EXPECT_EQ(rendered.parent_path().parent_path(), *runtime) << rendered;
    EXPECT_TRUE(S_ISDIR(seen.folder.st_mode));
    EXPECT_EQ(seen.folder.st_uid, ::geteuid());
    EXPECT_EQ(seen.folder.st_mode & 077, 0u) << std::oct << (seen.folder.st_mode & 07777);
    EXPECT_EQ(seen.format, QPrinter::PdfFormat);
    EXPECT_FALSE(seen.chosenThere) << "nothing stands under the chosen name until the pages are done";
    EXPECT_FALSE(fs::exists(rendered.parent_path())) << "the folder of the rendered pages is left behind";
    EXPECT_EQ(printer.outputFileName(), NameOf(chosen));
    EXPECT_EQ(printer.outputFormat(), QPrinter::PdfFormat);
    EXPECT_EQ(ForeignPrintFolder::PageObjects(ReadWholeFile(chosen)), 2);
    EXPECT_EQ(ReadWholeFile(chosen).rfind("%PDF-", 0), 0u);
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
