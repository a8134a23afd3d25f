#pragma once
// CChartPage: the "Display Settings" page of a 2D chart's properties: one row per series with its
// name, its line colour (a colour cell: swatch, name and a drop-down of colours) and its line width
// (a drop-down of "Thin", "Medium", "Bold" and "Extra Bold"). A changed cell enables Apply, which
// hands every row's colour and width to the chart.
//
// CSeriesSettingsGrid is the page's grid; its colour and width cells draw and open their own
// drop-downs.

#include <QString>
#include <QStringList>
#include <cstdint>

#include "uikit/dialog/PropertyPage.h"
#include "uikit/grid/GridWnd.h"

class CChartPage;
class IChartSeriesSettings;

class CSeriesSettingsGrid : public CGridWnd {
 public:
  static constexpr int kColorCell = 1;   // the cell's user mark: a colour cell
  static constexpr int kChoiceCell = 2;  // the cell's user mark: a choice list
  static constexpr int kButtonWidth = 16;

  explicit CSeriesSettingsGrid(CChartPage* pPage, QWidget* parent = nullptr);

  void SetChoices(const QStringList& choices) { m_choices = choices; }
  const QStringList& Choices() const { return m_choices; }
  // The drop-down button of a cell, in viewport coordinates.
  QRect DropDownRect(int nRow, int nCol);
  // A cell's new value as the user chose it: stored, the page marked modified.
  void TakeValue(int nRow, int nCol, const QString& value);
  void OpenColorPopup(int nRow, int nCol);
  void OpenChoices(int nRow, int nCol);

 protected:
  bool DrawCellContent(QPainter& painter, const QRect& rect, int nRow, int nCol, const CGridStyle& style) override;
  bool OnLButtonClickedRowCol(int nRow, int nCol, Qt::KeyboardModifiers keys, const QPoint& point) override;

 private:
  QRect ButtonRect(const QRect& cell, const CGridStyle& style) const;
  void DrawButton(QPainter& painter, const QRect& button) const;

  CChartPage* m_pPage;
  QStringList m_choices;
};

class CChartPage : public CPropertyPage {
 public:
  static constexpr const char* kWidths = "Thin\nMedium\nBold\nExtra Bold";

  explicit CChartPage(IChartSeriesSettings* pSettings);

  bool OnInitDialog() override;
  bool OnApply() override;
  void OnDestroy() override { m_pGrid = nullptr; }

  CSeriesSettingsGrid* Grid() const { return m_pGrid; }
  // Row r (from the grid's first data row) is series r.
  static int GridRow(int nSeries) { return nSeries + CGridWnd::kHeaderRows; }

 protected:
  void CreateControls() override;

 private:
  void FillRows();

  IChartSeriesSettings* m_pSettings;
  CSeriesSettingsGrid* m_pGrid = nullptr;
};
