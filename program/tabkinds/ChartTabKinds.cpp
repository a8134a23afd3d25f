// The chart and Spreadfinder views entered in the tab kind table.

#include "program/tabkinds/ChartTabKinds.h"

#include "app/document/TabKindTable.h"
#include "app/spreadfinder/LookupPositionView.h"
#include "charts/chainchart/OptionChartView.h"
#include "charts/performance/OptionChartView2.h"
#include "charts/performance/PositionChartView.h"
#include "charts/view3d/3DPositionChartView.h"
#include "charts/view3d/3DVolatilityChartView.h"

// Each call binds a tab kind to its view's runtime class in the one shared table; the kind numbers
// are those the header lists.
void Register2DChartViews() {
  CTabKindTable& table = CTabKindTable::Instance();
  // The class names come from each view's kClassName constant.
  table.Register(TAB_KIND_OPTION_PERFORMANCE, CRuntimeClass::Of<COptionChartView2>(COptionChartView2::kClassName));
  table.Register(TAB_KIND_OPTION_CHAIN, CRuntimeClass::Of<COptionChartView>(COptionChartView::kClassName));
  table.Register(TAB_KIND_POSITION_PERFORMANCE,
                 CRuntimeClass::Of<CPositionChartView>(CPositionChartView::kClassName));
}

void Register3DChartViews() {
  CTabKindTable& table = CTabKindTable::Instance();
  // The 3D views are named by literal strings, not by a constant of their class.
  table.Register(TAB_KIND_3D_POSITION, CRuntimeClass::Of<C3DPositionChartView>("C3DPositionChartView"));
  table.Register(TAB_KIND_3D_VOLATILITY, CRuntimeClass::Of<C3DVolatilityChartView>("C3DVolatilityChartView"));
}

// The Spreadfinder's runtime class comes from LookupPositionViewClass, not from CRuntimeClass::Of.
void RegisterLookupPositionView() { CTabKindTable::Instance().Register(TAB_KIND_SPREADFINDER, LookupPositionViewClass()); }
