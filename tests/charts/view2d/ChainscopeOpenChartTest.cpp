// A 2D chart opened as a trader opens it: an option picked in the Chainscope's options grid, the
// chart command chosen; the Data Source page shows that option checked and OK keeps the chart with
// it as its item, under the grid's owner key.

#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>

#include "app/document/TabKindTable.h"
#include "app/document/CommandIds.h"
#include "tests/app/chainscope/ChainscopeWindow.h"
#include "tests/charts/support/OptionTestChartView.h"

namespace {

class ChainscopeChart : public ChainscopeWindow {};

TEST_F(ChainscopeChart, AnOptionPickedInTheOptionsGridIsCheckedOnTheNewChartsDataSourcePage) {
  CTabKindRegistration kind(TAB_KIND_OPTION_PERFORMANCE, CRuntimeClass::Of<OptionTestChartView>("OptionTestChartView"));
  Open();
  CSingleGridView& options = Single(kOptions);
  CGridWnd& grid = options.Grid();
  const std::string picked = CChainDocument::OptionName(false, 100);
  ASSERT_TRUE(WaitFor([&] { return RowOf(grid, picked) >= 0; }));
  QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.CellRect(RowOf(grid, picked), 1).center());
  ASSERT_EQ(frame_->GetActiveView(), &options);

  testmodal::RunModal([&] { return Command(ID_INSERT_CHART_OPTION_PERFORMANCE), 0; }, [&](QDialog& sheet) {
    auto* pList = sheet.findChild<QListWidget*>();
    ASSERT_NE(pList, nullptr);
    int nChecked = 0;
    for (int i = 0; i < pList->count(); ++i) {
      if (pList->item(i)->checkState() != Qt::Checked) continue;
      ++nChecked;
      EXPECT_TRUE(pList->item(i)->text().startsWith(QString::fromStdString("  " + picked)));
    }
    EXPECT_EQ(nChecked, 1) << "the option picked in the grid, and only it";
    sheet.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
  });
  auto* pView = dynamic_cast<OptionTestChartView*>(frame_->GetActiveView());
  ASSERT_NE(pView, nullptr);
  EXPECT_EQ(pView->Items(), StringArray{picked});
  EXPECT_EQ(pView->SourceOwnerKey(), options.GetOwnerKey());
  Doc().CloseChartTabs();
  QCoreApplication::processEvents();
}

}  // namespace
