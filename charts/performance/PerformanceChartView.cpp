#include "charts/performance/PerformanceChartView.h"

#include <QString>

CPerformanceChartView::CPerformanceChartView() {
  m_xNamesShort = {"Und. Price", "Days to Exp.", "Volatility"};
  m_xNamesLong = {"Underlying Price", "Days To Expiration", "Volatility"};
  m_xUnits = {"Points", "Days", "%"};
}

std::optional<double> CPerformanceChartView::WhatIf(const std::string& item, int nParameter) {
  double dValue = 0.0;
  if (!GetWhatIfValue(item, nParameter, dValue)) return std::nullopt;
  return dValue;
}

void CPerformanceChartView::SetRealCell(int nParameter, const std::string& text) {
  if (CNotifyGridWnd* pGrid = ParameterGrid()) pGrid->SetValueRowCol(GridRow(nParameter), 2, QString::fromStdString(text));
}

const char* CPerformanceChartView::ColumnOf(const char* const* columns, int nCount, int nY) {
  return nY >= 0 && nY < nCount ? columns[nY] : nullptr;
}
