#pragma once
// A document window on the real engine for chart tab tests: the fake-fed chain document shown by its
// tabbed main view in a child frame, under an application whose message boxes the test reads. Charts
// are opened as the program opens them, through the document's tab kinds, which the program's own
// start-up registration fills.

#include <QAbstractSeries>
#include <QChartView>
#include <QCoreApplication>
#include <QScatterSeries>
#include <QTabBar>
#include <QTest>
#include <QXYSeries>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "app/document/TabKindTable.h"
#include "uikit/docview/Archive.h"
#include "uikit/docview/ChildFrame.h"
#include "app/mainview/VelmoraView.h"
#include "charts/control/2DChartWnd.h"
#include "charts/view2d/CommonChartView.h"
#include "program/tabkinds/ChartTabKinds.h"
#include "tests/uikit/dialog/ModalDriver.h"
#include "tests/charts/support/ChainDocument.h"
#include "tests/charts/support/MainViewFrame.h"
#include "tests/charts/support/SavedTab.h"

class CChartTabWindow {
 public:
  CChartTabWindow(std::vector<int> strikes, int nExpirations) : m_chain(std::move(strikes), nExpirations) {}

  // Builds the chain and shows the window; false (with Error()) when the engine did not take it.
  bool Open() {
    Register2DChartViews();
    if (!m_chain.Build()) return false;
    m_pFrame = ShowMainView(Doc(), m_pMain, QSize(1100, 720));
    return true;
  }
  ~CChartTabWindow() {
    if (m_pFrame) Doc().CloseChartTabs();
    m_pFrame.reset();
  }

  CChainDocument& Chain() { return m_chain; }
  CVelmoraDoc& Doc() { return m_chain.Doc(); }
  CVelmoraView& Main() { return *m_pMain; }
  const std::string& Error() const { return m_chain.Error(); }

  // A chart of the kind as a saved tab brings it back: its state written by store.
  template <class TView>
  TView* Restore(int nKind, const std::function<void(CArchive&)>& store) {
    return RestoreSavedTab<TView>(Doc(), nKind, store);
  }
  // A chart whose saved state is just its items.
  template <class TView>
  TView* RestoreItems(int nKind, const StringArray& items) {
    return Restore<TView>(nKind, [&](CArchive& ar) { ar.WriteStringArray(items); });
  }

  static bool WaitForSources(const CCommonChartView& view) {
    return CSweepRunner::WaitUntil([&] { return view.RunningSourceCount() == 0; });
  }
  static int SeriesIndex(CCommonChartView& view, const std::string& name) {
    CCommonChartView::SeriesRecord* pRecord = view.FindSeries(name);
    return pRecord != nullptr ? pRecord->nIndex : -1;
  }
  // The points the chart shows for a series.
  static std::vector<ChartPoint> Points(CCommonChartView& view, int nSeries) {
    std::vector<ChartPoint> points;
    const QXYSeries* pSeries = Shown(view, nSeries);
    if (pSeries == nullptr) return points;
    for (const QPointF& p : pSeries->points()) points.push_back({p.x(), p.y(), {}, {}});
    return points;
  }
  static const QXYSeries* Shown(CCommonChartView& view, int nSeries) {
    auto* pChartView = view.ChartWnd()->findChild<QChartView*>();
    if (pChartView == nullptr || nSeries < 0 || nSeries >= pChartView->chart()->series().size()) return nullptr;
    return qobject_cast<const QXYSeries*>(pChartView->chart()->series().at(nSeries));
  }
  // The points of the markers of a shape (squares mark current values, circles what-if values)
  // labelled with the series.
  static std::vector<QPointF> Marks(CCommonChartView& view, const std::string& series,
                                    QScatterSeries::MarkerShape shape) {
    std::vector<QPointF> found;
    IChartControl* pChart = view.Chart();
    for (int s = 0; s < pChart->SeriesCount(); ++s) {
      const auto* pScatter = qobject_cast<const QScatterSeries*>(Shown(view, s));
      if (pScatter == nullptr || pScatter->markerShape() != shape) continue;
      for (int i = 0; i < pChart->PointCount(s); ++i) {
        if (pChart->PointLabel(s, i).toStdString() == series) found.push_back(pScatter->at(i));
      }
    }
    return found;
  }
  // Clicks a tab of a strip as the mouse would.
  static void ClickTab(QTabBar* pStrip, int nTab) {
    QTest::mouseClick(pStrip, Qt::LeftButton, {}, pStrip->tabRect(nTab).center());
    QCoreApplication::processEvents();
  }
  // Types into the what-if cell of a parameter, then Return.
  static void TypeWhatIf(CCommonChartView& view, int nParameter, const QString& keys) {
    CNotifyGridWnd& grid = *view.ParameterGrid();
    // The keyboard reaches the window a user works in: a dialog closed before may have left none active.
    view.window()->activateWindow();
    if (!QTest::qWaitForWindowActive(view.window())) ADD_FAILURE() << "the chart's window is not active";
    grid.setFocus();
    const QRect cell = grid.CellRect(nParameter + CGridWnd::kHeaderRows, 1);
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cell.center());
    for (const QChar c : keys) QTest::keyClick(Focus(grid), c.toLatin1());
    QTest::keyClick(Focus(grid), Qt::Key_Return);
    QCoreApplication::processEvents();
  }
  static QString RealCell(CCommonChartView& view, int nParameter) {
    return view.ParameterGrid()->GetValueRowCol(nParameter + CGridWnd::kHeaderRows, 2);
  }

 private:
  static QWidget* Focus(QWidget& fallback) {
    QWidget* pFocus = QApplication::focusWidget();
    return pFocus != nullptr ? pFocus : &fallback;
  }

  CChainDocument m_chain;
  std::unique_ptr<CMDIChildFrame> m_pFrame;
  CVelmoraView* m_pMain = nullptr;
};
