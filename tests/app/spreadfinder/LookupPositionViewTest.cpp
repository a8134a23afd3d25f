// The Spreadfinder result view as a tab of a document on the real engine with the fake data source
// ("XYZ" at 100, calls and puts at 90 to 110 of one expiration), its dialog driven with QTest
// offscreen: what the grid shows, what reached the engine under the view's key and under the user's,
// Stop, sending a proposal to the user's positions, closing the tab mid-search, and a saved view that
// searches again without asking.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>
#include <chrono>
#include <map>
#include <memory>
#include <thread>

#include "app/automation/AutomationNames.h"
#include "app/automation/DocumentCommandTarget.h"
#include "app/chainscope/ChainscopeView.h"
#include "app/gridview/GridPrintJob.h"
#include "app/gridview/SingleGridView.h"
#include "uikit/docview/ChildFrame.h"
#include "uikit/docview/CmdUI.h"
#include "uikit/docview/OleCommands.h"
#include "app/document/TabKindTable.h"
#include "app/document/CommandIds.h"
#include "uikit/grid/SingleGridWnd.h"
#include "app/spreadfinder/FlatStopButton.h"
#include "app/spreadfinder/LookupPositionView.h"
#include "app/spreadfinder/PositionLookupDlg.h"
#include "app/mainview/VelmoraTabCtrl.h"
#include "app/mainview/VelmoraView.h"
#include "columns/base/ColumnKinds.h"
#include "engine/positions/Trade.h"
#include "engine/spreadfinder/PositionIDKeeper.h"
#include "tests/uikit/dialog/ModalDriver.h"
#include "tests/app/document/DocumentTestApp.h"
#include "tests/app/spreadfinder/EventLoop.h"
#include "tests/charts/support/ChainDocument.h"
#include "tests/uikit/grid/PrintedText.h"
#include "tests/support/PrintDialogRefusals.h"
#include "tests/support/PrintsToForeignFolder.h"

namespace {

using PositionIndicatorID::CPositionIDKeeper;
using Names = std::vector<std::string>;

// A context menu as the user would see it: text, and whether it can be chosen.
class MenuReadingView final : public CLookupPositionView {
 public:
  std::vector<std::pair<std::string, bool>> shownMenu;

 protected:
  void ExecContextMenu(QMenu& menu, const QPoint&) override { Read(menu, ""); }

 private:
  void Read(QMenu& menu, const std::string& prefix) {
    for (QAction* pAction : menu.actions()) {
      if (pAction->isSeparator()) {
        shownMenu.emplace_back(prefix + "-", false);
      } else {
        shownMenu.emplace_back(prefix + pAction->text().toStdString(), pAction->isEnabled());
        if (pAction->menu() != nullptr) Read(*pAction->menu(), prefix + "  ");
      }
    }
  }
};

// The text of every cell as the grid's last paint composed it.
class PaintReadingView final : public CLookupPositionView {
 public:
  std::map<std::pair<int, int>, QString> painted;

  void OnGridBeginPaintCells(CGridWnd* pGrid, const std::vector<int>& rows, const std::vector<int>& cols,
                             bool bUpToDate) override {
    CLookupPositionView::OnGridBeginPaintCells(pGrid, rows, cols, bUpToDate);
    m_bPainting = true;
  }
  void OnGridEndPaintCells(CGridWnd* pGrid) override {
    m_bPainting = false;
    CLookupPositionView::OnGridEndPaintCells(pGrid);
  }
  bool OnGridGetCellStyle(CGridWnd* pGrid, int nRow, int nCol, CGridStyle& style) override {
    const bool bResult = CLookupPositionView::OnGridGetCellStyle(pGrid, nRow, nCol, style);
    if (m_bPainting) painted[{nRow, nCol}] = style.Text();
    return bResult;
  }

 private:
  bool m_bPainting = false;
};

class LookupView : public ::testing::Test {
 protected:
  explicit LookupView(std::vector<int> strikes = {90, 95, 100, 105, 110}) : chain_(std::move(strikes)) {}
  void SetUp() override {
    ASSERT_TRUE(chain_.Build()) << chain_.Error();
    Doc().RemovePositionByName("Pos1");  // a new asset's empty first position
    frame_ = std::make_unique<CMDIChildFrame>();
    main_ = new CVelmoraView(firstTab_);
    frame_->SetView(main_);
    main_->SetDocument(&Doc());
    main_->OnInitialUpdate();
    frame_->resize(900, 500);
    frame_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame_.get()));
  }
  void TearDown() override {
    frame_.reset();
    RunUntil([] { return !CPositionIDKeeper::Instance().IsBusy(); }, std::chrono::seconds(30));
  }

  CVelmoraDoc& Doc() { return chain_.Doc(); }
  CVelmoraTabCtrl& Tabs() { return main_->TabCtrl(); }

  // Opens a new Spreadfinder tab; drive fills the dialog (it is cancelled unless drive closes it).
  CLookupPositionView* Open(const std::function<void(QDialog&)>& drive) {
    return dynamic_cast<CLookupPositionView*>(testmodal::RunModal([&] { return Doc().InsertSpreadfinder(); }, drive));
  }
  // Ticks the strategies and confirms the dialog.
  static std::function<void(QDialog&)> Choose(Names strategies, const char* pszCapital = nullptr) {
    return [strategies, pszCapital](QDialog& dialog) {
      auto* pList = dialog.findChild<QListWidget*>("strategies");
      for (const std::string& name : strategies) {
        const auto found = pList->findItems(QString::fromStdString(name), Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << name;
        found.front()->setCheckState(Qt::Checked);
      }
      if (pszCapital != nullptr) {
        auto* pCapital = dialog.findChild<QLineEdit*>("capital");
        pCapital->setFocus();
        QTest::keyClick(pCapital, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(pCapital, pszCapital);
      }
      QTest::mouseClick(dialog.findChild<QPushButton*>("ok"), Qt::LeftButton);
    };
  }
  static bool WaitForEnd(CLookupPositionView& view) { return RunUntil([&] { return !view.IsSearching(); }); }
  // The visible names of the grid's rows, top down.
  static Names Rows(CLookupPositionView& view) {
    Names rows;
    for (int row = CGridWnd::kHeaderRows; row < view.Grid().GetRowCount(); ++row)
      rows.push_back(view.Grid().GetValueRowCol(row, 0).toStdString());
    return rows;
  }
  StringArray Positions(int nOwnerKey) {
    StringArray positions;
    Doc().GetSymbolList(COLUMN_KIND_POSITION, positions, nOwnerKey, nullptr);
    return positions;
  }
  double PnL(CLookupPositionView& view, const std::string& visible) {
    return chain_.Value(COLUMN_KIND_POSITION, visible + view.Results().Suffix(), "Theoretical  P&L", view.GetOwnerKey());
  }
  void SelectRow(CLookupPositionView& view, int nRow) {
    QTest::mouseClick(view.Grid().viewport(), Qt::LeftButton, {}, view.Grid().CellRect(nRow, 0).center());
  }
  // The results of Call Long, all five rows shown, and the pages they take on the application's printer.
  void OpenResultsToPrint(CLookupPositionView*& pView, int& nPages) {
    pView = Open(Choose({"Call Long"}));
    ASSERT_NE(pView, nullptr);
    ASSERT_TRUE(WaitForEnd(*pView));
    ASSERT_TRUE(RunUntil([&] { return Rows(*pView).size() == 5; }));
    nPages = pView->Grid().PrintPageCount(app_.Printer());
    ASSERT_GE(nPages, 1);
  }

  testmodal::PromptingApplication app_;
  CTabKindRegistration kind_{TAB_KIND_SPREADFINDER, LookupPositionViewClass()};
  CChainDocument chain_;
  std::function<CView*()> firstTab_ = [] { return new CView; };
  std::unique_ptr<CMDIChildFrame> frame_;
  CVelmoraView* main_ = nullptr;
};

TEST(LookupViewIds, RequestIdsWrapBeforeTheEndMarkerAndTitlesDoubleTheirAmpersands) {
  EXPECT_EQ(CLookupPositionView::NextRequestId(0), 1);
  EXPECT_EQ(CLookupPositionView::NextRequestId(0xFFFD), 0xFFFE);
  EXPECT_EQ(CLookupPositionView::NextRequestId(0xFFFE), 0);
  EXPECT_EQ(CLookupPositionView::TabTitle("Calls & Puts"), "Spreadfinder [Calls && Puts]");
}

TEST_F(LookupView, ACancelledFirstDialogRefusesTheTab) {
  EXPECT_EQ(Open([](QDialog& dialog) { QTest::mouseClick(dialog.findChild<QPushButton*>("cancel"), Qt::LeftButton); }),
            nullptr);
  EXPECT_EQ(Tabs().count(), 1);
}

TEST_F(LookupView, ResultsAppearInPnLOrderAsPositionsUnderTheViewsKey) {
  CLookupPositionView* pView = Open(Choose({"Call Long"}));
  ASSERT_NE(pView, nullptr);
  EXPECT_EQ(Tabs().count(), 2);
  EXPECT_EQ(Tabs().tabText(1), "Spreadfinder [Untitled]");
  ASSERT_TRUE(WaitForEnd(*pView));
  const int nKey = pView->GetOwnerKey();
  EXPECT_NE(nKey, 0);
  // One "Call Long" per call, named in arrival order.
  ASSERT_TRUE(RunUntil([&] { return Rows(*pView).size() == 5; }));
  Names sorted = Rows(*pView);
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (Names{"Call Long", "Call Long (2)", "Call Long (3)", "Call Long (4)", "Call Long (5)"}));
  const Names rows = Rows(*pView);
  for (std::size_t i = 1; i < rows.size(); ++i)
    EXPECT_GE(PnL(*pView, rows[i - 1]), PnL(*pView, rows[i])) << rows[i - 1] << " before " << rows[i];
  EXPECT_EQ(Positions(nKey).size(), 5u);
  EXPECT_TRUE(Positions(0).empty());
  EXPECT_EQ(pView->Grid().GetValueRowCol(0, 0), "Lookup Position");
  EXPECT_EQ(pView->CaptionBar()->text(), "Lookup Position");
  EXPECT_EQ(pView->Grid().GetColWidth(0), 160);
  EXPECT_EQ(pView->Grid().GetValueRowCol(0, 1), "Position Description");
  EXPECT_FALSE(pView->HasSummaryRow()) << "a positions view without the Summary row";

  // Each option leg trades its quantity in contracts of 100; the "Initial Margin" is what the legs cost.
  for (const std::string& visible : rows) {
    const std::string full = visible + pView->Results().Suffix();
    const tagSPREADFINDERMATCH* pMatch = pView->Results().Find(full);
    ASSERT_NE(pMatch, nullptr) << visible;
    ASSERT_EQ(pMatch->legs.size(), 1u);
    std::vector<tagTRADE> trades;
    ASSERT_TRUE(Doc().GetPositionTrades(full.c_str(), trades));
    ASSERT_EQ(trades.size(), 1u);
    EXPECT_EQ(trades[0].nUnits, pMatch->legs[0].quantity / 100) << visible;
    EXPECT_GE(pMatch->legs[0].quantity, 100) << visible;
    CValueRecord margin;
    ASSERT_TRUE(pView->GetCellValues(COLUMN_KIND_POSITION, full, "Initial Margin", margin, 0));
    EXPECT_DOUBLE_EQ(margin.Values().GetAt(0).DoubleValue(), pMatch->legs[0].quantity * pMatch->legs[0].price);
  }
  // The document's own values are untouched.
  EXPECT_EQ(chain_.Value(COLUMN_KIND_OPTION, CChainDocument::OptionName(false, 100), "Asset"), 100.0);
  EXPECT_EQ(chain_.Value(COLUMN_KIND_ASSET, "XYZ", "Asset"), 100.0);
  EXPECT_EQ(pView->Criteria().m_vStrategies, Names{"Call Long"});
  EXPECT_TRUE(Doc().IsModified());
}

// A proposal is calculated when it is shown (its rank alone is calculated for all): a second search
// makes positions of the very names on screen, and the rows are still given their values.
TEST_F(LookupView, ASearchAgainGivesTheShownRowsOfTheSameNamesTheirValues) {
  CLookupPositionView* pView = Open(Choose({"Put Long"}, "7000"));
  ASSERT_NE(pView, nullptr);
  ASSERT_TRUE(WaitForEnd(*pView));
  ASSERT_TRUE(RunUntil([&] { return !Rows(*pView).empty(); }));
  const Names first = Rows(*pView);
  const auto AllShownCalculated = [&] {
    for (const std::string& visible : Rows(*pView)) {
      CValueRecord stored;
      const std::string full = visible + pView->Results().Suffix();
      if (!Doc().GetFieldValue(COLUMN_KIND_POSITION, full.c_str(), "Max Gain-Loss", stored, pView->GetOwnerKey(),
                               false) ||
          !stored.IsCurrent())
        return false;
    }
    return true;
  };
  ASSERT_TRUE(RunUntil(AllShownCalculated));

  EXPECT_TRUE(testmodal::RunModal([&] { return pView->RunLookup(); }, Choose({})));
  ASSERT_TRUE(WaitForEnd(*pView));
  ASSERT_TRUE(RunUntil([&] { return Rows(*pView) == first; })) << "the same proposals under the same names";
  EXPECT_TRUE(RunUntil(AllShownCalculated, std::chrono::seconds(30)));
}

// A chain of twelve strikes, for searches that find more than the grid shows.
class WideLookupView : public LookupView {
 protected:
  WideLookupView() : LookupView({75, 80, 85, 90, 95, 100, 105, 110, 115, 120, 125, 130}) {}
};

TEST_F(WideLookupView, TheGridShowsTheFiftyProposalsWithTheLargestPnL) {
  CLookupPositionView* pView = Open(Choose({"Bull Call Spread", "Bear Put Spread", "Straddle Long", "Strangle Long",
                                           "Call Long", "Put Long", "Iron Butterfly Long", "Box Spread"}));
  ASSERT_NE(pView, nullptr);
  ASSERT_TRUE(WaitForEnd(*pView));
  const std::size_t nAll = Positions(pView->GetOwnerKey()).size();
  ASSERT_GT(nAll, 50u) << "enough proposals to fill more than the grid";
  ASSERT_TRUE(RunUntil([&] { return Rows(*pView).size() == 50; }));
  // The smallest shown is at least the largest not shown.
  StringArray all;
  Doc().GetSymbolList(COLUMN_KIND_POSITION, all, pView->GetOwnerKey(), nullptr);
  const Names rows = Rows(*pView);
  double dSmallestShown = PnL(*pView, rows.back());
  for (const std::string& full : all) {
    const std::string visible = full.substr(0, full.find('\n'));
    if (std::find(rows.begin(), rows.end(), visible) == rows.end()) {
      EXPECT_LE(PnL(*pView, visible), dSmallestShown) << visible;
    }
  }
}

TEST_F(WideLookupView, ClosingTheTabMidSearchLeavesNothingUnderTheKey) {
  // Every strategy over the wide chain, with room for many proposals: far more results than the view
  // makes positions of between two turns of the event loop, so the search is still on when the third
  // is made.
  CLookupPositionView* pView = Open(Choose(SpreadfinderStrategyNames(), "50000"));
  ASSERT_NE(pView, nullptr);
  const int nKey = pView->GetOwnerKey();
  ASSERT_TRUE(RunUntil([&] { return pView->Results().Count() >= 3; }));
  ASSERT_TRUE(pView->IsSearching());
  Doc().CloseTabView(pView, true);
  EXPECT_EQ(Tabs().count(), 1);
  EXPECT_TRUE(RunUntil([] { return !CPositionIDKeeper::Instance().IsBusy(); }, std::chrono::seconds(30)));
  RunUntil([] { return false; }, std::chrono::milliseconds(100));
  EXPECT_TRUE(Positions(nKey).empty());
  EXPECT_FALSE(chain_.HasStoredValue(COLUMN_KIND_OPTION, CChainDocument::OptionName(false, 100), "Asset", nKey))
      << "the view's what-if values went with it";
}

// What a proposal needs is what its legs cost: the sold puts' premium times their contracts of 100,
// sized to the capital, whatever the engine's own margin column says.
TEST_F(LookupView, APaintShowsEveryProposalsLegsCostAsItsInitialMargin) {
  CTabKindRegistration paintKind{TAB_KIND_SPREADFINDER, CRuntimeClass::Of<PaintReadingView>("PaintReadingView")};
  auto* pView = dynamic_cast<PaintReadingView*>(Open(Choose({"Put Short"}, "5000")));
  ASSERT_NE(pView, nullptr);
  ASSERT_TRUE(WaitForEnd(*pView));
  ASSERT_TRUE(RunUntil([&] { return Rows(*pView).size() == 5; }));
  const Names rows = Rows(*pView);
  int nMarginCol = -1;
  for (int col = 1; col < pView->Grid().GetColCount(); ++col)
    if (pView->Grid().GetValueRowCol(0, col) == "Initial Margin") nMarginCol = col;
  ASSERT_GT(nMarginCol, 0);
  // Painted again until the engine has valued every proposal (a cell without a value shows nothing).
  const auto allPainted = [&] {
    pView->painted.clear();
    pView->Grid().viewport()->repaint();
    for (int nRow = CGridWnd::kHeaderRows; nRow < CGridWnd::kHeaderRows + static_cast<int>(rows.size()); ++nRow) {
      const auto painted = pView->painted.find(std::make_pair(nRow, nMarginCol));
      if (painted == pView->painted.end() || painted->second.isEmpty()) return false;
    }
    return true;
  };
  ASSERT_TRUE(RunUntil(allPainted));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    std::vector<tagTRADE> trades;
    ASSERT_TRUE(Doc().GetPositionTrades((rows[i] + pView->Results().Suffix()).c_str(), trades)) << rows[i];
    ASSERT_EQ(trades.size(), 1u) << rows[i];
    const double dCost = trades[0].nUnits * 100 * trades[0].dPrice;
    EXPECT_GT(dCost, 0.0) << rows[i];
    EXPECT_LE(dCost, 5000.0) << rows[i] << " is sized to the capital";
    const int nRow = CGridWnd::kHeaderRows + static_cast<int>(i);
    EXPECT_EQ(pView->painted[std::make_pair(nRow, nMarginCol)].toStdString(), QString("$%1").arg(dCost, 0, 'f', 3).toStdString()) << rows[i];
  }
}

// Prints to a PDF file on paper of the given width (inches, at 96 pixels an inch) with half-inch
// margins; notes the printable area's size in the device's pixels.
class NarrowPaperJob final : public IGridPrintJob {
 public:
  NarrowPaperJob(QString path, double dWidthInches, QSize* pPrintable)
      : m_path(std::move(path)), m_dWidth(dWidthInches), m_pPrintable(pPrintable) {}
  bool Run(EPrintMode, QWidget*, const std::function<bool(QPagedPaintDevice&)>& print) override {
    QPdfWriter writer(m_path);
    writer.setResolution(96);
    writer.setPageSize(QPageSize(QSizeF(m_dWidth, 8.0), QPageSize::Inch));
    writer.setPageMargins(QMarginsF(0.5, 0.5, 0.5, 0.5), QPageLayout::Inch);
    *m_pPrintable = QSize(writer.width(), writer.height());
    return print(writer);
  }

 private:
  QString m_path;
  double m_dWidth;
  QSize* m_pPrintable;
};

// The texts of the grid's header cells, each joined cell once, without the corner cell that every
// page repeats.
QStringList HeaderTexts(CGridWnd& grid) {
  QStringList texts;
  for (int row = 0; row < CGridWnd::kHeaderRows; ++row)
    for (int col = 1; col < grid.GetColCount(); ++col) {
      const CGridRange cover = grid.GetCoveredRange(row, col);
      if (cover.top == row && cover.left == col) texts << grid.GetValueRowCol(row, col);
    }
  return texts;
}

// Printed on paper narrower than the grid, the results break between columns and never inside the
// columns of one name: every header text is drawn whole, once, within the printable area of one
// page, and nothing is drawn beyond that area. The paper is cut to end just past the first output
// of "Max Gain-Loss", and narrower than the row names and that group together.
TEST_F(LookupView, PrintedResultsKeepEveryHeaderWholeWithinOnePage) {
  CLookupPositionView* pView = Open(Choose({"Call Long"}));
  ASSERT_NE(pView, nullptr);
  ASSERT_TRUE(WaitForEnd(*pView));
  ASSERT_TRUE(RunUntil([&] { return Rows(*pView).size() == 5; }));
  QApplication::processEvents();
  CGridWnd& grid = pView->Grid();
  int nGroup = -1;
  for (int col = 1; col < grid.GetColCount() && nGroup < 0; ++col)
    if (grid.GetValueRowCol(0, col) == "Max Gain-Loss") nGroup = col;
  ASSERT_GT(nGroup, 0);
  const CGridRange group = grid.GetCoveredRange(0, nGroup);
  ASSERT_GT(group.right, group.left) << "a name over two outputs";
  int nGroupLeft = 0;
  for (int col = 0; col < group.left; ++col) nGroupLeft += grid.GetColWidth(col);
  int nGroupWidth = 0;
  for (int col = group.left; col <= group.right; ++col) nGroupWidth += grid.GetColWidth(col);
  const QStringList headers = HeaderTexts(grid);
  ASSERT_TRUE(headers.contains("Max Gain-Loss"));

  const struct {
    int nPrintable;  // pixels across the printable area
    const char* what;
  } kPapers[] = {{nGroupLeft + grid.GetColWidth(group.left) + 4, "ends inside the group"},
                 {grid.GetColWidth(0) + nGroupWidth - 10, "narrower than the row names and the group"}};
  for (const auto& paper : kPapers) {
    SCOPED_TRACE(paper.what);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("results.pdf"));
    QSize printable;
    SetGridPrintJob(std::make_unique<NarrowPaperJob>(path, paper.nPrintable / 96.0 + 1.0, &printable));
    EXPECT_TRUE(pView->RouteCommand(ID_FILE_PRINT));
    SetGridPrintJob(nullptr);
    EXPECT_NEAR(printable.width(), paper.nPrintable, 1);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const std::vector<std::vector<PrintedRun>> pages = PrintedPages(file.readAll());
    ASSERT_GE(pages.size(), 2u) << "the grid is wider than the paper";
    std::map<QString, int> drawn;
    for (std::size_t page = 0; page < pages.size(); ++page) {
      for (const PrintedRun& run : pages[page]) {
        EXPECT_GE(run.left, -0.5) << run.text.toStdString() << " on page " << page + 1;
        EXPECT_LE(run.right, printable.width() + 0.5) << run.text.toStdString() << " on page " << page + 1;
        EXPECT_GE(run.baseline, 0.0) << run.text.toStdString() << " on page " << page + 1;
        EXPECT_LE(run.baseline, printable.height()) << run.text.toStdString() << " on page " << page + 1;
        ++drawn[run.text];
      }
    }
    for (const QString& header : headers) EXPECT_EQ(drawn[header], 1) << header.toStdString();
  }
}

// The results printed to a file land as a save would, from the print dialog, directly and from the
// preview: never through another user's link, and over another user's file as a new file of this
// user's own, with every page the grid lays out on the printer's paper; another user's FIFO or
// dangling link is refused before anything opens it.
TEST_F(LookupView, ResultsPrintedToAFileAreWrittenAsASaveIs) {
  if (const std::string why = ForeignPrintFolder().whyNot; !why.empty()) GTEST_SKIP() << why;
  CLookupPositionView* pView = nullptr;
  int nPages = 0;
  ASSERT_NO_FATAL_FAILURE(OpenResultsToPrint(pView, nPages));
  for (const PrintToFileCase& c : EveryPrintToAFile())
    ExpectPrintedAsASaveWould(c, app_, [&](unsigned command) { return pView->RouteCommand(command); }, nPages);
}

// The results' print dialog, of File > Print and of the preview, refuses a folder this user may not
// write and no name at all while it is up, and stays open for another name.
TEST_F(LookupView, ThePrintDialogRefusesAFolderNotWritableAndNoNameStayingOpen) {
  CLookupPositionView* pView = nullptr;
  int nPages = 0;
  ASSERT_NO_FATAL_FAILURE(OpenResultsToPrint(pView, nPages));
  for (const RefusedNameCase& c : EveryNameThePrintDialogRefuses())
    ExpectRefusedWithTheDialogUp(c, app_, [&](unsigned command) { return pView->RouteCommand(command); }, nPages);
}

TEST_F(LookupView, StopEndsTheSearchAtOnceAndNothingArrivesAfterIt) {
  CLookupPositionView* pView = Open(Choose({"Bull Call Spread", "Bear Put Spread", "Straddle Long", "Strangle Long",
                                           "Iron Butterfly Long", "Box Spread", "Condor Long Call"}));
  ASSERT_NE(pView, nullptr);
  ASSERT_TRUE(pView->IsSearching());
  auto* pStop = pView->findChild<CFlatStopButton*>("stop");
  auto* pLabel = pView->findChild<QLabel*>("progressLabel");
  ASSERT_NE(pStop, nullptr);
  EXPECT_TRUE(pStop->isVisible());
  EXPECT_EQ(pLabel->text(), "Processing Spreadfinder...");
  EXPECT_EQ(pView->Grid().geometry().bottom() + 1, pView->height() - CLookupPositionView::kStripHeight);
  EXPECT_EQ(pStop->geometry(), QRect(pView->width() - 82, pView->height() - 19, 80, 18));
  QTest::mouseClick(pStop, Qt::LeftButton);
  EXPECT_FALSE(pView->IsSearching());
  EXPECT_FALSE(pStop->isVisible());
  EXPECT_EQ(pView->Grid().geometry().bottom() + 1, pView->height());
  EXPECT_TRUE(RunUntil([] { return !CPositionIDKeeper::Instance().IsBusy(); }, std::chrono::seconds(30)));
  const std::size_t nCount = pView->Results().Count();
  RunUntil([] { return false; }, std::chrono::milliseconds(200));
  EXPECT_EQ(pView->Results().Count(), nCount) << "no result arrives after Stop";
  EXPECT_TRUE(app_.Texts().empty());
}

TEST_F(LookupView, SendingAProposalCopiesItUnderItsStrategysFirstFreeName) {
  CLookupPositionView* pView = Open(Choose({"Call Long"}));
  ASSERT_NE(pView, nullptr);
  ASSERT_TRUE(WaitForEnd(*pView));
  ASSERT_TRUE(RunUntil([&] { return Rows(*pView).size() == 5; }));
  const Names rows = Rows(*pView);
  const int nRow = CGridWnd::kHeaderRows + static_cast<int>(std::find(rows.begin(), rows.end(), "Call Long (2)") - rows.begin());
  const tagSPREADFINDERMATCH* pMatch = pView->Results().Find("Call Long (2)" + pView->Results().Suffix());
  ASSERT_NE(pMatch, nullptr);

  // Nothing selected: the user is told to select.
  pView->RouteCommand(ID_SEND_POSITION_TO_CHAINSCOPE);
  EXPECT_EQ(app_.Texts().back(), "Please select position(s) to send them to Chainscope");

  SelectRow(*pView, nRow);
  for (const char* pszExpected : {"Call Long", "Call Long (2)"}) {
    app_.Prompts().QueueAnswer(prompt::IDOK);
    pView->RouteCommand(ID_SEND_POSITION_TO_CHAINSCOPE);
    EXPECT_EQ(app_.Texts().back(), "Would you like to send selected position to Chainscope?");
    std::vector<tagTRADE> trades;
    ASSERT_TRUE(Doc().GetPositionTrades(pszExpected, trades)) << pszExpected;
    ASSERT_EQ(trades.size(), 1u);
    EXPECT_EQ(trades[0].nUnits, pMatch->legs[0].quantity / 100);
    EXPECT_EQ(trades[0].dPrice, pMatch->legs[0].price);
  }
  EXPECT_EQ(Positions(0), (StringArray{"Call Long", "Call Long (2)"}));
  app_.Prompts().QueueAnswer(prompt::IDCANCEL);
  pView->RouteCommand(ID_SEND_POSITION_TO_CHAINSCOPE);
  EXPECT_EQ(Positions(0).size(), 2u) << "Cancel sends nothing";
  EXPECT_EQ(chain_.Value(COLUMN_KIND_OPTION, CChainDocument::OptionName(false, 100), "Asset"), 100.0);
}

TEST_F(LookupView, ASavedViewReopensAndSearchesWithoutADialog) {
  CLookupPositionView* pView = Open(Choose({"Put Long"}, "7000"));
  ASSERT_NE(pView, nullptr);
  ASSERT_TRUE(WaitForEnd(*pView));
  CMemFile state;
  {
    CArchive ar(state, CArchive::store);
    ASSERT_TRUE(pView->SerializeState(ar));
  }
  Doc().CloseTabView(pView, true);
  const std::size_t nTexts = app_.Texts().size();

  state.Seek(0, plat::SeekOrigin::Begin);
  auto* pRestored = dynamic_cast<CLookupPositionView*>(
      Doc().CreateTabView(nullptr, CVelmoraDoc::GetTabViewClass(TAB_KIND_SPREADFINDER), &state, false));
  ASSERT_NE(pRestored, nullptr);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_EQ(pRestored->Criteria().m_nCapital, 7000);
  EXPECT_EQ(pRestored->Criteria().m_vStrategies, Names{"Put Long"});
  EXPECT_EQ(Tabs().tabText(Tabs().count() - 1), "Spreadfinder [Untitled]");
  ASSERT_TRUE(RunUntil([&] { return Rows(*pRestored).size() == 5; }));
  EXPECT_FALSE(pRestored->IsRerunPending());
  EXPECT_EQ(app_.Texts().size(), nTexts) << "no message either";
}

// The first option of the list without a model volatility (the document's own value set to 0): the
// search cannot run, says why, and the new tab is refused.
TEST_F(LookupView, WithoutTheFirstOptionsModelVolatilityTheSearchCannotRunAndTheTabIsRefused) {
  StringArray options;
  ASSERT_TRUE(Doc().GetSymbolList(COLUMN_KIND_OPTION, options, 0, nullptr));
  ASSERT_FALSE(options.empty());
  CValueRecord record;
  ASSERT_TRUE(Doc().GetFieldValue(COLUMN_KIND_OPTION, options.front().c_str(), "Model Volatility", record, 0, true));
  CFieldValue* pVolatility = record.Values().MutableAt(0);
  ASSERT_NE(pVolatility, nullptr);
  pVolatility->SetDouble(0.0);
  Doc().SetFieldValue(COLUMN_KIND_OPTION, options.front().c_str(), "Model Volatility", record, 0);
  chain_.Flush();

  EXPECT_EQ(Doc().InsertSpreadfinder(), nullptr);
  EXPECT_EQ(app_.Texts(), Names{"Spreadfinder cannot run because the symbol has no model volatility."});
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "no dialog opened";
  EXPECT_EQ(Tabs().count(), 1);
}

TEST_F(LookupView, ASearchThatFindsNothingAsksAndCancelClosesATabThatNeverFoundAnything) {
  app_.Prompts().QueueAnswer(prompt::IDCANCEL);
  CLookupPositionView* pView = Open(Choose({"Call Long"}, "1"));
  ASSERT_NE(pView, nullptr);
  ASSERT_TRUE(RunUntil([&] { return Tabs().count() == 1; }));
  EXPECT_EQ(app_.Texts().back(),
            "No positions found matching your criteria. Please change the search criteria and try again");
}

// Other programs reach the tab's commands as its menu stands: the option charts want the
// Chainscope's options section (this main view has none), the proposals cannot be deleted, closed
// or given other columns; the grid view's own entries stay (a Spreadfinder can be inserted), the
// charts' zoom is not the tab's.
TEST_F(LookupView, CommandsFromOtherProgramsStandAsTheTabsMenuCommands) {
  CLookupPositionView* pView = Open(Choose({"Call Long"}));
  ASSERT_NE(pView, nullptr);
  ASSERT_TRUE(WaitForEnd(*pView));
  ASSERT_EQ(CommandViewOf(Doc()), pView) << "the tab is the active view";
  struct Case {
    unsigned value;
    unsigned flags;
  };
  for (const Case& c : {Case{OLECMDID_VM_INSERT_CHART_OPTIONPERFOMANCECHART, OLECMDF_SUPPORTED},
                        Case{OLECMDID_VM_INSERT_CHART_OPTIONCHAINCHART, OLECMDF_SUPPORTED},
                        Case{OLECMDID_VM_FORMAT_DELETEPOSITION, OLECMDF_SUPPORTED},
                        Case{OLECMDID_VM_FORMAT_CLOSEPOSITION, OLECMDF_SUPPORTED},
                        Case{OLECMDID_VM_FORMAT_COLUMNS, OLECMDF_SUPPORTED},
                        Case{OLECMDID_VM_INSERT_SPREADFINDER, OLECMDF_SUPPORTED | OLECMDF_ENABLED},
                        Case{OLECMDID_VM_FORMAT_CHART_ZOOMIN, 0}}) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(QueryCommandStatus(Doc(), c.value), c.flags);
  }
  EXPECT_EQ(ExecCommand(Doc(), OLECMDID_VM_FORMAT_DELETEPOSITION), CommandExecResult::disabled);
}

TEST_F(LookupView, TheContextMenuOffersSendingAndTheChartsThatCanOpen) {
  CTabKindRegistration menuKind{TAB_KIND_SPREADFINDER, CRuntimeClass::Of<MenuReadingView>("MenuReadingView")};
  auto* pView = dynamic_cast<MenuReadingView*>(Open(Choose({"Call Long"})));
  ASSERT_NE(pView, nullptr);
  ASSERT_TRUE(WaitForEnd(*pView));
  ASSERT_TRUE(RunUntil([&] { return Rows(*pView).size() == 5; }));
  QTest::mouseClick(pView->Grid().viewport(), Qt::RightButton, {}, pView->Grid().CellRect(2, 1).center());
  using Item = std::pair<std::string, bool>;
  EXPECT_EQ(pView->shownMenu, (std::vector<Item>{{"Send Position to Chainscope", true},
                                                 {"-", false},
                                                 {"Insert Chart", true},
                                                 {"  Option Performance Chart...", false},
                                                 {"  Option Chain Chart...", false},
                                                 {"  Underlying Price Chart...", false},
                                                 {"  Position Performance Chart...", false},
                                                 {"  3D Position Performance Chart...", false},
                                                 {"  3D Volatility Chart...", false}}));
  for (const unsigned nId : {ID_DELETE_POSITION, ID_CLOSE_POSITION, ID_FORMAT_INDICATOR_COLUMNS}) {
    CCmdUI ui(nId);
    pView->RouteUpdate(ui);
    EXPECT_EQ(ui.Enabled(), false) << nId;
  }
}

}  // namespace

namespace {

// A document whose asset has no last price (no engine at all): the search cannot run.
// The Chainscope as the document's first tab, beside the Spreadfinder.
class LookupBesideChainscope : public LookupView {
 protected:
  LookupBesideChainscope() { firstTab_ = [] { return new CGridView; }; }

  CSingleGridView* OptionsView() {
    for (QWidget* widget : main_->findChildren<QWidget*>())
      if (auto* view = dynamic_cast<CSingleGridView*>(widget); view != nullptr && view->GetSectionName() == "Options")
        return view;
    return nullptr;
  }
  static int ColumnOf(CGridWnd& grid, const std::string& name) {
    for (int col = 1; col < grid.GetColCount(); ++col)
      if (grid.GetValueRowCol(0, col).toStdString() == name) return col;
    return -1;
  }
};

// The Options grid scrolled sideways, a proposal sent from the Spreadfinder: back on the Chainscope,
// the new position's Units and Price cells are in view beside the row names, not scrolled off.
TEST_F(LookupBesideChainscope, APositionSentWhileTheOptionsGridIsScrolledShowsItsColumns) {
  Doc().SetColumns(COLUMN_KIND_OPTION, {"Option Description", "Symbol", "Last", "Bid", "Ask", "Volume", "Open Interest",
                                        "Theoretical Value", "Delta", "Gamma", "Theta", "Vega", "Strike"});
  ASSERT_TRUE(Doc().AddPositionByName("Pos1", 0));
  ASSERT_GE(Doc().AddTrade("Pos1", CChainDocument::OptionName(false, 100).c_str(), 1, 2.5, true, chain_.Today()), 0);
  CSingleGridView* options = OptionsView();
  ASSERT_NE(options, nullptr);
  CGridWnd& grid = options->Grid();
  ASSERT_TRUE(RunUntil([&] { return ColumnOf(grid, "Pos1") == 1 && grid.GetRowCount() > CGridWnd::kHeaderRows; }));
  QScrollBar* bar = grid.horizontalScrollBar();
  ASSERT_GT(bar->maximum(), 2) << "the options grid is wide enough to scroll";
  bar->setValue(bar->maximum());
  ASSERT_GT(grid.GetLeftCol(), 3);

  CLookupPositionView* pView = Open(Choose({"Call Long"}));
  ASSERT_NE(pView, nullptr);
  ASSERT_TRUE(WaitForEnd(*pView));
  ASSERT_TRUE(RunUntil([&] { return !Rows(*pView).empty(); }));
  SelectRow(*pView, CGridWnd::kHeaderRows);
  app_.Prompts().QueueAnswer(prompt::IDOK);
  pView->RouteCommand(ID_SEND_POSITION_TO_CHAINSCOPE);
  ASSERT_EQ(Positions(0).size(), 2u);
  const std::string sent = Positions(0)[0] == "Pos1" ? Positions(0)[1] : Positions(0)[0];

  QTest::mouseClick(Tabs().tabBar(), Qt::LeftButton, {}, Tabs().tabBar()->tabRect(0).center());
  ASSERT_TRUE(RunUntil([&] { return options->isVisible() && ColumnOf(grid, sent) >= 1; }));
  QApplication::processEvents();
  grid.repaint();
  const int col = ColumnOf(grid, sent);
  const QRect shown = grid.viewport()->rect();
  for (const int c : {col, col + 1}) {
    SCOPED_TRACE(grid.GetValueRowCol(1, c).toStdString());
    const QRect cell = grid.CellRect(CGridWnd::kHeaderRows, c);
    EXPECT_FALSE(cell.isEmpty()) << sent << " at column " << c << ", the grid starts at " << grid.GetLeftCol();
    EXPECT_TRUE(shown.contains(cell)) << "off the viewport";
    EXPECT_GE(cell.left(), grid.CellRect(CGridWnd::kHeaderRows, 0).right()) << "behind the row names";
  }
}

TEST(LookupViewWithoutPrices, TheSearchCannotRunAndTheTabIsRefused) {
  testmodal::PromptingApplication app;
  CTabKindRegistration kind{TAB_KIND_SPREADFINDER, LookupPositionViewClass()};
  CVelmoraDoc doc{nullptr, std::make_unique<StillTimer>()};
  auto frame = std::make_unique<CMDIChildFrame>();
  auto* pMain = new CVelmoraView([] { return new CView; });
  frame->SetView(pMain);
  pMain->SetDocument(&doc);
  pMain->OnInitialUpdate();
  EXPECT_EQ(doc.InsertSpreadfinder(), nullptr);
  EXPECT_EQ(app.Texts(), Names{"Spreadfinder cannot run because the symbol has no last value."});
  EXPECT_EQ(pMain->TabCtrl().count(), 1);
}

}  // namespace
