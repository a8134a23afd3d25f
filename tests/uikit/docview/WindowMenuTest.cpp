// The main window's Window menu and window keys, as a user meets them with three documents open: the
// menu ends with the windows' titles as written, numbered in the order the windows were made, the
// active one checked; choosing one activates it; the desktop's next and previous window keys cycle;
// maximized is the state of the whole area, kept by the window that becomes active and by a new one.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "uikit/docview/Application.h"
#include "uikit/docview/ChildFrame.h"
#include "uikit/docview/DocTemplate.h"
#include "uikit/docview/Document.h"
#include "uikit/docview/FileCommands.h"
#include "uikit/docview/MDIFrame.h"
#include "uikit/docview/View.h"
#include "tests/support/MenuBarKeys.h"

namespace {

class WindowMenuApplication final : public CApplication {
 public:
  WindowMenuApplication() : CApplication("Velmora") {}
  bool InitInstance() override { return true; }
};

struct MenuItem {
  std::string text;
  bool checked;
  bool operator==(const MenuItem&) const = default;
};

void PrintTo(const MenuItem& item, std::ostream* out) {
  *out << '"' << item.text << (item.checked ? "\" checked" : "\"");
}

class WindowMenu : public ::testing::Test {
 protected:
  void SetUp() override {
    auto frame = std::make_unique<CMDIFrame>();
    frame_ = frame.get();
    app_.SetMainWnd(std::move(frame));
    QMenu* menu = frame_->menuBar()->addMenu(QStringLiteral("&Window"));
    menu->addAction(QStringLiteral("&Cascade"));
    frame_->SetWindowMenu(menu);
    DocTemplateClasses classes;
    classes.createDocument = [] { return std::make_unique<CDocument>(); };
    classes.createFrame = [] { return new CMDIChildFrame; };
    classes.createView = [] { return new CView; };
    app_.AddDocTemplate(std::make_unique<CMultiDocTemplate>(129, "\nVelmora\nVelmora", classes));
    frame_->resize(800, 600);
    frame_->show();
    frame_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame_));
    // Titles from files and symbols: an '&' and markup are only characters.
    for (const char* title : {"IBM", "R&D plan.vm", "<b>SPX</b>"}) {
      CDocument* document = app_.OnFileNew();
      ASSERT_NE(document, nullptr);
      document->SetTitle(title);
      windows_.push_back(frame_->MdiArea()->currentSubWindow());
    }
  }

  // Opens the Window menu with Alt+W as the user does; null (a failure) when it did not open.
  QMenu* OpenWindowMenu() {
    return OpenMenuWithAlt(frame_, Qt::Key_W);
  }

  // The items below the menu's own commands, as the open menu shows them; the menu is closed again.
  std::vector<MenuItem> ListedWindows() {
    QMenu* menu = OpenWindowMenu();
    if (menu == nullptr) return {};
    std::vector<MenuItem> items;
    bool below = false;
    for (QAction* action : menu->actions()) {
      if (action->isSeparator()) below = true;
      else if (below) items.push_back({action->text().toStdString(), action->isChecked()});
    }
    QTest::keyClick(menu, Qt::Key_Escape);
    return items;
  }

  void Press(int key, Qt::KeyboardModifiers modifiers) {
    QWidget* target = QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : frame_;
    QTest::keyClick(target, static_cast<Qt::Key>(key), modifiers);
  }

  QMdiSubWindow* Active() const { return frame_->MdiArea()->currentSubWindow(); }

  WindowMenuApplication app_;
  CMDIFrame* frame_ = nullptr;
  std::vector<QMdiSubWindow*> windows_;
};

TEST_F(WindowMenu, ListsTheDocumentWindowsInOrderWithTheActiveOneChecked) {
  EXPECT_EQ(ListedWindows(),
            (std::vector<MenuItem>{{"&1 IBM", false}, {"&2 R&&D plan.vm", false}, {"&3 <b>SPX</b>", true}}));

  frame_->MdiArea()->setActiveSubWindow(windows_[1]);
  EXPECT_EQ(ListedWindows(),
            (std::vector<MenuItem>{{"&1 IBM", false}, {"&2 R&&D plan.vm", true}, {"&3 <b>SPX</b>", false}}));

  delete windows_[1];
  EXPECT_EQ(ListedWindows().size(), 2u) << "a closed window leaves the list";
}

TEST_F(WindowMenu, ChoosingAWindowByItsNumberActivatesIt) {
  QMenu* menu = OpenWindowMenu();
  ASSERT_NE(menu, nullptr);
  QTest::keyClick(menu, Qt::Key_1);
  EXPECT_EQ(Active(), windows_[0]);
  EXPECT_EQ(ListedWindows().front(), (MenuItem{"&1 IBM", true}));
}

TEST_F(WindowMenu, TheNextAndPreviousWindowKeysCycleThroughTheWindows) {
  ASSERT_EQ(Active(), windows_[2]);
  const struct {
    int key;
    Qt::KeyboardModifiers modifiers;
    int expected;
  } presses[] = {
      {Qt::Key_Tab, Qt::ControlModifier, 0},  // past the last window to the first
      {Qt::Key_F6, Qt::ControlModifier, 1},
      {Qt::Key_Tab, Qt::ControlModifier, 2},
      // Shift+Tab reaches programs as Backtab.
      {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, 1},
      {Qt::Key_F6, Qt::ControlModifier | Qt::ShiftModifier, 0},
      {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, 2},
  };
  for (const auto& press : presses) {
    Press(press.key, press.modifiers);
    EXPECT_EQ(Active(), windows_[press.expected]) << QKeySequence(press.key | press.modifiers).toString().toStdString();
  }
}

TEST_F(WindowMenu, MaximizedStaysWithTheAreaThroughNewClosedAndCycledWindows) {
  ASSERT_FALSE(Active()->isMaximized()) << "windows open at their own size while none is maximized";
  Active()->showMaximized();

  CDocument* newest = app_.OnFileNew();
  ASSERT_NE(newest, nullptr);
  QMdiSubWindow* fourth = Active();
  ASSERT_NE(fourth, windows_[2]);
  EXPECT_TRUE(fourth->isMaximized()) << "a new window opens maximized";

  Press(Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_TRUE(Active()->isMaximized()) << "the window cycled to";
  Press(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
  ASSERT_EQ(Active(), fourth);

  // Closed as File > Close closes it, with its document.
  ASSERT_TRUE(frame_->RouteCommand(ID_FILE_CLOSE));
  ASSERT_EQ(frame_->MdiArea()->subWindowList().size(), 3);
  ASSERT_NE(Active(), nullptr);
  EXPECT_TRUE(Active()->isMaximized()) << "the window under the closed one";
  EXPECT_EQ(Active()->size(), frame_->MdiArea()->viewport()->size());

  // Restored by the user, the area is no longer maximized: neither a new window nor the next one is.
  Active()->showNormal();
  ASSERT_NE(app_.OnFileNew(), nullptr);
  EXPECT_FALSE(Active()->isMaximized()) << "a new window after the restore";
  Active()->close();
  ASSERT_NE(Active(), nullptr);
  EXPECT_FALSE(Active()->isMaximized()) << "the window under it after the restore";
}

}  // namespace
