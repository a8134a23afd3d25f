#pragma once
// CChartViewBase: what the 2D and the 3D chart tab views have in common. Both are framework views
// and "Data Source" page sites (CChartItemSite) on the view's document; both offer the same printing
// (the print dialog, direct print and the chart control's print preview), the commands that insert
// another tab, and a "%s Properties" sheet whose pages the view adds and takes back.
//
// A view restored from a file may wait to make its children and chart until it is first shown: a
// document may hold many tabs, and only the shown ones should cost memory and time.

#include <functional>
#include <string>

#include "uikit/docview/View.h"
#include "charts/chartview/ChartItemSite.h"

class CPropertySheet;
class IChartControl;
class QPainter;
class QRect;

class CChartViewBase : public CView, public CChartItemSite {
 public:
  CVelmoraDoc* GetDocument() const override;

  // Draws the chart on a printed page (the page area given).
  virtual void PrintChart(QPainter& painter, const QRect& page) = 0;

 protected:
  explicit CChartViewBase(const char* pszNoItemMessage);

  // The control whose print preview "&Print..." opens; null: no preview.
  virtual IChartControl* PreviewControl() const = 0;
  // False: the framework's printing does nothing, not even ask for a printer.
  virtual bool IsPrintable() const { return true; }
  // Around a printed page or a print preview.
  virtual void BeginPrinting() {}
  virtual void EndPrinting() {}
  using SheetStep = std::function<void(CPropertySheet& sheet)>;
  // Runs the modal "<title> Properties" sheet: addPages before it is shown, takePagesBack after it
  // closed, while the sheet still exists (a page may be kept for the next time). The sheet's result.
  int RunPropertiesSheet(const std::string& title, const SheetStep& addPages, const SheetStep& takePagesBack);
  // Opens the properties once the event that asked for them (a double click) is over.
  void PostPropertiesCommand();
  // The chart's header: its title alone, in 12-point bold Verdana.
  static void SetChartHeader(IChartControl& control, const std::string& title);

  // Leaves making the children to the first show, which calls OnFirstShown.
  void BuildWhenShown() { m_bBuildWhenShown = true; }
  // A restored view not shown yet: its children and chart are made when it shows.
  bool BuildsWhenShown() const { return m_bBuildWhenShown; }
  // A waiting view's first show: make the children and the chart, start what it plots.
  virtual void OnFirstShown() {}
  void showEvent(QShowEvent* event) override;

 private:
  void OnFilePrint(bool bDirect);
  void OnPrintPreview();
  void RegisterCommands();

  bool m_bBuildWhenShown = false;
};
