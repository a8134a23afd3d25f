#pragma once
// The program's own window on the offscreen platform, as document window tests drive it: the real
// application object over the real engine and a scripted data source, file choices the test
// scripts, two good document files and a cut one in a temporary folder, and the File menu opened
// and chosen from with the keyboard.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/vmfile/CompoundFile.h"
#include "app/document/ManagerEngine.h"
#include "app/document/VelmoraDoc.h"
#include "app/frame/MainFrame.h"
#include "uikit/prompt/FileChooser.h"
#include "app/mainview/VelmoraTabCtrl.h"
#include "app/mainview/VelmoraView.h"
#include "engine/manager/EngineManager.h"
#include "platform/files/ConfigFolder.h"
#include "program/startup/VelmoraApp.h"
#include "tests/uikit/dialog/MessageBoxText.h"
#include "tests/app/vmfile/HandWrittenDocument.h"
#include "tests/app/document/StateTabViews.h"
#include "tests/platform/registry/TempFolder.h"
#include "tests/support/FakeDataVendor.h"
#include "tests/support/MenuBarKeys.h"

// The message box the program shows next: its text, and the button the user clicks in it.
struct BoxAnswer {
  QMessageBox::StandardButton button;
  std::string text;  // filled with the box's text once it showed
  bool shown = false;
};

// Clicks the button of the modal message box once it shows (from inside its own event loop).
inline void AnswerNextBox(BoxAnswer& answer) {
  QTimer::singleShot(0, [&answer] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) {
      ADD_FAILURE() << "no message box is showing";
      return;
    }
    answer.shown = true;
    answer.text = box->text().toStdString();
    QAbstractButton* button = box->button(answer.button);
    if (button == nullptr) {
      ADD_FAILURE() << "the box has no such button";
      box->reject();
      return;
    }
    QTest::mouseClick(button, Qt::LeftButton);
  });
}

// Closes every message box that shows while it lives, keeping its text.
class BoxCatcher {
 public:
  BoxCatcher() {
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        texts.push_back(box->text().toStdString());
        box->done(QMessageBox::Ok);
      }
    });
    m_timer.start(10);
  }
  std::vector<std::string> texts;

 private:
  QTimer m_timer;
};

class ProgramWindowFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    savedPath_ = std::getenv("PATH") ? std::getenv("PATH") : "";
    std::filesystem::create_directories(plat::ConfigFolder());
    std::ofstream(plat::ConfigFolder() / "dalmux.ini") << "[dalmux]\nStartPath=/opt/korvane/\n";
    ASSERT_EQ(manager_.Initialize(), 1);
    ASSERT_EQ(manager_.RegisterDataSource(&source_), 1);

    std::string file, error;
    const handwritten::Bytes contents = handwritten::Join(handwritten::SmallDocumentPieces());
    ASSERT_TRUE(docfile::MakeCompoundFile(std::string(contents.begin(), contents.end()), file, error)) << error;
    WriteWholeFile(Path("first.vm"), file);
    WriteWholeFile(Path("second.vm"), file);
    WriteWholeFile(Path("cut.vm"), file.substr(0, file.size() / 2));
  }
  void TearDown() override {
    app_.reset();
    source_.WaitIdle();
    manager_.UnregisterDataSource(&source_);
    std::filesystem::remove(plat::ConfigFolder() / "dalmux.ini");
    ::setenv("PATH", savedPath_.c_str(), 1);
  }

  std::string Path(const char* name) const { return (folder_.Path() / name).string(); }

  // Writes the small document with the given tabs beside its Chainscope as name in the folder.
  void WriteDocumentWithTabs(const std::string& name, const std::vector<tagTABSTATE>& tabs) {
    tagDOCUMENTCONTENTS contents = handwritten::SmallDocument();
    contents.vTabs = tabs;
    const handwritten::Bytes archive = handwritten::Written(contents);
    std::string file, error;
    ASSERT_TRUE(docfile::MakeCompoundFile(std::string(archive.begin(), archive.end()), file, error)) << error;
    WriteWholeFile(Path(name.c_str()), file);
  }

  // Whether the document is still one of the program's open documents.
  bool StillOpen(const CDocument* document) const {
    for (CDocument* open : app_->DocTemplates().front()->GetDocuments())
      if (open == document) return true;
    return false;
  }

  CVelmoraApp& StartWith(const std::string& file) { return StartWithArguments({file}); }

  // Starts the program with the command line's arguments (none: a new document's sheet shows first).
  CVelmoraApp& StartWithArguments(std::vector<std::string> arguments) {
    EXPECT_TRUE(TryStartWithArguments(std::move(arguments))) << app_->StartupError();
    return *app_;
  }

  // The same for a start that may end in start-up: whether start-up succeeded.
  bool TryStartWithArguments(std::vector<std::string> arguments) {
    auto provider = std::make_shared<CManagerEngineProvider>([this] { return &manager_; },
                                                             [] { return std::u16string(u"TestFeed"); });
    VelmoraServices services;
    services.documentClasses.createDocument = [provider] { return std::make_unique<CVelmoraDoc>(provider); };
    services.documentClasses.createView = [this] { return new CVelmoraView(firstTab_); };
    auto chooser = std::make_unique<prompt::ScriptedFileChooser>();
    chooser_ = chooser.get();
    services.fileChooser = std::move(chooser);
    app_ = std::make_unique<CVelmoraApp>(std::move(services), std::move(arguments));
    return app_->InitInstance();
  }

  // Opens a menu of the menu bar with Alt and its underlined letter; null (a failure) when it did not open.
  QMenu* OpenMenu(Qt::Key letter) {
    CMainFrame* frame = app_->MainFrame();
    frame->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(frame));
    return OpenMenuWithAlt(frame, letter);
  }

  // Opens the File menu with Alt+F and picks the item with its underlined letter; a box the item
  // shows is answered as given, or read and answered as `shown` says.
  void ChooseFromFileMenu(char letter, BoxAnswer* answer = nullptr, boxtext::ShownBox* shown = nullptr,
                          QMessageBox::StandardButton shownAnswer = QMessageBox::NoButton) {
    QMenu* menu = OpenMenu(Qt::Key_F);
    ASSERT_NE(menu, nullptr) << "the File menu did not open";
    if (answer) AnswerNextBox(*answer);
    if (shown) boxtext::ReadNextBox(*shown, shownAnswer);
    QTest::keyClick(menu, static_cast<Qt::Key>(Qt::Key_A + (letter - 'a')));
  }

  QList<QMdiSubWindow*> Windows() const { return app_->MainFrame()->MdiArea()->subWindowList(); }

  TempFolder folder_;
  std::string savedPath_;
  CEngineManager manager_;
  FakeDataVendor source_{u"TestFeed"};
  StateTabKinds kinds_{TAB_KIND_OPTION_CHAIN, TAB_KIND_OPTION_PERFORMANCE};
  std::unique_ptr<CVelmoraApp> app_;
  prompt::ScriptedFileChooser* chooser_ = nullptr;
  // Makes the first tab of every document window; empty: a view that shows nothing.
  std::function<CView*()> firstTab_;
};

