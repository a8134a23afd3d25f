// The program asked to end while one of a document's dialogs is open, on the real program window
// over the real engine: every way of ending (the system's signals, the main window's close, a quit
// such as the automation service's when its bus goes) lets the dialog's caller return with its
// document still there, then ends the program the orderly way, the modified document saved as the
// save question at shut-down is answered. Run under AddressSanitizer, a document deleted under a
// caller is a report.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/chainscope/ChainscopeView.h"
#include "app/document/CommandIds.h"
#include "app/document/TabKindTable.h"
#include "app/spreadfinder/PositionLookupCriteria.h"
#include "app/spreadfinder/PositionLookupDlg.h"
#include "charts/performance/PositionChartView.h"
#include "program/startup/TerminationSignals.h"
#include "tests/app/document/PollingLoop.h"
#include "tests/app/document/ProgramWindowFixture.h"
#include "uikit/docview/DocTemplate.h"
#include "uikit/docview/FileCommands.h"
#include "uikit/docview/ModalLoops.h"

namespace {

enum class Ending { sigterm, sigint, sighup, mainWindowClose, quit };

struct EndingCase {
  const char* name;
  Ending ending;
};

const EndingCase kEndings[] = {
    {"SIGTERM", Ending::sigterm},
    {"SIGINT", Ending::sigint},
    {"SIGHUP", Ending::sighup},
    {"MainWindowClose", Ending::mainWindowClose},
    // As the automation service quits when its bus goes, or anything else that asks the application
    // to quit: every window is asked to close, the dialog first.
    {"Quit", Ending::quit},
};

class ShutdownDuringDialog;

// A dialog of the document and the call that shows it, as the program's own caller makes it.
struct DialogCase {
  const char* name;
  const char* title;  // the dialog's caption
  std::function<void(ShutdownDuringDialog&)> show;
};

class ShutdownDuringDialog : public ProgramWindowFixture,
                             public ::testing::WithParamInterface<std::tuple<DialogCase, EndingCase>> {
 protected:
  void SetUp() override {
    ProgramWindowFixture::SetUp();
    firstTab_ = [] { return new CGridView; };
    WriteDocumentWithTabs("chart.vm", {{TAB_KIND_POSITION_PERFORMANCE, handwritten::kPositionChartStateOfPos1}});
  }

 public:
  CVelmoraDoc* Document() const {
    const std::vector<CDocument*> documents = app_->DocTemplates().front()->GetDocuments();
    return documents.empty() ? nullptr : dynamic_cast<CVelmoraDoc*>(documents.front());
  }
  void Route(unsigned id) { app_->MainFrame()->RouteCommand(id); }
  template <typename View>
  View* ViewOfKind() const {
    for (CView* view : Document()->GetViews())
      if (auto* found = dynamic_cast<View*>(view)) return found;
    return nullptr;
  }

 protected:
  CTabKindRegistration positionChart_{TAB_KIND_POSITION_PERFORMANCE,
                                      CRuntimeClass::Of<CPositionChartView>(CPositionChartView::kClassName)};
};

const DialogCase kDialogs[] = {
    {"FormatSymbol", "Format Symbol", [](ShutdownDuringDialog& test) { test.Route(ID_FORMAT_SYMBOL); }},
    {"Models", "Format Models", [](ShutdownDuringDialog& test) { test.Route(ID_FORMAT_MODELS); }},
    {"Trade", "Insert Trade for Pos1", [](ShutdownDuringDialog& test) { test.Document()->ShowTradeDialog("Pos1", ""); }},
    {"IndicatorColumns", "Insert Column", [](ShutdownDuringDialog& test) { test.Route(ID_FORMAT_INDICATOR_COLUMNS); }},
    {"SpreadfinderCriteria", "Spreadfinder",
     [](ShutdownDuringDialog& test) {
       CPositionLookupCriteria criteria;
       CPositionLookupDlg dialog(test.ViewOfKind<CGridView>());
       dialog.m_pCriteria = &criteria;
       dialog.DoModal();
     }},
    {"ChartProperties", "Position Performance [Pos1] Properties",
     [](ShutdownDuringDialog& test) {
       CPositionChartView* chart = test.ViewOfKind<CPositionChartView>();
       ASSERT_NE(chart, nullptr) << "the document has no position chart";
       chart->RouteCommand(ID_CHART_PROPERTIES);
     }},
    {"Settings", "Velmora Settings", [](ShutdownDuringDialog& test) { test.Route(ID_FORMAT_SETTINGS); }},
    {"PrintPreview", "Print Preview", [](ShutdownDuringDialog& test) { test.Route(ID_FILE_PRINT); }},
    {"SavePrompt", "Velmora", [](ShutdownDuringDialog& test) { test.Route(ID_FILE_CLOSE); }},
};

TEST_P(ShutdownDuringDialog, TheCallerReturnsWithItsDocumentAndTheProgramEndsInOrder) {
  const auto& [dialog, ending] = GetParam();
  StartWith(Path("chart.vm"));
  ASSERT_EQ(Windows().size(), 1);
  TerminationSignals termination;
  ASSERT_TRUE(termination.Installed());
  CVelmoraDoc* document = Document();
  ASSERT_NE(document, nullptr);
  // Modified: the orderly end asks whether to save it, and the test answers Yes.
  document->SetModifiedFlag(true);
  const std::filesystem::path file = Path("chart.vm");
  const auto written = std::filesystem::last_write_time(file) - std::chrono::hours(1);
  std::filesystem::last_write_time(file, written);

  bool bReturned = false, bOpenOnReturn = false, bOpenAfterClose = false;
  QTimer::singleShot(0, [&] {
    dialog.show(*this);
    bReturned = true;
    bOpenOnReturn = StillOpen(document);
  });

  // Once the dialog shows, the program is asked to end from inside the dialog's own loop; a main
  // window's close leaves the dialog to the user, who cancels it a moment later.
  QPointer<QDialog> underTest;
  std::string shownTitle;
  bool bEndAsked = false;
  Poll ender([&] {
    auto* shown = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (bEndAsked || shown == nullptr || !shown->isVisible()) return;
    underTest = shown;
    shownTitle = shown->windowTitle().toStdString();
    bEndAsked = true;
    switch (ending.ending) {
      case Ending::sigterm: ::raise(SIGTERM); break;
      case Ending::sigint: ::raise(SIGINT); break;
      case Ending::sighup: ::raise(SIGHUP); break;
      case Ending::quit: QCoreApplication::quit(); break;
      case Ending::mainWindowClose:
        app_->MainFrame()->close();
        QTimer::singleShot(50, [&] {
          bOpenAfterClose = StillOpen(document);
          if (underTest != nullptr) underTest->reject();
        });
        break;
    }
  });
  // The question whether to save, other than the dialog under test, is answered Yes.
  std::vector<std::string> questions;
  Poll answerer([&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || box == underTest || !bEndAsked || !box->isVisible()) return;
    questions.push_back(box->text().toStdString());
    box->done(QMessageBox::Yes);
  });
  QTimer watchdog;
  watchdog.setSingleShot(true);
  QObject::connect(&watchdog, &QTimer::timeout, [] {
    ADD_FAILURE() << "the program did not end within 60 s";
    CancelModalLoops();
    QCoreApplication::exit(99);
  });
  watchdog.start(60000);

  EXPECT_EQ(QApplication::exec(), 0);
  // A quit the closed main window asked for must not end the next test's loop.
  QCoreApplication::removePostedEvents(qApp, QEvent::Quit);

  EXPECT_EQ(shownTitle, dialog.title) << "another dialog showed";
  EXPECT_TRUE(bReturned) << "the dialog's caller never returned";
  EXPECT_TRUE(bOpenOnReturn) << "the document was closed under the dialog's caller";
  if (ending.ending == Ending::mainWindowClose) {
    EXPECT_TRUE(bOpenAfterClose) << "closed while the dialog showed";
  }
  // Ended as after closing the main window: the window and the document closed, the document asked
  // about once and saved.
  EXPECT_FALSE(app_->MainFrame()->isVisible());
  EXPECT_TRUE(app_->DocTemplates().front()->GetDocuments().empty());
  ASSERT_EQ(questions.size(), 1u) << (questions.empty() ? std::string("no question") : questions.back());
  EXPECT_EQ(questions.front(), "Save changes to " + file.string() + "?");
  EXPECT_GT(std::filesystem::last_write_time(file), written) << "the document was not saved";
  app_->Shutdown();
}

INSTANTIATE_TEST_SUITE_P(
    EveryDialogEveryEnding, ShutdownDuringDialog, ::testing::Combine(::testing::ValuesIn(kDialogs), ::testing::ValuesIn(kEndings)),
    [](const ::testing::TestParamInfo<ShutdownDuringDialog::ParamType>& info) {
      return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
    });

}  // namespace
