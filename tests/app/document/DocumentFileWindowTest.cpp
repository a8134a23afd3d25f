// The document file as a user meets it, offscreen: the program opens a file from its command line,
// then File > Open (chosen from the menu with the keyboard) of a cut file shows the error box, OK
// closes it and the windows stay as they were; a good file opens with its tab; closing that modified
// window asks whether to save it, and Cancel keeps it while No closes it.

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

#include "app/vmfile/CompoundFile.h"
#include "app/document/ManagerEngine.h"
#include "app/document/VelmoraDoc.h"
#include "app/frame/MainFrame.h"
#include "uikit/prompt/FileChooser.h"
#include "app/mainview/VelmoraTabCtrl.h"
#include "app/mainview/VelmoraView.h"
#include "engine/manager/EngineManager.h"
#include "platform/system/ConfigFolder.h"
#include "program/startup/VelmoraApp.h"
#include "tests/uikit/dialog/MessageBoxText.h"
#include "tests/app/vmfile/HandWrittenDocument.h"
#include "tests/app/document/StateTabViews.h"
#include "tests/platform/registry/TempFolder.h"
#include "tests/support/FakeDataVendor.h"

namespace {

using namespace handwritten;
namespace fs = std::filesystem;

// The message box the program shows next: its text, and the button the user clicks in it.
struct BoxAnswer {
  QMessageBox::StandardButton button;
  std::string text;  // filled with the box's text once it showed
  bool shown = false;
};

// Clicks the button of the modal message box once it shows (from inside its own event loop).
void AnswerNextBox(BoxAnswer& answer) {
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

class DocumentFileWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    savedPath_ = std::getenv("PATH") ? std::getenv("PATH") : "";
    fs::create_directories(plat::ConfigFolder());
    std::ofstream(plat::ConfigFolder() / "dalmux.ini") << "[dalmux]\nStartPath=/opt/korvane/\n";
    ASSERT_EQ(manager_.Initialize(), 1);
    ASSERT_EQ(manager_.RegisterDataSource(&source_), 1);

    std::string file, error;
    const Bytes contents = Join(SmallDocumentPieces());
    ASSERT_TRUE(docfile::MakeCompoundFile(std::string(contents.begin(), contents.end()), file, error)) << error;
    WriteWholeFile(Path("first.vm"), file);
    WriteWholeFile(Path("second.vm"), file);
    WriteWholeFile(Path("cut.vm"), file.substr(0, file.size() / 2));
  }
  void TearDown() override {
    app_.reset();
    source_.WaitIdle();
    manager_.UnregisterDataSource(&source_);
    fs::remove(plat::ConfigFolder() / "dalmux.ini");
    ::setenv("PATH", savedPath_.c_str(), 1);
  }

  std::string Path(const char* name) const { return (folder_.Path() / name).string(); }

  CVelmoraApp& StartWith(const std::string& file) {
    auto provider = std::make_shared<CManagerEngineProvider>([this] { return &manager_; },
                                                             [] { return std::u16string(u"TestFeed"); });
    VelmoraServices services;
    services.documentClasses.createDocument = [provider] { return std::make_unique<CVelmoraDoc>(provider); };
    services.documentClasses.createView = [] { return new CVelmoraView; };
    auto chooser = std::make_unique<prompt::ScriptedFileChooser>();
    chooser_ = chooser.get();
    services.fileChooser = std::move(chooser);
    app_ = std::make_unique<CVelmoraApp>(std::move(services), std::vector<std::string>{file});
    EXPECT_TRUE(app_->InitInstance()) << app_->StartupError();
    return *app_;
  }

  // Opens the File menu with Alt+F and picks the item with its underlined letter; a box the item
  // shows is answered as given, or read and answered as `shown` says.
  void ChooseFromFileMenu(char letter, BoxAnswer* answer = nullptr, boxtext::ShownBox* shown = nullptr,
                          QMessageBox::StandardButton shownAnswer = QMessageBox::NoButton) {
    CMainFrame* frame = app_->MainFrame();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    QTest::keyClick(frame, Qt::Key_F, Qt::AltModifier);
    QMenu* menu = nullptr;
    for (int i = 0; i < 100 && menu == nullptr; ++i) {
      QTest::qWait(20);
      menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    }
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
};

TEST_F(DocumentFileWindow, ACutFileIsRefusedWithABoxAndAGoodOneOpensAndAsksBeforeItCloses) {
  StartWith(Path("first.vm"));
  ASSERT_EQ(Windows().size(), 1);
  QMdiSubWindow* first = Windows().front();

  chooser_->QueueAnswer(Path("cut.vm"));
  BoxAnswer refusal{QMessageBox::Ok, {}};
  ChooseFromFileMenu('o', &refusal);
  EXPECT_TRUE(refusal.shown);
  EXPECT_EQ(refusal.text.rfind("Cannot open \"" + Path("cut.vm") + "\": ", 0), 0u) << refusal.text;
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "OK closed the box";
  EXPECT_EQ(Windows(), QList<QMdiSubWindow*>{first}) << "the windows are as they were";
  EXPECT_EQ(app_->DocTemplates().front()->GetDocuments().size(), 1u);

  chooser_->QueueAnswer(Path("second.vm"));
  ChooseFromFileMenu('o');
  ASSERT_EQ(Windows().size(), 2);
  QMdiSubWindow* second = app_->MainFrame()->MdiArea()->activeSubWindow();
  ASSERT_NE(second, first);
  auto* view = dynamic_cast<CVelmoraView*>(second->widget());
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(view->TabCtrl().count(), 2);
  EXPECT_EQ(view->TabCtrl().tabText(1).toStdString(), StateTabView::kTitle);
  auto* tab = dynamic_cast<StateTabView*>(view->TabCtrl().GetView(1));
  ASSERT_NE(tab, nullptr);
  EXPECT_EQ(tab->state, (Bytes{0xAA, 0xBB, 0xCC}));
  EXPECT_EQ(second->windowTitle().toStdString(), "second.vm");

  BoxAnswer cancel{QMessageBox::Cancel, {}};
  ChooseFromFileMenu('c', &cancel);
  EXPECT_TRUE(cancel.shown);
  EXPECT_EQ(cancel.text, "Save changes to " + Path("second.vm") + "?");
  EXPECT_EQ(Windows().size(), 2) << "Cancel keeps the window";

  BoxAnswer no{QMessageBox::No, {}};
  ChooseFromFileMenu('c', &no);
  EXPECT_TRUE(no.shown);
  EXPECT_EQ(Windows(), QList<QMdiSubWindow*>{first}) << "No closes it";
  EXPECT_EQ(ReadWholeFile(Path("second.vm")).size(), ReadWholeFile(Path("first.vm")).size()) << "nothing was saved";
}

// File names reach the boxes that name them as written: nothing in them is read as markup (a name
// with "<i>" keeps its characters) and no spot of the box is a link.
TEST_F(DocumentFileWindow, BoxesShowFileNamesAsWrittenWithoutLinks) {
  StartWith(Path("first.vm"));
  const std::string good = ReadWholeFile(Path("first.vm"));
  for (const std::string name : {"a<i>.vm", "&amp;.vm", "<a href=file:x>x.vm"}) {
    SCOPED_TRACE(name);
    const std::string cut = "cut " + name;
    WriteWholeFile(Path(name.c_str()), good);
    WriteWholeFile(Path(cut.c_str()), good.substr(0, good.size() / 2));

    chooser_->QueueAnswer(Path(cut.c_str()));
    boxtext::ShownBox refusal;
    ChooseFromFileMenu('o', nullptr, &refusal, QMessageBox::Ok);
    ASSERT_TRUE(refusal.shown);
    EXPECT_EQ(refusal.text.rfind("Cannot open \"" + Path(cut.c_str()) + "\": ", 0), 0u) << refusal.text;
    EXPECT_TRUE(refusal.asWritten);
    EXPECT_EQ(refusal.links, std::vector<std::string>{});

    chooser_->QueueAnswer(Path(name.c_str()));
    ChooseFromFileMenu('o');
    ASSERT_EQ(Windows().size(), 2);
    boxtext::ShownBox save;
    ChooseFromFileMenu('c', nullptr, &save, QMessageBox::No);
    ASSERT_TRUE(save.shown);
    EXPECT_EQ(save.text, "Save changes to " + Path(name.c_str()) + "?");
    EXPECT_TRUE(save.asWritten);
    EXPECT_EQ(save.links, std::vector<std::string>{});
    EXPECT_EQ(Windows().size(), 1) << "No closed it";
  }
}

}  // namespace
