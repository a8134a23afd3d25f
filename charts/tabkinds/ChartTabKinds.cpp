/*
 * Enters three tab kinds in the single tab kind table, each paired with the runtime class of its
 * chart view and that view's class name: option performance, option chain and position
 * performance.
 */
#include "charts/tabkinds/ChartTabKinds.h"

#include "app/document/TabKindTable.h"
#include "charts/chainchart/OptionChartView.h"
#include "charts/performance/OptionChartView2.h"
#include "charts/performance/PositionChartView.h"

void Register2DChartViews() {
  CTabKindTable& table = CTabKindTable::Instance();
  table.Register(TAB_KIND_OPTION_PERFORMANCE, CRuntimeClass::Of<COptionChartView2>(COptionChartView2::kClassName));
  table.Register(TAB_KIND_OPTION_CHAIN, CRuntimeClass::Of<COptionChartView>(COptionChartView::kClassName));
  table.Register(TAB_KIND_POSITION_PERFORMANCE,
                 CRuntimeClass::Of<CPositionChartView>(CPositionChartView::kClassName));
}
