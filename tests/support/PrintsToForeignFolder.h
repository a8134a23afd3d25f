#pragma once
// Each way a view prints to a file (File > Print's dialog, the direct print, the print button of the
// preview), to each name another user left in a team folder (tests/support/ForeignPrintFolder.h), as
// the user would: the application's printer sends its pages to that name, as the user's last choice
// in the print dialog does, and Qt's print windows are answered as the user would answer them
// (tests/uikit/dialog/PrintDialogDriver.h). The print must land as a save would; a name the print's
// writer refuses is refused before anything opens it, the print dialog open for another name (which
// the driver cancels), the program answering all along: a print dialog that opened nobody's FIFO
// itself would wait for a reader for good, which the hang guard ends as a failure.

#include <gtest/gtest.h>

#include <QFile>
#include <QPrinter>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/document/CommandIds.h"
#include "tests/support/ForeignPrintFolder.h"
#include "tests/support/HangGuard.h"
#include "tests/uikit/dialog/PrintDialogDriver.h"
#include "uikit/docview/Application.h"
#include "uikit/prompt/ScriptedPrompt.h"

// The name in the team folder a case prints to.
enum class TheirName { file, link, fifo, danglingLink };

struct PrintToFileCase {
  std::string what;
  unsigned command;  // ID_FILE_PRINT_FRAMEWORK (the dialog), ID_FILE_PRINT_DIRECT or ID_FILE_PRINT (the preview)
  TheirName to;
};

inline const std::vector<PrintToFileCase>& EveryPrintToAFile() {
  static const std::vector<PrintToFileCase> cases = [] {
    const std::pair<const char*, unsigned> ways[] = {{"the print dialog", ID_FILE_PRINT_FRAMEWORK},
                                                     {"the direct print", ID_FILE_PRINT_DIRECT},
                                                     {"the preview's print button", ID_FILE_PRINT}};
    const std::pair<const char*, TheirName> names[] = {{" to their file", TheirName::file},
                                                       {" to their link", TheirName::link},
                                                       {" to their dangling link", TheirName::danglingLink},
                                                       {" to their FIFO", TheirName::fifo}};
    std::vector<PrintToFileCase> all;
    for (const auto& [way, command] : ways)
      for (const auto& [name, to] : names) all.push_back({std::string(way) + name, command, to});
    return all;
  }();
  return cases;
}

// Runs the case's command through route in a fresh folder: report.pdf ends this user's own with a
// new file's mode and the whole PDF of nPages pages, the print dialog having asked whether to replace
// it (and no box from the direct print); link.pdf,
// keep.vm and the link, pipe.pdf and dangling.pdf are left as they were, nothing is made where
// dangling.pdf leads, and one box says why, naming the file. The printer keeps the name chosen.
inline void ExpectPrintedAsASaveWould(const PrintToFileCase& c, CApplication& app,
                                      const std::function<bool(unsigned)>& route, int nPages) {
  SCOPED_TRACE(c.what);
  const ForeignPrintFolder folder;
  ASSERT_EQ(folder.whyNot, "");
  const std::filesystem::path targets[] = {folder.report, folder.link, folder.fifo, folder.dangling};
  const std::filesystem::path& target = targets[static_cast<int>(c.to)];
  const QString name = QFile::decodeName(target.c_str());
  auto* pPrompts = dynamic_cast<prompt::ScriptedPrompt*>(&app.Prompt());
  ASSERT_NE(pPrompts, nullptr) << "the application's boxes are read, not shown";
  const std::size_t nShownBefore = pPrompts->Requests().size();
  // The print dialog asks whether to replace a file that is there, and the user says yes.
  const bool bAsksToReplace = c.to == TheirName::file && c.command != ID_FILE_PRINT_DIRECT;
  const std::string replace = target.string() + " already exists.\nDo you want to replace it?";
  if (bAsksToReplace) pPrompts->QueueAnswer(prompt::IDYES);
  app.Printer().setOutputFileName(name);
  std::vector<std::string> unforeseen;
  {
    const HangGuard guard(std::chrono::seconds(60), c.what);
    PrintDialogDriver driver(name);
    EXPECT_TRUE(route(c.command));
    unforeseen = driver.unforeseen;
  }
  EXPECT_EQ(unforeseen, std::vector<std::string>{});
  std::vector<std::string> shown;
  for (std::size_t i = nShownBefore; i < pPrompts->Requests().size(); ++i)
    shown.push_back(pPrompts->Requests()[i].text);
  EXPECT_TRUE(folder.LeftTheFifoAndTheDanglingLink());
  if (c.to == TheirName::file) {
    EXPECT_TRUE(folder.HoldsOwnPdf(nPages));
    EXPECT_EQ(shown, bAsksToReplace ? std::vector<std::string>{replace} : std::vector<std::string>{});
  } else {
    EXPECT_TRUE(folder.LeftTheLinkAndItsTarget());
    ASSERT_EQ(shown.size(), 1u) << "one box says why the print was not written";
    const std::string why = c.to == TheirName::fifo ? "will not replace" : "will not write";
    EXPECT_EQ(shown[0].rfind("Cannot print to \"" + target.string() + "\": " + why, 0), 0u) << shown[0];
  }
  EXPECT_EQ(app.Printer().outputFileName(), name) << "the print dialog shows the name the user chose";
}
