// The 3D chart tabs' base: the plotted value and axes chosen, the settings it saves, and the commands.

#include "charts/view3d/Common3DChartView.h"

#include <QMetaObject>
#include <QPainter>
#include <algorithm>
#include <optional>
#include <stdexcept>

#include "uikit/dialog/PropertySheet.h"
#include "uikit/docview/Application.h"
#include "uikit/docview/Archive.h"
#include "uikit/docview/CmdUI.h"
#include "app/document/VelmoraDoc.h"
#include "uikit/flattab/CustXTFlatTabCtrl.h"
#include "app/document/CommandIds.h"
#include "charts/chart3d/3DChart.h"
#include "charts/chart3d/3DChartVisualSettings.h"
#include "charts/chart3d/ChartEditorPage.h"
#include "charts/chartview/ControlFactorySlot.h"
#include "charts/datawindow/ValueBar.h"
#include "charts/pages/ChartSymbols.h"
#include "charts/whatif/ChartDataSource.h"

namespace {

// These are the zoom commands' limits; kDefaultZoom is the reset value.
constexpr int kMaxZoom = 500;
constexpr int kMinZoom = 1;

// The text up to its first line break.
std::string FirstLine(std::string_view text) { return std::string(text.substr(0, text.find_first_of("\r\n"))); }

}  // namespace

// The zoom and properties handlers are registered once, at construction.
CCommon3DChartView::CCommon3DChartView() : CChartViewBase(kNoItemText) { RegisterCommands(); }

CCommon3DChartView::~CCommon3DChartView() {
  // Closing the tab stops the running rows; one that finishes later is let go with the handle.
  m_sources.Close();
  // The visual settings are saved when the tab closes, if they were ever made.
  if (m_pSettings) m_pSettings->Write();
}

void CCommon3DChartView::SetControlFactory(Chart3DControlFactory factory) {
  // The factory goes into the shared slot, so only views made afterwards use it.
  ControlFactorySlot<Chart3DControlFactory>() = std::move(factory);
}

// --- tabs ---

int CCommon3DChartView::CurrentValueTab() const {
  // A negative selection, or no value strip at all, gives tab 0.
  return m_pValueTabs != nullptr ? std::max(0, m_pValueTabs->GetCurSel()) : 0;
}

void CCommon3DChartView::EnableAxisTabs() {
  if (m_pXTabs == nullptr || m_pZTabs == nullptr) return;
  // Only indices found in both strips are checked. With X on 0 and Z on 2, X's tab 2 and Z's tab 0
  // are disabled, so both strips can never pick the same axis.
  for (int i = 0; i < m_pXTabs->GetItemCount() && i < m_pZTabs->GetItemCount(); ++i) {
    m_pXTabs->EnableTab(i, i != m_pZTabs->GetCurSel());
    m_pZTabs->EnableTab(i, i != m_pXTabs->GetCurSel());
  }
}

void CCommon3DChartView::OnTabChanged() {
  // The tabs are enabled before the replot so the strips match the new choice.
  EnableAxisTabs();
  Replot();
}

// --- activation, opening, saved state ---

void CCommon3DChartView::OnActivateView(bool bActivate, CView* pActivateView, CView* pDeactiveView) {
  CView::OnActivateView(bActivate, pActivateView, pDeactiveView);
  if (bActivate && pActivateView == this) PostPendingReplot();
}

void CCommon3DChartView::PostPendingReplot() {
  QMetaObject::invokeMethod(
      this,
      [this] {
        // The flag is cleared only after a replot. A view that is hidden or has no chart yet keeps
        // waiting for its next activation.
        if (m_bReplotPending && m_pChart != nullptr && isVisible()) {
          Replot();
          m_bReplotPending = false;
        }
      },
      Qt::QueuedConnection);
}

bool CCommon3DChartView::OnTabViewInit(tagTABVIEWINIT& init) {
  // A restored tab makes its chart when it is first shown; a new one shows its properties first.
  if (init.bRestored && !m_bCreated)
    BuildWhenShown();
  else
    EnsureCreated();
  // A source view sets the owner key, and its first item is taken only when it was read and the
  // list is not empty.
  if (const std::optional<SourceItems> source = ItemsOfSourceView(init.pSourceView)) {
    m_nOwnerKey = source->nOwnerKey;
    if (source->bRead && !source->items.empty()) SetItem(source->items.front());
  } else if (!init.bRestored) {
    // A restored view keeps the item its saved state named.
    m_nOwnerKey = 0;
    SetItem("");
  }
  // A new view cancelled in its properties sheet is refused; the title is set only when the view
  // is accepted.
  if (!init.bRestored && ShowProperties() != prompt::IDOK) return false;
  init.strTitle = GetChartTitle();
  return true;
}

void CCommon3DChartView::SetItem(const std::string& key) {
  m_itemKey.Assign(key);
  // An empty key skips the document lookup. A key with no name found leaves the name empty.
  const StringArray names = key.empty() ? StringArray{} : CVelmoraDoc::GetItemNames({key});
  m_itemName.Assign(names.empty() ? std::string() : names.front());
}

bool CCommon3DChartView::SerializeState(CArchive& ar) {
  if (ar.IsStoring()) {
    // Only the key's first line is stored.
    ar << FirstLine(m_itemKey.View());
    return true;
  }
  std::string key;
  ar >> key;
  SetItem(key);
  if (CVelmoraDoc* pDoc = GetDocument()) pDoc->SetViewTabText(this, GetChartTitle());
  // Plotted when shown; a view that has its chart already starts now.
  m_bReplotPending = true;
  if (m_bCreated) {
    // An already made chart starts with the first value and axis tabs, not the strips' current
    // selection.
    StartCalculation(0, 0, 0);
    EnsureSeries();
    SetAxisTitles(0, 0, 0);
  }
  return true;
}

// --- virtual operations ---

void CCommon3DChartView::AddPropertyPages(CPropertySheet& sheet) {
  // The pages are made once and reused by every sheet.
  if (!m_pSymbolsPage) {
    m_pSymbolsPage = std::make_unique<CChartSymbols>(this, false);
    m_pEditorPage = std::make_unique<CChartEditorPage>(m_pSettings.get());
  }
  sheet.AddPage(m_pSymbolsPage.get());
  sheet.AddPage(m_pEditorPage.get());
  // The sheet opens on the editor page once the chart has a series.
  if (Control() != nullptr && Control()->SeriesCount() > 0) sheet.SetActivePage(1);
}

void CCommon3DChartView::RemovePropertyPages(CPropertySheet& sheet) {
  if (m_pSymbolsPage) sheet.RemovePage(m_pSymbolsPage.get());
  if (m_pEditorPage) sheet.RemovePage(m_pEditorPage.get());
}

void CCommon3DChartView::SetState(int nState) {
  // The state is stored even without a tip. kShown hides the tip and shows the bar; the other two
  // states show their text and hide the bar. Any other value is only stored.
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

bool CCommon3DChartView::GetSelectedItems(StringArray& items) {
  // The list always holds exactly one key, even an empty one.
  items = {m_itemKey.Str()};
  return true;
}

// --- the "Data Source" page's site ---

bool CCommon3DChartView::IsItemPlotted(const std::string& key) const { return key == m_itemKey.View(); }

bool CCommon3DChartView::IsSingleSelect() { return true; }

bool CCommon3DChartView::PlotChosenItems(const StringArray& keys) {
  // An empty list returns false here instead of reaching SelectItems, which throws on it.
  if (keys.empty()) return false;
  SelectItems(keys);
  return true;
}

bool CCommon3DChartView::ReadPlottedItems(StringArray& items) { return GetSelectedItems(items); }

// --- own operations ---

void CCommon3DChartView::SelectItems(const StringArray& keys) {
  if (keys.empty()) throw std::invalid_argument("no chart item to select");
  // The old series go before the item changes, because series are looked up by title.
  RemoveAllSeries();
  SetItem(keys.front());
  if (CVelmoraDoc* pDoc = GetDocument()) pDoc->SetViewTabText(this, GetChartTitle());
  Replot();
}

std::string CCommon3DChartView::GetChartTitle() const {
  if (m_itemKey.IsEmpty()) return m_strTitle;
  // Title "T" with key "K1\nK2" gives "T [K1]".
  return m_strTitle + " [" + FirstLine(m_itemKey.View()) + "]";
}

int CCommon3DChartView::ShowProperties() {
  // The children, and with them the settings the editor page gets, must exist before the sheet
  // adds its pages.
  EnsureCreated();
  return RunPropertiesSheet(
      GetChartTitle(), [this](CPropertySheet& sheet) { AddPropertyPages(sheet); },
      [this](CPropertySheet& sheet) { RemovePropertyPages(sheet); });
}

// --- commands and printing ---

void CCommon3DChartView::OnChartNotify(int nCode) {
  if (nCode == C3DChart::NM_DBLCLK) PostPropertiesCommand();
}

void CCommon3DChartView::PrintChart(QPainter& painter, const QRect& page) {
  // A tab never shown has no chart, and its page stays blank.
  if (m_pChart == nullptr) return;
  try {
    m_pChart->PrintOnPage(painter, page);
  } catch (const std::exception&) {  // NOLINT(bugprone-empty-catch): a page that cannot be drawn stays blank
  }
}

// A tab not shown yet has no chart to print.
void CCommon3DChartView::BeginPrinting() {
  if (m_pChart != nullptr) m_pChart->BeginPrint();
}

void CCommon3DChartView::EndPrinting() {
  if (m_pChart != nullptr) m_pChart->EndPrint();
}

void CCommon3DChartView::RegisterCommands() {
  // Without a chart the zoom reads as kDefaultZoom, so reset is disabled then.
  const auto zoom = [this] { return m_pChart != nullptr ? m_pChart->GetZoom() : kDefaultZoom; };
  OnCommand(ID_ZOOM_IN, [this, zoom] {
    const int z = zoom();
    // From 10 up the step is a tenth (integer): 40 goes to 44. Below 10 it is a quarter plus one:
    // 5 goes to 7, and 2 goes to 3. The result is capped at 500.
    if (m_pChart != nullptr) m_pChart->SetZoom(std::min(kMaxZoom, z / 10 > 0 ? z + z / 10 : z + z / 4 + 1));
  });
  OnUpdateCommand(ID_ZOOM_IN, [zoom](CCmdUI& ui) { ui.Enable(zoom() < kMaxZoom); });
  OnCommand(ID_ZOOM_OUT, [this, zoom] {
    const int z = zoom();
    // 40 goes to 36, 5 goes to 3, and 2 goes to 1. The result never falls below 1.
    if (m_pChart != nullptr) m_pChart->SetZoom(std::max(kMinZoom, z / 10 > 0 ? z - z / 10 : z - z / 4 - 1));
  });
  OnUpdateCommand(ID_ZOOM_OUT, [zoom](CCmdUI& ui) { ui.Enable(zoom() > kMinZoom); });
  OnCommand(ID_ZOOM_RESET, [this] {
    if (m_pChart != nullptr) m_pChart->SetZoom(kDefaultZoom);
  });
  OnUpdateCommand(ID_ZOOM_RESET, [zoom](CCmdUI& ui) { ui.Enable(zoom() != kDefaultZoom); });
  OnCommand(ID_CHART_PROPERTIES, [this] { ShowProperties(); });
}
