// Closing a document window on the real program window, on a display with OpenGL: a document with
// chart and Spreadfinder tabs (3D charts included), opened every way (the command line, File > Open
// after the first sheet was cancelled, the recent files, New), its Chainscope tab clicked, closes
// with Ctrl+W, maximized or not, and the program goes on with the other document as it was. Every
// way of closing (File > Close, Ctrl+W, the window's close button, the window's own menu, closing
// the program) does the same.

#include <gtest/gtest.h>

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QTabBar>

#include "app/chainscope/ChainscopeView.h"
#include "app/spreadfinder/LookupPositionView.h"
#include "charts/chainchart/OptionChartView.h"
#include "charts/performance/OptionChartView2.h"
#include "charts/performance/PositionChartView.h"
#include "charts/view3d/3DPositionChartView.h"
#include "charts/view3d/3DVolatilityChartView.h"
#include "tests/app/document/SavedTabKinds.h"
#include "tests/app/document/ProgramWindowFixture.h"
#include "tests/app/frame/DocumentCloseBox.h"
#include "tests/app/formatsymbol/SheetDriver.h"
#include "tests/uikit/dialog/ModalDriver.h"

namespace {

// The tabs a document holds beside its Chainscope.
struct TabSet {
  const char* name;
  std::vector<tagTABSTATE> tabs;
};

const TabSet kTabSets[] = {
    {"Option Performance", {{TAB_KIND_OPTION_PERFORMANCE, {}}}},
    {"Option Chain", {{TAB_KIND_OPTION_CHAIN, {}}}},
    {"Position Performance", {{TAB_KIND_POSITION_PERFORMANCE, handwritten::kPositionChartStateOfPos1}}},
    {"3D Position Performance", {{TAB_KIND_3D_POSITION, {}}}},
    {"3D Volatility", {{TAB_KIND_3D_VOLATILITY, {}}}},
    {"Spreadfinder", {{TAB_KIND_SPREADFINDER, {}}}},
    {"Position Performance, 3D Position Performance and Spreadfinder",
     {{TAB_KIND_POSITION_PERFORMANCE, handwritten::kPositionChartStateOfPos1}, {TAB_KIND_3D_POSITION, {}}, {TAB_KIND_SPREADFINDER, {}}}},
};

enum class Opening { commandLine, openAfterCancelledSheet, recentFiles, newDocument };

// Answers every message box while it lives: No where the box offers it (a question to save), else
// its default; keeps the texts.
class BoxAnswerer {
 public:
  BoxAnswerer() {
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr) return;
      texts.push_back(box->text().toStdString());
      box->done(box->button(QMessageBox::No) != nullptr ? QMessageBox::No : QMessageBox::Ok);
    });
    m_timer.start(10);
  }
  // The boxes shown other than the question whether to save a document.
  std::vector<std::string> Unexpected() const {
    std::vector<std::string> left;
    for (const std::string& text : texts)
      if (text.rfind("Save changes to ", 0) != 0) left.push_back(text);
    return left;
  }
  std::vector<std::string> texts;

 private:
  QTimer m_timer;
};

class CloseDocumentWindow : public ProgramWindowFixture {
 protected:
  void SetUp() override {
    ProgramWindowFixture::SetUp();
    firstTab_ = [] { return new CGridView; };
    WriteDocumentWithTabs("other.vm", {{TAB_KIND_POSITION_PERFORMANCE, handwritten::kPositionChartStateOfPos1}});
  }

  std::string TabsFile(const TabSet& set) {
    const std::string name = std::string("tabs ") + set.name + ".vm";
    if (!std::filesystem::exists(Path(name.c_str()))) WriteDocumentWithTabs(name, set.tabs);
    return Path(name.c_str());
  }

  QMdiArea* Area() const { return app_->MainFrame()->MdiArea(); }
  static CVelmoraView* ViewOf(QMdiSubWindow* window) { return dynamic_cast<CVelmoraView*>(window->widget()); }

  void Press(QKeySequence::StandardKey key) {
    ActivateMainWindow();
    PressWhereTheFocusIs(key);
  }
  void ActivateMainWindow() {
    CMainFrame* frame = app_->MainFrame();
    frame->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(frame));
  }
  // Without waiting for anything: a dialog the key opens runs at once.
  void PressWhereTheFocusIs(QKeySequence::StandardKey key) {
    QWidget* target = QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : app_->MainFrame();
    QTest::keySequence(target, QKeySequence::keyBindings(key).front());
  }

  // Opens a file with File > Open (Ctrl+O); the window it opened in, or null.
  QMdiSubWindow* OpenWithFileOpen(const std::string& path) {
    const qsizetype before = Windows().size();
    chooser_->QueueAnswer(path);
    Press(QKeySequence::Open);
    return Windows().size() == before + 1 ? Area()->activeSubWindow() : nullptr;
  }

  // The program with no document: the first sheet shows and is cancelled.
  void StartWithCancelledSheet() {
    testmodal::RunModal([this] { StartWithArguments({}); },
                        [](QDialog& dialog) { sheettest::Sheet{dialog}.Cancel(); });
    ASSERT_TRUE(Windows().isEmpty());
  }

  // The document with the set's tabs opened the given way; the window it opened in, or null.
  QMdiSubWindow* OpenTabs(Opening way, const TabSet& set) {
    const std::string path = TabsFile(set);
    switch (way) {
      case Opening::commandLine:
        app_.reset();
        StartWith(path);
        return Windows().size() == 1 ? Windows().front() : nullptr;
      case Opening::openAfterCancelledSheet:
        return OpenWithFileOpen(path);
      case Opening::recentFiles: {
        const qsizetype before = Windows().size();
        app_->AddToRecentFileList(path);
        QMenu* menu = OpenMenu(Qt::Key_F);
        if (menu == nullptr) return nullptr;
        QTest::keyClick(menu, Qt::Key_1);
        return Windows().size() == before + 1 ? Area()->activeSubWindow() : nullptr;
      }
      case Opening::newDocument:
        return NewWithTabs(set);
    }
    return nullptr;
  }

  // A new document (its sheet confirmed) given the set's tabs as their saved states bring them.
  QMdiSubWindow* NewWithTabs(const TabSet& set) {
    const qsizetype before = Windows().size();
    ActivateMainWindow();
    testmodal::RunModal([this] { PressWhereTheFocusIs(QKeySequence::New); }, [](QDialog& dialog) {
      sheettest::Sheet sheet{dialog};
      sheet.TypeSymbol("IBM");
      sheet.Ok();
    });
    if (Windows().size() != before + 1) return nullptr;
    QMdiSubWindow* window = Area()->activeSubWindow();
    auto* doc = dynamic_cast<CVelmoraDoc*>(ViewOf(window)->GetDocument());
    for (const tagTABSTATE& tab : set.tabs) {
      CMemFile state(tab.vState);
      EXPECT_NE(doc->CreateTabView(nullptr, CVelmoraDoc::GetTabViewClass(tab.nKind), &state, true), nullptr);
    }
    return window;
  }

  // Makes the window active in the state asked for, and clicks its Chainscope tab, so that every
  // other tab lies behind the one shown.
  void ClickIntoChainscope(QMdiSubWindow* window, bool bMaximized) {
    Area()->setActiveSubWindow(window);
    if (bMaximized)
      window->showMaximized();
    else
      window->showNormal();
    QApplication::processEvents();
    QTabBar* tabs = ViewOf(window)->TabCtrl().tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
    QApplication::processEvents();
    ASSERT_EQ(ViewOf(window)->TabCtrl().currentIndex(), 0);
  }

  // The other document, as it was before: its window, view and tabs, active and visible.
  struct Other {
    QMdiSubWindow* window = nullptr;
    CVelmoraView* view = nullptr;
    CDocument* doc = nullptr;
  };
  Other OpenOther() {
    Other other;
    other.window = OpenWithFileOpen(Path("other.vm"));
    if (other.window == nullptr) return other;
    other.view = ViewOf(other.window);
    other.doc = other.view->GetDocument();
    return other;
  }
  void ExpectOnlyTheOtherLeft(const Other& other, bool bMaximized) {
    ASSERT_EQ(Windows(), QList<QMdiSubWindow*>{other.window});
    EXPECT_EQ(other.window->widget(), other.view);
    EXPECT_EQ(other.view->GetDocument(), other.doc);
    EXPECT_EQ(other.view->TabCtrl().count(), 2);
    EXPECT_EQ(app_->DocTemplates().front()->GetDocuments().size(), 1u);
    EXPECT_EQ(Area()->activeSubWindow(), other.window);
    EXPECT_TRUE(other.window->isVisible());
    EXPECT_TRUE(other.view->TabCtrl().currentWidget()->isVisible());
    EXPECT_EQ(other.window->isMaximized(), bMaximized);
  }

  CTabKindRegistration optionPerformance_{TAB_KIND_OPTION_PERFORMANCE,
                                          CRuntimeClass::Of<COptionChartView2>(COptionChartView2::kClassName)};
  CTabKindRegistration optionChain_{TAB_KIND_OPTION_CHAIN,
                                    CRuntimeClass::Of<COptionChartView>(COptionChartView::kClassName)};
  SavedTabKinds savedTabKinds_;
};

class ClosingAfterOpening : public CloseDocumentWindow, public ::testing::WithParamInterface<Opening> {};

// For every set of tabs, maximized or not: the document opened the way of the test, its Chainscope
// clicked, Ctrl+W; the other document is left as it was, active, in the same state.
TEST_P(ClosingAfterOpening, LeavesTheProgramAndTheOtherDocumentAsTheyWere) {
  const Opening way = GetParam();
  BoxAnswerer boxes;
  if (way == Opening::openAfterCancelledSheet) {
    ASSERT_NO_FATAL_FAILURE(StartWithCancelledSheet());
  } else if (way != Opening::commandLine) {
    StartWith(Path("other.vm"));
  }
  Other other;
  for (const TabSet& set : kTabSets)
    for (const bool bMaximized : {false, true}) {
      SCOPED_TRACE(std::string(set.name) + (bMaximized ? ", maximized" : ", not maximized"));
      if (way == Opening::commandLine) other = {};
      if (way == Opening::recentFiles || way == Opening::newDocument) {
        if (other.window == nullptr) {
          ASSERT_EQ(Windows().size(), 1);
          other = {Windows().front(), ViewOf(Windows().front()), ViewOf(Windows().front())->GetDocument()};
        }
      }
      QMdiSubWindow* window = OpenTabs(way, set);
      ASSERT_NE(window, nullptr) << "the document did not open";
      ASSERT_EQ(ViewOf(window)->TabCtrl().count(), static_cast<int>(set.tabs.size()) + 1);
      if (other.window == nullptr) {
        other = OpenOther();
        ASSERT_NE(other.window, nullptr);
      }
      other.window->setWindowState(bMaximized ? Qt::WindowMaximized : Qt::WindowNoState);
      ASSERT_NO_FATAL_FAILURE(ClickIntoChainscope(window, bMaximized));

      Press(QKeySequence::Close);
      QApplication::processEvents();
      ExpectOnlyTheOtherLeft(other, bMaximized);
    }
  EXPECT_EQ(boxes.Unexpected(), std::vector<std::string>{});
}

std::string OpeningName(const ::testing::TestParamInfo<Opening>& info) {
  const char* names[] = {"CommandLine", "FileOpenAfterCancelledSheet", "RecentFiles", "New"};
  return names[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Ways, ClosingAfterOpening,
                         ::testing::Values(Opening::commandLine, Opening::openAfterCancelledSheet,
                                           Opening::recentFiles, Opening::newDocument),
                         OpeningName);

enum class Closing { fileMenu, closeKey, closeButton, windowMenu };

class ClosingEveryWay : public CloseDocumentWindow {
 protected:
  void Close(Closing way, QMdiSubWindow* window) {
    switch (way) {
      case Closing::fileMenu:
        ChooseFromFileMenu('c');
        return;
      case Closing::closeKey:
        Press(QKeySequence::Close);
        return;
      case Closing::closeButton:
        ClickCloseButton(window);
        return;
      case Closing::windowMenu:
        ChooseCloseFromWindowMenu(window);
        return;
    }
  }

  // The close button of the window's title bar, or of the menu bar while the windows are maximized.
  void ClickCloseButton(QMdiSubWindow* window) {
    const DocumentCloseBox box = CloseBoxOf(window, app_->MainFrame()->menuBar());
    ASSERT_NE(box.widget, nullptr) << "no window buttons in the menu bar";
    QWidget* target = box.widget;
    const QRect button = box.rect;
    ASSERT_FALSE(button.isEmpty());
    // The title bar takes a press for the button the mouse hovers over.
    QMouseEvent move(QEvent::MouseMove, button.center(), target->mapToGlobal(button.center()), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    QTest::mouseClick(target, Qt::LeftButton, {}, button.center());
  }

  // Close from the document window's own menu, opened and clicked.
  void ChooseCloseFromWindowMenu(QMdiSubWindow* window) {
    window->showSystemMenu();
    QMenu* menu = nullptr;
    (void)QTest::qWaitFor([&] {
      menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      return menu != nullptr;
    }, 30000);
    ASSERT_NE(menu, nullptr) << "the window's menu did not open";
    for (QAction* item : menu->actions())
      if (item->text().remove(QLatin1Char('&')) == QStringLiteral("Close")) {
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
        return;
      }
    FAIL() << "the window's menu has no Close";
  }
};

// Each way of closing, maximized or not, a document with a Position Performance, a 3D Position
// Performance and a Spreadfinder tab, reopened with File > Open and its Chainscope clicked.
TEST_F(ClosingEveryWay, LeavesTheProgramAndTheOtherDocumentAsTheyWere) {
  const struct {
    const char* name;
    Closing way;
  } ways[] = {{"File > Close", Closing::fileMenu},
              {"Ctrl+W", Closing::closeKey},
              {"the close button", Closing::closeButton},
              {"the window's menu", Closing::windowMenu}};
  const TabSet& set = kTabSets[std::size(kTabSets) - 1];
  BoxAnswerer boxes;
  StartWith(Path("other.vm"));
  ASSERT_EQ(Windows().size(), 1);
  const Other other{Windows().front(), ViewOf(Windows().front()), ViewOf(Windows().front())->GetDocument()};
  for (const auto& way : ways)
    for (const bool bMaximized : {false, true}) {
      SCOPED_TRACE(std::string(way.name) + (bMaximized ? ", maximized" : ", not maximized"));
      other.window->setWindowState(bMaximized ? Qt::WindowMaximized : Qt::WindowNoState);
      QMdiSubWindow* window = OpenWithFileOpen(TabsFile(set));
      ASSERT_NE(window, nullptr);
      ASSERT_NO_FATAL_FAILURE(ClickIntoChainscope(window, bMaximized));
      ASSERT_NO_FATAL_FAILURE(Close(way.way, window));
      QApplication::processEvents();
      ExpectOnlyTheOtherLeft(other, bMaximized);
    }
  EXPECT_EQ(boxes.Unexpected(), std::vector<std::string>{});
}

// Closing the program with several documents open, each showing its Chainscope before its charts:
// every window goes, and the program with it, in order.
TEST_F(ClosingEveryWay, TheProgramClosesWithSeveralDocumentsOpen) {
  BoxAnswerer boxes;
  StartWith(Path("other.vm"));
  const TabSet& all = kTabSets[std::size(kTabSets) - 1];
  QMdiSubWindow* first = OpenWithFileOpen(TabsFile(all));
  ASSERT_NE(first, nullptr);
  ASSERT_NO_FATAL_FAILURE(ClickIntoChainscope(first, false));
  QMdiSubWindow* second = NewWithTabs(kTabSets[4]);
  ASSERT_NE(second, nullptr);
  ASSERT_NO_FATAL_FAILURE(ClickIntoChainscope(second, true));
  ASSERT_EQ(Windows().size(), 3);

  EXPECT_TRUE(app_->MainFrame()->close());
  QApplication::processEvents();
  EXPECT_TRUE(Windows().isEmpty());
  EXPECT_TRUE(app_->DocTemplates().front()->GetDocuments().empty());
  EXPECT_EQ(boxes.Unexpected(), std::vector<std::string>{});
}

}  // namespace
