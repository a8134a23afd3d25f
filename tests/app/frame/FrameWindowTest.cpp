// The program's main window driven with the keyboard, offscreen, on the real engine: the desktop's
// standard keys reach the file commands (a new document's sheet, the open dialog, saving a saved
// document, printing, closing) and the menus show them; and a document opened from a file, through
// the command line, File > Open or the recent files, prints its asset section before any click, as
// a new document does; and the grids' scroll bars follow their cells as bars and sections come and go.

#include <gtest/gtest.h>

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "app/chainscope/AssetView.h"
#include "app/chainscope/ChainscopeView.h"
#include "app/document/CommandIds.h"
#include "app/gridview/GridPrintJob.h"
#include "app/gridview/SingleGridView.h"
#include "columns/base/ColumnKinds.h"
#include "uikit/docview/ChildFrame.h"
#include "uikit/grid/GridWnd.h"
#include "tests/app/document/ProgramWindowFixture.h"
#include "tests/app/formatsymbol/SheetDriver.h"
#include "tests/uikit/dialog/ModalDriver.h"

namespace {

// Prints nothing: notes the view each print job was started from.
class RecordingPrintJob final : public IGridPrintJob {
 public:
  explicit RecordingPrintJob(std::vector<QWidget*>* pPrinted) : m_pPrinted(pPrinted) {}
  bool Run(EPrintMode, QWidget* pParent, const std::function<bool(QPagedPaintDevice&)>&) override {
    m_pPrinted->push_back(pParent);
    return true;
  }

 private:
  std::vector<QWidget*>* m_pPrinted;
};

class FrameWindow : public ProgramWindowFixture {
 protected:
  void SetUp() override {
    ProgramWindowFixture::SetUp();
    firstTab_ = [] { return new CGridView; };
    // The small document without its chart tab: the Chainscope is the window's only tab.
    tagDOCUMENTCONTENTS contents = handwritten::SmallDocument();
    contents.vTabs.clear();
    const handwritten::Bytes archive = handwritten::Written(contents);
    std::string file, error;
    ASSERT_TRUE(docfile::MakeCompoundFile(std::string(archive.begin(), archive.end()), file, error)) << error;
    WriteWholeFile(Path("plain.vm"), file);
    SetGridPrintJob(std::make_unique<RecordingPrintJob>(&printed_));
  }
  void TearDown() override {
    SetGridPrintJob(nullptr);
    ProgramWindowFixture::TearDown();
  }

  // Presses a key of the desktop's standard set where the user's focus is, in the active main window.
  void Press(QKeySequence::StandardKey key) {
    CMainFrame* frame = app_->MainFrame();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    const QList<QKeySequence> bindings = QKeySequence::keyBindings(key);
    ASSERT_FALSE(bindings.isEmpty());
    QWidget* target = QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : frame;
    QTest::keySequence(target, bindings.front());
  }

  CVelmoraDoc* ActiveDocument() const {
    CMDIChildFrame* window = app_->MainFrame()->MDIGetActive();
    return window != nullptr ? dynamic_cast<CVelmoraDoc*>(window->GetActiveDocument()) : nullptr;
  }

  // What the File menu shows for Print, read from the open menu.
  bool PrintShownEnabled() {
    QMenu* menu = OpenMenu(Qt::Key_F);
    if (menu == nullptr) return false;
    bool enabled = false;
    for (QAction* item : menu->actions())
      if (item->data().toUInt() == ID_FILE_PRINT) enabled = item->isEnabled();
    QTest::keyClick(menu, Qt::Key_Escape);
    return enabled;
  }

  // Print offered and reaching the document's asset section before the user clicked anywhere: at
  // once, before the window took the focus, and in the File menu.
  void ExpectPrintsItsAssetSection(const char* how) {
    SCOPED_TRACE(how);
    CVelmoraDoc* document = ActiveDocument();
    ASSERT_NE(document, nullptr);
    EXPECT_TRUE(app_->MainFrame()->FindCommandAction(ID_FILE_PRINT)->isEnabled());
    EXPECT_NE(dynamic_cast<CAssetView*>(app_->MainFrame()->GetActiveView()), nullptr);
    EXPECT_TRUE(PrintShownEnabled());
    printed_.clear();
    Press(QKeySequence::Print);
    ASSERT_EQ(printed_.size(), 1u) << "Print reached no grid";
    auto* asset = dynamic_cast<CAssetView*>(printed_.front());
    ASSERT_NE(asset, nullptr) << "another section printed";
    EXPECT_EQ(asset->GetDocument(), document);
  }

  std::vector<QWidget*> printed_;
};

// The Format Symbol sheet of a new document, confirmed for the equity the data source trades.
void ConfirmSheet(QDialog& dialog) {
  sheettest::Sheet sheet{dialog};
  sheet.TypeSymbol("IBM");
  sheet.Ok();
}

TEST_F(FrameWindow, TheFileCommandsAnswerTheDesktopsStandardKeysWhichTheMenusShow) {
  StartWith(Path("plain.vm"));
  ASSERT_EQ(Windows().size(), 1);

  const struct {
    unsigned id;
    QKeySequence::StandardKey key;
  } shown[] = {{ID_FILE_NEW, QKeySequence::New},
               {ID_FILE_OPEN, QKeySequence::Open},
               {ID_FILE_SAVE, QKeySequence::Save},
               {ID_FILE_PRINT, QKeySequence::Print},
               {ID_FILE_CLOSE, QKeySequence::Close}};
  for (const auto& command : shown) {
    QAction* action = app_->MainFrame()->FindCommandAction(command.id);
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->shortcuts(), QKeySequence::keyBindings(command.key)) << action->text().toStdString();
  }
  EXPECT_TRUE(app_->MainFrame()->FindCommandAction(ID_FILE_SAVE_AS)->shortcuts().isEmpty()) << "nothing else";
  EXPECT_EQ(QKeySequence(QKeySequence::Open), QKeySequence(Qt::CTRL | Qt::Key_O));
  EXPECT_EQ(QKeySequence(QKeySequence::Save), QKeySequence(Qt::CTRL | Qt::Key_S));

  // Save: a saved document is written to its own file, nobody is asked for a name.
  CVelmoraDoc* plain = ActiveDocument();
  ASSERT_NE(plain, nullptr);
  plain->SetModifiedFlag();
  const auto writtenBefore = std::filesystem::last_write_time(Path("plain.vm"));
  Press(QKeySequence::Save);
  EXPECT_FALSE(plain->IsModified());
  EXPECT_TRUE(chooser_->Requests().empty());
  EXPECT_NE(std::filesystem::last_write_time(Path("plain.vm")), writtenBefore);

  Press(QKeySequence::Print);
  EXPECT_EQ(printed_.size(), 1u);

  // Open: the open dialog, then the chosen file in a window of its own.
  chooser_->QueueAnswer(Path("plain copy.vm"));
  std::filesystem::copy_file(Path("plain.vm"), Path("plain copy.vm"));
  Press(QKeySequence::Open);
  ASSERT_EQ(chooser_->Requests().size(), 1u);
  EXPECT_EQ(chooser_->Requests().front().mode, prompt::FileChooserRequest::open);
  ASSERT_EQ(Windows().size(), 2);
  EXPECT_EQ(ActiveDocument()->GetTitle(), "plain copy.vm");

  // New: the new document's sheet; confirmed, a third window.
  testmodal::RunModal([this] { Press(QKeySequence::New); }, ConfirmSheet);
  EXPECT_EQ(Windows().size(), 3);

  // Close: the active document's window goes.
  CVelmoraDoc* newest = ActiveDocument();
  ASSERT_NE(newest, nullptr);
  newest->SetModifiedFlag(false);
  Press(QKeySequence::Close);
  EXPECT_EQ(Windows().size(), 2);
}

// Maximized is a state of the whole MDI area: a document opened while the active window is maximized
// opens maximized, and closing the active maximized window leaves the next one maximized, filling the
// area, not brought back at a small size of its own.
TEST_F(FrameWindow, ClosingAMaximizedDocumentLeavesTheNextOneMaximizedFillingTheArea) {
  StartWith(Path("plain.vm"));
  app_->MainFrame()->resize(1200, 900);
  ASSERT_EQ(Windows().size(), 1);
  QMdiArea* area = app_->MainFrame()->MdiArea();
  ASSERT_TRUE(Windows().front()->isMaximized());

  chooser_->QueueAnswer(Path("plain copy.vm"));
  std::filesystem::copy_file(Path("plain.vm"), Path("plain copy.vm"));
  Press(QKeySequence::Open);
  ASSERT_EQ(Windows().size(), 2);
  QMdiSubWindow* second = area->currentSubWindow();
  ASSERT_NE(second, Windows().front());
  EXPECT_TRUE(second->isMaximized());

  // The newest closed at once: the one under it comes back maximized.
  ActiveDocument()->SetModifiedFlag(false);
  Press(QKeySequence::Close);
  ASSERT_EQ(Windows().size(), 1);
  EXPECT_TRUE(area->currentSubWindow()->isMaximized());
  chooser_->QueueAnswer(Path("plain copy.vm"));
  Press(QKeySequence::Open);
  ASSERT_EQ(Windows().size(), 2);
  second = area->currentSubWindow();
  EXPECT_TRUE(second->isMaximized());

  // Back to the first with the desktop's next-window key: it is maximized too.
  app_->MainFrame()->NextWindowAction()->trigger();
  QMdiSubWindow* first = area->currentSubWindow();
  ASSERT_NE(first, second);
  EXPECT_TRUE(first->isMaximized());

  ActiveDocument()->SetModifiedFlag(false);
  Press(QKeySequence::Close);
  ASSERT_EQ(Windows().size(), 1);
  QMdiSubWindow* left = area->currentSubWindow();
  ASSERT_EQ(left, second);
  EXPECT_TRUE(left->isMaximized());
  QApplication::processEvents();
  EXPECT_EQ(left->size(), area->viewport()->size()) << "the window left fills the area";

  // A window the user restored stays so: the next one opened is maximized by its own rule, but closing
  // a restored window brings no maximized state back.
  left->showNormal();
  ASSERT_FALSE(left->isMaximized());
  chooser_->QueueAnswer(Path("plain.vm"));
  Press(QKeySequence::Open);
  ASSERT_EQ(Windows().size(), 2);
  area->currentSubWindow()->showNormal();
  ActiveDocument()->SetModifiedFlag(false);
  Press(QKeySequence::Close);
  ASSERT_EQ(Windows().size(), 1);
  EXPECT_FALSE(area->currentSubWindow()->isMaximized());
}

TEST_F(FrameWindow, ADocumentOpenedFromAFilePrintsItsAssetSectionBeforeAnyClickAsANewOneDoes) {
  StartWith(Path("plain.vm"));
  ExpectPrintsItsAssetSection("opened from the command line");

  testmodal::RunModal([this] { Press(QKeySequence::New); }, ConfirmSheet);
  ASSERT_EQ(Windows().size(), 2);
  ExpectPrintsItsAssetSection("a new document");

  // Saved under a name, closed, and opened again with File > Open.
  chooser_->QueueAnswer(Path("saved.vm"));
  ChooseFromFileMenu('a');
  ASSERT_TRUE(std::filesystem::exists(Path("saved.vm")));
  ActiveDocument()->SetModifiedFlag(false);
  Press(QKeySequence::Close);
  ASSERT_EQ(Windows().size(), 1);
  chooser_->QueueAnswer(Path("saved.vm"));
  Press(QKeySequence::Open);
  ASSERT_EQ(Windows().size(), 2);
  EXPECT_EQ(ActiveDocument()->GetPathName(), Path("saved.vm"));
  ExpectPrintsItsAssetSection("opened with File > Open");

  // Closed again and opened from the recent files, the first item after Exit's separator.
  ActiveDocument()->SetModifiedFlag(false);
  Press(QKeySequence::Close);
  ASSERT_EQ(Windows().size(), 1);
  QMenu* menu = OpenMenu(Qt::Key_F);
  ASSERT_NE(menu, nullptr);
  QTest::keyClick(menu, Qt::Key_1);
  ASSERT_EQ(Windows().size(), 2);
  EXPECT_EQ(ActiveDocument()->GetPathName(), Path("saved.vm"));
  ExpectPrintsItsAssetSection("opened from the recent files");
}

// The sum of the sizes of a grid's scrolling columns (or rows), and of its frozen ones.
int ScrollingWidth(const CGridWnd& grid) {
  int width = 0;
  for (int col = 1; col < grid.GetColCount(); ++col) width += grid.IsColHidden(col) ? 0 : grid.GetColWidth(col);
  return width;
}
int ScrollingHeight(const CGridWnd& grid) {
  int height = 0;
  for (int row = CGridWnd::kHeaderRows; row < grid.GetRowCount(); ++row) height += grid.GetRowHeight(row);
  return height;
}

// A grid's scroll bars as the user meets them: where its columns (rows) are wider (taller) than what
// it shows, the bar is there and its far end shows the last column (row) whole; where they fit, no bar.
void ExpectScrollBarsFollowTheCells(CGridWnd& grid, const std::string& name) {
  SCOPED_TRACE(name);
  QApplication::processEvents();
  const QRect shown = grid.viewport()->rect();
  const int frozenWidth = grid.GetColWidth(0);
  const int frozenHeight = grid.GetRowHeight(0) + grid.GetRowHeight(1);
  const struct {
    QScrollBar* bar;
    bool wider;
    std::function<bool()> lastShownWhole;
    const char* what;
  } directions[] = {
      {grid.horizontalScrollBar(), frozenWidth + ScrollingWidth(grid) > shown.width(),
       [&] {
         const QRect last = grid.CellRect(1, grid.GetColCount() - 1);
         return !last.isEmpty() && last.left() >= frozenWidth && last.right() <= shown.right();
       },
       "columns"},
      {grid.verticalScrollBar(), frozenHeight + ScrollingHeight(grid) > shown.height(),
       [&] {
         const QRect last = grid.CellRect(grid.GetRowCount() - 1, 0);
         return !last.isEmpty() && last.top() >= frozenHeight && last.bottom() <= shown.bottom();
       },
       "rows"},
  };
  for (const auto& direction : directions) {
    SCOPED_TRACE(direction.what);
    EXPECT_EQ(direction.bar->isVisibleTo(&grid), direction.wider)
        << grid.GetColCount() << " columns over " << shown.width() << "x" << shown.height() << " pixels";
    if (!direction.wider) continue;
    direction.bar->setValue(direction.bar->maximum());
    QApplication::processEvents();
    EXPECT_TRUE(direction.lastShownWhole()) << "scrolled to " << direction.bar->value();
    direction.bar->setValue(0);
  }
}

// The View menu's bars and sections turned off and on again, one after another or all off first:
// afterwards every grid of the Chainscope has the scroll bars its columns and rows need, and they
// reach the last column and row, without the window being resized.
TEST_F(FrameWindow, ScrollBarsFollowTheGridsAfterBarsAndSectionsAreHiddenAndShownAgain) {
  // A document whose asset section shows more columns than fit, with the position columns on.
  StartWith(Path("plain.vm"));
  tagDOCUMENTCONTENTS contents = handwritten::SmallDocument();
  contents.vTabs.clear();
  ASSERT_TRUE(ActiveDocument()->GetColumnNames(COLUMN_KIND_ASSET, contents.vColumns[0], false));
  ASSERT_GE(contents.vColumns[0].size(), 24u);
  contents.vColumns[0].resize(24);
  contents.vColumns[1] = {"Last", "Bid", "Ask"};
  contents.bPositionColumns = 1;
  contents.bOwnedOptions = 0;
  const handwritten::Bytes archive = handwritten::Written(contents);
  std::string file, error;
  ASSERT_TRUE(docfile::MakeCompoundFile(std::string(archive.begin(), archive.end()), file, error)) << error;
  WriteWholeFile(Path("wide.vm"), file);
  chooser_->QueueAnswer(Path("wide.vm"));
  Press(QKeySequence::Open);
  CVelmoraDoc* document = ActiveDocument();
  ASSERT_NE(document, nullptr);
  ASSERT_EQ(document->GetPathName(), Path("wide.vm"));
  // Ten positions, more than the positions section shows at once, and the window the desktop gives.
  app_->MainFrame()->resize(1050, 675);
  for (int i = 0; i < 9; ++i) app_->MainFrame()->FindCommandAction(ID_INSERT_POSITION)->trigger();
  ASSERT_TRUE(QTest::qWaitFor([&] {
    auto* view = dynamic_cast<CSingleGridView*>(document->GetSectionView(COLUMN_KIND_POSITION));
    return view != nullptr && view->Grid().GetRowCount() >= CGridWnd::kHeaderRows + 10;
  }));
  QApplication::processEvents();
  const std::pair<const char*, int> sections[] = {
      {"asset", COLUMN_KIND_ASSET}, {"options", COLUMN_KIND_OPTION}, {"positions", COLUMN_KIND_POSITION}};
  const auto expectEveryGrid = [&](const std::string& when) {
    for (const auto& [name, kind] : sections) {
      auto* view = dynamic_cast<CSingleGridView*>(document->GetSectionView(kind));
      ASSERT_NE(view, nullptr) << name;
      ASSERT_TRUE(view->isVisible()) << name;
      ExpectScrollBarsFollowTheCells(view->Grid(), when + ", " + name + " grid");
    }
  };
  expectEveryGrid("at first");
  auto* asset = dynamic_cast<CSingleGridView*>(document->GetSectionView(COLUMN_KIND_ASSET));
  ASSERT_TRUE(asset->Grid().horizontalScrollBar()->isVisibleTo(&asset->Grid())) << "too few columns to tell";

  const unsigned toggles[] = {ID_VIEW_TOOLBAR,       ID_VIEW_STANDARD_TOOLBAR, ID_VIEW_STATUS_BAR,
                              ID_VIEW_ASSET_SECTION, ID_VIEW_OPTIONS_SECTION,  ID_VIEW_POSITION_COLUMNS};
  const auto toggle = [&](unsigned id) {
    QAction* action = app_->MainFrame()->FindCommandAction(id);
    ASSERT_NE(action, nullptr) << id;
    app_->MainFrame()->UpdateCommandUI();
    ASSERT_TRUE(action->isEnabled()) << action->text().toStdString();
    action->trigger();
    QApplication::processEvents();
  };
  for (const unsigned id : toggles) {
    toggle(id);
    toggle(id);
  }
  expectEveryGrid("each turned off and on in turn");
  for (const unsigned id : toggles) toggle(id);
  for (const unsigned id : toggles) toggle(id);
  expectEveryGrid("all turned off, then all on");
}

// Whether some grid of the window shows data rows below its headers.
bool ShowsGridRows(QMdiSubWindow& window) {
  for (const CGridWnd* grid : window.findChildren<CGridWnd*>()) {
    if (!grid->isVisible() || grid->GetRowCount() <= CGridWnd::kHeaderRows) continue;
    const CGridRange shown = grid->VisibleRange();
    if (shown.bottom >= shown.top && shown.bottom >= CGridWnd::kHeaderRows) return true;
  }
  return false;
}

// Window > Cascade with four documents: each window keeps a size its grids are usable at, lies within
// the area, a title bar lower and to the right of the one before, the active one in front; Tile then
// still shares the area out without overlaps.
TEST_F(FrameWindow, CascadeStepsUsableWindowsATitleBarApartWithinTheAreaAndTileStillShares) {
  StartWith(Path("plain.vm"));
  app_->MainFrame()->resize(1200, 900);
  for (const char* name : {"second.vm", "third.vm", "fourth.vm"}) {
    std::filesystem::copy_file(Path("plain.vm"), Path(name), std::filesystem::copy_options::overwrite_existing);
    chooser_->QueueAnswer(Path(name));
    Press(QKeySequence::Open);
  }
  ASSERT_EQ(Windows().size(), 4);
  QMdiArea* area = app_->MainFrame()->MdiArea();
  QMdiSubWindow* active = area->currentSubWindow();

  QMenu* menu = OpenMenu(Qt::Key_W);
  ASSERT_NE(menu, nullptr);
  QTest::keyClick(menu, Qt::Key_C);
  QApplication::processEvents();

  QList<QMdiSubWindow*> windows = Windows();
  std::sort(windows.begin(), windows.end(),
            [](const QMdiSubWindow* a, const QMdiSubWindow* b) { return a->y() < b->y(); });
  const QRect bounds = area->viewport()->rect();
  const int titleBar = windows.front()->widget()->geometry().top();
  ASSERT_GT(titleBar, 10);
  for (int i = 0; i < windows.size(); ++i) {
    QMdiSubWindow* window = windows[i];
    SCOPED_TRACE(i);
    EXPECT_FALSE(window->isMaximized() || window->isMinimized());
    EXPECT_TRUE(bounds.contains(window->geometry())) << "outside the area " << window->x() << "," << window->y()
                                                     << " " << window->width() << "x" << window->height();
    EXPECT_GE(window->width(), bounds.width() / 2);
    EXPECT_GE(window->height(), bounds.height() / 2);
    EXPECT_TRUE(ShowsGridRows(*window)) << "only " << window->width() << "x" << window->height();
    if (i > 0) {
      EXPECT_EQ(window->pos() - windows[i - 1]->pos(), QPoint(titleBar, titleBar));
    }
  }
  EXPECT_EQ(windows.back(), active) << "the active window is the front one";
  EXPECT_EQ(area->currentSubWindow(), active);

  app_->MainFrame()->FindCommandAction(ID_WINDOW_TILE_HORZ)->trigger();
  QApplication::processEvents();
  for (QMdiSubWindow* window : Windows()) {
    EXPECT_TRUE(bounds.contains(window->geometry()));
    for (QMdiSubWindow* other : Windows())
      EXPECT_TRUE(other == window || !other->geometry().intersects(window->geometry())) << "tiles overlap";
  }
}

// Closing the active document hands the area to the window used last before it, not to the next or
// first one made. Three windows (numbered as the Window menu lists them, in the order they were made)
// are chosen from the Window menu in a known order; Ctrl+W closes the last chosen.
TEST_F(FrameWindow, ClosingTheActiveDocumentActivatesTheOneUsedLastBeforeIt) {
  const struct {
    std::vector<int> chosen;  // Window menu numbers, in the order chosen
    int expected;             // the one active once the last chosen closed
  } cases[] = {
      {{2, 3}, 2},     // the newest closed: the one used before it, not the first made
      {{3, 1}, 3},     // the first made closed: the one used before it, not the next made
      {{1, 2}, 1},     // one in the middle closed: the one used before it, not the next made
      {{2, 1, 3}, 1},  // the one used just before, not the one used earlier
  };
  std::filesystem::copy_file(Path("plain.vm"), Path("second.vm"), std::filesystem::copy_options::overwrite_existing);
  std::filesystem::copy_file(Path("plain.vm"), Path("third.vm"), std::filesystem::copy_options::overwrite_existing);
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.chosen));
    StartWith(Path("plain.vm"));
    for (const char* name : {"second.vm", "third.vm"}) {
      chooser_->QueueAnswer(Path(name));
      Press(QKeySequence::Open);
    }
    const QList<QMdiSubWindow*> made = app_->MainFrame()->MdiArea()->subWindowList(QMdiArea::CreationOrder);
    ASSERT_EQ(made.size(), 3);
    for (const int number : c.chosen) {
      QMenu* menu = OpenMenu(Qt::Key_W);
      ASSERT_NE(menu, nullptr);
      QTest::keyClick(menu, static_cast<Qt::Key>(Qt::Key_0 + number));
      ASSERT_EQ(app_->MainFrame()->MdiArea()->currentSubWindow(), made[number - 1]);
    }
    ActiveDocument()->SetModifiedFlag(false);
    Press(QKeySequence::Close);
    ASSERT_EQ(Windows().size(), 2);
    EXPECT_EQ(app_->MainFrame()->MdiArea()->currentSubWindow(), made[c.expected - 1]);
    EXPECT_EQ(app_->MainFrame()->MDIGetActive(), made[c.expected - 1]);
    app_.reset();
  }
}

// Help with no help file beside the program says so, naming the file as written, by the menu and by
// F1 alike.
TEST_F(FrameWindow, HelpTopicsWithoutAHelpFileSaysSoNamingTheFile) {
  StartWith(Path("first.vm"));
  ASSERT_FALSE(std::filesystem::exists(app_->HelpFilePath()));
  // Where the key goes once the route is ready for it, and the key.
  struct Route {
    const char* name;
    std::function<QWidget*()> ready;
    Qt::Key key;
  };
  const Route routes[] = {
      {"Help > Help Topics", [&]() -> QWidget* { return OpenMenu(Qt::Key_H); }, Qt::Key_H},
      {"F1",
       [&]() -> QWidget* {
         CMainFrame* frame = app_->MainFrame();
         frame->activateWindow();
         if (!QTest::qWaitForWindowActive(frame)) return nullptr;
         return QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : frame;
       },
       Qt::Key_F1},
  };
  for (const Route& route : routes) {
    SCOPED_TRACE(route.name);
    QWidget* target = route.ready();
    ASSERT_NE(target, nullptr) << route.name << " could not be reached";
    boxtext::ShownBox shown;
    boxtext::ReadNextBox(shown);
    QTest::keyClick(target, route.key);
    ASSERT_TRUE(shown.shown) << route.name << " showed nothing";
    EXPECT_NE(shown.text.find(app_->HelpFilePath() + " does not exist"), std::string::npos) << shown.text;
    EXPECT_TRUE(shown.asWritten);
  }
}

}  // namespace
