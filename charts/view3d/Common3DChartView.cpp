#include "charts/view3d/Common3DChartView.h"

#include <QPainter>
#include <QPaintEvent>
#include <QPrintDialog>
#include <QPrinter>
#include <QSplitter>
#include <algorithm>
#include <stdexcept>

#include "app/dialog/PropertySheet.h"
#include "app/docview/Application.h"
#include "app/docview/Archive.h"
#include "app/docview/CmdUI.h"
#include "app/docview/OleCommands.h"
#include "app/document/InsertTabCommands.h"
#include "app/document/TabKindTable.h"
#include "app/document/VelmoraDoc.h"
#include "app/flattab/CustXTFlatTabCtrl.h"
#include "app/frame/CommandIds.h"
#include "app/gridview/CommonGridView.h"
#include "charts/chart3d/3DChart.h"
#include "charts/chart3d/3DChartVisualSettings.h"
#include "charts/chart3d/ChartEditorPage.h"
#include "charts/datawindow/ValueBar.h"
#include "charts/pages/ChartSymbols.h"
#include "charts/preview/PreviewRetitler.h"
#include "charts/whatif/AxisValue.h"
#include "charts/whatif/ChartDataSource.h"
#include "charts/whatif/ChartWindowHandle.h"
#include "columns/base/ColumnKinds.h"
#include "engine/values/ValueRecord.h"

namespace {

constexpr int kMinColumnWidth = 30;
constexpr int kMaxZoom = 500;
constexpr int kMinZoom = 1;
constexpr int kStartRotation = 330;
constexpr int kStartElevation = 335;

Chart3DControlFactory& ControlFactory() {
  static Chart3DControlFactory factory;
  return factory;
}

QString Q(const std::string& text) { return QString::fromStdString(text); }

// The text up to its first line break.
std::string FirstLine(std::string_view text) { return std::string(text.substr(0, text.find_first_of("\r\n"))); }

// The bar under the chart: two tab strips side by side in a framed splitter, no border at the top.
class CAxisBar final : public QWidget {
 public:
  explicit CAxisBar(QWidget* parent) : QWidget(parent) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const QRect all = rect();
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

CCommon3DChartView::CCommon3DChartView() {
  RegisterCommands();
  AddOleCommands(kInsertTabOleCommands);
  AddOleCommands(kChartViewOleCommands);
}

CCommon3DChartView::~CCommon3DChartView() {
  // Closing the tab stops the running rows; one that finishes later is let go with the handle.
  CancelSources();
  if (m_pWindow) m_pWindow->Detach();
  if (m_pSettings) m_pSettings->Write();
}

void CCommon3DChartView::SetControlFactory(Chart3DControlFactory factory) { ControlFactory() = std::move(factory); }

// --- creation and layout ---

void CCommon3DChartView::EnsureCreated() {
  if (!m_bCreated) CreateChildren();
}

void CCommon3DChartView::CreateChildren() {
  m_bCreated = true;
  setAttribute(Qt::WA_OpaquePaintEvent, false);
  const auto onNotify = [this](CCustXTFlatTabCtrl&, int nCode) {
    if (nCode == CCustXTFlatTabCtrl::TCN_SELCHANGE) OnTabChanged();
    return 0;
  };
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
    for (CCustXTFlatTabCtrl** ppStrip : {&m_pXTabs, &m_pZTabs}) {
      *ppStrip = new CCustXTFlatTabCtrl(m_pAxisSplitter);
      (*ppStrip)->Create(CCustXTFlatTabCtrl::kTabsAtBottom, QRect(), m_pAxisSplitter, kAxisTabsId);
      (*ppStrip)->SetNotifyHandler(onNotify);
      m_pAxisSplitter->addWidget(*ppStrip);
    }
  }
  m_pChart = new C3DChart(ControlFactory());
  m_pChart->Create(QStringLiteral("TChartWnd"), QRect(), this, kChartId,
                   [this](C3DChart&, int nCode) { OnChartNotify(nCode); });

  m_pTip = new CChartStateTip;
  m_pTip->Create(QStringLiteral("Floating Tip"), QRect(QPoint(10, 10), QPoint(229, 29)), m_pChart, false);
  m_pValueBar = new CValueBar;
  m_pValueBar->Create(QStringLiteral("Value Bar"), QRect(QPoint(10, 10), QPoint(229, 29)), m_pChart, false);
  m_pChart->SetTipWindow(m_pTip);
  m_pChart->SetValueBarWindow(m_pValueBar);

  m_pSettings = std::make_unique<C3DChartVisualSettings>(m_pChart);
  m_pSettings->SetValueBar(m_pValueBar);
  m_pSettings->Read();
  m_pSettings->UpdateValueBar();

  m_pWindow = CChartWindowHandle::Make(this, [this](const std::shared_ptr<IChartDataSource>& pSource, int) {
    OnChartDataReady(pSource);
  });
}

void CCommon3DChartView::OnInitialUpdate() {
  EnsureCreated();
  if (m_bInitialUpdate) return;
  m_bInitialUpdate = true;
  CView::OnInitialUpdate();
  if (m_pValueTabs != nullptr) {
    for (const std::string& name : m_valueNames) m_pValueTabs->InsertItem(m_pValueTabs->GetItemCount(), Q(name));
    m_pValueTabs->SetCurSel(0);
  }
  if (m_pXTabs != nullptr && !m_axisShortNames.empty()) {
    for (const std::string& name : m_axisShortNames) {
      m_pXTabs->InsertItem(m_pXTabs->GetItemCount(), Q(name));
      m_pZTabs->InsertItem(m_pZTabs->GetItemCount(), Q(name));
    }
    m_pXTabs->SetCurSel(0);
    m_pZTabs->SetCurSel(std::min(1, m_pZTabs->GetItemCount() - 1));
    EnableAxisTabs();
  }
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
    const int h = m_pXTabs->GetItemRect(0, first) ? first.height() : m_pXTabs->TabHeight();
    const QRect inner = client.adjusted(1, 1, -1, -1);
    const QRect bar(inner.left(), inner.bottom() + 1 - (h + 2), inner.width(), h + 2);
    if (bar.width() > 0 && bar.height() > 0) {
      m_pAxisBar->setGeometry(bar);
      m_pAxisSplitter->setGeometry(2, 0, bar.width() - 4, bar.height() - 2);
      const int nHalf = std::max(kMinColumnWidth, (bar.width() - 2) / 2);
      m_pAxisSplitter->setSizes({nHalf, nHalf});
      m_bBarLaidOut = true;
      nChartBottom = bar.top();
    }
  }
  if (m_pValueTabs != nullptr) {
    QRect first;
    const int h = m_pValueTabs->GetItemRect(0, first) ? first.height() : m_pValueTabs->TabHeight();
    m_pValueTabs->setGeometry(client.left(), client.top(), client.width(), h);
    nChartTop = client.top() + h;
  }
  m_pChart->setGeometry(client.left(), nChartTop, client.width(), std::max(0, nChartBottom - nChartTop));
}

void CCommon3DChartView::resizeEvent(QResizeEvent* event) {
  CView::resizeEvent(event);
  Layout();
}

void CCommon3DChartView::paintEvent(QPaintEvent*) {
  if (m_pAxisBar == nullptr) return;
  QPainter painter(this);
  painter.fillRect(QRect(0, m_pAxisBar->y(), width(), height() - m_pAxisBar->y()), palette().button());
}

// --- tabs ---

int CCommon3DChartView::CurrentValueTab() const {
  return m_pValueTabs != nullptr ? std::max(0, m_pValueTabs->GetCurSel()) : 0;
}

void CCommon3DChartView::EnableAxisTabs() {
  if (m_pXTabs == nullptr || m_pZTabs == nullptr) return;
  for (int i = 0; i < m_pXTabs->GetItemCount() && i < m_pZTabs->GetItemCount(); ++i) {
    m_pXTabs->EnableTab(i, i != m_pZTabs->GetCurSel());
    m_pZTabs->EnableTab(i, i != m_pXTabs->GetCurSel());
  }
}

void CCommon3DChartView::OnTabChanged() {
  EnableAxisTabs();
  Replot();
}

// --- activation, opening, saved state ---

void CCommon3DChartView::OnActivateView(bool bActivate, CView* pActivateView, CView* pDeactiveView) {
  CView::OnActivateView(bActivate, pActivateView, pDeactiveView);
  if (!bActivate || pActivateView != this) return;
  QMetaObject::invokeMethod(
      this,
      [this] {
        if (m_bReplotPending && m_pChart != nullptr && isVisible()) {
          Replot();
          m_bReplotPending = false;
        }
      },
      Qt::QueuedConnection);
}

bool CCommon3DChartView::OnTabViewInit(tagTABVIEWINIT& init) {
  EnsureCreated();
  if (auto* pGrid = dynamic_cast<CCommonGridView*>(init.pSourceView)) {
    m_nOwnerKey = pGrid->GetOwnerKey();
    StringArray selected;
    if (pGrid->GetSelectedSymbols(selected) && !selected.empty()) SetItem(selected.front());
  } else if (auto* pSame = dynamic_cast<CCommon3DChartView*>(init.pSourceView);
             pSame != nullptr && typeid(*pSame) == typeid(*this)) {
    m_nOwnerKey = pSame->m_nOwnerKey;
    StringArray selected;
    if (pSame->GetSelectedItems(selected) && !selected.empty()) SetItem(selected.front());
  } else if (!init.bRestored) {
    // A restored view keeps the item its saved state named.
    m_nOwnerKey = 0;
    SetItem("");
  }
  if (!init.bRestored && ShowProperties() != prompt::IDOK) return false;
  init.strTitle = GetChartTitle();
  return true;
}

void CCommon3DChartView::SetItem(const std::string& key) {
  m_itemKey.Assign(key);
  const StringArray names = key.empty() ? StringArray{} : CVelmoraDoc::GetItemNames({key});
  m_itemName.Assign(names.empty() ? std::string() : names.front());
}

bool CCommon3DChartView::SerializeState(CArchive& ar) {
  if (ar.IsStoring()) {
    ar << FirstLine(m_itemKey.View());
    return true;
  }
  EnsureCreated();
  std::string key;
  ar >> key;
  SetItem(key);
  if (CVelmoraDoc* pDoc = GetDocument()) pDoc->SetViewTabText(this, GetChartTitle());
  StartCalculation(0, 0, 0);
  EnsureSeries();
  SetAxisTitles(0, 0, 0);
  m_bReplotPending = true;
  return true;
}

// --- virtual operations ---

void CCommon3DChartView::AddPropertyPages(CPropertySheet& sheet) {
  if (!m_pSymbolsPage) {
    m_pSymbolsPage = std::make_unique<CChartSymbols>(this, false);
    m_pEditorPage = std::make_unique<CChartEditorPage>(m_pSettings.get());
  }
  sheet.AddPage(m_pSymbolsPage.get());
  sheet.AddPage(m_pEditorPage.get());
  if (Control() != nullptr && Control()->SeriesCount() > 0) sheet.SetActivePage(1);
}

void CCommon3DChartView::RemovePropertyPages(CPropertySheet& sheet) {
  if (m_pSymbolsPage) sheet.RemovePage(m_pSymbolsPage.get());
  if (m_pEditorPage) sheet.RemovePage(m_pEditorPage.get());
}

void CCommon3DChartView::SetState(int nState) {
  m_nState = nState;
  if (m_pTip == nullptr) return;
  switch (nState) {
    case kShown:
      m_pTip->Hide();
      m_pValueBar->Show(true);
      break;
    case kCalculating:
      m_pTip->SetText(QString::fromLatin1(kCalculatingText), CFloatingTip::kSeverityInfo);
      m_pValueBar->Show(false);
      break;
    case kCannotPlot:
      m_pTip->SetText(QString::fromLatin1(kCannotPlotText), CFloatingTip::kSeverityError);
      m_pValueBar->Show(false);
      break;
    default:
      break;
  }
}

CVelmoraDoc* CCommon3DChartView::GetDocument() const { return dynamic_cast<CVelmoraDoc*>(CView::GetDocument()); }

bool CCommon3DChartView::StartCalculation(int nValue, int nX, int nZ) {
  CreateDataSources(m_itemKey.Str(), m_itemName.Str(), 0, nValue, nX, nZ);
  const bool bStarted = !m_sources.empty();
  SetState(bStarted ? kCalculating : kCannotPlot);
  return bStarted;
}

std::string CCommon3DChartView::GetAxisText(int nCode) {
  const int nIndex = nCode / 65536;
  const int nAxis = nCode % 65536;
  const StringArray* pNames = nAxis == 0 ? &m_valueNames : (nAxis == 1 || nAxis == 2) ? &m_axisNames : nullptr;
  if (pNames == nullptr || nIndex < 0 || nIndex >= static_cast<int>(pNames->size())) return {};
  return (*pNames)[static_cast<std::size_t>(nIndex)];
}

std::string CCommon3DChartView::DecorateAxisTitle(const std::string& text, int) { return text; }

bool CCommon3DChartView::CreateDataSources(const std::string&, const std::string&, int, int, int, int) {
  return false;
}

bool CCommon3DChartView::GetSelectedItems(StringArray& items) {
  items = {m_itemKey.Str()};
  return true;
}

// --- the "Data Source" page's site ---

bool CCommon3DChartView::LoadItems(std::shared_ptr<CChartWindowHandle>) {
  m_candidates.Load(GetDocument(), m_nKind, m_nOwnerKey);
  return true;
}

int CCommon3DChartView::GetItemCount() { return m_candidates.Count(); }

bool CCommon3DChartView::GetPrompt(std::string& text) {
  text = ChartItemsPrompt(m_nKind);
  return true;
}

bool CCommon3DChartView::GetItemText(int nIndex, std::string& text) {
  text = m_candidates.Text(GetDocument(), m_nKind, nIndex, m_nOwnerKey);
  return true;
}

bool CCommon3DChartView::IsItemSelected(int nIndex) {
  const std::string* pCandidate = m_candidates.At(nIndex);
  return pCandidate != nullptr && *pCandidate == m_itemKey.View();
}

bool CCommon3DChartView::IsSingleSelect() { return true; }

bool CCommon3DChartView::ApplySelection(const int* pIndices, unsigned nCount) {
  if (nCount == 0 || pIndices == nullptr) {
    AfxMessageBox(kNoItemText, prompt::MB_OK | prompt::MB_ICONASTERISK);
    return false;
  }
  const StringArray keys = m_candidates.Pick(pIndices, nCount);
  if (keys.empty()) return false;
  SelectItems(keys);
  return true;
}

// --- own operations ---

void CCommon3DChartView::SelectItems(const StringArray& keys) {
  if (keys.empty()) throw std::invalid_argument("no chart item to select");
  RemoveAllSeries();
  SetItem(keys.front());
  if (CVelmoraDoc* pDoc = GetDocument()) pDoc->SetViewTabText(this, GetChartTitle());
  Replot();
}

std::string CCommon3DChartView::GetChartTitle() const {
  if (m_itemKey.IsEmpty()) return m_strTitle;
  return m_strTitle + " [" + FirstLine(m_itemKey.View()) + "]";
}

int CCommon3DChartView::ShowProperties() {
  EnsureCreated();
  CPropertySheet sheet(Q(GetChartTitle()) + QStringLiteral(" Properties"), this);
  AddPropertyPages(sheet);
  const int nResult = sheet.DoModal();
  RemovePropertyPages(sheet);
  return nResult;
}

void CCommon3DChartView::Replot() {
  if (m_pChart == nullptr || GetDocument() == nullptr) return;
  CancelSources();
  const int nValue = CurrentValueTab();
  const int nX = m_pXTabs != nullptr ? std::max(0, m_pXTabs->GetCurSel()) : 0;
  const int nZ = m_pZTabs != nullptr ? std::max(0, m_pZTabs->GetCurSel()) : 0;
  IChart3DControl* pControl = Control();
  if (pControl != nullptr) pControl->LockWindowUpdates(true);
  StartCalculation(nValue, nX, nZ);
  EnsureSeries();
  SetAxisTitles(nValue, nX, nZ);
  if (pControl != nullptr) pControl->LockWindowUpdates(false);
}

void CCommon3DChartView::CancelSources() {
  // Cancelled sources are let go when their delivery arrives (they are no longer listed then).
  for (const PendingSource& pending : m_sources) pending.pSource->Cancel();
  m_sources.clear();
  m_nPending = 0;
}

void CCommon3DChartView::DestroySources() {
  for (const PendingSource& pending : m_sources) pending.pSource->Destroy();
  m_sources.clear();
}

bool CCommon3DChartView::AddDataSource(const std::shared_ptr<IChartDataSource>& pSource, const CAxisValue* pZ) {
  CVelmoraDoc* pDoc = GetDocument();
  if (!pSource || pDoc == nullptr || pZ == nullptr) return false;
  if (static_cast<int>(m_sources.size()) >= kMaxSources || !pSource->Start(pDoc, m_pWindow)) {
    pSource->Destroy();
    return false;
  }
  m_sources.push_back({pSource, pZ});
  ++m_nPending;
  return true;
}

CCommon3DChartView::SeriesRecord* CCommon3DChartView::FindSeries(const std::string& title) {
  const auto found = m_series.find(CHashedStringA(title));
  return found == m_series.end() ? nullptr : found->second.get();
}

bool CCommon3DChartView::EnsureSeries() {
  IChart3DControl* pControl = Control();
  if (pControl == nullptr || m_sources.empty() || m_nPending > kMaxSources) return false;
  const IChartDataSource& first = *m_sources.front().pSource;
  std::string title;
  first.GetSeriesTitle(title, 0, false);
  SeriesRecord* pRecord = FindSeries(title);
  if (pRecord == nullptr) {
    const int nIndex = pControl->AddSeries(first.GetSeriesClass());
    if (nIndex < 0) return false;
    pControl->SetSeriesTitle(nIndex, Q(title));
    std::string itemName;
    first.GetItemName(itemName);
    auto pNew = std::make_unique<SeriesRecord>(SeriesRecord{title, itemName, first.GetSeriesClass(), nIndex});
    pRecord = pNew.get();
    m_series[CHashedStringA(title)] = std::move(pNew);
  }
  pControl->ClearSeries(pRecord->nIndex);
  return true;
}

void CCommon3DChartView::RemoveSeries(SeriesRecord* pRecord) {
  if (pRecord == nullptr) return;
  const auto found = m_series.find(CHashedStringA(pRecord->title));
  if (found == m_series.end() || found->second.get() != pRecord) return;
  const int nIndex = pRecord->nIndex;
  m_series.erase(found);
  if (IChart3DControl* pControl = Control()) pControl->RemoveSeries(nIndex);
  for (auto& [key, pOther] : m_series) {
    if (pOther->nIndex > nIndex) --pOther->nIndex;
  }
}

void CCommon3DChartView::RemoveAllSeries() {
  while (!m_series.empty()) RemoveSeries(m_series.begin()->second.get());
}

void CCommon3DChartView::SetAxisTitles(int nValue, int nX, int nZ) {
  IChart3DControl* pControl = Control();
  if (pControl == nullptr) return;
  const std::pair<EChartAxis, int> axes[] = {
      {EChartAxis::Left, nValue * 65536}, {EChartAxis::Bottom, nX * 65536 + 1}, {EChartAxis::Depth, nZ * 65536 + 2}};
  for (const auto& [eAxis, nCode] : axes) pControl->SetAxisTitle(eAxis, Q(DecorateAxisTitle(GetAxisText(nCode), nCode)));
  pControl->SetHeaderFont(QStringLiteral("Verdana"), 12, true, Qt::black);
  pControl->ClearHeaderLines();
  if (!m_strTitle.empty()) pControl->AddHeaderLine(Q(m_strTitle));
}

// --- plotting ---

bool CCommon3DChartView::IsListed(const std::shared_ptr<IChartDataSource>& pSource) const {
  return std::any_of(m_sources.begin(), m_sources.end(),
                     [&](const PendingSource& pending) { return pending.pSource == pSource; });
}

void CCommon3DChartView::OnChartDataReady(const std::shared_ptr<IChartDataSource>& pSource) {
  PlotWhenComplete(pSource);
}

void CCommon3DChartView::PlotWhenComplete(const std::shared_ptr<IChartDataSource>& pSource) {
  if (!pSource) return;
  if (!IsListed(pSource)) {
    pSource->Destroy();
    return;
  }
  if (m_nPending <= 0 || --m_nPending > 0) return;
  PlotSurface();
  DestroySources();
}

void CCommon3DChartView::PlotSurface() {
  IChart3DControl* pControl = Control();
  if (pControl == nullptr || m_sources.empty()) return;
  std::string title;
  m_sources.front().pSource->GetSeriesTitle(title, 0, false);
  const SeriesRecord* pRecord = FindSeries(title);
  if (pRecord == nullptr) return;
  const QColor colour = pControl->SeriesColor(pRecord->nIndex);
  pControl->ClearSeries(pRecord->nIndex);

  std::vector<SurfaceRow> rows;
  for (const PendingSource& pending : m_sources) {
    SurfaceRow row{pending.pZ->GetValue(), {}};
    double x = 0.0;
    double y = 0.0;
    for (int i = 0; pending.pSource->GetPoint(0, i, &x, &y); ++i) row.points.emplace_back(x, y);
    rows.push_back(std::move(row));
  }
  m_lastGrid = BuildSurfaceGrid(rows);

  pControl->LockWindowUpdates(true);
  const bool bPlotted = m_lastGrid.IsPlottable();
  if (bPlotted) {
    for (const SurfaceSample& sample : m_lastGrid.samples) {
      pControl->AddSurfacePoint(pRecord->nIndex, sample.x, sample.y, sample.z, QString(), colour);
    }
    SetAxisRange(EChartAxis::Depth, m_lastGrid.z);
    SetAxisRange(EChartAxis::Bottom, m_lastGrid.x);
    m_pValueBar->SetRange(m_lastGrid.values.start, m_lastGrid.values.end);
    pControl->SetAxisAutomatic(EChartAxis::Left, true);
    SetState(kShown);
  } else {
    pControl->SetAxisAutomatic(EChartAxis::Depth, true);
    pControl->SetAxisAutomatic(EChartAxis::Bottom, true);
    SetState(kCannotPlot);
  }
  m_pValueBar->Show(bPlotted);
  pControl->LockWindowUpdates(false);
  m_pSettings->Apply(true);
  m_pValueBar->FitToContent();
  QMetaObject::invokeMethod(this, [this] { Layout(); }, Qt::QueuedConnection);
}

void CCommon3DChartView::SetAxisRange(EChartAxis eAxis, const SurfaceRange& range) {
  IChart3DControl* pControl = Control();
  pControl->SetAxisAutomatic(eAxis, false);
  for (const auto& [bMaximum, dValue] :
       AxisRangeSteps(pControl->AxisMinimum(eAxis), pControl->AxisMaximum(eAxis), range.start, range.end)) {
    if (bMaximum) {
      pControl->SetAxisMaximum(eAxis, dValue);
    } else {
      pControl->SetAxisMinimum(eAxis, dValue);
    }
  }
}

// --- commands ---

void CCommon3DChartView::OnChartNotify(int nCode) {
  if (nCode == C3DChart::NM_DBLCLK) {
    QMetaObject::invokeMethod(this, [this] { RouteCommand(ID_CHART_PROPERTIES); }, Qt::QueuedConnection);
  }
}

void CCommon3DChartView::PrintChart(QPainter& painter, const QRect& page) {
  if (m_pChart == nullptr) return;
  try {
    m_pChart->PrintOnPage(painter, page);
  } catch (const std::exception&) {  // NOLINT(bugprone-empty-catch): a page that cannot be drawn stays blank
  }
}

void CCommon3DChartView::OnFilePrint(bool bDirect) {
  CApplication* pApp = CApplication::Current();
  if (pApp == nullptr || m_pChart == nullptr) return;
  QPrinter& printer = pApp->Printer();
  if (!bDirect) {
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted) return;
  }
  m_pChart->BeginPrint();
  QPainter painter;
  if (painter.begin(&printer)) {
    PrintChart(painter, painter.viewport());
    painter.end();
  } else {
    AfxMessageBox("The chart could not be printed: the printer is not available.");
  }
  m_pChart->EndPrint();
}

void CCommon3DChartView::PrintPreview() {
  IChart3DControl* pControl = Control();
  if (pControl == nullptr) return;
  m_pChart->BeginPrint();
  new CPreviewRetitler(this);
  pControl->PrintPreview();
  m_pChart->EndPrint();
}

void CCommon3DChartView::RegisterCommands() {
  const auto zoom = [this] { return m_pChart != nullptr ? m_pChart->GetZoom() : kDefaultZoom; };
  OnCommand(ID_ZOOM_IN, [this, zoom] {
    const int z = zoom();
    if (m_pChart != nullptr) m_pChart->SetZoom(std::min(kMaxZoom, z / 10 > 0 ? z + z / 10 : z + z / 4 + 1));
  });
  OnUpdateCommand(ID_ZOOM_IN, [zoom](CCmdUI& ui) { ui.Enable(zoom() < kMaxZoom); });
  OnCommand(ID_ZOOM_OUT, [this, zoom] {
    const int z = zoom();
    if (m_pChart != nullptr) m_pChart->SetZoom(std::max(kMinZoom, z / 10 > 0 ? z - z / 10 : z - z / 4 - 1));
  });
  OnUpdateCommand(ID_ZOOM_OUT, [zoom](CCmdUI& ui) { ui.Enable(zoom() > kMinZoom); });
  OnCommand(ID_ZOOM_RESET, [this] {
    if (m_pChart != nullptr) m_pChart->SetZoom(kDefaultZoom);
  });
  OnUpdateCommand(ID_ZOOM_RESET, [zoom](CCmdUI& ui) { ui.Enable(zoom() != kDefaultZoom); });
  OnCommand(ID_CHART_PROPERTIES, [this] { ShowProperties(); });
  OnCommand(ID_FILE_PRINT, [this] { PrintPreview(); });
  OnCommand(ID_FILE_PRINT_FRAMEWORK, [this] { OnFilePrint(false); });
  OnCommand(ID_FILE_PRINT_DIRECT, [this] { OnFilePrint(true); });
  OnUpdateCommand(ID_INSERT_CHART, [](CCmdUI& ui) { ui.Enable(true); });
  for (const InsertTabCommand& command : kInsertTabCommands) {
    OnCommand(command.nId, [this, nKind = command.nKind] { InsertTab(GetDocument(), this, nKind); });
    OnUpdateCommand(command.nId, [nKind = command.nKind](CCmdUI& ui) { UpdateInsertTab(ui, nKind); });
  }
}
