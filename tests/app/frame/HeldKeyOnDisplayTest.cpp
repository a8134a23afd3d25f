// A key held down on an X server, as a user holds one: the server repeats it for as long as it is
// down, each time as a release and a press, which the toolkit marks as repeats only when both reach
// it together. On the real program window over the real engine, the keys going through the X server
// (XTest, sent by xdotool):
// - at the end of the program with three changed documents, N held at the second question answers
//   that one (No) and not the third, which stays up until the user answers it (Escape: Cancel, the
//   program goes on with the third document as it was);
// - at "Save changes to IBM?" of a document never saved, Return held answers Yes and leaves the Save
//   As dialog that follows up, nothing written, whether the program takes the repeats as they come
//   or only once the key is up; a fresh Return, once the key is up, saves at once;
// - at the print dialog, Return held prints, which asks whether to replace the file there once and
//   leaves that question up; a fresh Return answers it (No), and the dialog stays for another name.

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPrinter>
#include <QProcess>
#include <filesystem>
#include <ostream>
#include <string>
#include <system_error>
#include <vector>

#include "app/document/CommandIds.h"
#include "tests/app/document/ProgramWindowFixture.h"
#include "tests/app/document/PollingLoop.h"
#include "uikit/docview/FileCommands.h"
#include "uikit/docview/PrintDialog.h"
#include "uikit/prompt/FileChooser.h"

namespace {

// Long enough for the server to repeat the key many times: it starts after some 600 ms.
constexpr const char* kHoldSeconds = "3";
// Fewer presses than this from a hold that left the program's windows up: the server did not repeat
// the key, and the test proves nothing. (A program that ended under the key took no more of them.)
constexpr int kFewestPressesOfAHold = 5;

// The key presses the X server delivers to the program, repeats included, counted before the
// toolkit sees them.
class ServerKeyPresses final : public QAbstractNativeEventFilter {
 public:
  ServerKeyPresses() { QCoreApplication::instance()->installNativeEventFilter(this); }
  ~ServerKeyPresses() override { QCoreApplication::instance()->removeNativeEventFilter(this); }
  ServerKeyPresses(const ServerKeyPresses&) = delete;
  ServerKeyPresses& operator=(const ServerKeyPresses&) = delete;

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr* /*result*/) override {
    if (type == "xcb_generic_event_t" && (static_cast<xcb_generic_event_t*>(message)->response_type & 0x7f) == XCB_KEY_PRESS)
      ++count;
    return false;
  }

  int count = 0;
};

// The user's hand on the keyboard of the test's X server (xdotool, not waited for: the program's
// loops go on while the key is down).
class Hand {
 public:
  // Holds the key down, then lets it go.
  void Hold(const char* key) { Run({"keydown", key, "sleep", kHoldSeconds, "keyup", key}); }
  // Presses the key and lets it go at once.
  void Press(const char* key) { Run({"key", key}); }

  // Blocks the program until the last hold or press is over.
  void WaitUntilOver() { m_xdotool.waitForFinished(30000); }

  // Whether the last hold or press is over and the program has taken everything the server sent up
  // to its end (with time to spare).
  bool Done() {
    if (!m_bStarted || m_xdotool.state() != QProcess::NotRunning) return false;
    if (!m_bEnded) {
      m_bEnded = true;
      if (m_xdotool.exitStatus() != QProcess::NormalExit || m_xdotool.exitCode() != 0)
        ADD_FAILURE() << "xdotool failed: " << m_xdotool.readAllStandardError().toStdString();
      QGuiApplication::sync();
      m_sinceEnd.start();
    }
    return m_sinceEnd.elapsed() > 500;
  }

 private:
  void Run(const QStringList& arguments) {
    m_bStarted = true;
    m_bEnded = false;
    m_xdotool.start(QStringLiteral("xdotool"), arguments);
  }

  QProcess m_xdotool;
  bool m_bStarted = false;
  bool m_bEnded = false;
  QElapsedTimer m_sinceEnd;
};

// The modal dialog in front, once the keyboard is with it, as the user's keys reach it.
template <class Dialog>
Dialog* InFront() {
  auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
  if (dialog == nullptr || !dialog->isVisible() || QGuiApplication::focusWindow() != dialog->windowHandle())
    return nullptr;
  return dialog;
}

// Makes the folder the current one for as long as it lives.
class CurrentFolder {
 public:
  explicit CurrentFolder(const std::filesystem::path& folder) : m_saved(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
  }
  ~CurrentFolder() {
    std::error_code ignored;
    std::filesystem::current_path(m_saved, ignored);
  }
  CurrentFolder(const CurrentFolder&) = delete;
  CurrentFolder& operator=(const CurrentFolder&) = delete;

 private:
  std::filesystem::path m_saved;
};

class HeldKeyOnDisplay : public ProgramWindowFixture {
 protected:
  // A program that ends under the held key must not end the test's loop before the hold is over.
  void SetUp() override {
    ProgramWindowFixture::SetUp();
    QGuiApplication::setQuitOnLastWindowClosed(false);
  }
  void TearDown() override {
    QGuiApplication::setQuitOnLastWindowClosed(true);
    ProgramWindowFixture::TearDown();
  }

  CDocument* DocumentOf(const std::string& file) const {
    for (QMdiSubWindow* window : Windows())
      if (auto* view = dynamic_cast<CView*>(window->widget()); view && view->GetDocument()->GetPathName() == file)
        return view->GetDocument();
    return nullptr;
  }
  void Command(unsigned id) {
    QTimer::singleShot(0, [this, id] { app_->MainFrame()->FindCommandAction(id)->trigger(); });
  }
  std::string Question(const char* name) const { return "Save changes to " + Path(name) + "?"; }

  ServerKeyPresses presses_;
  Hand hand_;
};

TEST_F(HeldKeyOnDisplay, NHeldAtTheSecondOfThreeQuestionsLeavesTheThirdUp) {
  std::filesystem::copy_file(Path("first.vm"), Path("third.vm"));
  StartWith(Path("first.vm"));
  for (const char* name : {"second.vm", "third.vm"}) ASSERT_NE(app_->OpenDocumentFile(Path(name)), nullptr);
  CDocument* const third = DocumentOf(Path("third.vm"));
  ASSERT_NE(third, nullptr);
  for (const char* name : {"first.vm", "second.vm", "third.vm"}) DocumentOf(Path(name))->SetModifiedFlag(true);
  const std::string thirdContent = ReadWholeFile(Path("third.vm"));

  Command(ID_APP_EXIT);
  std::vector<std::string> questions;
  QPointer<QMessageBox> seen;
  int nPresses = 0;
  bool bJudged = false, bThirdUpAfterTheHold = false;
  Poll user([&] {
    if (auto* box = InFront<QMessageBox>(); box != nullptr && box != seen) {
      seen = box;
      questions.push_back(box->text().toStdString());
      if (questions.size() == 1) box->done(QMessageBox::No);
      if (questions.size() == 2) {
        presses_.count = 0;
        hand_.Hold("n");
      }
      return;
    }
    if (questions.size() < 2 || bJudged || !hand_.Done()) return;
    bJudged = true;
    nPresses = presses_.count;
    bThirdUpAfterTheHold = questions.size() == 3 && seen != nullptr && seen->isVisible();
    if (bThirdUpAfterTheHold) hand_.Press("Escape");
  });
  Poll end([&] {
    if (bJudged && hand_.Done() && !InModalLoop()) QCoreApplication::exit(0);
  });
  EXPECT_EQ(RunForAMinuteAtMost("the questions did not come, or did not go,"), 0);
  QCoreApplication::removePostedEvents(qApp, QEvent::Quit);

  EXPECT_EQ(questions, (std::vector<std::string>{Question("first.vm"), Question("second.vm"), Question("third.vm")}));
  ASSERT_TRUE(bThirdUpAfterTheHold) << "the held N answered the question about third.vm too";
  ASSERT_GE(nPresses, kFewestPressesOfAHold) << "the X server did not repeat the held key";
  // Cancelled there with Escape, pressed afresh: the program goes on with third.vm's changes.
  EXPECT_TRUE(app_->MainFrame()->isVisible()) << "the program ended";
  ASSERT_TRUE(StillOpen(third)) << "third.vm's changes were lost";
  EXPECT_TRUE(third->IsModified());
  EXPECT_EQ(ReadWholeFile(Path("third.vm")), thirdContent);
  app_->Shutdown();
}

// The program taking the keys as they come, or busy from the moment Save As shows until the key is
// up (a slow machine): then every repeat is taken after the key was let go, each release confirmed
// up by the server, and only the time its press shares with its release tells it from a fresh one.
struct Pace {
  const char* name;
  bool bBusyThroughTheHold;
};

const Pace kPaces[] = {{"AsTheKeysCome", false}, {"BusyThroughTheHold", true}};

void PrintTo(const Pace& pace, std::ostream* out) { *out << pace.name; }

class HeldReturnAtSaveChanges : public HeldKeyOnDisplay, public ::testing::WithParamInterface<Pace> {};

TEST_P(HeldReturnAtSaveChanges, OfANewDocumentLeavesSaveAsUp) {
  const bool bBusy = GetParam().bBusyThroughTheHold;
  StartWith(Path("first.vm"));
  CDocument* const document = DocumentOf(Path("first.vm"));
  ASSERT_NE(document, nullptr);
  document->ClearPathName();
  document->SetTitle("IBM");
  document->SetModifiedFlag(true);
  app_->SetFileChooser(std::make_unique<prompt::DialogFileChooser>());
  // Save As offers IBM.vm in the current folder.
  const CurrentFolder here(folder_.Path());
  const std::filesystem::path saved = folder_.Path() / "IBM.vm";

  Command(ID_FILE_CLOSE);
  std::vector<std::string> questions;
  QPointer<QMessageBox> seen;
  int nPresses = 0;
  bool bJudged = false, bSaveAsUpAfterTheHold = false, bWrittenDuringTheHold = false;
  Poll user([&] {
    if (auto* box = InFront<QMessageBox>(); box != nullptr && box != seen) {
      seen = box;
      questions.push_back(box->text().toStdString());
      if (questions.size() == 1) {
        presses_.count = 0;
        hand_.Hold("Return");
      }
      return;
    }
    if (bBusy && !questions.empty() && InFront<QFileDialog>() != nullptr) hand_.WaitUntilOver();
    if (questions.empty() || bJudged || !hand_.Done()) return;
    bJudged = true;
    nPresses = presses_.count;
    bWrittenDuringTheHold = std::filesystem::exists(saved);
    bSaveAsUpAfterTheHold = InFront<QFileDialog>() != nullptr;
    if (bSaveAsUpAfterTheHold) hand_.Press("Return");
  });
  Poll end([&] {
    if (bJudged && hand_.Done() && !InModalLoop()) QCoreApplication::exit(0);
  });
  EXPECT_EQ(RunForAMinuteAtMost("the question or Save As did not come, or did not go,"), 0);

  EXPECT_EQ(questions, std::vector<std::string>{"Save changes to IBM?"});
  EXPECT_FALSE(bWrittenDuringTheHold) << "IBM.vm was written through a dialog the user never saw";
  ASSERT_TRUE(bSaveAsUpAfterTheHold) << "the held Return took the Save As dialog too";
  ASSERT_GE(nPresses, kFewestPressesOfAHold) << "the X server did not repeat the held key";
  // The fresh Return saved at once, and the close went on.
  EXPECT_TRUE(std::filesystem::exists(saved)) << "a fresh Return did not take the Save As dialog";
  EXPECT_FALSE(StillOpen(document));
  app_->Shutdown();
}

INSTANTIATE_TEST_SUITE_P(EveryPace, HeldReturnAtSaveChanges, ::testing::ValuesIn(kPaces),
                         [](const ::testing::TestParamInfo<Pace>& info) { return std::string(info.param.name); });

TEST_F(HeldKeyOnDisplay, ReturnHeldAtPrintAsksWhetherToReplaceOnce) {
  StartWith(Path("first.vm"));
  const std::filesystem::path there = folder_.Path() / "there.pdf";
  WriteWholeFile(there, "kept");
  QPrinter printer;

  QPointer<CPrintDialog> dialog;
  bool bPrintDialogReturned = false;
  QTimer::singleShot(0, [&] {
    CPrintDialog shown(&printer, app_->MainFrame());
    if (auto* printers = shown.findChild<QComboBox*>(QStringLiteral("printers")))
      printers->setCurrentIndex(printers->findText(QStringLiteral("Print to File (PDF)")));
    auto* name = shown.findChild<QLineEdit*>(QStringLiteral("filename"));
    if (name == nullptr) {
      ADD_FAILURE() << "the print dialog has no file name";
      return;
    }
    name->setText(QString::fromStdString(there.string()));
    name->setFocus();
    dialog = &shown;
    shown.exec();
    bPrintDialogReturned = true;
  });
  enum class Step { hold, answer, close, escape, over } step = Step::hold;
  std::vector<std::string> questions;
  QPointer<QMessageBox> seen;
  int nPresses = 0;
  bool bQuestionUpAfterTheHold = false, bDialogUpAfterTheAnswer = false;
  Poll user([&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); box != nullptr && box != seen) {
      seen = box;
      questions.push_back(box->text().toStdString());
    }
    switch (step) {
      case Step::hold:
        if (dialog == nullptr || InFront<QDialog>() != dialog) return;
        presses_.count = 0;
        hand_.Hold("Return");
        step = Step::answer;
        return;
      case Step::answer:
        if (!hand_.Done()) return;
        nPresses = presses_.count;
        bQuestionUpAfterTheHold = InFront<QMessageBox>() != nullptr;
        if (bQuestionUpAfterTheHold) hand_.Press("Return");  // No, the default
        step = Step::close;
        return;
      case Step::close:
        if (!hand_.Done()) return;
        bDialogUpAfterTheAnswer = dialog != nullptr && dialog->isVisible() && QApplication::activeModalWidget() == dialog;
        if (!bDialogUpAfterTheAnswer) {
          step = Step::over;
          return;
        }
        // With no window manager on the display, the keyboard goes to no window once the box has gone:
        // it is given back to the dialog, as a manager would.
        dialog->activateWindow();
        step = Step::escape;
        return;
      case Step::escape:
        if (InFront<QDialog>() != dialog) return;
        hand_.Press("Escape");
        step = Step::over;
        return;
      case Step::over:
        if (hand_.Done() && bPrintDialogReturned) QCoreApplication::exit(0);
        return;
    }
  });
  EXPECT_EQ(RunForAMinuteAtMost("the print dialog or its question did not come, or did not go,"), 0);
  if (dialog != nullptr) dialog->reject();

  EXPECT_EQ(questions, std::vector<std::string>{there.string() + " already exists.\nDo you want to replace it?"})
      << "the held Return answered the question and printed again";
  ASSERT_TRUE(bQuestionUpAfterTheHold) << "the held Return answered the question";
  ASSERT_GE(nPresses, kFewestPressesOfAHold) << "the X server did not repeat the held key";
  EXPECT_TRUE(bDialogUpAfterTheAnswer) << "the print dialog did not stay for another name";
  EXPECT_EQ(ReadWholeFile(there), "kept");
  app_->Shutdown();
}

}  // namespace
