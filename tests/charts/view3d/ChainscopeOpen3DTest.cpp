// A 3D position tab opened as a trader opens it: a position picked in the Chainscope's positions
// grid, "3D Position Performance" chosen, the Data Source page shows that position checked and OK
// plots it, under the grid's owner key, with the recording chart control; the commands other
// programs send the open tab.

#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>
#include <map>

#include "app/automation/AutomationNames.h"
#include "app/automation/DocumentCommandTarget.h"
#include "uikit/docview/OleCommands.h"
#include "app/document/TabKindTable.h"
#include "app/document/CommandIds.h"
#include "charts/view3d/3DPositionChartView.h"
#include "tests/app/chainscope/ChainscopeWindow.h"
#include "tests/charts/support/PositionLegs.h"
#include "tests/charts/support/RecordingChartControl.h"

namespace {

const std::vector<TestLeg> kLegs = {
    {"XYZ QQC100", true, false, 100, 2, 5.0, true},
    {"XYZ QQP95", true, true, 95, 1, 2.0, false},
    {"XYZ", false, false, 0, 100, 99.0, true},
};

class Chainscope3D : public ChainscopeWindow {};

TEST_F(Chainscope3D, APositionPickedInThePositionsGridOpensItsSurface) {
  RecordingChartControl* pControl = nullptr;
  CCommon3DChartView::SetControlFactory(RecordingChartControl::Factory3D(nullptr, &pControl));
  CTabKindRegistration kind(TAB_KIND_3D_POSITION, CRuntimeClass::Of<C3DPositionChartView>("C3DPositionChartView"));
  ASSERT_TRUE(AddLegsPosition(Doc(), "Spread", kLegs, chain_.Today()));
  Open();
  CGridWnd& positions = Positions().Grid();
  ASSERT_TRUE(WaitFor([&] { return RowOf(positions, "Spread") >= 0; }));
  const int nRow = RowOf(positions, "Spread");
  QTest::mouseClick(positions.viewport(), Qt::LeftButton, {}, positions.CellRect(nRow, 1).center());
  ASSERT_EQ(frame_->GetActiveView(), &Positions());

  testmodal::RunModal([&] { return Command(ID_INSERT_CHART_3D_POSITION_PERFORMANCE), 0; }, [&](QDialog& sheet) {
    auto* pList = sheet.findChild<QListWidget*>();
    ASSERT_NE(pList, nullptr);
    const auto found = pList->findItems(QStringLiteral("Spread"), Qt::MatchContains);
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found.front()->checkState(), Qt::Checked) << "the position picked in the grid";
    sheet.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
  });
  auto* pView = dynamic_cast<C3DPositionChartView*>(frame_->GetActiveView());
  ASSERT_NE(pView, nullptr);
  EXPECT_EQ(pView->ItemKey().View(), "Spread");
  EXPECT_EQ(pView->OwnerKey(), Positions().GetOwnerKey());
  ASSERT_TRUE(WaitFor([&] { return pView->PendingCount() == 0 && pView->State() == CCommon3DChartView::kShown; }));
  // X "Und. Price" at 100: from 1 to 200 by 0.05 x 199 = 9.95, first point 10.95; Z "Exp. Date": day 1,
  // whose first point is the grid's first corner.
  ASSERT_EQ(pControl->Series().size(), 1u);
  const RecordedSurfacePoint& corner = pControl->Series().front().surfacePoints.front();
  EXPECT_NEAR(corner.x, 10.95, 1e-9);
  EXPECT_EQ(corner.z, 1.0);
  Doc().CloseChartTabs();
  QCoreApplication::processEvents();
  CCommon3DChartView::SetControlFactory({});
}

// Other programs reach the 3D tab's commands as its menu stands: the charts whose screens came with
// the program (here only the 3D position chart; the underlying price chart has no command), the zoom
// as the zoom allows it (a new chart at its default zoom cannot be reset, zoomed in it can) and
// Properties; the Chainscope's and the grid views' values are not the tab's.
TEST_F(Chainscope3D, CommandsFromOtherProgramsStandAsTheTabsMenuCommands) {
  CCommon3DChartView::SetControlFactory(RecordingChartControl::Factory3D(nullptr, nullptr));
  CTabKindRegistration kind(TAB_KIND_3D_POSITION, CRuntimeClass::Of<C3DPositionChartView>("C3DPositionChartView"));
  ASSERT_TRUE(AddLegsPosition(Doc(), "Spread", kLegs, chain_.Today()));
  Open();
  CGridWnd& positions = Positions().Grid();
  ASSERT_TRUE(WaitFor([&] { return RowOf(positions, "Spread") >= 0; }));
  QTest::mouseClick(positions.viewport(), Qt::LeftButton, {}, positions.CellRect(RowOf(positions, "Spread"), 1).center());
  CommandExecResult opened = CommandExecResult::notSupported;
  testmodal::RunModal(
      [&] { return opened = ExecCommand(Doc(), OLECMDID_VM_INSERT_CHART_3DPOSITIONPERFOMANCE), 0; },
      [&](QDialog& sheet) { sheet.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click(); });
  EXPECT_EQ(opened, CommandExecResult::done) << "the positions section lets other programs open the chart";
  auto* pView = dynamic_cast<C3DPositionChartView*>(frame_->GetActiveView());
  ASSERT_NE(pView, nullptr);
  ASSERT_EQ(CommandViewOf(Doc()), pView);
  constexpr unsigned kListed = OLECMDF_SUPPORTED, kEnabled = OLECMDF_SUPPORTED | OLECMDF_ENABLED;
  std::map<unsigned, unsigned> expected;
  for (unsigned value = kFirstOleCommand; value <= kLastOleCommand; ++value) expected[value] = 0;
  for (const unsigned value : {9u, 12u, 13u, 14u, 15u, 17u, 26u}) expected[value] = kListed;
  for (const unsigned value : {16u, 24u, 25u, 27u}) expected[value] = kEnabled;
  for (const auto& [value, flags] : expected) EXPECT_EQ(QueryCommandStatus(Doc(), value), flags) << value;

  EXPECT_EQ(ExecCommand(Doc(), OLECMDID_VM_FORMAT_CHART_ZOOMIN), CommandExecResult::done);
  EXPECT_EQ(QueryCommandStatus(Doc(), OLECMDID_VM_FORMAT_CHART_ZOOMACTUAL), kEnabled) << "zoomed in, it can be reset";
  EXPECT_EQ(ExecCommand(Doc(), OLECMDID_VM_FORMAT_CHART_ZOOMACTUAL), CommandExecResult::done);
  EXPECT_EQ(QueryCommandStatus(Doc(), OLECMDID_VM_FORMAT_CHART_ZOOMACTUAL), kListed);
  Doc().CloseChartTabs();
  QCoreApplication::processEvents();
  CCommon3DChartView::SetControlFactory({});
}

}  // namespace
