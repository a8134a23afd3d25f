// The 2D chart tab's base: its children made and laid out, the value tabs, the settings it saves, and
// the commands and updates it answers.

#include "charts/view2d/CommonChartView.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QTabBar>
#include <algorithm>
#include <optional>
#include <typeinfo>

#include "charts/chartview/ChartText.h"
#include "uikit/dialog/PropertySheet.h"
#include "uikit/docview/Application.h"
#include "uikit/docview/CmdUI.h"
#include "uikit/docview/OleCommands.h"
#include "app/document/VelmoraDoc.h"
#include "app/document/CommandIds.h"
#include "charts/chartview/ControlFactorySlot.h"
#include "charts/control/2DChartWnd.h"
#include "charts/datawindow/ChartDataWindow.h"
#include "charts/pages/ChartPage.h"
#include "charts/pages/ChartSymbols.h"
#include "charts/whatif/ChartDataSource.h"

namespace {

// Pixel sizes of the left panel: the series list's height, the grid's top (the list starts at y =
// 4, so 4 + 28 leaves a 2-pixel gap above the grid), and the least width of the grid's name
// column.
constexpr int kSeriesListHeight = 28;
constexpr int kGridTop = 34;
constexpr int kRowHeaderWidth = 60;

// One factory for the whole process, read each time CreateChildren makes a chart window, so
// SetControlFactory affects only views made afterwards.
ChartControlFactory& ControlFactory() { return ControlFactorySlot<ChartControlFactory>(); }

// Every open chart view, for the data window setting that views of one class share.
std::vector<CCommonChartView*>& OpenViews() {
  // A function-local static, so the list exists before the first view registers; views add
  // themselves in the constructor and erase themselves in the destructor.
  static std::vector<CCommonChartView*> views;
  return views;
}


}  // namespace

CCommonChartView::CCommonChartView() : CChartViewBase(kNoItemMessage) {
  OpenViews().push_back(this);
  RegisterCommands();
  AddOleCommands({OLECMDID_VM_VIEW_CHARTPOPUP});
}

CCommonChartView::~CCommonChartView() {
  std::erase(OpenViews(), this);
  m_sources.Close();
  m_series.clear();
}

void CCommonChartView::SetControlFactory(ChartControlFactory factory) { ControlFactory() = std::move(factory); }

// --- creation and layout ---

void CCommonChartView::CreateChildren() {
  // m_bCreated lets both the initial update and a first show call this safely. Strips are made
  // only when there is a choice, more than one name.
  if (m_bCreated) return;
  m_bCreated = true;
  if (m_valueNames.size() > 1) {
    m_pValueTabs = new QTabBar(this);
    m_pValueTabs->setObjectName(QString::number(kValueTabsId));
    m_pValueTabs->setDrawBase(false);
    m_pValueTabs->setExpanding(false);
  }
  if (m_xNamesLong.size() > 1) {
    m_pAxisTabs = new QTabBar(this);
    m_pAxisTabs->setObjectName(QString::number(kAxisTabsId));
    m_pAxisTabs->setShape(QTabBar::RoundedSouth);
    m_pAxisTabs->setDrawBase(false);
    m_pAxisTabs->setExpanding(false);
  }
  // No short X names means no parameter grid rows, so the left panel's width becomes 0 and the
  // series list and grid are hidden below.
  if (m_xNamesShort.empty()) m_nLeftWidth = 0;

  m_pChart = new C2DChartWnd(ControlFactory(), this);
  m_pChart->Create(QString(), QRect(), this, kChartId);
  m_pSeriesList = new QComboBox(this);
  m_pSeriesList->setObjectName(QString::number(kSeriesListId));
  m_pSeriesList->setIconSize(QSize(kSwatchSize, kSwatchSize));
  QObject::connect(m_pSeriesList, &QComboBox::activated, this, [this](int) { OnSeriesSelected(); });
  m_pGrid = new CNotifyGridWnd(this);
  m_pGrid->SetDlgCtrlID(kGridId);
  m_pSeriesList->setVisible(m_nLeftWidth > 0);
  m_pGrid->setVisible(m_nLeftWidth > 0);
  // From here on, the source list hands each ready source to OnDataReady; the series list and grid
  // already exist by then.
  m_sources.Open(this, [this](const std::shared_ptr<IChartDataSource>& pSource) { OnDataReady(pSource); });
}

void CCommonChartView::Layout() {
  if (!m_bCreated) return;
  const int cx = width();
  const int cy = height();
  const int w = m_nLeftWidth;
  int nTop = 0;
  int nBottom = cy;
  if (m_pValueTabs != nullptr) {
    const int h1 = m_pValueTabs->sizeHint().height();
    m_pValueTabs->setGeometry(w + 2, 2, cx - w - 2, h1);
    nTop = h1 + 2;
  }
  if (m_pAxisTabs != nullptr) {
    const int h2 = m_pAxisTabs->sizeHint().height();
    m_pAxisTabs->setGeometry(w + 2, cy - h2 - 2, cx - w - 2, h2);
    nBottom = cy - h2 - 2;
  }
  // The chart fills the area right of the panel between the strips, and the max() calls keep its
  // width and height at least 1. With cx = 800 and w = 200 the chart starts at x = 202 and is 596
  // wide, leaving 2 pixels on the right.
  m_pChart->setGeometry(w + 2, nTop, std::max(cx - 2, w + 3) - w - 2, std::max(nBottom, nTop + 1) - nTop);
  if (w > 0) {
    m_pSeriesList->setGeometry(4, 4, w - 8, kSeriesListHeight);
    m_pGrid->setUpdatesEnabled(false);
    // The row names are read whole: a long one widens their column beyond its usual 60 pixels.
    const QFontMetrics metrics(m_pGrid->StandardStyle().Font());
    int nNames = kRowHeaderWidth;
    for (const std::string& name : m_xNamesShort) nNames = std::max(nNames, metrics.horizontalAdvance(QText(name)) + 10);
    m_pGrid->SetColWidth(0, nNames);
    // What is left of the panel, its width less 9 and less the name column, is split between the
    // two value columns: w = 200 with a 60-pixel name column gives 65 each.
    m_pGrid->SetColWidth(1, (w - 9 - nNames) / 2);
    m_pGrid->SetColWidth(2, (w - 9 - nNames) / 2);
    m_pGrid->setGeometry(4, kGridTop, w - 8, std::max(0, cy - kGridTop));
    m_pGrid->setUpdatesEnabled(true);
  }
}

void CCommonChartView::resizeEvent(QResizeEvent* event) {
  CView::resizeEvent(event);
  Layout();
}

void CCommonChartView::OnFirstShown() {
  // As a restored view is set up when it is not left waiting: its items taken, then its update.
  InitFromSource(nullptr, true);
  OnInitialUpdate();
}

void CCommonChartView::focusInEvent(QFocusEvent* event) {
  CView::focusInEvent(event);
  if (m_pSeriesList != nullptr && m_pSeriesList->isVisible()) m_pSeriesList->setFocus();
}

void CCommonChartView::OnInitialUpdate() {
  if (m_bInitialUpdate || BuildsWhenShown()) return;  // a restored view's first show gives this update
  CreateChildren();
  CView::OnInitialUpdate();
  m_bInitialUpdate = true;
  // The tabs are filled before currentChanged is connected below, so the first tab becoming
  // current here posts no replot.
  for (const std::string& name : m_valueNames) {
    if (m_pValueTabs != nullptr) m_pValueTabs->addTab(QText(name));
  }
  for (const std::string& name : m_xNamesLong) {
    if (m_pAxisTabs != nullptr) m_pAxisTabs->addTab(QText(name));
  }
  // Only the user's choice of another value or axis replots.
  for (QTabBar* pTabs : {m_pValueTabs, m_pAxisTabs}) {
    if (pTabs == nullptr) continue;
    pTabs->setCurrentIndex(0);
    QObject::connect(pTabs, &QTabBar::currentChanged, this, [this](int) { PostReplot(true); });
  }
  InitGrid();
  InitChart();
  Layout();

  // A new view takes the data window state of another open view of the same dynamic class, the
  // last such one in OpenViews; failing that, the profile entry under the settings section and
  // chart name, hidden by default.
  m_pDataWindow = new CChartDataWindow;
  m_pDataWindow->Create(QStringLiteral("Cursor Values"), QRect(10, 10, 220, 20), m_pChart, false);
  m_pDataWindow->raise();
  bool bShown = false;
  const CCommonChartView* pOther = nullptr;
  for (const CCommonChartView* pView : OpenViews()) {
    if (pView != this && pView->m_pDataWindow != nullptr && typeid(*pView) == typeid(*this)) pOther = pView;
  }
  if (pOther != nullptr) {
    bShown = pOther->IsDataWindowShown();
  } else if (CAppProfile* pProfile = AfxGetProfile()) {
    bShown = pProfile->GetProfileInt(std::string(CVelmoraDoc::kSettingsSection) + "\\" + GetChartName(),
                                     kDataWindowEntry, 0) != 0;
  }
  ShowDataWindow(bShown);
}

void CCommonChartView::InitChart() {
  m_pChart->setAttribute(Qt::WA_StyledBackground);
  IChartControl* pChart = Chart();
  if (pChart == nullptr) return;
  ChartControlEvents events;
  // Cursor moves feed the data window; a double-click posts the properties command.
  events.cursorMoved = [this](int nPixelX, int nPixelY, double dX, double dY) {
    OnCursorMoved(nPixelX, nPixelY, dX, dY);
  };
  events.doubleClicked = [this] { PostPropertiesCommand(); };
  pChart->SetEvents(std::move(events));
  pChart->AddCursorTool();
}

// Null until CreateChildren has made the chart window, and whenever that window has no control.
IChartControl* CCommonChartView::Chart() const { return m_pChart != nullptr ? m_pChart->Control() : nullptr; }

std::string CCommonChartView::GetChartName() const { return "Generic 2D Chart"; }

void CCommonChartView::OnUpdate(CView*, long, CObject*) {}

void CCommonChartView::OnActivateView(bool bActivate, CView* pActivateView, CView* pDeactiveView) {
  CView::OnActivateView(bActivate, pActivateView, pDeactiveView);
  if (!bActivate || pActivateView != this || !m_bInitialUpdate) return;
  // A chart restored with its document could not plot before its initial update, and a fixed series
  // such as a zero line exists from then on: what counts is that nothing is plotted or on its way.
  if (m_sources.empty() && AreSeriesEmpty()) Recalculate(false);
}

// --- tab views ---

bool CCommonChartView::OnTabViewInit(tagTABVIEWINIT& init) {
  // A restored view not yet built only takes its items' names, for the tab title; its children,
  // chart and calculation wait for its first show.
  if (init.bRestored && !m_bInitialUpdate) {
    // Named now, made and calculated when first shown.
    BuildWhenShown();
    m_descriptions = CVelmoraDoc::GetItemNames(m_items);
    init.strTitle = TabTitle();
    return true;
  }
  if (!InitFromSource(init.pSourceView, init.bRestored)) return false;
  init.strTitle = TabTitle();
  return true;
}

bool CCommonChartView::InitFromSource(CView* pSourceView, bool bRestored) {
  // With a source view, the items and owner key come from that view, or empty items and key 0 when
  // it offers none. A new view then opens the properties sheet and succeeds only on OK; a restored
  // one sets its items again.
  if (pSourceView != nullptr) {
    std::optional<SourceItems> source = ItemsOfSourceView(pSourceView);
    m_nSourceOwnerKey = source ? source->nOwnerKey : 0;
    m_items = source ? std::move(source->items) : StringArray{};
  }
  if (!bRestored) return ShowProperties(0) == prompt::IDOK;
  const StringArray items = m_items;
  m_descriptions.clear();  // the saved items are taken afresh
  SetItems(items);
  return true;
}

std::string CCommonChartView::TabTitle() const {
  std::string title = m_strTitle;
  if (!m_descriptions.empty()) {
    // The first item's name follows the title, with ", ..." when there are more: title "T" with
    // names "A" and "B" gives "T [A, ...]".
    title += " [" + m_descriptions.front() + (m_descriptions.size() > 1 ? ", ..." : "") + "]";
  }
  return title;
}

bool CCommonChartView::SerializeState(CArchive& ar) {
  // Storing writes only the item list; loading replaces the current list with the one read.
  if (ar.IsStoring()) {
    ar.WriteStringArray(m_items);
    return true;
  }
  // A damaged state leaves the items read before the fault; the fault goes on to the document.
  m_items.clear();
  ar.ReadStringArray(m_items);
  return true;
}

void CCommonChartView::SetItems(const StringArray& items) {
  // Nothing happens when the items and their names are already in place; otherwise every series is
  // dropped, the names are looked up, the tab is retitled and a replot with zoom reset runs.
  if (items == m_items && m_descriptions.size() == m_items.size()) return;
  RemoveAllSeries();
  m_items = items;
  m_descriptions = CVelmoraDoc::GetItemNames(items);
  if (CVelmoraDoc* pDoc = GetDocument()) pDoc->SetViewTabText(this, TabTitle());
  Recalculate(true);
}

void CCommonChartView::GetItems(StringArray& items) const { items = m_items; }

// --- cursor and data window ---

void CCommonChartView::OnCursorMoved(int nPixelX, int nPixelY, double dX, double dY) {
  // The last cursor position is kept so that ShowDataWindow can show its values as soon as the
  // window appears.
  m_nCursorX = nPixelX;
  m_nCursorY = nPixelY;
  m_dCursorX = dX;
  m_dCursorY = dY;
  if (m_pDataWindow != nullptr) m_pDataWindow->SetValues(dX, dY);
}

bool CCommonChartView::IsDataWindowShown() const { return m_pDataWindow != nullptr && m_pDataWindow->IsShown(); }

void CCommonChartView::ShowDataWindow(bool bShown) {
  if (m_pDataWindow == nullptr) return;
  // Values are refreshed before showing, so a window that was hidden shows the latest cursor
  // position at once; the chart's cursor is shown or hidden along with it.
  if (bShown) m_pDataWindow->SetValues(m_dCursorX, m_dCursorY);
  m_pDataWindow->Show(bShown);
  if (bShown) m_pDataWindow->raise();
  if (IChartControl* pChart = Chart()) pChart->SetCursorShown(bShown);
}

void CCommonChartView::ToggleDataWindow() {
  // The new state is the opposite of this view's. It is applied to every open view of the same
  // dynamic class and saved as the default for views of this chart name opened later.
  const bool bShown = !IsDataWindowShown();
  for (CCommonChartView* pView : OpenViews()) {
    if (typeid(*pView) == typeid(*this)) pView->ShowDataWindow(bShown);
  }
  if (CAppProfile* pProfile = AfxGetProfile()) {
    pProfile->WriteProfileInt(std::string(CVelmoraDoc::kSettingsSection) + "\\" + GetChartName(), kDataWindowEntry,
                              bShown ? 1 : 0);
  }
}

// --- printing ---

void CCommonChartView::PrintChart(QPainter& painter, const QRect& page) {
  if (m_pChart != nullptr) m_pChart->PrintOnPage(painter, page);
}

// --- properties ---

int CCommonChartView::ShowProperties(int nPage) {
  // The pages are this call's own, gone before the sheet.
  std::unique_ptr<CChartSymbols> pSymbols;
  std::unique_ptr<CChartPage> pDisplay;
  const auto addPages = [&](CPropertySheet& sheet) {
    pSymbols = std::make_unique<CChartSymbols>(this, true);
    pDisplay = std::make_unique<CChartPage>(this);
    sheet.AddPage(pSymbols.get());
    // The display page is offered only while the view is visible; a hidden view gets the symbols
    // page alone.
    if (isVisible()) sheet.AddPage(pDisplay.get());
    sheet.SetStartPage(nPage);
  };
  const auto dropPages = [&](CPropertySheet&) {
    pDisplay.reset();
    pSymbols.reset();
  };
  // dropPages frees the pages once the sheet is done with them, the display page first.
  return RunPropertiesSheet(TabTitle(), addPages, dropPages);
}

// --- commands ---

void CCommonChartView::RegisterCommands() {
  // Zooming in or out marks the view as zoomed, so FitAxes stops refitting the axes; only
  // ID_ZOOM_RESET or a Recalculate with reset clears the mark.
  OnCommand(ID_ZOOM_IN, [this] {
    if (IChartControl* pChart = Chart()) pChart->Zoom(110);
    m_bZoomed = true;
  });
  OnCommand(ID_ZOOM_OUT, [this] {
    if (IChartControl* pChart = Chart()) pChart->Zoom(90);
    m_bZoomed = true;
  });
  OnCommand(ID_ZOOM_RESET, [this] {
    if (IChartControl* pChart = Chart()) pChart->ResetZoom();
    m_bZoomed = false;
  });
  OnCommand(ID_CHART_PROPERTIES, [this] { ShowProperties(0); });
  OnCommand(ID_CHART_DATA_WINDOW, [this] { ToggleDataWindow(); });
  OnUpdateCommand(ID_CHART_DATA_WINDOW, [this](CCmdUI& ui) {
    ui.Enable(true);
    ui.SetCheck(IsDataWindowShown() ? 1 : 0);
  });
}

// --- the "Data Source" page's site ---

bool CCommonChartView::IsItemPlotted(const std::string& key) const {
  return std::find(m_items.begin(), m_items.end(), key) != m_items.end();
}

bool CCommonChartView::IsSingleSelect() { return false; }

// A choice made on the Data Source page replaces the whole item list and replots with a zoom
// reset.
bool CCommonChartView::PlotChosenItems(const StringArray& keys) {
  SetItems(keys);
  return true;
}

bool CCommonChartView::ReadPlottedItems(StringArray& items) {
  items = m_items;
  return true;
}
