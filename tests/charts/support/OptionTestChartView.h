#pragma once
// A 2D chart of options over the underlying's price, for tests that open one as a tab of a document
// (registered under a tab kind with CRuntimeClass::Of<OptionTestChartView>). Its data window's shown
// state is kept under a name of its own in the profile.

#include <string>

#include "charts/view2d/CommonChartView.h"
#include "columns/base/ColumnKinds.h"

class OptionTestChartView final : public CCommonChartView {
 public:
  OptionTestChartView() {
    m_xNamesShort = {"Und. Price"};
    m_valueNames = {"Option Price"};
    m_xNamesLong = {"Underlying Price"};
    m_strTitle = "Test";
    m_nItemKind = COLUMN_KIND_OPTION;
  }
  std::string GetChartName() const override { return "Option Test Chart"; }
};
