#pragma once
// Grid views of a document on the real engine, fed by the fake data source: the underlying "XYZ"
// with two expirations of calls and puts at 95, 100 and 105 (or the strikes a test gives), and positions added as the user would.
// Each view is a small subclass of the single-grid view for its kind, shown offscreen; its context
// menu is read instead of shown, and commands sent to the main window are noted there.

#include <gtest/gtest.h>

#include <QMenu>
#include <QTest>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "uikit/docview/MDIFrame.h"
#include "app/document/VelmoraDoc.h"
#include "uikit/grid/SingleGridWnd.h"
#include "app/gridview/SingleGridView.h"
#include "tests/uikit/dialog/ModalDriver.h"
#include "tests/charts/support/ChainDocument.h"

// A menu item as the user sees it: its text and whether it can be chosen ("-" for a separator).
struct MenuItem {
  std::string text;
  bool enabled;
  bool operator==(const MenuItem&) const = default;
};

class TestGridView final : public CSingleGridView {
 public:
  TestGridView(int nKind, std::string section) : CSingleGridView(nKind), m_section(std::move(section)) {}
  std::string GetSectionName() override { return m_section; }
  std::vector<MenuItem> shownMenu;

 protected:
  void ExecContextMenu(QMenu& menu, const QPoint&) override { Read(menu, ""); }

 private:
  void Read(QMenu& menu, const std::string& prefix) {
    for (QAction* action : menu.actions()) {
      if (action->isSeparator()) {
        shownMenu.push_back({prefix + "-", false});
      } else if (action->menu() != nullptr) {
        shownMenu.push_back({prefix + action->text().toStdString() + " >", action->isEnabled()});
        Read(*action->menu(), prefix + "  ");
      } else {
        shownMenu.push_back({prefix + action->text().toStdString(), action->isEnabled()});
      }
    }
  }
  std::string m_section;
};

// The main window: commands sent to it are noted.
class NotingFrame final : public CMDIFrame {
 public:
  explicit NotingFrame(std::vector<unsigned> ids) {
    for (const unsigned id : ids) OnCommand(id, [this, id] { routed.push_back(id); });
  }
  std::vector<unsigned> routed;
};

class GridViewFixture : public ::testing::Test {
 protected:
  static constexpr int kAsset = 1, kOptions = 2, kPositions = 3;

  GridViewFixture() : GridViewFixture({95, 100, 105}) {}
  explicit GridViewFixture(std::vector<int> strikes) : chain_(std::move(strikes), 2) {}

  void SetUp() override {
    ASSERT_TRUE(chain_.Build()) << chain_.Error();
    Doc().SetDecimalDigits(2);
    // A new asset comes with an empty first position; the tests make the positions they need.
    Doc().RemovePositionByName("Pos1");
  }
  void TearDown() override { views_.clear(); }

  CVelmoraDoc& Doc() { return chain_.Doc(); }

  TestGridView& MakeView(int nKind, const std::string& section, const StringArray& columns) {
    Doc().SetColumns(nKind, columns);
    auto view = std::make_unique<TestGridView>(nKind, section);
    view->SetDocument(&Doc());
    view->resize(900, 360);
    view->OnInitialUpdate();
    view->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    views_.push_back(std::move(view));
    return *views_.back();
  }

  // Runs the event loop until the condition holds (engine events reach the views on a timer).
  template <typename Condition>
  static bool WaitFor(Condition condition) {
    return CSweepRunner::WaitUntil(condition);
  }
  void AddPosition(const char* pszName, const std::string& symbol, int nUnits) {
    ASSERT_TRUE(Doc().AddPositionByName(pszName, 0));
    ASSERT_GE(Doc().AddTrade(pszName, symbol.c_str(), std::abs(nUnits), 2.5, nUnits > 0, chain_.Today()), 0);
  }

  static QWidget* Viewport(TestGridView& view) { return view.Grid().viewport(); }
  static QPoint Center(TestGridView& view, int row, int col) { return view.Grid().CellRect(row, col).center(); }
  static std::string Text(TestGridView& view, int row, int col) {
    return view.Grid().GetValueRowCol(row, col).toStdString();
  }
  // The grid column whose row-0 header reads name, or -1.
  static int ColumnOf(TestGridView& view, const std::string& name) {
    for (int col = 1; col < view.Grid().GetColCount(); ++col)
      if (Text(view, 0, col) == name) return col;
    return -1;
  }
  static int RowOf(TestGridView& view, const std::string& symbol) {
    for (int row = 2; row < view.Grid().GetRowCount(); ++row)
      if (Text(view, row, 0) == symbol) return row;
    return -1;
  }

  testmodal::PromptingApplication app_;
  CChainDocument chain_;
  std::vector<std::unique_ptr<TestGridView>> views_;
};
