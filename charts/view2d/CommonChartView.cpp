#include "charts/view2d/CommonChartView.h"

#include <QComboBox>
#include <QLineEdit>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QPixmap>
#include <QPrintDialog>
#include <QPrinter>
#include <QTabBar>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <typeinfo>

#include "app/dialog/PropertySheet.h"
#include "app/docview/Application.h"
#include "app/docview/CmdUI.h"
#include "app/docview/OleCommands.h"
#include "app/document/InsertTabCommands.h"
#include "app/document/TabKindTable.h"
#include "app/document/VelmoraDoc.h"
#include "app/frame/CommandIds.h"
#include "app/gridview/CommonGridView.h"
#include "charts/colors/ColorRef.h"
#include "charts/control/2DChartWnd.h"
#include "charts/datawindow/ChartDataWindow.h"
#include "charts/pages/ChartPage.h"
#include "charts/pages/ChartSymbols.h"
#include "charts/preview/PreviewRetitler.h"
#include "charts/whatif/ChartDataSource.h"
#include "charts/whatif/ChartWindowHandle.h"
#include "columns/base/ColumnKinds.h"
#include "engine/values/ValueRecord.h"

namespace {

constexpr int kSeriesListHeight = 28;
constexpr int kGridTop = 34;
constexpr int kRowHeaderWidth = 60;
constexpr int kSwatchSize = 16;
const QColor kRealColumnBackground(230, 230, 240);

ChartControlFactory& ControlFactory() {
  static ChartControlFactory factory;
  return factory;
}

// Every open chart view, for the data window setting that views of one class share.
std::vector<CCommonChartView*>& OpenViews() {
  static std::vector<CCommonChartView*> views;
  return views;
}

QString Q(const std::string& text) { return QString::fromStdString(text); }

// A 16 x 16 swatch of the colour inside a one-pixel white border.
QIcon Swatch(const QColor& colour) {
  QPixmap pixmap(kSwatchSize, kSwatchSize);
  pixmap.fill(Qt::white);
  QPainter painter(&pixmap);
  painter.fillRect(QRect(1, 1, kSwatchSize - 2, kSwatchSize - 2), colour);
  return QIcon(pixmap);
}

// A number typed with a decimal point or comma, whole and finite; false otherwise.
bool ParseNumber(QString text, double& dValue) {
  text.replace(QLatin1Char(','), QLatin1Char('.'));
  const std::string bytes = text.trimmed().toStdString();
  if (bytes.empty()) return false;
  char* pEnd = nullptr;
  dValue = std::strtod(bytes.c_str(), &pEnd);
  return pEnd == bytes.c_str() + bytes.size() && std::isfinite(dValue);
}

QString WhatIfText(double dValue) { return QString::number(dValue, 'g', 12); }

std::string Label(const StringArray& names, const StringArray& units, int nIndex, const char* pszDefault) {
  if (nIndex < 0 || nIndex >= static_cast<int>(names.size())) return pszDefault;
  std::string text = names[static_cast<std::size_t>(nIndex)];
  const std::string unit = nIndex < static_cast<int>(units.size()) ? units[static_cast<std::size_t>(nIndex)] : "";
  if (!unit.empty()) text += " (" + unit + ")";
  return text;
}

}  // namespace

CCommonChartView::CCommonChartView() {
  OpenViews().push_back(this);
  RegisterCommands();
  AddOleCommands(kInsertTabOleCommands);
  AddOleCommands(kChartViewOleCommands);
  AddOleCommands({OLECMDID_VM_VIEW_CHARTPOPUP});
}

CCommonChartView::~CCommonChartView() {
  std::erase(OpenViews(), this);
  CancelSources();
  if (m_pWindow) m_pWindow->Detach();
  m_series.clear();
}

void CCommonChartView::SetControlFactory(ChartControlFactory factory) { ControlFactory() = std::move(factory); }

// --- creation and layout ---

void CCommonChartView::CreateChildren() {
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
  m_pWindow = CChartWindowHandle::Make(this, [this](const std::shared_ptr<IChartDataSource>& pSource, int) {
    OnDataReady(pSource);
  });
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
  m_pChart->setGeometry(w + 2, nTop, std::max(cx - 2, w + 3) - w - 2, std::max(nBottom, nTop + 1) - nTop);
  if (w > 0) {
    m_pSeriesList->setGeometry(4, 4, w - 8, kSeriesListHeight);
    m_pGrid->setUpdatesEnabled(false);
    // The row names are read whole: a long one widens their column beyond its usual 60 pixels.
    const QFontMetrics metrics(m_pGrid->StandardStyle().Font());
    int nNames = kRowHeaderWidth;
    for (const std::string& name : m_xNamesShort) nNames = std::max(nNames, metrics.horizontalAdvance(Q(name)) + 10);
    m_pGrid->SetColWidth(0, nNames);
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

void CCommonChartView::focusInEvent(QFocusEvent* event) {
  CView::focusInEvent(event);
  if (m_pSeriesList != nullptr && m_pSeriesList->isVisible()) m_pSeriesList->setFocus();
}

void CCommonChartView::OnInitialUpdate() {
  if (m_bInitialUpdate) return;
  CreateChildren();
  CView::OnInitialUpdate();
  m_bInitialUpdate = true;
  for (const std::string& name : m_valueNames) {
    if (m_pValueTabs != nullptr) m_pValueTabs->addTab(Q(name));
  }
  for (const std::string& name : m_xNamesLong) {
    if (m_pAxisTabs != nullptr) m_pAxisTabs->addTab(Q(name));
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

void CCommonChartView::InitGrid() {
  m_readOnlyStyle.SetBackColor(palette().color(QPalette::Button))
      .SetTextColor(palette().color(QPalette::Disabled, QPalette::Text))
      .SetControl(EGridControl::Static);
  m_editableStyle.SetBackColor(palette().color(QPalette::Base))
      .SetTextColor(palette().color(QPalette::Text))
      .SetControl(EGridControl::Edit);
  const int nParameters = static_cast<int>(m_xNamesShort.size());
  m_pGrid->SetEditCharacters(QString::fromLatin1(kEditCharacters));
  m_pGrid->SetRowCount(CGridWnd::kHeaderRows + nParameters);
  m_pGrid->SetColCount(3);
  m_pGrid->SetRowHeight(0, 0);  // one header row is enough
  QFont font(QStringLiteral("Tahoma"));
  font.setPointSize(8);
  m_pGrid->StandardStyle().SetFont(font);
  m_pGrid->SetValueRowCol(1, 1, QStringLiteral("What if"));
  m_pGrid->SetValueRowCol(1, 2, QStringLiteral("Real"));
  CGridStyle real;
  real.SetControl(EGridControl::Static).SetBackColor(kRealColumnBackground);
  m_pGrid->SetColStyle(2, real);
  for (int i = 0; i < nParameters; ++i) m_pGrid->SetValueRowCol(GridRow(i), 0, Q(m_xNamesShort[static_cast<std::size_t>(i)]));
}

void CCommonChartView::InitChart() {
  m_pChart->setAttribute(Qt::WA_StyledBackground);
  IChartControl* pChart = Chart();
  if (pChart == nullptr) return;
  ChartControlEvents events;
  events.cursorMoved = [this](int nPixelX, int nPixelY, double dX, double dY) {
    OnCursorMoved(nPixelX, nPixelY, dX, dY);
  };
  events.doubleClicked = [this] {
    QMetaObject::invokeMethod(this, [this] { RouteCommand(ID_CHART_PROPERTIES); }, Qt::QueuedConnection);
  };
  pChart->SetEvents(std::move(events));
  pChart->AddCursorTool();
}

IChartControl* CCommonChartView::Chart() const { return m_pChart != nullptr ? m_pChart->Control() : nullptr; }

CVelmoraDoc* CCommonChartView::GetDocument() const { return dynamic_cast<CVelmoraDoc*>(CView::GetDocument()); }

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
  if (!InitFromSource(init.pSourceView, init.bRestored)) return false;
  init.strTitle = TabTitle();
  return true;
}

bool CCommonChartView::InitFromSource(CView* pSourceView, bool bRestored) {
  if (pSourceView != nullptr) {
    const auto* pSame = dynamic_cast<const CCommonChartView*>(pSourceView);
    if (auto* pGrid = dynamic_cast<CCommonGridView*>(pSourceView)) {
      m_nSourceOwnerKey = pGrid->GetOwnerKey();
      m_items.clear();
      pGrid->GetSelectedSymbols(m_items);
    } else if (pSame != nullptr && typeid(*pSame) == typeid(*this)) {
      m_nSourceOwnerKey = pSame->m_nSourceOwnerKey;
      m_items = pSame->m_items;
    } else {
      m_nSourceOwnerKey = 0;
      m_items.clear();
    }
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
    title += " [" + m_descriptions.front() + (m_descriptions.size() > 1 ? ", ..." : "") + "]";
  }
  return title;
}

bool CCommonChartView::SerializeState(CArchive& ar) {
  if (ar.IsStoring()) {
    ar.WriteStringArray(m_items);
    return true;
  }
  // A damaged state leaves the items read before the fault.
  m_items.clear();
  const std::uint32_t nCount = ar.ReadCount();
  for (std::uint32_t i = 0; i < nCount; ++i) {
    std::string item;
    ar >> item;
    m_items.push_back(std::move(item));
  }
  return true;
}

void CCommonChartView::SetItems(const StringArray& items) {
  if (items == m_items && m_descriptions.size() == m_items.size()) return;
  RemoveAllSeries();
  m_items = items;
  m_descriptions = CVelmoraDoc::GetItemNames(items);
  if (CVelmoraDoc* pDoc = GetDocument()) pDoc->SetViewTabText(this, TabTitle());
  Recalculate(true);
}

void CCommonChartView::GetItems(StringArray& items) const { items = m_items; }

// --- what-if values ---

bool CCommonChartView::ClearWhatIfValue(const std::string& series, int nParameter) {
  const auto found = m_whatIf.find(series);
  if (found == m_whatIf.end() || found->second.erase(nParameter) == 0) return false;
  if (found->second.empty()) m_whatIf.erase(found);
  return true;
}

int CCommonChartView::GetWhatIfCount(const std::string& series) {
  const auto found = m_whatIf.find(series);
  return found == m_whatIf.end() ? 0 : static_cast<int>(found->second.size());
}

bool CCommonChartView::SetWhatIfValue(const std::string& series, int nParameter, double dValue) {
  std::map<int, double>& values = m_whatIf[series];
  const auto found = values.find(nParameter);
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

// --- series ---

CCommonChartView::SeriesRecord* CCommonChartView::AddSeries(const std::string& name, const std::string& description,
                                                            int nClass, int nWidth, bool bWhatIf) {
  IChartControl* pChart = Chart();
  if (pChart == nullptr) return nullptr;
  const int nIndex = pChart->AddSeries(nClass);
  if (nIndex < 0) return nullptr;
  auto pRecord = std::make_unique<SeriesRecord>(SeriesRecord{name, description, nClass, nIndex, bWhatIf, nWidth});
  pChart->SetSeriesTitle(nIndex, Q(name));
  pChart->SetPointLabelsVisible(nIndex, false);
  SeriesRecord* pAdded = pRecord.get();
  m_series[name] = std::move(pRecord);
  if (!bWhatIf) AddSwatch(*pAdded);
  return pAdded;
}

void CCommonChartView::AddSwatch(const SeriesRecord& record) {
  m_pSeriesList->addItem(Swatch(Chart()->SeriesColor(record.nIndex)), Q(record.name), Q(record.name));
  if (m_pSeriesList->currentIndex() < 0) m_pSeriesList->setCurrentIndex(0);
}

int CCommonChartView::FindListEntry(const std::string& name) const {
  return m_pSeriesList != nullptr ? m_pSeriesList->findData(Q(name)) : -1;
}

CCommonChartView::SeriesRecord* CCommonChartView::FindSeries(const std::string& name) {
  const auto found = m_series.find(name);
  return found == m_series.end() ? nullptr : found->second.get();
}

int CCommonChartView::GetChartSeriesCount() { return Chart() != nullptr ? Chart()->SeriesCount() : 0; }

bool CCommonChartView::AreSeriesEmpty() {
  IChartControl* pChart = Chart();
  if (pChart == nullptr) return true;
  for (int i = 0; i < pChart->SeriesCount(); ++i) {
    if (pChart->PointCount(i) > 0) return false;
  }
  return true;
}

void CCommonChartView::RemoveSeries(SeriesRecord* pRecord) {
  if (pRecord == nullptr) return;
  const auto found = m_series.find(pRecord->name);
  if (found == m_series.end() || found->second.get() != pRecord) return;
  std::unique_ptr<SeriesRecord> pOwned = std::move(found->second);
  m_series.erase(found);
  const int nIndex = pOwned->nIndex;
  if (IChartControl* pChart = Chart()) pChart->RemoveSeries(nIndex);
  for (auto& [name, pOther] : m_series) {
    if (pOther->nIndex > nIndex) --pOther->nIndex;
  }
  for (int& nMarker : m_markerSeries) {
    if (nMarker > nIndex) --nMarker;
  }
  if (!pOwned->bWhatIf) {
    const int nEntry = FindListEntry(pOwned->name);
    if (nEntry >= 0) {
      const int nSelected = m_pSeriesList->currentIndex();
      const bool bWasLast = nEntry == m_pSeriesList->count() - 1;
      m_pSeriesList->removeItem(nEntry);
      if (m_pSeriesList->count() > 0 && (m_pSeriesList->currentIndex() < 0 || nSelected == nEntry)) {
        m_pSeriesList->setCurrentIndex(std::clamp(bWasLast ? nEntry - 1 : nEntry, 0, m_pSeriesList->count() - 1));
      }
    }
  }
}

void CCommonChartView::RemoveAllSeries() {
  while (!m_series.empty()) RemoveSeries(m_series.begin()->second.get());
}

CCommonChartView::SeriesRecord* CCommonChartView::RecordAt(int nIndex) {
  if (nIndex < 0 || nIndex >= static_cast<int>(m_series.size())) return nullptr;
  return std::next(m_series.begin(), nIndex)->second.get();
}

int CCommonChartView::MarkerSeries(int nMarker) {
  int& nIndex = m_markerSeries[nMarker];
  IChartControl* pChart = Chart();
  if (nIndex < 0 && pChart != nullptr) {
    nIndex = pChart->AddSeries(CHART_SERIES_POINTS);
    pChart->SetShowInLegend(nIndex, false);
    pChart->SetPointStyle(nIndex, nMarker == 0 ? CHART_POINT_RECTANGLE : CHART_POINT_CIRCLE);
  }
  return nIndex;
}

void CCommonChartView::ClearMarkerSeries() {
  IChartControl* pChart = Chart();
  for (const int nIndex : m_markerSeries) {
    if (nIndex >= 0 && pChart != nullptr) pChart->ClearSeries(nIndex);
  }
}

// --- sources ---

bool CCommonChartView::StartDataSource(const std::shared_ptr<IChartDataSource>& pSource) {
  if (!pSource || !pSource->Start(GetDocument(), m_pWindow)) return false;
  m_sources.push_back(pSource);
  return true;
}

void CCommonChartView::CancelSources() {
  for (const std::shared_ptr<IChartDataSource>& pSource : m_sources) pSource->Cancel();
  m_sources.clear();
}

std::string CCommonChartView::GetSelectedSeriesName() const {
  if (m_pSeriesList == nullptr) return {};
  std::string name = m_pSeriesList->currentText().toStdString();
  const std::size_t nAt = name.find(kWhatIfSuffix);
  if (nAt != std::string::npos) name.erase(nAt);
  return name;
}

bool CCommonChartView::CreateDataSources(int nY, int nX) {
  const std::string selected = GetSelectedSeriesName();
  const int nWhatIf = GetWhatIfCount(selected);
  std::string item;
  std::string description;
  if (nWhatIf > 0) {
    const SeriesRecord* pRecord = FindSeries(selected);
    item = pRecord != nullptr ? pRecord->description : selected;
    const auto found = std::find(m_items.begin(), m_items.end(), item);
    if (found != m_items.end()) {
      const auto nIndex = static_cast<std::size_t>(found - m_items.begin());
      if (nIndex < m_descriptions.size()) description = m_descriptions[nIndex];
    }
  }
  double dIgnored = 0.0;
  const bool bOnlyX = nWhatIf == 1 && GetWhatIfValue(selected, nX, dIgnored);
  const int nFlag = bOnlyX ? 1 : 0;
  for (std::size_t i = 0; i < m_items.size(); ++i) {
    CreateDataSource(m_items[i], i < m_descriptions.size() ? m_descriptions[i] : std::string(), -nFlag, nY, nX);
  }
  if (nFlag == 0 && !description.empty()) CreateDataSource(item, description, 1, nY, nX);
  return !m_sources.empty();
}

bool CCommonChartView::CreateDataSource(const std::string&, const std::string&, int, int, int) { return false; }

bool CCommonChartView::SyncSeries() {
  std::vector<std::string> titles;
  for (const auto& pSource : m_sources) {
    for (int c = 0; c < pSource->GetColumnCount(); ++c) {
      std::string title;
      titles.push_back(pSource->GetSeriesTitle(title, c, true));
    }
  }
  std::vector<SeriesRecord*> stale;
  for (auto& [name, pRecord] : m_series) {
    if (std::find(titles.begin(), titles.end(), name) == titles.end()) stale.push_back(pRecord.get());
  }
  for (SeriesRecord* pRecord : stale) RemoveSeries(pRecord);

  IChartControl* pChart = Chart();
  for (const auto& pSource : m_sources) {
    for (int c = 0; c < pSource->GetColumnCount(); ++c) {
      std::string title;
      pSource->GetSeriesTitle(title, c, true);
      SeriesRecord* pRecord = FindSeries(title);
      if (pRecord == nullptr) {
        std::string item;
        pSource->GetItemName(item);
        if (pSource->IsWhatIf()) {
          std::string plain;
          pSource->GetSeriesTitle(plain, c, false);
          if (const SeriesRecord* pReal = FindSeries(plain)) {
            const QColor colour = pChart->SeriesColor(pReal->nIndex);
            pRecord = AddSeries(title, item, pSource->GetSeriesClass(), m_nDefaultWidth, true);
            if (pRecord != nullptr) pChart->SetSeriesColor(pRecord->nIndex, colour);
          }
        } else {
          pRecord = AddSeries(title, item, pSource->GetSeriesClass(), m_nDefaultWidth, false);
        }
      }
      if (pRecord == nullptr) continue;
      pChart->ClearSeries(pRecord->nIndex);
      pChart->SetLineFlag(pRecord->nIndex, pSource->GetState());
      pChart->SetPenWidth(pRecord->nIndex, pRecord->nLineWidth);
      if (pRecord->bWhatIf) pChart->SetWhatIfPen(pRecord->nIndex);
    }
  }
  ClearMarkerSeries();
  return true;
}

bool CCommonChartView::ReadTabSelections(int& nY, int& nX) const {
  nY = m_pValueTabs != nullptr ? m_pValueTabs->currentIndex() : 0;
  nX = m_pAxisTabs != nullptr ? m_pAxisTabs->currentIndex() : 0;
  return nY >= 0 && nX >= 0;
}

bool CCommonChartView::Recalculate(bool bReset) {
  if (!m_bInitialUpdate || Chart() == nullptr || GetDocument() == nullptr) return false;
  m_dLowX = m_dHighX = m_dHighY = m_dLowY = kUnset;
  if (bReset) m_bZoomed = false;
  CancelSources();
  int nY = 0;
  int nX = 0;
  if (!ReadTabSelections(nY, nX)) return false;
  m_pChart->setUpdatesEnabled(false);
  const bool bStarted = CreateDataSources(nY, nX);
  SyncSeries();
  SetAxisTitles(nY, nX);
  m_pChart->setUpdatesEnabled(true);
  FillParameterGrid(nY, nX);
  return bStarted;
}

void CCommonChartView::PostReplot(bool bReset) {
  QMetaObject::invokeMethod(this, [this, bReset] { Recalculate(bReset); }, Qt::QueuedConnection);
}

void CCommonChartView::OnDataReady(const std::shared_ptr<IChartDataSource>& pSource) {
  if (!pSource) return;
  const auto found = std::find(m_sources.begin(), m_sources.end(), pSource);
  const bool bRunning = found != m_sources.end();
  if (bRunning) {
    PlotSource(*pSource);
    m_sources.erase(found);
  }
  pSource->Destroy();
  // A cancelled source's late arrival leaves the axes and the cursor as the running ones set them.
  if (bRunning) FitAxes();
}

bool CCommonChartView::GetPlottedRange(double& dLowX, double& dHighX, double& dLowY, double& dHighY) const {
  if (m_dLowX == kUnset || m_dHighX == kUnset || m_dLowY == kUnset || m_dHighY == kUnset) return false;
  dLowX = m_dLowX;
  dHighX = m_dHighX;
  dLowY = m_dLowY;
  dHighY = m_dHighY;
  return true;
}

void CCommonChartView::PlotSource(IChartDataSource& source) {
  IChartControl* pChart = Chart();
  for (int c = 0; c < source.GetColumnCount(); ++c) {
    std::string title;
    source.GetSeriesTitle(title, c, true);
    SeriesRecord* pRecord = FindSeries(title);
    if (pRecord == nullptr) continue;
    const QColor colour = pChart->SeriesColor(pRecord->nIndex);
    pChart->ClearSeries(pRecord->nIndex);
    std::vector<ChartPoint> points;
    points.reserve(static_cast<std::size_t>(std::max(0, source.GetPointCount(c))));
    double x = 0.0;
    double y = 0.0;
    for (int i = 0; source.GetPoint(c, i, &x, &y); ++i) {
      points.push_back(ChartPoint{x, y, QString(), colour});
      m_dLowX = m_dLowX == kUnset ? x : std::min(m_dLowX, x);
      m_dHighX = m_dHighX == kUnset ? x : std::max(m_dHighX, x);
      m_dLowY = m_dLowY == kUnset ? y : std::min(m_dLowY, y);
      m_dHighY = m_dHighY == kUnset ? y : std::max(m_dHighY, y);
    }
    pChart->AddPoints(pRecord->nIndex, points);
    int nTag = 0;
    for (int i = 0; source.GetMarker(c, i, &x, &y, &nTag); ++i) {
      if (nTag != 0 && nTag != 1) continue;
      pChart->AddPoint(MarkerSeries(nTag), x, y, Q(pRecord->name), colour);
    }
  }
}

void CCommonChartView::FitAxes() {
  IChartControl* pChart = Chart();
  if (!m_bZoomed) {
    const auto value = [](double d) { return d == kUnset ? 0.0 : d; };
    const double dLowY = value(m_dLowY);
    const double dHighY = value(m_dHighY);
    double dPad = (dHighY - dLowY) * 0.05;
    if (dPad == 0.0) dPad = 0.1;
    pChart->SetAxisRange(EChartAxis::Bottom, value(m_dLowX), value(m_dHighX));
    pChart->SetAxisRange(EChartAxis::Left, dLowY - dPad, dHighY + dPad);
  }
  const double dX = (pChart->AxisMinimum(EChartAxis::Bottom) + pChart->AxisMaximum(EChartAxis::Bottom)) / 2.0;
  const double dY = (pChart->AxisMinimum(EChartAxis::Left) + pChart->AxisMaximum(EChartAxis::Left)) / 2.0;
  pChart->SetCursorPosition(dX, dY);
  m_dCursorX = dX;
  m_dCursorY = dY;
  m_pDataWindow->SetValues(dX, dY);
}

void CCommonChartView::SetAxisTitles(int nY, int nX) {
  IChartControl* pChart = Chart();
  const std::string yTitle = Label(m_valueNames, m_valueUnits, nY, "Y");
  const std::string xTitle = Label(m_xNamesLong, m_xUnits, nX, "X");
  if (nY >= 0 && nY < static_cast<int>(m_valueNames.size())) pChart->SetAxisTitle(EChartAxis::Left, Q(yTitle));
  if (nX >= 0 && nX < static_cast<int>(m_xNamesLong.size())) pChart->SetAxisTitle(EChartAxis::Bottom, Q(xTitle));
  m_pDataWindow->SetYCaption(Q(yTitle));
  m_pDataWindow->SetXCaption(Q(xTitle));
  pChart->SetHeaderFont(QStringLiteral("Verdana"), 12, true, Qt::black);
  pChart->ClearHeaderLines();
  if (!m_strTitle.empty()) pChart->AddHeaderLine(Q(m_strTitle));
}

bool CCommonChartView::FillParameterGrid(int, int) {
  if (m_pGrid == nullptr) return false;
  if (!m_bInWhatIfEdit) m_pGrid->EndEditing();
  const std::string selected = GetSelectedSeriesName();
  const bool bWhatIfSelected = m_pSeriesList->currentText().toStdString().find(kWhatIfSuffix) != std::string::npos;
  for (int i = 0; i < static_cast<int>(m_xNamesShort.size()); ++i) {
    double dValue = 0.0;
    CGridStyle style = bWhatIfSelected ? m_readOnlyStyle : m_editableStyle;
    style.SetText(GetWhatIfValue(selected, i, dValue) ? WhatIfText(dValue) : QString());
    m_pGrid->SetStyleRowCol(GridRow(i), 1, style);
  }
  m_pGrid->Redraw();
  return true;
}

void CCommonChartView::OnSeriesSelected() {
  int nY = 0;
  int nX = 0;
  ReadTabSelections(nY, nX);
  FillParameterGrid(std::max(nY, 0), std::max(nX, 0));
}

long CCommonChartView::OnGridNotify(unsigned id, const NMGRIDCELL& notification) {
  if (id == kGridId && notification.code == GRIDN_ENDEDITING) {
    return OnWhatIfEdit(static_cast<int>(notification.row), static_cast<int>(notification.column)) ? 0 : 1;
  }
  return 0;
}

bool CCommonChartView::OnWhatIfEdit(int nRow, int nCol) {
  const int nParameter = nRow - CGridWnd::kHeaderRows;
  if (nCol != 1 || nParameter < 0 || nParameter >= static_cast<int>(m_xNamesShort.size())) return true;
  const std::string selected = GetSelectedSeriesName();
  if (selected.empty()) return true;
  const QString text = m_pGrid->IsEditing() ? m_pGrid->Editor()->text() : m_pGrid->GetValueRowCol(nRow, nCol);
  bool bChanged = false;
  if (text.trimmed().isEmpty()) {
    bChanged = ClearWhatIfValue(selected, nParameter);
  } else {
    double dValue = 0.0;
    if (!ParseNumber(text, dValue)) {
      AfxMessageBox("Please, enter a number.", prompt::MB_OK | prompt::MB_ICONEXCLAMATION);
      return false;
    }
    bChanged = SetWhatIfValue(selected, nParameter, dValue);
  }
  if (bChanged) {
    PostReplot(false);
  } else {
    m_bInWhatIfEdit = true;
    int nY = 0;
    int nX = 0;
    ReadTabSelections(nY, nX);
    FillParameterGrid(nY, nX);
    m_bInWhatIfEdit = false;
  }
  return true;
}

// --- cursor and data window ---

void CCommonChartView::OnCursorMoved(int nPixelX, int nPixelY, double dX, double dY) {
  m_nCursorX = nPixelX;
  m_nCursorY = nPixelY;
  m_dCursorX = dX;
  m_dCursorY = dY;
  if (m_pDataWindow != nullptr) m_pDataWindow->SetValues(dX, dY);
}

bool CCommonChartView::IsDataWindowShown() const { return m_pDataWindow != nullptr && m_pDataWindow->IsShown(); }

void CCommonChartView::ShowDataWindow(bool bShown) {
  if (m_pDataWindow == nullptr) return;
  if (bShown) m_pDataWindow->SetValues(m_dCursorX, m_dCursorY);
  m_pDataWindow->Show(bShown);
  if (bShown) m_pDataWindow->raise();
  if (IChartControl* pChart = Chart()) pChart->SetCursorShown(bShown);
}

void CCommonChartView::ToggleDataWindow() {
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

void CCommonChartView::OnFilePrint(bool bDirect) {
  CApplication* pApp = CApplication::Current();
  if (pApp == nullptr) return;
  QPrinter& printer = pApp->Printer();
  if (!bDirect) {
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted) return;
  }
  QPainter painter;
  if (!painter.begin(&printer)) {
    AfxMessageBox("The chart could not be printed: the printer is not available.");
    return;
  }
  PrintChart(painter, painter.viewport());
  painter.end();
}

// --- properties ---

int CCommonChartView::ShowProperties(int nPage) {
  CPropertySheet sheet(QString::fromStdString(TabTitle()) + QStringLiteral(" Properties"), this);
  CChartSymbols symbols(this, true);
  CChartPage display(this);
  sheet.AddPage(&symbols);
  if (isVisible()) sheet.AddPage(&display);
  sheet.SetStartPage(nPage);
  return sheet.DoModal();
}

// --- commands ---

void CCommonChartView::RegisterCommands() {
  OnCommand(ID_FILE_PRINT_FRAMEWORK, [this] { OnFilePrint(false); });
  OnCommand(ID_FILE_PRINT_DIRECT, [this] { OnFilePrint(true); });
  OnCommand(ID_FILE_PRINT, [this] {
    if (IChartControl* pChart = Chart()) {
      new CPreviewRetitler(this);
      pChart->PrintPreview();
    }
  });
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
  for (const InsertTabCommand& command : kInsertTabCommands) {
    OnCommand(command.nId, [this, nKind = command.nKind] { InsertTab(GetDocument(), this, nKind); });
    OnUpdateCommand(command.nId, [nKind = command.nKind](CCmdUI& ui) { UpdateInsertTab(ui, nKind); });
  }
  OnCommand(ID_CHART_PROPERTIES, [this] { ShowProperties(0); });
  OnCommand(ID_CHART_DATA_WINDOW, [this] { ToggleDataWindow(); });
  OnUpdateCommand(ID_CHART_DATA_WINDOW, [this](CCmdUI& ui) {
    ui.Enable(true);
    ui.SetCheck(IsDataWindowShown() ? 1 : 0);
  });
  OnUpdateCommand(ID_INSERT_CHART, [](CCmdUI& ui) { ui.Enable(true); });
}

// --- the "Data Source" page's site ---

bool CCommonChartView::LoadItems(std::shared_ptr<CChartWindowHandle>) {
  m_candidates.Load(GetDocument(), m_nItemKind, m_nSourceOwnerKey);
  return true;
}

int CCommonChartView::GetItemCount() { return m_candidates.Count(); }

bool CCommonChartView::GetPrompt(std::string& text) {
  text = ChartItemsPrompt(m_nItemKind);
  return true;
}

bool CCommonChartView::GetItemText(int nIndex, std::string& text) {
  text = m_candidates.Text(GetDocument(), m_nItemKind, nIndex, m_nSourceOwnerKey);
  return true;
}

bool CCommonChartView::IsItemSelected(int nIndex) {
  const std::string* pCandidate = m_candidates.At(nIndex);
  return pCandidate != nullptr && std::find(m_items.begin(), m_items.end(), *pCandidate) != m_items.end();
}

bool CCommonChartView::IsSingleSelect() { return false; }

bool CCommonChartView::ApplySelection(const int* pIndices, unsigned nCount) {
  if (nCount == 0 || pIndices == nullptr) {
    AfxMessageBox(kNoItemMessage, prompt::MB_OK | prompt::MB_ICONASTERISK);
    return false;
  }
  SetItems(m_candidates.Pick(pIndices, nCount));
  return true;
}

// --- the "Display Settings" page's settings ---

int CCommonChartView::GetSeriesCount() { return static_cast<int>(m_series.size()); }

std::string CCommonChartView::GetSeriesName(int nIndex) {
  const SeriesRecord* pRecord = RecordAt(nIndex);
  return pRecord != nullptr ? pRecord->name : std::string();
}

void CCommonChartView::SetLineWidth(int nIndex, int nWidth) {
  SeriesRecord* pRecord = RecordAt(nIndex);
  if (pRecord == nullptr) {
    if (nIndex >= GetSeriesCount()) m_nDefaultWidth = nWidth;
    return;
  }
  pRecord->nLineWidth = nWidth;
  if (IChartControl* pChart = Chart()) pChart->SetPenWidth(pRecord->nIndex, nWidth);
}

int CCommonChartView::GetLineWidth(int nIndex) {
  const SeriesRecord* pRecord = RecordAt(nIndex);
  if (pRecord == nullptr) return nIndex >= GetSeriesCount() ? m_nDefaultWidth : 0;
  return Chart() != nullptr ? Chart()->PenWidth(pRecord->nIndex) : pRecord->nLineWidth;
}

void CCommonChartView::SetSeriesColor(int nIndex, std::uint32_t crColor) {
  SeriesRecord* pRecord = RecordAt(nIndex);
  IChartControl* pChart = Chart();
  if (pRecord == nullptr || pChart == nullptr) return;
  const QColor colour = ColorFromRef(crColor);
  pChart->SetSeriesColor(pRecord->nIndex, colour);
  for (int i = 0; i < pChart->PointCount(pRecord->nIndex); ++i) pChart->SetPointColor(pRecord->nIndex, i, colour);
  for (const int nMarker : m_markerSeries) {
    if (nMarker < 0) continue;
    for (int i = 0; i < pChart->PointCount(nMarker); ++i) {
      if (pChart->PointLabel(nMarker, i) == Q(pRecord->name)) pChart->SetPointColor(nMarker, i, colour);
    }
  }
  const int nEntry = FindListEntry(pRecord->name);
  if (nEntry >= 0) m_pSeriesList->setItemIcon(nEntry, Swatch(colour));
}

std::uint32_t CCommonChartView::GetSeriesColor(int nIndex) {
  const SeriesRecord* pRecord = RecordAt(nIndex);
  if (pRecord == nullptr || Chart() == nullptr) return 0;
  return RefFromColor(Chart()->SeriesColor(pRecord->nIndex));
}
