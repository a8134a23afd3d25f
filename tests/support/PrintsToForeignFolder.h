#pragma once
// Each way a view prints to a file (File > Print's dialog, the direct print, the print button of the
// preview), to each name another user left in a team folder (tests/support/ForeignPrintFolder.h), as
// the user would: the application's printer sends its pages to that name, as the user's last choice
// in the print dialog does, and Qt's print windows are answered as the user would answer them
// (tests/uikit/dialog/PrintDialogDriver.h). The print must land as a save would.

#include <gtest/gtest.h>

#include <QFile>
#include <QPrinter>
#include <functional>
#include <string>
#include <vector>

#include "app/document/CommandIds.h"
#include "tests/support/ForeignPrintFolder.h"
#include "tests/uikit/dialog/PrintDialogDriver.h"
#include "uikit/docview/Application.h"
#include "uikit/prompt/ScriptedPrompt.h"

struct PrintToFileCase {
  const char* what;
  unsigned command;  // ID_FILE_PRINT_FRAMEWORK (the dialog), ID_FILE_PRINT_DIRECT or ID_FILE_PRINT (the preview)
  bool toLink;       // to nobody's link.pdf, else to nobody's report.pdf
};

inline const std::vector<PrintToFileCase>& EveryPrintToAFile() {
  static const std::vector<PrintToFileCase> cases = {
      {"the print dialog to their file", ID_FILE_PRINT_FRAMEWORK, false},
      {"the print dialog to their link", ID_FILE_PRINT_FRAMEWORK, true},
      {"the direct print to their file", ID_FILE_PRINT_DIRECT, false},
      {"the direct print to their link", ID_FILE_PRINT_DIRECT, true},
      {"the preview's print button to their file", ID_FILE_PRINT, false},
      {"the preview's print button to their link", ID_FILE_PRINT, true},
  };
  return cases;
}

// Runs the case's command through route in a fresh folder: report.pdf ends this user's own with a
// new file's mode and the whole PDF of nPages pages, no box shown; link.pdf, keep.vm and the link are
// left as they were, and one box says why, naming link.pdf. The printer keeps the name chosen.
inline void ExpectPrintedAsASaveWould(const PrintToFileCase& c, CApplication& app,
                                      const std::function<bool(unsigned)>& route, int nPages) {
  SCOPED_TRACE(c.what);
  const ForeignPrintFolder folder;
  ASSERT_EQ(folder.whyNot, "");
  const std::filesystem::path& target = c.toLink ? folder.link : folder.report;
  const QString name = QFile::decodeName(target.c_str());
  auto* pPrompts = dynamic_cast<prompt::ScriptedPrompt*>(&app.Prompt());
  ASSERT_NE(pPrompts, nullptr) << "the application's boxes are read, not shown";
  const std::size_t nShownBefore = pPrompts->Requests().size();
  app.Printer().setOutputFileName(name);
  std::vector<std::string> unforeseen;
  {
    PrintDialogDriver driver(name);
    EXPECT_TRUE(route(c.command));
    unforeseen = driver.unforeseen;
  }
  EXPECT_EQ(unforeseen, std::vector<std::string>{});
  std::vector<std::string> shown;
  for (std::size_t i = nShownBefore; i < pPrompts->Requests().size(); ++i)
    shown.push_back(pPrompts->Requests()[i].text);
  if (c.toLink) {
    EXPECT_TRUE(folder.LeftTheLinkAndItsTarget());
    ASSERT_EQ(shown.size(), 1u) << "one box says why the print was not written";
    EXPECT_EQ(shown[0].rfind("Cannot print to \"" + target.string() + "\": will not write", 0), 0u) << shown[0];
  } else {
    EXPECT_TRUE(folder.HoldsOwnPdf(nPages));
    EXPECT_EQ(shown, std::vector<std::string>{});
  }
  EXPECT_EQ(app.Printer().outputFileName(), name) << "the print dialog shows the name the user chose";
}
