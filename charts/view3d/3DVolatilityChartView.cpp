// The "3D Volatility" tab: one month's implied volatility surface by strike and days to expiration.

#include "charts/view3d/3DVolatilityChartView.h"

#include <array>

#include "uikit/docview/Application.h"
#include "uikit/docview/Archive.h"
#include "app/document/VelmoraDoc.h"
#include "uikit/floatingtip/FloatingTip.h"
#include "charts/datawindow/ValueBar.h"
#include "charts/view3d/VolatilitySurfaceRow.h"
#include "columns/base/ColumnKinds.h"

namespace {

// Indexed by the axis number nCode % 65536: 0 is the value, 1 the strike (X) and 2 the days (Z).
constexpr std::array<const char*, 3> kVolatilityAxisTexts = {"Volatility", "Strike Price", "Days to Exp"};
constexpr std::array<const char*, 3> kVolatilityAxisUnits = {"%", "Points", "Days"};

// The text up to the first CR or LF, or the whole text when it has neither.
std::string FirstLine(const std::string& text) { return text.substr(0, text.find_first_of("\r\n")); }

}  // namespace

C3DVolatilityChartView::C3DVolatilityChartView()
    : m_loader(this), m_instance(this, kReplotDelayMs, [this] { Replot(); }) {
  m_nKind = COLUMN_KIND_OPTION;
  m_strTitle = "3D Volatility";
  m_valueNames = {"Put", "Call"};
  m_instance.SetReplotAfterFirstChange(true);
}

C3DVolatilityChartView::~C3DVolatilityChartView() {
  // The loader's clone and the engine instance are released when the view goes.
  m_loader.ReleaseClone();
  m_instance.Release();
}

void C3DVolatilityChartView::OnInitialUpdate() {
  // A restored tab not shown yet makes no engine instance either; its first show updates it.
  if (BuildsWhenShown()) return;
  // The base makes the children first, so the instance and rows below have a chart to plot into.
  CCommon3DChartView::OnInitialUpdate();
  CVelmoraDoc* pDoc = GetDocument();
  // The instance is made once, and only when there is a document.
  if (m_instance.Engine() == nullptr && pDoc != nullptr) m_instance.Create(*pDoc);
  // Restored from a file: the saved month's series go into the instance again.
  if (!ItemKey().IsEmpty()) LoadAndPlot(ItemKey().Str());
}

void C3DVolatilityChartView::LoadAndPlot(const std::string& month) {
  // The instance is loaded with the month before the month is selected, so the selection's rows
  // read the loaded series.
  m_instance.Load(m_loader.Asset(), m_loader.BarResolution(), m_loader.BarInterval(), m_loader.Selection());
  SelectItems({month});
}

bool C3DVolatilityChartView::SerializeState(CArchive& ar) {
  if (ar.IsStoring()) {
    // Only the key's first line is stored.
    ar << FirstLine(ItemKey().Str());
    m_loader.Serialize(ar);
    return true;
  }
  std::string month;
  ar >> month;
  SetItem(month);
  m_loader.Serialize(ar);
  // The tab text is refreshed from the title of the restored month.
  if (CVelmoraDoc* pDoc = GetDocument()) pDoc->SetViewTabText(this, GetChartTitle());
  // After the initial update the instance exists already; before it, the initial update loads it.
  if (m_instance.Engine() != nullptr) LoadAndPlot(month);
  return true;
}

void C3DVolatilityChartView::SetState(int nState) {
  if (nState != kCannotPlot) {
    CCommon3DChartView::SetState(nState);
    return;
  }
  // Rows without points: the options have no values yet.
  CCommon3DChartView::SetState(nState);
  if (StateTip() != nullptr) StateTip()->SetText(QString::fromLatin1(kLoadingText), CFloatingTip::kSeverityInfo);
}

bool C3DVolatilityChartView::StartCalculation(int, int, int) {
  // Every calculation restarts at day 1; its value and axis arguments are not used.
  m_nRow = 1;
  CreateRow();
  return true;
}

bool C3DVolatilityChartView::CreateRow() {
  // Value tab 0 is "Put".
  const bool bPut = CurrentValueTab() == 0;
  // The row number is the assumed days to expiration for every option in the instance.
  auto pRow = std::make_shared<CVolatilitySurfaceRow>(m_instance.Engine(), ItemKey().Str(), kValueColumn, bPut, m_nRow);
  ++m_nRow;
  return AddDataSource(pRow, &pRow->ZValue());
}

void C3DVolatilityChartView::OnChartDataReady(const std::shared_ptr<IChartDataSource>& pSource) {
  // Sources outside the list go straight to plotting.
  if (!IsListed(pSource)) {
    PlotWhenComplete(pSource);
    return;
  }
  // Each finished row starts the next one, so the rows are computed one after another. Once the
  // row number passes kMaxSources, the last row is plotted with one pending source.
  if (m_nRow > kMaxSources) {
    SetPendingCount(1);
    PlotWhenComplete(pSource);
    return;
  }
  CreateRow();
}

std::string C3DVolatilityChartView::GetAxisText(int nCode) {
  const int nAxis = nCode % 65536;
  return nAxis >= 0 && nAxis < static_cast<int>(kVolatilityAxisTexts.size()) ? kVolatilityAxisTexts[static_cast<std::size_t>(nAxis)] : "";
}

std::string C3DVolatilityChartView::DecorateAxisTitle(const std::string& text, int nCode) {
  const int nAxis = nCode % 65536;
  if (nAxis < 0 || nAxis >= static_cast<int>(kVolatilityAxisUnits.size())) return text;
  return text + " (" + kVolatilityAxisUnits[static_cast<std::size_t>(nAxis)] + ")";
}

// The rows come from StartCalculation and OnChartDataReady, so nothing is made here.
bool C3DVolatilityChartView::CreateDataSources(const std::string&, const std::string&, int, int, int, int) {
  return true;
}

// --- the "Data Source" page's site ---

bool C3DVolatilityChartView::LoadItems(std::shared_ptr<CChartWindowHandle> pWindow) {
  return m_loader.LoadItems(GetDocument(), std::move(pWindow));
}

int C3DVolatilityChartView::GetItemCount() { return m_loader.ItemCount(); }

bool C3DVolatilityChartView::GetPrompt(std::string& text) {
  text = "Select single expiration date to plot a chart.";
  return true;
}

bool C3DVolatilityChartView::GetItemText(int nIndex, std::string& text) {
  text = m_loader.ItemText(nIndex);
  return true;
}

bool C3DVolatilityChartView::IsItemSelected(int nIndex) {
  // An item counts as selected when its text equals the current item key.
  return nIndex >= 0 && nIndex < GetItemCount() && m_loader.ItemText(nIndex) == ItemKey().View();
}

bool C3DVolatilityChartView::ApplySelection(const int* pIndices, unsigned nCount) {
  if (nCount == 0 || pIndices == nullptr) {
    AfxMessageBox("Please, select an item!", prompt::MB_OK | prompt::MB_ICONASTERISK);
    return false;
  }
  if (nCount > 1) {
    AfxMessageBox("Please, select only one item!", prompt::MB_OK | prompt::MB_ICONASTERISK);
    return false;
  }
  // A month the loader cannot select fails without a message.
  if (!m_loader.SelectMonth(pIndices[0])) return false;
  const std::string month = m_loader.ItemText(pIndices[0]);
  LoadAndPlot(month);
  // The clone is released only after LoadAndPlot has used the loader's data.
  m_loader.ReleaseClone();
  return true;
}
