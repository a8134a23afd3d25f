#pragma once
// The tab kinds a saved document reopens beside its Chainscope in the program-window tests: the
// position chart, the two 3D surfaces and the Spreadfinder result, registered while the holder lives.

#include "app/document/TabKindTable.h"
#include "app/spreadfinder/LookupPositionView.h"
#include "charts/performance/PositionChartView.h"
#include "charts/view3d/3DPositionChartView.h"
#include "charts/view3d/3DVolatilityChartView.h"

struct SavedTabKinds {
  CTabKindRegistration positionChart{TAB_KIND_POSITION_PERFORMANCE,
                                     CRuntimeClass::Of<CPositionChartView>(CPositionChartView::kClassName)};
  CTabKindRegistration positionSurface{TAB_KIND_3D_POSITION,
                                       CRuntimeClass::Of<C3DPositionChartView>("C3DPositionChartView")};
  CTabKindRegistration volatilitySurface{TAB_KIND_3D_VOLATILITY,
                                         CRuntimeClass::Of<C3DVolatilityChartView>("C3DVolatilityChartView")};
  CTabKindRegistration spreadfinder{TAB_KIND_SPREADFINDER, LookupPositionViewClass()};
};
