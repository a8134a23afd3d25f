// The "Option Chain" tab: its expiration month loaded in its own instance and its value plotted.

#include "charts/chainchart/OptionChartView.h"

#include <stdexcept>

#include "uikit/docview/Application.h"
#include "app/document/VelmoraDoc.h"
#include "charts/chainchart/OptionChainSource.h"
#include "columns/base/ColumnKinds.h"

COptionChartView::COptionChartView()
    : m_loader(this), m_instance(this, kReplotDelayMs, [this] { Recalculate(false); }) {
  m_nItemKind = COLUMN_KIND_OPTION;
  m_strTitle = "Option Chain";
  // Parallel to kColumns: index nY names the same value in both, and each of the six has a unit.
  m_valueNames = {"Option Price", "Delta", "Gamma", "Theta", "Vega", "Volatility"};
  // The greeks read as plain numbers, as in the grid, and the volatilities in percent.
  m_valueUnits = {"Points", "", "", "", "", "%"};
  m_xNamesLong = {"Strike"};
  m_xUnits = {"Points"};
}

COptionChartView::~COptionChartView() {
  // The clone goes back before the instance is released.
  m_loader.ReleaseClone();
  m_instance.Release();
}

void COptionChartView::OnInitialUpdate() {
  // A restored tab not shown yet makes no engine instance either; its first show updates it.
  if (BuildsWhenShown()) return;
  CCommonChartView::OnInitialUpdate();
  // The instance must exist before SelectExpiration loads it.
  if (CVelmoraDoc* pDoc = GetDocument()) m_instance.Create(*pDoc);
  if (!Items().empty()) SelectExpiration(StringArray(Items()));
}

bool COptionChartView::InitFromSource(CView* pSourceView, bool bRestored) {
  // A fresh chart takes its set-up from the base; only a restored one reloads its saved month.
  if (!bRestored) return CCommonChartView::InitFromSource(pSourceView, false);
  // The state is loaded after the initial update: the month it names is loaded now.
  if (!Items().empty()) SelectExpiration(StringArray(Items()));
  return true;
}

void COptionChartView::SelectExpiration(const StringArray& items) {
  // The instance is loaded before SetItems, so the plot that SetItems starts reads the new month.
  m_instance.Load(m_loader.Asset(), m_loader.BarResolution(), m_loader.BarInterval(), m_loader.Selection());
  SetItems(items);
}

CCommonChartView::SeriesRecord* COptionChartView::AddSeries(const std::string& name, const std::string& description,
                                                             int nClass, int nWidth, bool bWhatIf) {
  SeriesRecord* pRecord = CCommonChartView::AddSeries(name, description, nClass, nWidth, bWhatIf);
  if (pRecord == nullptr) return nullptr;
  // Names without either suffix keep the base's colour, because the loop then runs zero times.
  const bool bPut = name.ends_with(COptionChainSource::kPutSuffix);
  const bool bCall = name.ends_with(COptionChainSource::kCallSuffix);
  for (int i = 0; (bPut || bCall) && i < GetSeriesCount(); ++i) {
    if (GetSeriesName(i) == name) SetSeriesColor(i, bPut ? kPutColour : kCallColour);
  }
  return pRecord;
}

bool COptionChartView::CreateDataSources(int nY, int) {
  // nY must index kColumns (six entries); nX is not used.
  if (Items().empty() || nY < 0 || nY >= static_cast<int>(std::size(kColumns))) return false;
  // Only the first item is plotted, as the page allows a single month.
  StartDataSource(std::make_shared<COptionChainSource>(Items().front(), kColumns[nY], m_instance.Engine()));
  return true;
}

bool COptionChartView::SerializeState(CArchive& ar) {
  // The base state is written first and the loader's after, so loading must read them in that
  // order.
  CCommonChartView::SerializeState(ar);
  m_loader.Serialize(ar);
  return true;
}

// --- the "Data Source" page ---

bool COptionChartView::LoadItems(std::shared_ptr<CChartWindowHandle> pWindow) {
  return m_loader.LoadItems(GetDocument(), std::move(pWindow));
}

int COptionChartView::GetItemCount() { return m_loader.ItemCount(); }

bool COptionChartView::GetPrompt(std::string& text) {
  text = kPrompt;
  return true;
}

bool COptionChartView::GetItemText(int nIndex, std::string& text) {
  text = m_loader.ItemText(nIndex);
  return true;
}

bool COptionChartView::IsItemSelected(int nIndex) {
  if (Items().empty() || nIndex < 0 || nIndex >= m_loader.ItemCount()) return false;
  // An item is selected only when its text equals the one month plotted.
  return Items().front() == m_loader.ItemText(nIndex);
}

bool COptionChartView::ApplySelection(const int* pIndices, unsigned nCount) {
  // An empty selection is refused with a message and the plot stays as it is.
  if (nCount == 0 || pIndices == nullptr) {
    AfxMessageBox(kNoMonthMessage, prompt::MB_OK | prompt::MB_ICONASTERISK);
    return false;
  }
  if (nCount > 1) {
    AfxMessageBox(kOneMonthMessage, prompt::MB_OK | prompt::MB_ICONASTERISK);
    return false;
  }
  const int nIndex = pIndices[0];
  if (nIndex < 0 || nIndex >= m_loader.ItemCount()) return false;
  const std::string month = m_loader.ItemText(nIndex);
  // Picking the month already plotted does nothing.
  if (Items().size() == 1 && Items().front() == month) return true;
  // The loader takes the month, then the instance loads it and the chart plots it, and only after
  // that is the clone given back.
  m_loader.SelectMonth(nIndex);
  SelectExpiration({month});
  m_loader.ReleaseClone();
  return true;
}
