// The 3D view's children: the value strip, the chart with its state tip and value bar, and the bar
// of the X and Z strips under it; how they are made, set up and laid out.

#include "charts/view3d/Common3DChartView.h"

#include <QPainter>
#include <QPaintEvent>
#include <QSplitter>
#include <algorithm>

#include "charts/chartview/ChartText.h"
#include "uikit/flattab/CustXTFlatTabCtrl.h"
#include "charts/chart3d/3DChart.h"
#include "charts/chart3d/3DChartVisualSettings.h"
#include "charts/chartview/ControlFactorySlot.h"
#include "charts/datawindow/ValueBar.h"
#include "charts/whatif/ChartDataSource.h"

namespace {

// The smallest width given to each of the two axis strips.
constexpr int kMinColumnWidth = 30;
// The starting rotation and elevation in degrees.
constexpr int kStartRotation = 330;
constexpr int kStartElevation = 335;


// The bar under the chart: two tab strips side by side in a framed splitter, no border at the top.
class CAxisBar final : public QWidget {
 public:
  explicit CAxisBar(QWidget* parent) : QWidget(parent) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const QRect all = rect();
    // There is no top edge: the bar's top meets the chart directly.
    painter.fillRect(all, palette().button());
    // A flat sunken edge on the left, bottom and right, with a face-coloured line inside it.
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawLine(all.topLeft(), all.bottomLeft());
    painter.setPen(palette().color(QPalette::Light));
    painter.drawLine(all.bottomLeft(), all.bottomRight());
    painter.drawLine(all.topRight(), all.bottomRight());
  }
};

}  // namespace

// --- creation and layout ---

void CCommon3DChartView::EnsureCreated() {
  // The children are made only once.
  if (!m_bCreated) CreateChildren();
}

void CCommon3DChartView::CreateChildren() {
  // The flag is set first, so a call back into EnsureCreated during creation makes nothing twice.
  m_bCreated = true;
  setAttribute(Qt::WA_OpaquePaintEvent, false);
  // The value strip and both axis strips share this handler; only a selection change reaches
  // OnTabChanged.
  const auto onNotify = [this](CCustXTFlatTabCtrl&, int nCode) {
    if (nCode == CCustXTFlatTabCtrl::TCN_SELCHANGE) OnTabChanged();
    return 0;
  };
  // The value strip exists only when there are value names.
  if (!m_valueNames.empty()) {
    m_pValueTabs = new CCustXTFlatTabCtrl(this);
    m_pValueTabs->Create(0, QRect(), this, kValueTabsId);
    m_pValueTabs->SetNotifyHandler(onNotify);
  }
  if (!m_axisNames.empty()) {
    m_pAxisBar = new CAxisBar(this);
    m_pAxisSplitter = new QSplitter(Qt::Horizontal, m_pAxisBar);
    m_pAxisSplitter->setChildrenCollapsible(false);
    m_pAxisSplitter->setHandleWidth(4);
    // The X strip is added before the Z strip, so X is on the left.
    for (CCustXTFlatTabCtrl** ppStrip : {&m_pXTabs, &m_pZTabs}) {
      *ppStrip = new CCustXTFlatTabCtrl(m_pAxisSplitter);
      (*ppStrip)->Create(CCustXTFlatTabCtrl::kTabsAtBottom, QRect(), m_pAxisSplitter, kAxisTabsId);
      (*ppStrip)->SetNotifyHandler(onNotify);
      m_pAxisSplitter->addWidget(*ppStrip);
    }
  }
  m_pChart = new C3DChart(ControlFactorySlot<Chart3DControlFactory>());
  // The chart's notifications go to OnChartNotify.
  m_pChart->Create(QStringLiteral("TChartWnd"), QRect(), this, kChartId,
                   [this](C3DChart&, int nCode) { OnChartNotify(nCode); });

  m_pTip = new CChartStateTip;
  // The state tip and the value bar are children of the chart, and the chart is told about both.
  m_pTip->Create(QStringLiteral("Floating Tip"), QRect(QPoint(10, 10), QPoint(229, 29)), m_pChart, false);
  m_pValueBar = new CValueBar;
  m_pValueBar->Create(QStringLiteral("Value Bar"), QRect(QPoint(10, 10), QPoint(229, 29)), m_pChart, false);
  m_pChart->SetTipWindow(m_pTip);
  m_pChart->SetValueBarWindow(m_pValueBar);

  m_pSettings = std::make_unique<C3DChartVisualSettings>(m_pChart);
  m_pSettings->SetValueBar(m_pValueBar);
  // The saved settings are read before the value bar is updated from them.
  m_pSettings->Read();
  m_pSettings->UpdateValueBar();

  // Opened last, so every ready source is passed to OnChartDataReady with all the children in
  // place.
  m_sources.Open(this, [this](const std::shared_ptr<IChartDataSource>& pSource) { OnChartDataReady(pSource); });
}

void CCommon3DChartView::OnInitialUpdate() {
  if (BuildsWhenShown()) return;  // the first show makes the children and gives this update
  EnsureCreated();
  // The first show and a direct call can both get here; only the first one proceeds.
  if (m_bInitialUpdate) return;
  m_bInitialUpdate = true;
  CView::OnInitialUpdate();
  if (m_pValueTabs != nullptr) {
    for (const std::string& name : m_valueNames) m_pValueTabs->InsertItem(m_pValueTabs->GetItemCount(), QText(name));
    m_pValueTabs->SetCurSel(0);
  }
  if (m_pXTabs != nullptr && !m_axisShortNames.empty()) {
    for (const std::string& name : m_axisShortNames) {
      m_pXTabs->InsertItem(m_pXTabs->GetItemCount(), QText(name));
      m_pZTabs->InsertItem(m_pZTabs->GetItemCount(), QText(name));
    }
    m_pXTabs->SetCurSel(0);
    // Z starts on the second name, or on the first when there is only one, so X and Z begin on
    // different fields.
    m_pZTabs->SetCurSel(std::min(1, m_pZTabs->GetItemCount() - 1));
    EnableAxisTabs();
  }
  // The chart is set up before Layout sizes it.
  SetUpChart();
  Layout();
}

void CCommon3DChartView::SetUpChart() {
  IChart3DControl* pControl = Control();
  if (pControl == nullptr) return;
  for (const EChartAxis eAxis : {EChartAxis::Left, EChartAxis::Bottom, EChartAxis::Depth}) {
    pControl->SetAxisAutomatic(eAxis, true);
  }
  m_pChart->SetZoom(kDefaultZoom);
  // Turned and raised a little: straight from the front (360, 360) the surface would show as an edge.
  pControl->PutRotation(kStartRotation);
  pControl->PutElevation(kStartElevation);
  pControl->PutHorizOffset(0);
  pControl->PutVertOffset(0);
  m_pChart->SetFreeRotation(true);
}

IChart3DControl* CCommon3DChartView::Control() const { return m_pChart != nullptr ? m_pChart->Control3D() : nullptr; }

void CCommon3DChartView::Layout() {
  if (!m_bCreated) return;
  const QRect client = rect();
  int nChartTop = client.top();
  int nChartBottom = client.bottom() + 1;
  if (m_pAxisBar != nullptr) {
    QRect first;
    // The tab height is taken from the first tab's rectangle, or from TabHeight when there is no
    // tab.
    const int h = m_pXTabs->GetItemRect(0, first) ? first.height() : m_pXTabs->TabHeight();
    const QRect inner = client.adjusted(1, 1, -1, -1);
    // The bar is two pixels taller than a tab and sits at the bottom of the client area, inset by
    // 1 pixel.
    const QRect bar(inner.left(), inner.bottom() + 1 - (h + 2), inner.width(), h + 2);
    if (bar.width() > 0 && bar.height() > 0) {
      m_pAxisBar->setGeometry(bar);
      // The splitter is inset 2 pixels at the sides and bottom, leaving the painted edge visible.
      m_pAxisSplitter->setGeometry(2, 0, bar.width() - 4, bar.height() - 2);
      // For a bar 400 pixels wide each half gets (400 - 2) / 2 = 199 pixels, and never less than
      // kMinColumnWidth.
      const int nHalf = std::max(kMinColumnWidth, (bar.width() - 2) / 2);
      m_pAxisSplitter->setSizes({nHalf, nHalf});
      m_bBarLaidOut = true;
      // The chart stops at the bar only when the bar has a size; otherwise it runs to the bottom
      // of the client area.
      nChartBottom = bar.top();
    }
  }
  if (m_pValueTabs != nullptr) {
    QRect first;
    const int h = m_pValueTabs->GetItemRect(0, first) ? first.height() : m_pValueTabs->TabHeight();
    m_pValueTabs->setGeometry(client.left(), client.top(), client.width(), h);
    nChartTop = client.top() + h;
  }
  // The chart fills what is left between the value strip and the bar, with a height of at least 0.
  m_pChart->setGeometry(client.left(), nChartTop, client.width(), std::max(0, nChartBottom - nChartTop));
}

void CCommon3DChartView::resizeEvent(QResizeEvent* event) {
  CView::resizeEvent(event);
  Layout();
}

void CCommon3DChartView::OnFirstShown() {
  // The first show gives the initial update it skipped, then posts any replot that was waiting.
  OnInitialUpdate();
  PostPendingReplot();
}

void CCommon3DChartView::paintEvent(QPaintEvent*) {
  if (m_pAxisBar == nullptr) return;
  QPainter painter(this);
  // Fills from the bar's top to the bottom across the whole width, behind the bar's 1-pixel inset.
  painter.fillRect(QRect(0, m_pAxisBar->y(), width(), height() - m_pAxisBar->y()), palette().button());
}
