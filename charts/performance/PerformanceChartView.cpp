// What the option and position performance charts share: the sweep axes and the parameter grid.

#include "charts/performance/PerformanceChartView.h"

#include <QString>

#include "charts/performance/RealValues.h"

// The three X name and unit lists are indexed by kPrice, kDays and kVolatility.
CPerformanceChartView::CPerformanceChartView(std::vector<std::string> columns) : m_columns(std::move(columns)) {
  m_xNamesShort = {"Und. Price", "Days to Exp.", "Volatility"};
  m_xNamesLong = {"Underlying Price", "Days To Expiration", "Volatility"};
  m_xUnits = {"Points", "Days", "%"};
}

// Turns GetWhatIfValue's flag and out-parameter into an optional: empty when the item has no
// what-if value for that parameter.
std::optional<double> CPerformanceChartView::WhatIf(const std::string& item, int nParameter) {
  double dValue = 0.0;
  if (!GetWhatIfValue(item, nParameter, dValue)) return std::nullopt;
  return dValue;
}

// Does nothing without a grid. A value is scaled by its axis's XUnitScale before formatting, and
// an empty one writes empty text into column 2, the "Real" column.
void CPerformanceChartView::SetRealCell(int nParameter, const std::optional<double>& value) {
  CNotifyGridWnd* pGrid = ParameterGrid();
  if (pGrid == nullptr) return;
  const std::string text = value ? RealValueText(*value * XUnitScale(nParameter)) : std::string();
  pGrid->SetValueRowCol(GridRow(nParameter), 2, QString::fromStdString(text));
}

bool CPerformanceChartView::CreateDataSource(const std::string& item, const std::string&, int nFlag, int nY, int nX) {
  // A bad Y index or a missing document fails here, so the derived Create methods may dereference
  // GetDocument without a check.
  if (nY < 0 || nY >= static_cast<int>(m_columns.size()) || GetDocument() == nullptr) return false;
  const char* pszColumn = m_columns[static_cast<std::size_t>(nY)].c_str();
  switch (nX) {
    case kPrice:
      return CreatePriceSource(item, pszColumn, nFlag, nY);
    case kDays:
      return CreateDaysSource(item, pszColumn, nFlag);
    case kVolatility:
      return CreateVolatilitySource(item, pszColumn, nFlag);
    default:
      // An X index outside the three axes makes no source but does not count as a failure.
      return true;
  }
}
