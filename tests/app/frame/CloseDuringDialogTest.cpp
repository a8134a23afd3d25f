// A tab or a document closed by an input that a chart's dialog loop takes, on the real program
// window over the real engine: the user presses Escape in a print preview (3D chart, 2D chart,
// Spreadfinder result) or in a 3D chart's Properties sheet and, before the program has taken the
// Escape, clicks the tab strip's close button, presses Ctrl+W, chooses File > Close or clicks the
// document window's close box. Both inputs reach the program while the dialog's loop still runs: the
// Escape closes the dialog, the close comes next, inside the same loop. The dialog's caller returns
// with its view and document still there, then the tab (or the document) closes, asking whether to
// save only then, and nothing else goes. Run under AddressSanitizer, a view freed under its caller,
// or a dialog freed off the stack, is a report.
//
// The same for the question whether to save that Ctrl+W puts for a changed document: the user
// answers it with its key (Y, Alt+N or Esc) and, before the program has taken the answer, closes the
// main window (File > Exit) or clicks another document's close box. Once the question's loop has
// returned, whatever the answer did to the document that asked, the waiting close runs: the
// program asks about each changed document left and ends, or the other document asks (changed) or
// closes (unchanged). A close that reached the program while the question still blocked the other
// windows would be dropped by the toolkit, so the answer must be taken at once.
//
// And a key held down at the first of the questions the end of the program asks: the window system's
// repeats of it answer none of the questions after it.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPrintPreviewDialog>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/chainscope/ChainscopeView.h"
#include "app/document/CommandIds.h"
#include "tests/app/document/ProgramWindowFixture.h"
#include "tests/app/document/SavedTabKinds.h"
#include "tests/app/frame/DocumentCloseBox.h"
#include "tests/app/document/PollingLoop.h"
#include "uikit/docview/DocTemplate.h"
#include "uikit/docview/ModalLoops.h"

namespace {

// The tabs of the document under test, behind its Chainscope (tab 0).
constexpr int kPositionChartTab = 1;
constexpr int kPositionSurfaceTab = 2;
constexpr int kSpreadfinderTab = 3;
constexpr int kTabCount = 4;

// A dialog a tab's view runs, and the command that opens it there.
struct DialogCase {
  const char* name;
  int nTab;
  unsigned nCommand;
  bool bPreview;  // a print preview, else the Properties sheet
};

const DialogCase kDialogs[] = {
    {"PositionSurfacePreview", kPositionSurfaceTab, ID_FILE_PRINT, true},
    {"PositionChartPreview", kPositionChartTab, ID_FILE_PRINT, true},
    {"SpreadfinderPreview", kSpreadfinderTab, ID_FILE_PRINT, true},
    {"PositionSurfaceProperties", kPositionSurfaceTab, ID_CHART_PROPERTIES, false},
};

enum class Closing { tabCloseButton, closeKey, fileClose, closeBox };

struct ClosingCase {
  const char* name;
  Closing way;
  bool bClosesDocument;
};

const ClosingCase kClosings[] = {
    {"TabCloseButton", Closing::tabCloseButton, false},
    {"CtrlW", Closing::closeKey, true},
    {"FileClose", Closing::fileClose, true},
    {"DocumentCloseBox", Closing::closeBox, true},
};

class CloseDuringDialog : public ProgramWindowFixture,
                          public ::testing::WithParamInterface<std::tuple<DialogCase, ClosingCase>> {
 protected:
  void SetUp() override {
    ProgramWindowFixture::SetUp();
    firstTab_ = [] { return new CGridView; };
    WriteDocumentWithTabs("tabs.vm", {{TAB_KIND_POSITION_PERFORMANCE, handwritten::kPositionChartStateOfPos1},
                                      {TAB_KIND_3D_POSITION, {}},
                                      {TAB_KIND_SPREADFINDER, {}}});
  }

  static CVelmoraView* ViewOf(QMdiSubWindow* window) { return dynamic_cast<CVelmoraView*>(window->widget()); }
  QWindow* MainWindow() const { return app_->MainFrame()->windowHandle(); }

  // The user's close, through the window system to the program's window: the dialog has gone, so
  // nothing blocks it any more, and the main window is the active one again.
  void InputClose(Closing way, CVelmoraView& view) {
    CMainFrame* frame = app_->MainFrame();
    QApplication::setActiveWindow(frame);
    switch (way) {
      case Closing::tabCloseButton: {
        QToolButton* button = view.TabCtrl().CloseButton();
        QTest::mouseClick(MainWindow(), Qt::LeftButton, {}, button->mapTo(frame, button->rect().center()));
        return;
      }
      case Closing::closeKey:
        QTest::keyClick(MainWindow(), Qt::Key_W, Qt::ControlModifier);
        return;
      case Closing::closeBox: {
        // The pointer is over the button before it is pressed, as a hand's is.
        const QPoint at = CloseBoxCentre();
        QTest::mouseMove(MainWindow(), at);
        QTest::mouseClick(MainWindow(), Qt::LeftButton, {}, at);
        return;
      }
      case Closing::fileClose: {
        QTest::keyClick(MainWindow(), Qt::Key_F, Qt::AltModifier);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr) << "the File menu did not open";
        QTest::keyClick(menu->windowHandle(), Qt::Key_C);
        return;
      }
    }
  }

  // The centre of the document window's close box, in the main window.
  QPoint CloseBoxCentre() const {
    CMainFrame* frame = app_->MainFrame();
    const DocumentCloseBox box = CloseBoxOf(frame->MdiArea()->activeSubWindow(), frame->menuBar());
    EXPECT_NE(box.widget, nullptr) << "the document window shows no close box";
    return box.widget != nullptr ? box.widget->mapTo(frame, box.rect.center()) : QPoint();
  }

  SavedTabKinds savedTabKinds_;
};

TEST_P(CloseDuringDialog, TheDialogsCallerReturnsThenTheCloseHappens) {
  const auto& [dialog, closing] = GetParam();
  StartWith(Path("first.vm"));
  ASSERT_NE(app_->OpenDocumentFile(Path("tabs.vm")), nullptr);
  ASSERT_EQ(Windows().size(), 2);
  QMdiSubWindow* window = app_->MainFrame()->MdiArea()->activeSubWindow();
  ASSERT_NE(window, nullptr);
  CVelmoraView* view = ViewOf(window);
  ASSERT_NE(view, nullptr);
  QMdiSubWindow* other = Windows().front() == window ? Windows().back() : Windows().front();
  CDocument* document = view->GetDocument();
  CDocument* otherDocument = ViewOf(other)->GetDocument();
  ASSERT_EQ(view->TabCtrl().count(), kTabCount);
  // The tab shown as the user clicks it, so that its chart is made.
  QTabBar* tabs = view->TabCtrl().tabBar();
  QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(dialog.nTab).center());
  ASSERT_EQ(view->TabCtrl().currentIndex(), dialog.nTab);
  QApplication::processEvents();
  std::vector<QPointer<CView>> tabViews;
  for (int i = 0; i < kTabCount; ++i) tabViews.emplace_back(view->TabCtrl().GetView(i));
  const QPointer<CView> dialogsView = tabViews[dialog.nTab];
  const QPointer<QMdiSubWindow> guardedWindow = window;

  // What the dialog's caller finds when its loop has returned.
  bool bReturned = false, bViewOnReturn = false, bDocumentOnReturn = false;
  int nTabsOnReturn = -1;
  QTimer::singleShot(0, [&] {
    app_->MainFrame()->RouteCommand(dialog.nCommand);
    bReturned = true;
    bViewOnReturn = dialogsView != nullptr;
    bDocumentOnReturn = StillOpen(document);
    nTabsOnReturn = guardedWindow != nullptr ? ViewOf(guardedWindow)->TabCtrl().count() : -1;
  });

  // Once the dialog shows, from inside its loop: Escape to it, then the close to the program's window.
  QPointer<QDialog> shown;
  bool bShown = false, bShownAsAsked = false;
  Poll user([&] {
    auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (bShown || modal == nullptr || !modal->isVisible() || modal->windowHandle() == nullptr) return;
    bShown = true;
    shown = modal;
    bShownAsAsked = (qobject_cast<QPrintPreviewDialog*>(modal) != nullptr) == dialog.bPreview;
    QTest::keyClick(modal->windowHandle(), Qt::Key_Escape);
    if (modal->isVisible()) {
      ADD_FAILURE() << "Escape left the dialog open";
      modal->reject();
    }
    InputClose(closing.way, *view);
  });
  // The question whether to save the document is answered No; every box is kept, with whether the
  // dialog's caller had returned when it showed.
  std::vector<std::string> questions;
  bool bAskedBeforeReturn = false;
  Poll answerer([&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || !box->isVisible()) return;
    questions.push_back(box->text().toStdString());
    bAskedBeforeReturn = bAskedBeforeReturn || !bReturned;
    box->done(box->button(QMessageBox::No) != nullptr ? QMessageBox::No : QMessageBox::Ok);
  });
  // Ends the loop once the caller has returned and the close has happened, or after a minute.
  Poll end([&] {
    const bool bClosed = closing.bClosesDocument ? guardedWindow == nullptr : dialogsView == nullptr;
    if (bReturned && bClosed && !InModalLoop()) QCoreApplication::exit(0);
  });
  EXPECT_EQ(RunForAMinuteAtMost("the dialog's caller did not return, or the close did not happen,"), 0);

  ASSERT_TRUE(bShown) << "no dialog showed";
  EXPECT_TRUE(bShownAsAsked) << "another dialog showed";
  ASSERT_TRUE(bReturned);
  // The close waited for the dialog's loop: nothing had gone when its caller went on.
  EXPECT_TRUE(bViewOnReturn) << "the tab's view was destroyed under the dialog's caller";
  EXPECT_TRUE(bDocumentOnReturn) << "the document was closed under the dialog's caller";
  EXPECT_EQ(nTabsOnReturn, kTabCount);
  // Then it happened, asking what it asks then, and took nothing else.
  EXPECT_FALSE(bAskedBeforeReturn) << "a question showed inside the dialog's loop";
  if (closing.bClosesDocument) {
    EXPECT_EQ(questions, std::vector<std::string>{"Save changes to " + Path("tabs.vm") + "?"});
    EXPECT_FALSE(StillOpen(document));
    EXPECT_EQ(guardedWindow, nullptr);
  } else {
    EXPECT_EQ(questions, std::vector<std::string>{});
    ASSERT_NE(guardedWindow, nullptr);
    EXPECT_TRUE(StillOpen(document));
    EXPECT_EQ(dialogsView, nullptr) << "the tab was not closed";
    EXPECT_EQ(view->TabCtrl().count(), kTabCount - 1);
    for (int i = 0; i < kTabCount; ++i) {
      if (i == dialog.nTab) continue;
      EXPECT_NE(tabViews[i], nullptr) << "tab " << i << " went too";
    }
  }
  EXPECT_TRUE(StillOpen(otherDocument));
  EXPECT_TRUE(Windows().contains(other));
  EXPECT_TRUE(app_->MainFrame()->isVisible());
  app_->Shutdown();
}

INSTANTIATE_TEST_SUITE_P(
    EveryDialogEveryClose, CloseDuringDialog, ::testing::Combine(::testing::ValuesIn(kDialogs), ::testing::ValuesIn(kClosings)),
    [](const ::testing::TestParamInfo<CloseDuringDialog::ParamType>& info) {
      return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
    });

// The answer the user gives to "Save changes to ...?" with its key (a button's letter alone or with
// Alt, or Esc), and what it does to the document that asked.
struct AnswerCase {
  const char* name;
  Qt::Key key;
  Qt::KeyboardModifiers modifiers;
  bool bSaves;
  bool bCloses;
};

const AnswerCase kAnswers[] = {
    {"Yes", Qt::Key_Y, Qt::NoModifier, true, true},
    {"No", Qt::Key_N, Qt::AltModifier, false, true},
    {"Cancel", Qt::Key_Escape, Qt::NoModifier, false, false},
};

// The close the user asks for right behind the answer. The main window's close is asked with File >
// Exit: on this platform no window manager's close button reaches the window as it would on a desktop
// (where a blocked window's close is dropped the same way).
enum class Queued { programExit, changedCloseBox, unchangedCloseBox };

struct QueuedCase {
  const char* name;
  Queued close;
};

const QueuedCase kQueuedCloses[] = {
    {"ProgramExit", Queued::programExit},
    {"ChangedDocumentCloseBox", Queued::changedCloseBox},
    {"UnchangedDocumentCloseBox", Queued::unchangedCloseBox},
};

// The program's window with first.vm, second.vm and third.vm, and the ways its user reaches it.
class SaveQuestionWindows : public ProgramWindowFixture {
 protected:
  void SetUp() override {
    ProgramWindowFixture::SetUp();
    std::filesystem::copy_file(Path("first.vm"), Path("third.vm"));
  }

  QMdiSubWindow* WindowOf(const std::string& file) const {
    for (QMdiSubWindow* window : Windows())
      if (auto* view = dynamic_cast<CView*>(window->widget()); view && view->GetDocument()->GetPathName() == file)
        return window;
    return nullptr;
  }
  QWindow* MainWindow() const { return app_->MainFrame()->windowHandle(); }
  std::string Question(const char* name) const { return "Save changes to " + Path(name) + "?"; }

  // The user's close, through the window system to the program's window.
  void InputClose(Queued close, QMdiSubWindow* target) {
    CMainFrame* frame = app_->MainFrame();
    QApplication::setActiveWindow(frame);
    if (close == Queued::programExit) {
      // Taken only by a window that no dialog blocks any more, as a click or a key is.
      QTest::keyClick(MainWindow(), Qt::Key_F, Qt::AltModifier);
      if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget()))
        QTest::keyClick(menu->windowHandle(), Qt::Key_X);
      return;
    }
    const DocumentCloseBox box = CloseBoxOf(target, frame->menuBar());
    ASSERT_NE(box.widget, nullptr) << "the document window shows no close box";
    const QPoint at = box.widget->mapTo(frame, box.rect.center());
    QTest::mouseMove(MainWindow(), at);
    QTest::mouseClick(MainWindow(), Qt::LeftButton, {}, at);
  }
};

// Three documents tiled: first.vm and second.vm changed, third.vm not; second.vm is current and
// asks whether to save it.
class CloseBehindSaveQuestion : public SaveQuestionWindows,
                                public ::testing::WithParamInterface<std::tuple<AnswerCase, QueuedCase>> {};

TEST_P(CloseBehindSaveQuestion, TheQueuedCloseRunsOnceTheQuestionsLoopHasReturned) {
  const auto& [answer, queued] = GetParam();
  StartWith(Path("first.vm"));
  for (const char* name : {"second.vm", "third.vm"}) ASSERT_NE(app_->OpenDocumentFile(Path(name)), nullptr);
  QMdiSubWindow* const first = WindowOf(Path("first.vm"));
  QMdiSubWindow* const second = WindowOf(Path("second.vm"));
  QMdiSubWindow* const third = WindowOf(Path("third.vm"));
  ASSERT_TRUE(first && second && third);
  CDocument* const firstDocument = dynamic_cast<CView*>(first->widget())->GetDocument();
  CDocument* const secondDocument = dynamic_cast<CView*>(second->widget())->GetDocument();
  CDocument* const thirdDocument = dynamic_cast<CView*>(third->widget())->GetDocument();
  firstDocument->SetModifiedFlag(true);
  secondDocument->SetModifiedFlag(true);
  thirdDocument->SetModifiedFlag(false);
  app_->MainFrame()->MdiArea()->tileSubWindows();
  app_->MainFrame()->MdiArea()->setActiveSubWindow(second);
  QMdiSubWindow* const target = queued.close == Queued::changedCloseBox ? first : third;
  const QPointer<QMdiSubWindow> guardedTarget = target, guardedSecond = second;
  const std::filesystem::path secondFile = Path("second.vm");
  const auto written = std::filesystem::last_write_time(secondFile) - std::chrono::hours(1);
  std::filesystem::last_write_time(secondFile, written);

  bool bReturned = false;
  QTimer::singleShot(0, [&] {
    QApplication::setActiveWindow(app_->MainFrame());
    QTest::keyClick(MainWindow(), Qt::Key_W, Qt::ControlModifier);
    bReturned = true;
  });
  // The first question is answered with its key and the close follows at once, both inside the
  // question's loop; every later question is answered No.
  std::vector<std::string> questions;
  QPointer<QMessageBox> answered;  // a box may stay up a moment while it takes its answer
  Poll user([&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || !box->isVisible() || box == answered) return;
    answered = box;
    questions.push_back(box->text().toStdString());
    if (questions.size() > 1) {
      box->done(QMessageBox::No);
      return;
    }
    QTest::keyClick(box->windowHandle(), answer.key, answer.modifiers);
    InputClose(queued.close, target);
  });
  Poll end([&] {
    if (!bReturned || InModalLoop()) return;
    const bool bDone = queued.close == Queued::programExit
                           ? app_->DocTemplates().front()->GetDocuments().empty() && !app_->MainFrame()->isVisible()
                           : guardedTarget == nullptr;
    if (bDone) QCoreApplication::exit(0);
  });
  EXPECT_EQ(RunForAMinuteAtMost("the queued close did not happen"), 0);
  // The quit of a closed main window must not end the next test's loop.
  QCoreApplication::removePostedEvents(qApp, QEvent::Quit);

  // The answer did what it says to the document that asked.
  EXPECT_EQ(std::filesystem::last_write_time(secondFile) > written, answer.bSaves) << "saved or not as answered";
  std::vector<std::string> expected{Question("second.vm")};
  switch (queued.close) {
    case Queued::programExit:
      // Every changed document left is asked about, in the order they were opened, and the program ends.
      expected.push_back(Question("first.vm"));
      if (!answer.bCloses) expected.push_back(Question("second.vm"));
      EXPECT_EQ(questions, expected);
      EXPECT_TRUE(app_->DocTemplates().front()->GetDocuments().empty());
      EXPECT_FALSE(app_->MainFrame()->isVisible()) << "the program did not end";
      break;
    case Queued::changedCloseBox:
    case Queued::unchangedCloseBox:
      // The clicked document asks when changed, then closes; the one neither asked nor clicked stays.
      if (queued.close == Queued::changedCloseBox) expected.push_back(Question("first.vm"));
      EXPECT_EQ(questions, expected);
      EXPECT_EQ(guardedTarget, nullptr) << "the other document's window was not closed";
      EXPECT_EQ(guardedSecond == nullptr, answer.bCloses);
      EXPECT_EQ(StillOpen(secondDocument), !answer.bCloses);
      EXPECT_TRUE(StillOpen(queued.close == Queued::changedCloseBox ? thirdDocument : firstDocument));
      EXPECT_TRUE(app_->MainFrame()->isVisible());
      break;
  }
  app_->Shutdown();
}

INSTANTIATE_TEST_SUITE_P(
    EveryAnswerEveryClose, CloseBehindSaveQuestion,
    ::testing::Combine(::testing::ValuesIn(kAnswers), ::testing::ValuesIn(kQueuedCloses)),
    [](const ::testing::TestParamInfo<CloseBehindSaveQuestion::ParamType>& info) {
      return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
    });

// A key held down at a question whether to save: its first press answers that question, and the
// window system repeats it, as long as it stays down, with presses marked as repeats. At the end of the
// program with two changed documents, those repeats reach the question about the second document
// that shows at once behind the first; they answer nothing there, and it stays up until the user
// answers it (here: Cancel, so the program goes on with the second document as it was).
struct HeldKeyCase {
  const char* name;
  Qt::Key key;
  Qt::KeyboardModifiers modifiers;
  const char* text;
};

const HeldKeyCase kHeldKeys[] = {
    {"N", Qt::Key_N, Qt::NoModifier, "n"},
    {"AltN", Qt::Key_N, Qt::AltModifier, ""},
    {"Return", Qt::Key_Return, Qt::NoModifier, "\r"},
};

void PrintTo(const HeldKeyCase& held, std::ostream* out) { *out << held.name; }

// About a second and a half of a held key, at a common rate of repeat.
constexpr int kRepeats = 40;

class HeldAnswerKey : public SaveQuestionWindows, public ::testing::WithParamInterface<HeldKeyCase> {
 protected:
  // A key's press or release through the window system to the box's window, as a keyboard sends it:
  // marked as a repeat or not.
  static void SendKey(QMessageBox& box, QEvent::Type type, const HeldKeyCase& held, bool repeat) {
    qt_handleKeyEvent(box.windowHandle(), type, held.key, held.modifiers, QString::fromLatin1(held.text), repeat);
    QApplication::processEvents();
  }
};

TEST_P(HeldAnswerKey, RepeatsOfTheKeyLeaveTheNextQuestionUp) {
  const HeldKeyCase& held = GetParam();
  StartWith(Path("first.vm"));
  ASSERT_NE(app_->OpenDocumentFile(Path("second.vm")), nullptr);
  QMdiSubWindow* const first = WindowOf(Path("first.vm"));
  QMdiSubWindow* const second = WindowOf(Path("second.vm"));
  ASSERT_TRUE(first && second);
  CDocument* const secondDocument = dynamic_cast<CView*>(second->widget())->GetDocument();
  dynamic_cast<CView*>(first->widget())->GetDocument()->SetModifiedFlag(true);
  secondDocument->SetModifiedFlag(true);
  const std::string secondContent = ReadWholeFile(Path("second.vm"));

  QTimer::singleShot(0, [&] { InputClose(Queued::programExit, nullptr); });
  // The key goes down at the first question; the repeats come once the next one shows.
  std::vector<std::string> questions;
  bool bUpThroughTheRepeats = false;
  QPointer<QMessageBox> seen;
  Poll user([&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    // Keys reach a box once it is the active window, as the user's do once it shows.
    if (box == nullptr || !box->isActiveWindow() || box == seen) return;
    seen = box;
    questions.push_back(box->text().toStdString());
    if (questions.size() == 1) {
      SendKey(*box, QEvent::KeyPress, held, false);
      return;
    }
    const QPointer<QMessageBox> next = box;
    const auto up = [&next] { return next != nullptr && next->isVisible(); };
    for (int i = 0; i < kRepeats && up(); ++i) {
      SendKey(*next, QEvent::KeyRelease, held, true);
      if (up()) SendKey(*next, QEvent::KeyPress, held, true);
    }
    if (up()) SendKey(*next, QEvent::KeyRelease, held, false);
    bUpThroughTheRepeats = up();
    if (bUpThroughTheRepeats) next->done(QMessageBox::Cancel);
  });
  Poll end([&] {
    if (questions.size() == 2 && !InModalLoop()) QCoreApplication::exit(0);
  });
  EXPECT_EQ(RunForAMinuteAtMost("the questions did not come, or did not go,"), 0);
  QCoreApplication::removePostedEvents(qApp, QEvent::Quit);

  EXPECT_EQ(questions, (std::vector<std::string>{Question("first.vm"), Question("second.vm")}));
  EXPECT_TRUE(bUpThroughTheRepeats) << "the repeats of the key answered the question about second.vm";
  // Cancelled there, the program goes on with second.vm's changes, neither saved nor dropped.
  EXPECT_TRUE(app_->MainFrame()->isVisible()) << "the program ended";
  ASSERT_TRUE(StillOpen(secondDocument)) << "second.vm's changes were lost";
  EXPECT_TRUE(secondDocument->IsModified());
  EXPECT_EQ(ReadWholeFile(Path("second.vm")), secondContent);
  app_->Shutdown();
}

INSTANTIATE_TEST_SUITE_P(EveryAnswerKey, HeldAnswerKey, ::testing::ValuesIn(kHeldKeys),
                         [](const ::testing::TestParamInfo<HeldKeyCase>& info) { return std::string(info.param.name); });

}  // namespace
