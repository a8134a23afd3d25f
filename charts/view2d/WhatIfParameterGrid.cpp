// The what-if parameter grid at the chart's left: one row per X quantity, the "What if" value the
// user typed for the selected series beside the "Real" one, both in the unit the quantity's axis
// names, and the values it keeps per series as the engine takes them.

#include "charts/view2d/CommonChartView.h"

#include <QComboBox>
#include <QLineEdit>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "charts/chartview/ChartText.h"
#include "uikit/docview/Application.h"

namespace {

// Background for the whole "Real" column (column 2), which InitGrid also makes static so it cannot
// be edited.
const QColor kRealColumnBackground(230, 230, 240);

// A number typed with a decimal point or comma, whole and finite; false otherwise.
bool ParseNumber(QString text, double& dValue) {
  // A comma becomes a point, so "1,5" and "1.5" both reach strtod as the same text and give 1.5.
  text.replace(QLatin1Char(','), QLatin1Char('.'));
  const std::string bytes = text.trimmed().toStdString();
  if (bytes.empty()) return false;
  char* pEnd = nullptr;
  dValue = std::strtod(bytes.c_str(), &pEnd);
  // The number must use up every byte, so "12abc" fails, and it must be finite, so "inf", "nan"
  // and overflowing text such as "1e400" fail too.
  return pEnd == bytes.c_str() + bytes.size() && std::isfinite(dValue);
}

// Twelve significant digits hide binary tails left after unit scaling, e.g. 3.3000000000000003
// shows as 3.3.
QString WhatIfText(double dValue) { return QString::number(dValue, 'g', 12); }


}  // namespace

// The two styles come from the current palette; FillParameterGrid copies one of them into every
// What-if cell, the read-only one when a what-if series is selected.
void CCommonChartView::InitGrid() {
  m_readOnlyStyle.SetBackColor(palette().color(QPalette::Button))
      .SetTextColor(palette().color(QPalette::Disabled, QPalette::Text))
      .SetControl(EGridControl::Static);
  m_editableStyle.SetBackColor(palette().color(QPalette::Base))
      .SetTextColor(palette().color(QPalette::Text))
      .SetControl(EGridControl::Edit);
  const int nParameters = static_cast<int>(m_xNamesShort.size());
  m_pGrid->SetEditCharacters(QString::fromLatin1(kEditCharacters));
  // There is one row per short X name, placed after CGridWnd::kHeaderRows header rows, so
  // parameter i sits at row kHeaderRows + i.
  m_pGrid->SetRowCount(CGridWnd::kHeaderRows + nParameters);
  // Column 0 holds the names, column 1 the "What if" values and column 2 the "Real" values.
  m_pGrid->SetColCount(3);
  m_pGrid->SetRowHeight(0, 0);  // one header row is enough
  QFont font(QStringLiteral("Tahoma"));
  font.setPointSize(8);
  m_pGrid->StandardStyle().SetFont(font);
  // The column titles go in row 1, under the zero-height row 0.
  m_pGrid->SetValueRowCol(1, 1, QStringLiteral("What if"));
  m_pGrid->SetValueRowCol(1, 2, QStringLiteral("Real"));
  CGridStyle real;
  real.SetControl(EGridControl::Static).SetBackColor(kRealColumnBackground);
  m_pGrid->SetColStyle(2, real);
  for (int i = 0; i < nParameters; ++i) m_pGrid->SetValueRowCol(GridRow(i), 0, QText(m_xNamesShort[static_cast<std::size_t>(i)]));
}

// --- what-if values ---

bool CCommonChartView::ClearWhatIfValue(const std::string& series, int nParameter) {
  const auto found = m_whatIf.find(series);
  // Returns false when the series has no values or none for this parameter, so nothing changed.
  if (found == m_whatIf.end() || found->second.erase(nParameter) == 0) return false;
  // A series whose last value is cleared is removed, so GetWhatIfCount reports 0 for it instead of
  // keeping an empty map.
  if (found->second.empty()) m_whatIf.erase(found);
  return true;
}

int CCommonChartView::GetWhatIfCount(const std::string& series) {
  const auto found = m_whatIf.find(series);
  return found == m_whatIf.end() ? 0 : static_cast<int>(found->second.size());
}

bool CCommonChartView::SetWhatIfValue(const std::string& series, int nParameter, double dValue) {
  // operator[] creates the series' map on its first value.
  std::map<int, double>& values = m_whatIf[series];
  const auto found = values.find(nParameter);
  // Storing an equal value reports no change, so OnWhatIfEdit refills the grid instead of
  // replotting.
  if (found != values.end() && found->second == dValue) return false;
  values[nParameter] = dValue;
  return true;
}

bool CCommonChartView::GetWhatIfValue(const std::string& series, int nParameter, double& dValue) {
  const auto found = m_whatIf.find(series);
  if (found == m_whatIf.end()) return false;
  const auto value = found->second.find(nParameter);
  if (value == found->second.end()) return false;
  dValue = value->second;
  return true;
}

bool CCommonChartView::FillParameterGrid(int, int) {
  if (m_pGrid == nullptr) return false;
  // Outside OnWhatIfEdit an open editor is closed before the cells are restyled; inside it, the
  // edit being reported is left alone.
  if (!m_bInWhatIfEdit) m_pGrid->EndEditing();
  const std::string selected = GetSelectedSeriesName();
  // Selecting a list entry whose text contains kWhatIfSuffix makes every What-if cell read-only;
  // any other entry makes them editable.
  const bool bWhatIfSelected = m_pSeriesList->currentText().toStdString().find(kWhatIfSuffix) != std::string::npos;
  for (int i = 0; i < static_cast<int>(m_xNamesShort.size()); ++i) {
    double dValue = 0.0;
    CGridStyle style = bWhatIfSelected ? m_readOnlyStyle : m_editableStyle;
    // The stored engine value is shown in the row's unit: 0.3 with a scale of 100 shows "30". A
    // parameter without a value shows an empty cell.
    style.SetText(GetWhatIfValue(selected, i, dValue) ? WhatIfText(dValue * XUnitScale(i)) : QString());
    m_pGrid->SetStyleRowCol(GridRow(i), 1, style);
  }
  m_pGrid->Redraw();
  return true;
}

void CCommonChartView::OnSeriesSelected() {
  int nY = 0;
  int nX = 0;
  ReadTabSelections(nY, nX);
  // Negative tab selections are clamped to 0 before they are passed on.
  FillParameterGrid(std::max(nY, 0), std::max(nX, 0));
}

long CCommonChartView::OnGridNotify(unsigned id, const NMGRIDCELL& notification) {
  if (id == kGridId && notification.code == GRIDN_ENDEDITING) {
    // Answers 0 when the edit is accepted and 1 when OnWhatIfEdit refused the text.
    return OnWhatIfEdit(static_cast<int>(notification.row), static_cast<int>(notification.column)) ? 0 : 1;
  }
  return 0;
}

bool CCommonChartView::OnWhatIfEdit(int nRow, int nCol) {
  const int nParameter = nRow - CGridWnd::kHeaderRows;
  // Edits outside the What-if column or outside the parameter rows are accepted and ignored.
  if (nCol != 1 || nParameter < 0 || nParameter >= static_cast<int>(m_xNamesShort.size())) return true;
  const std::string selected = GetSelectedSeriesName();
  if (selected.empty()) return true;
  // While the editor is still open, its text is newer than the cell's stored value.
  const QString text = m_pGrid->IsEditing() ? m_pGrid->Editor()->text() : m_pGrid->GetValueRowCol(nRow, nCol);
  bool bChanged = false;
  // Blank text removes the what-if value for this parameter.
  if (text.trimmed().isEmpty()) {
    bChanged = ClearWhatIfValue(selected, nParameter);
  } else {
    double dValue = 0.0;
    if (!ParseNumber(text, dValue)) {
      AfxMessageBox("Please, enter a number.", prompt::MB_OK | prompt::MB_ICONEXCLAMATION);
      // Returning false makes OnGridNotify answer 1 for this edit.
      return false;
    }
    // Typed in the row's unit (30 for 30%), kept as the engine takes it (0.3).
    bChanged = SetWhatIfValue(selected, nParameter, dValue / XUnitScale(nParameter));
  }
  if (bChanged) {
    PostReplot(false);
  } else {
    // The flag keeps FillParameterGrid from ending the edit now being reported. The refill shows
    // the stored value again, so "30.0" typed over a stored 0.3 redraws as "30".
    m_bInWhatIfEdit = true;
    int nY = 0;
    int nX = 0;
    ReadTabSelections(nY, nX);
    FillParameterGrid(nY, nX);
    m_bInWhatIfEdit = false;
  }
  return true;
}

