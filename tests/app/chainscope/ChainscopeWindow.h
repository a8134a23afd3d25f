#pragma once
// A document's real window around the Chainscope: a child frame with the document's tabbed view,
// whose first tab is the Chainscope view with its three sections, on the real engine fed by the fake
// data source (the underlying "XYZ" at 100, one expiration with a call and a put at five strikes).
// The document starts without positions; the tests add what they need as the user would.

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/chainscope/ChainscopeView.h"
#include "app/chainscope/MultipleOptionsView.h"
#include "uikit/splitter/SplitterWndEx.h"
#include "app/chainscope/PositionsView.h"
#include "uikit/docview/CmdUI.h"
#include "app/document/VelmoraDoc.h"
#include "app/frame/ChildFrame.h"
#include "uikit/grid/MultipleGridWnd.h"
#include "uikit/grid/SingleGridWnd.h"
#include "app/gridview/SingleGridView.h"
#include "app/mainview/VelmoraView.h"
#include "tests/uikit/dialog/ModalDriver.h"
#include "tests/charts/support/ChainDocument.h"

class ChainscopeWindow : public ::testing::Test {
 protected:
  static constexpr int kAsset = 1, kOptions = 2, kPositions = 3;

  void SetUp() override {
    ASSERT_TRUE(chain_.Build()) << chain_.Error();
    Doc().SetDecimalDigits(2);
    Doc().RemovePositionByName("Pos1");
    Doc().SetColumns(kAsset, {"Last", "Bid"});
    Doc().SetColumns(kOptions, {"Last", "Delta"});
    Doc().SetColumns(kPositions, {"Position ID", "Gross P&L"});
  }
  void TearDown() override { frame_.reset(); }

  // The document's window with its Chainscope tab.
  void Open() {
    frame_ = std::make_unique<CChildFrame>();
    main_ = new CVelmoraView([this] { return chainscope_ = new CGridView; });
    frame_->SetView(main_);
    main_->SetDocument(&Doc());
    main_->OnInitialUpdate();
    frame_->resize(1100, 760);
    frame_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame_.get()));
  }

  CVelmoraDoc& Doc() { return chain_.Doc(); }
  CSplitterWndEx& Splitter() { return chainscope_->Splitter(); }
  CSingleGridView& Single(int nKind) { return *dynamic_cast<CSingleGridView*>(chainscope_->GetSectionView(nKind)); }
  CPositionsView& Positions() { return *dynamic_cast<CPositionsView*>(chainscope_->GetSectionView(kPositions)); }
  CMultipleOptionsView* Mirror() { return dynamic_cast<CMultipleOptionsView*>(chainscope_->GetSectionView(kOptions)); }

  // A command as the menu sends it: through the window's active view.
  void Command(unsigned id) { frame_->RouteCommand(id); }
  // The check mark the menu shows for a command: 1, 0, or -1 when none was set.
  int Check(unsigned id) {
    CCmdUI ui(id);
    frame_->RouteUpdate(ui);
    return ui.Checked().value_or(-1);
  }

  template <typename Condition>
  static bool WaitFor(Condition condition) {
    return CSweepRunner::WaitUntil(condition);
  }
  void AddPosition(const char* pszName, const std::string& symbol, int nUnits, double dPrice = 2.5) {
    ASSERT_TRUE(Doc().AddPositionByName(pszName, 0));
    ASSERT_GE(Doc().AddTrade(pszName, symbol.c_str(), std::abs(nUnits), dPrice, nUnits > 0, chain_.Today()), 0);
  }
  static std::string Text(const CGridWnd& grid, int row, int col) { return grid.GetValueRowCol(row, col).toStdString(); }
  static int RowOf(const CGridWnd& grid, const std::string& symbol) {
    for (int row = 2; row < grid.GetRowCount(); ++row)
      if (Text(grid, row, 0) == symbol) return row;
    return -1;
  }
  static int ColumnOf(const CGridWnd& grid, const std::string& name, const std::string& output = {}) {
    for (int col = 1; col < grid.GetColCount(); ++col)
      if (Text(grid, 0, col) == name && (output.empty() || Text(grid, 1, col) == output)) return col;
    return -1;
  }
  // The text a grid shows in a cell, as it paints it.
  static std::string Shown(CGridWnd& grid, int row, int col) {
    grid.viewport()->repaint();
    return grid.ComposeStyle(row, col).Text().toStdString();
  }
  // Whether the cell shows a value the engine delivered: until then it is empty or shows "-".
  static bool ShowsValue(CGridWnd& grid, int row, int col) {
    const std::string text = Shown(grid, row, col);
    return !text.empty() && text != "-";
  }

  testmodal::PromptingApplication app_;
  CChainDocument chain_{{90, 95, 100, 105, 110}, 1};
  std::unique_ptr<CChildFrame> frame_;
  CVelmoraView* main_ = nullptr;
  CGridView* chainscope_ = nullptr;
};
