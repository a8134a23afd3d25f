#pragma once
// Names a view's print dialog refuses itself (File > Print's dialog, and the print dialog of a
// preview's print button), met as the user would meet them: a name in a folder this user may not
// write, and no name at all. The box says why while the dialog is still up, the dialog stays open for
// another name (from a preview, the preview stays open behind it), and the same dialog then prints to
// a good name; nothing is made in the folder. Root may write in any folder, so run as root the click
// on Print with that name is made as nobody (tests/support/UnprivilegedScope.h), whom the folder's
// mode bits stop as they stop any user.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QFile>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/document/CommandIds.h"
#include "tests/platform/registry/TempFolder.h"
#include "tests/support/ForeignPrintFolder.h"
#include "tests/support/HangGuard.h"
#include "tests/support/UnprivilegedScope.h"
#include "tests/uikit/dialog/PrintDialogDriver.h"
#include "uikit/docview/Application.h"
#include "uikit/docview/PrintToFile.h"
#include "uikit/prompt/ScriptedPrompt.h"

enum class RefusedName { inAFolderNotWritable, none };

struct RefusedNameCase {
  std::string what;
  unsigned command;  // ID_FILE_PRINT_FRAMEWORK (the dialog) or ID_FILE_PRINT (the preview)
  RefusedName name;
};

inline const std::vector<RefusedNameCase>& EveryNameThePrintDialogRefuses() {
  static const std::vector<RefusedNameCase> cases = {
      {"the print dialog, a folder this user may not write", ID_FILE_PRINT_FRAMEWORK, RefusedName::inAFolderNotWritable},
      {"the print dialog, no name", ID_FILE_PRINT_FRAMEWORK, RefusedName::none},
      {"the preview's print dialog, a folder this user may not write", ID_FILE_PRINT, RefusedName::inAFolderNotWritable},
      {"the preview's print dialog, no name", ID_FILE_PRINT, RefusedName::none},
  };
  return cases;
}

inline std::set<std::string> NamesIn(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// Runs the case's command through route: the print dialog is given the refused name first, then
// good.pdf in a folder of this user's, which must end holding the whole PDF of nPages pages.
inline void ExpectRefusedWithTheDialogUp(const RefusedNameCase& c, CApplication& app,
                                         const std::function<bool(unsigned)>& route, int nPages) {
  SCOPED_TRACE(c.what);
  const TempFolder good, closed;
  ASSERT_EQ(::chmod(closed.Path().c_str(), 0555), 0);
  const std::filesystem::path goodFile = good.Path() / "good.pdf";
  const std::filesystem::path refused =
      c.name == RefusedName::none ? std::filesystem::path() : closed.Path() / "report.pdf";
  const std::string why = c.name == RefusedName::none
                              ? std::string(CPrintToFile::kNoName)
                              : "Cannot print to \"" + refused.string() + "\": cannot create a file in " +
                                    closed.Path().string() + ": Permission denied.";
  auto* pPrompts = dynamic_cast<prompt::ScriptedPrompt*>(&app.Prompt());
  ASSERT_NE(pPrompts, nullptr) << "the application's boxes are read, not shown";
  const std::size_t nShownBefore = pPrompts->Requests().size();
  const auto shownSince = [&] {
    std::vector<std::string> shown;
    for (std::size_t i = nShownBefore; i < pPrompts->Requests().size(); ++i) shown.push_back(pPrompts->Requests()[i].text);
    return shown;
  };

  // What the user sees once the click on Print with the refused name has returned.
  struct Seen {
    std::vector<std::string> shown;
    bool bDialogUp = false;
    bool bPreviewUp = false;
  };
  std::optional<Seen> seen;
  PrintDialogDriver::FirstName first;
  first.name = QFile::decodeName(refused.c_str());
  if (c.name == RefusedName::inAFolderNotWritable)
    first.press = [](const std::function<void()>& click) {
      const UnprivilegedScope user;
      click();
    };
  first.pressed = [&](QPrintDialog& dialog) {
    const auto* pPreview = qobject_cast<QPrintPreviewDialog*>(dialog.parentWidget());
    seen = Seen{shownSince(), dialog.isVisible(), pPreview != nullptr && pPreview->isVisible()};
  };
  std::vector<std::string> unforeseen;
  {
    const HangGuard guard(std::chrono::seconds(60), c.what);
    PrintDialogDriver driver(QFile::decodeName(goodFile.c_str()), first);
    EXPECT_TRUE(route(c.command));
    unforeseen = driver.unforeseen;
  }
  ::chmod(closed.Path().c_str(), 0700);
  ASSERT_TRUE(seen.has_value()) << "the print dialog came up";
  EXPECT_EQ(seen->shown, std::vector<std::string>{why}) << "the box says why while the dialog is up";
  EXPECT_TRUE(seen->bDialogUp) << "the print dialog stays open for another name";
  if (c.command == ID_FILE_PRINT) {
    EXPECT_TRUE(seen->bPreviewUp) << "the preview stays open behind it";
  }
  EXPECT_EQ(unforeseen, std::vector<std::string>{});
  EXPECT_EQ(shownSince(), std::vector<std::string>{why}) << "the good name prints without another box";
  EXPECT_EQ(NamesIn(closed.Path()), std::set<std::string>{}) << "nothing is made in the folder";
  EXPECT_EQ(NamesIn(good.Path()), std::set<std::string>{"good.pdf"});
  const std::string pdf = ReadWholeFile(goodFile);
  EXPECT_EQ(pdf.rfind("%PDF-", 0), 0u) << "the good name holds a PDF";
  EXPECT_EQ(ForeignPrintFolder::PageObjects(pdf), nPages);
}
