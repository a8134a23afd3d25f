// The Spreadfinder result tab: the search run on a worker, its progress strip and its results shown as
// positions under the view's own owner key.

#include "app/spreadfinder/LookupPositionView.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QTimer>
#include <algorithm>

#include "uikit/docview/Application.h"
#include "uikit/docview/Archive.h"
#include "uikit/docview/CmdUI.h"
#include "uikit/docview/OleCommands.h"
#include "app/document/TabKindTable.h"
#include "app/document/UpdateHint.h"
#include "app/document/VelmoraDoc.h"
#include "app/document/CommandIds.h"
#include "uikit/grid/SingleGridWnd.h"
#include "app/spreadfinder/FlatStopButton.h"
#include "app/spreadfinder/LookupCandidates.h"
#include "app/spreadfinder/PositionLookupDlg.h"
#include "app/spreadfinder/SpreadfinderSink.h"
#include "app/mainview/VelmoraView.h"
#include "columns/base/ColumnKinds.h"
#include "engine/protocol/EngineEvents.h"
#include "engine/spreadfinder/SpreadfinderApi.h"
#include "engine/spreadfinder/SpreadfinderMatch.h"
#include "engine/values/ValueRecord.h"
#include "platform/text/Strings.h"

namespace {

// The fixed column list GetColumnList hands the grid, in display order.
constexpr const char* kColumns[] = {"Position Description", "Theoretical  P&L", "Max Gain-Loss",
                                    "Initial Margin",       "Position Delta$",  "Position Gamma$",
                                    "Position Theta$",      "Position Vega$"};
// Request ids run from 0 up to this value, then wrap back to 0 in NextRequestId.
constexpr std::uint16_t kLastRequestId = 0xFFFE;

// Splits a packed value into two 16-bit halves. A delivery's low word carries its request id, and
// a progress report packs its maximum in the high word and its value in the low word.
int LowWord(std::uintptr_t value) { return static_cast<int>(value & 0xFFFF); }
int HighWord(std::uintptr_t value) { return static_cast<int>((value >> 16) & 0xFFFF); }

constexpr int kRowPadding = 4;
constexpr int kWidestDescription = 640;

}  // namespace

CRuntimeClass LookupPositionViewClass() { return CRuntimeClass::Of<CLookupPositionView>("CLookupPositionView"); }

std::uint16_t CLookupPositionView::NextRequestId(std::uint16_t nId) {
  // For example, 5 gives 6, and kLastRequestId gives 0.
  return nId >= kLastRequestId ? 0 : static_cast<std::uint16_t>(nId + 1);
}

std::string CLookupPositionView::TabTitle(const std::string& name) {
  std::string escaped;
  for (const char c : name) {
    escaped += c;
    // Doubles each ampersand so that the tab shows it literally instead of as a mnemonic: "R&D"
    // gives "Spreadfinder [R&&D]".
    if (c == '&') escaped += '&';
  }
  return "Spreadfinder [" + escaped + "]";
}

CLookupPositionView::CLookupPositionView()
    : m_results(m_ownerKey.Value()) {
  SetSummaryRow(false);
  m_bFitRows = true;
  m_bFitColumns = true;
  Grid().SetColWidth(0, kSymbolColumnWidth);
  // Each delivery runs on this thread; the sink never waits for it.
  m_pSink = CSpreadfinderSink::Make(this, [this](plat::UINT message, plat::WPARAM wParam, plat::LPARAM lParam) {
    // Returns OnDelivery's result to the sink, which is always 0.
    return OnDelivery(message, wParam, lParam);
  });
  setAutoFillBackground(true);
  QPalette colours = palette();
  // The view's Window background takes the Button colour, so the progress strip area matches the
  // button colour.
  colours.setColor(QPalette::Window, colours.color(QPalette::Button));
  setPalette(colours);
  CreateStrip();
  RegisterLookupCommands();
  // This single-shot timer schedules each slice of HandlePending from the event loop.
  m_pHandleTimer = new QTimer(this);
  m_pHandleTimer->setSingleShot(true);
  connect(m_pHandleTimer, &QTimer::timeout, this, [this] { HandlePending(); });
}

CLookupPositionView::~CLookupPositionView() {
  // Cancels the search, then detaches the sink, and only then removes this view's proposals and
  // owner key from the document.
  SpreadfinderCancel(m_pSink.get());
  m_pSink->Detach();
  if (CVelmoraDoc* pDoc = GetDocument()) {
    m_results.Clear(*pDoc);
    pDoc->RemoveOwnerKey(GetOwnerKey());
  }
}

void CLookupPositionView::CreateStrip() {
  const QFont stripFont = QApplication::font("QStatusBar");
  m_pProgressLabel = new QLabel(QString::fromLatin1(kProcessing), this);
  m_pProgressLabel->setObjectName(QStringLiteral("progressLabel"));
  m_pProgressLabel->setFont(stripFont);
  m_pProgress = new QProgressBar(this);
  m_pProgress->setObjectName(QStringLiteral("progressBar"));
  m_pProgress->setRange(0, 100);
  m_pProgress->setValue(0);
  m_pProgress->setTextVisible(false);
  m_pStop = new CFlatStopButton(QStringLiteral("Stop"), this);
  m_pStop->setObjectName(QStringLiteral("stop"));
  m_pStop->setFont(stripFont);
  connect(m_pStop, &QPushButton::clicked, this, [this] { RouteCommand(kStopId); });
  // All three strip widgets stay hidden until ShowProgress(true) shows them.
  for (QWidget* pChild : std::initializer_list<QWidget*>{m_pProgressLabel, m_pProgress, m_pStop}) pChild->hide();
}

void CLookupPositionView::RegisterLookupCommands() {
  // Its own entries; those of the grid view it is made from stay.
  AddOleCommands({OLECMDID_VM_INSERT_CHART_OPTIONPERFOMANCECHART, OLECMDID_VM_INSERT_CHART_OPTIONCHAINCHART,
                  OLECMDID_VM_FORMAT_DELETEPOSITION, OLECMDID_VM_FORMAT_CLOSEPOSITION, OLECMDID_VM_FORMAT_COLUMNS});
  OnCommand(kStopId, [this] { OnStop(); });
  OnCommand(ID_SEND_POSITION_TO_CHAINSCOPE, [this] { OnSendPosition(); });
  // Proposals are not the user's positions, and the columns are fixed.
  for (const unsigned nId : {ID_DELETE_POSITION, ID_CLOSE_POSITION, ID_FORMAT_INDICATOR_COLUMNS}) {
    // Each of these commands does nothing and is always shown disabled.
    OnCommand(nId, [] {});
    OnUpdateCommand(nId, [](CCmdUI& ui) { ui.Enable(false); });
  }
  // The option charts take the Chainscope's options section as their source.
  for (const auto& [nId, nKind] : {std::pair{ID_INSERT_CHART_OPTION_PERFORMANCE, TAB_KIND_OPTION_PERFORMANCE},
                                   std::pair{ID_INSERT_CHART_OPTION_CHAIN, TAB_KIND_OPTION_CHAIN}}) {
    // nKind is copied into the lambdas because a structured binding cannot be captured directly
    // before C++20.
    OnCommand(nId, [this, nKind = nKind] { InsertChartFromOptions(nKind); });
    OnUpdateCommand(nId, [this, nKind = nKind](CCmdUI& ui) {
      CVelmoraDoc* pDoc = GetDocument();
      // Enabled only when there is a document, it has an options section view, and a tab view
      // class is registered for the chart kind.
      ui.Enable(pDoc != nullptr && pDoc->GetSectionView(COLUMN_KIND_OPTION) != nullptr &&
                CVelmoraDoc::GetTabViewClass(nKind) != nullptr);
    });
  }
}

void CLookupPositionView::InsertChartFromOptions(int nKind) {
  CVelmoraDoc* pDoc = GetDocument();
  if (pDoc == nullptr) return;
  CView* pOptions = pDoc->GetSectionView(COLUMN_KIND_OPTION);
  // Does nothing when the document has no options section.
  if (pOptions != nullptr) pDoc->InsertChart(pOptions, nKind);
}

void CLookupPositionView::OnInitialUpdate() {
  CPositionsView::OnInitialUpdate();
  // The symbol column width is set again after the base class's initial update.
  Grid().SetColWidth(0, kSymbolColumnWidth);
}

// --- the tab ---

bool CLookupPositionView::OnTabViewInit(tagTABVIEWINIT& init) {
  // A new tab runs the dialog and fails when RunLookup does. A restored tab keeps its loaded
  // criteria and adds no dialog.
  if (!init.bRestored && !RunLookup()) return false;
  init.strTitle = TabTitle(m_strName);
  return true;
}

// Stores and loads in the same order: criteria, digits as a 32-bit integer, then name. A loaded
// view is marked for RerunLookup and will not close its tab on Cancel.
bool CLookupPositionView::SerializeState(CArchive& ar) {
  if (ar.IsStoring()) {
    m_criteria.Serialize(ar);
    ar << static_cast<std::int32_t>(m_nDecimalDigits) << m_strName;
    return true;
  }
  m_criteria.Serialize(ar);
  std::int32_t nDigits = 0;
  ar >> nDigits >> m_strName;
  m_nDecimalDigits = nDigits;
  m_bCloseOnCancel = false;
  m_bRerunPending = true;
  return true;
}

void CLookupPositionView::UpdateTabTitle() {
  if (CVelmoraDoc* pDoc = GetDocument()) pDoc->SetViewTabText(this, TabTitle(m_strName));
}

void CLookupPositionView::OnUpdate(CView* pSender, long lHint, CObject* pHint) {
  CPositionsView::OnUpdate(pSender, lHint, pHint);
  // Engine events schedule an update only when no search is running and the focus is within this
  // view.
  if (lHint == HINT_ENGINE_EVENT && !m_bSearching && HasFocusWithin()) PostDeferredUpdate();
}

void CLookupPositionView::OnActivateView(bool bActivate, CView* pActivateView, CView* pDeactiveView) {
  CPositionsView::OnActivateView(bActivate, pActivateView, pDeactiveView);
  if (bActivate && pActivateView == this) PostDeferredUpdate();
}

bool CLookupPositionView::HasFocusWithin() const {
  const QWidget* pFocus = QApplication::focusWidget();
  // True when the focus widget is this view itself or any of its descendants.
  return pFocus != nullptr && (pFocus == this || isAncestorOf(pFocus));
}

// --- grid view operations ---

bool CLookupPositionView::GetColumnList(StringArray& columns) {
  columns.assign(std::begin(kColumns), std::end(kColumns));
  return true;
}

bool CLookupPositionView::GetSymbolList(int nKind, StringArray& symbols, const char*) {
  CVelmoraDoc* pDoc = GetDocument();
  StringArray positions;
  // Proposals are sorted by kSortColumn under the view's owner key, and at most kShownProposals of
  // them are shown.
  if (pDoc == nullptr || !pDoc->GetSymbolList(nKind, positions, GetOwnerKey(), kSortColumn)) return false;
  if (positions.size() > static_cast<std::size_t>(kShownProposals)) positions.resize(kShownProposals);
  // The grid holds only visible names. GetCellKeys and RowSymbol append Suffix() again when
  // looking values up.
  for (const std::string& position : positions) symbols.push_back(CLookupResults::VisibleName(position));
  // Fails when there are no rows to show.
  return !symbols.empty();
}

bool CLookupPositionView::GetCellKeys(CGridWnd* pGrid, int nRow, int nCol, std::string& symbol, std::string& column,
                                      std::string& output) {
  if (!CPositionsView::GetCellKeys(pGrid, nRow, nCol, symbol, column, output)) return false;
  // The suffix is added back so that the lookup reaches this view's owner-keyed positions.
  symbol += m_results.Suffix();
  return true;
}

std::string CLookupPositionView::RowSymbol(CGridWnd* pGrid, int nRow) {
  const std::string visible = CPositionsView::RowSymbol(pGrid, nRow);
  // An empty row stays empty instead of becoming the bare suffix.
  return visible.empty() ? visible : visible + m_results.Suffix();
}

bool CLookupPositionView::GetCellValues(int nKind, const std::string& symbol, const std::string& column,
                                        CValueRecord& record, int nOwnerKey) {
  // Owner key 0 is replaced with the view's own key, so cells read the proposals rather than the
  // user's positions.
  return CPositionsView::GetCellValues(nKind, symbol, column, record, nOwnerKey == 0 ? GetOwnerKey() : nOwnerKey);
}

void CLookupPositionView::AdjustCellRecord(const std::string& symbol, const std::string& column, CValueRecord& record) {
  // Applies only to the margin column of a named row. The first output is replaced with
  // TradeLegsCost of the match's legs, or 0 when no match is found.
  if (column != kMarginColumn || symbol.empty()) return;
  const tagSPREADFINDERMATCH* pMatch = m_results.Find(symbol);
  if (CFieldValue* pMargin = record.Values().MutableAt(0)) pMargin->SetDouble(pMatch ? TradeLegsCost(pMatch->legs) : 0.0);
}

void CLookupPositionView::SetSymbolRowCount(int nSymbols) {
  CPositionsView::SetSymbolRowCount(nSymbols);
  // Layout is posted as an event so that it runs after the rows have changed.
  PostDeferredLayout();
}

void CLookupPositionView::PostDeferredLayout() { QCoreApplication::postEvent(this, new QEvent(kDeferredLayoutEvent)); }

bool CLookupPositionView::OnGridCellDblClk(CGridWnd*, int, int, Qt::KeyboardModifiers, const QPoint&) {
  // Double-clicking any cell reopens the search dialog.
  RunLookup();
  return true;
}

// Every key is reported as not handled.
bool CLookupPositionView::OnGridKeyDown(int) { return false; }

bool CLookupPositionView::OnGridContextMenu(CGridWnd* pGrid, int, int, Qt::KeyboardModifiers, const QPoint& point) {
  QMenu menu(this);
  AddCommandItem(menu, ID_SEND_POSITION_TO_CHAINSCOPE, "Send Position to Chainscope");
  menu.addSeparator();
  AddInsertChartMenu(menu);
  ExecContextMenu(menu, pGrid->mapToGlobal(point));
  return true;
}

// --- layout ---

void CLookupPositionView::resizeEvent(QResizeEvent* pEvent) {
  CPositionsView::resizeEvent(pEvent);
  LayOut();
}

void CLookupPositionView::LayOut() {
  const int nWidth = width();
  const int nBottom = height();
  CaptionBar()->setGeometry(0, 0, nWidth, kCaptionHeight);
  // The grid gives up kStripHeight at the bottom while a search is running.
  const int nGridBottom = m_bSearching ? nBottom - kStripHeight : nBottom;
  Grid().setGeometry(0, kCaptionHeight, nWidth, std::max(0, nGridBottom - kCaptionHeight));
  if (!m_bSearching) return;
  // With a width of 800, the label sits at x 4 and is 195 wide, the bar runs from x 200 and is 516
  // wide, and Stop sits at x 718 and is 80 wide.
  m_pProgressLabel->setGeometry(4, nBottom - 17, 195, 18);
  m_pProgress->setGeometry(200, nBottom - 19, std::max(0, nWidth - 284), 18);
  m_pStop->setGeometry(nWidth - 82, nBottom - 19, 80, 18);
}

void CLookupPositionView::ShowProgress(bool bShow) {
  m_bSearching = bShow;
  // Clears the last reported progress whether the strip is shown or hidden.
  m_progress = {};
  if (!bShow) {
    // On hide, the bar goes back to 0..100 at 0. ShowProgressValue sets the reported range during
    // a search.
    m_pProgress->setRange(0, 100);
    m_pProgress->setValue(0);
  }
  for (QWidget* pChild : std::initializer_list<QWidget*>{m_pProgressLabel, m_pProgress, m_pStop})
    pChild->setVisible(bShow);
  LayOut();
  update();
}

// Each row is as high as its description's lines; the description column as wide as its longest
// line, so that no line wraps out of its row.
void CLookupPositionView::FitRowHeights() {
  CVelmoraDoc* pDoc = GetDocument();
  if (pDoc == nullptr) return;
  CSingleGridWnd& grid = Grid();
  const QFontMetrics metrics(grid.StandardStyle().Font());
  // The line height is never less than kLineHeight, even when the font's line spacing is smaller.
  const int nLineHeight = std::max(kLineHeight, metrics.lineSpacing());
  int nWidest = 0;
  // Walks the data rows only, starting after the header rows.
  for (int nRow = CGridWnd::kHeaderRows; nRow < grid.GetRowCount(); ++nRow) {
    CValueRecord record;
    const std::string position = RowSymbol(&grid, nRow);
    if (position.empty() ||
        !pDoc->GetFieldValue(COLUMN_KIND_POSITION, position.c_str(), kDescriptionColumn, record, GetOwnerKey(), true))
      continue;
    const QString text = QString::fromStdU16String(std::u16string(record.Values().GetAt(0).Text()));
    // CRLF, CR and LF each count as one line break, so "a\r\nb" gives two lines.
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("\\r\\n|\\r|\\n")));
    for (const QString& line : lines) nWidest = std::max(nWidest, metrics.horizontalAdvance(line));
    // For example, two lines at a line height of 16 give 2 × 16 + 4 = 36.
    grid.SetRowHeight(nRow, nLineHeight * static_cast<int>(lines.size()) + kRowPadding);
  }
  for (int nCol = 1; nCol < grid.GetColCount(); ++nCol) {
    // Finds the description column by matching header row 0 against its name.
    if (grid.GetValueRowCol(0, nCol) != QLatin1String(kDescriptionColumn)) continue;
    // The width never shrinks below its current value and is at most 640. For example, a widest
    // line of 700 gives 640.
    if (nWidest > 0) grid.SetColWidth(nCol, std::clamp(nWidest + 2 * kRowPadding, grid.GetColWidth(nCol), kWidestDescription));
  }
  grid.Redraw();
}

// --- the search ---

bool CLookupPositionView::RunLookup() {
  CVelmoraDoc* pDoc = GetDocument();
  if (pDoc == nullptr) return false;
  // Without a readable asset Last, no search starts and a message is shown.
  const std::optional<double> last = ReadLookupAssetLast(*pDoc);
  if (!last) {
    AfxMessageBox(kNoLastValue);
    return false;
  }
  StringArray options;
  pDoc->GetSymbolList(COLUMN_KIND_OPTION, options, 0, nullptr);
  std::optional<double> volatility;
  // A readable volatility is required only when the chain has options.
  if (!options.empty()) {
    volatility = ReadLookupVolatility(*pDoc, options);
    if (!volatility) {
      AfxMessageBox(kNoModelVolatility);
      return false;
    }
  }
  // What the user confirmed last; the next dialog opens with it.
  struct Shown {
    std::string name;
    int nCapital;
    double dTargetPrice;
    double dVolatility;
    std::vector<std::string> strategies;
  } shown{m_strName, m_criteria.m_nCapital, *last, volatility.value_or(0.0), m_criteria.m_vStrategies};
  // Repeats only when no candidates were found and the user chose OK to edit the inputs again.
  for (;;) {
    CPositionLookupDlg dialog(this);
    dialog.m_pCriteria = &m_criteria;
    dialog.m_nCapital = shown.nCapital;
    // The holding period is recomputed from the chain on every round, not taken from the saved
    // criteria.
    dialog.m_nHoldingPeriod = LookupHoldingPeriod(*pDoc, options);
    dialog.m_nDecimalDigits = m_nDecimalDigits;
    dialog.m_strName = shown.name;
    dialog.m_dTargetPrice = shown.dTargetPrice;
    dialog.m_dVolatility = shown.dVolatility;
    dialog.m_vStrategies = shown.strategies;
    if (dialog.DoModal() != prompt::IDOK) return false;
    // Keeps the user's entries so that a repeated dialog opens with them.
    shown = {dialog.m_strName, dialog.m_nCapital, dialog.m_dTargetPrice, dialog.m_dVolatility, dialog.m_vStrategies};
    m_strName = dialog.m_strName;
    UpdateTabTitle();
    const SpreadfinderCandidateList candidates =
        BuildLookupCandidates(*pDoc, dialog.m_dTargetPrice, dialog.m_nHoldingPeriod);
    if (candidates.empty()) {
      if (AfxMessageBox(kNoOptionsFound, prompt::MB_OKCANCEL | prompt::MB_ICONASTERISK) == prompt::IDOK) continue;
      return false;
    }
    // The request id is advanced before clearing, so late deliveries from the previous search fail
    // the request-id check.
    m_nRequestId = NextRequestId(m_nRequestId);
    ClearResults();
    m_criteria.m_vStrategies = dialog.m_vStrategies;
    m_criteria.m_dTargetPrice = dialog.m_dTargetPrice;
    m_criteria.m_nCapital = dialog.m_nCapital;
    m_criteria.m_dVolatility = dialog.m_dVolatility;
    m_criteria.m_nHoldingPeriod = dialog.m_nHoldingPeriod;
    m_bAutomaticRun = false;
    // The criteria are saved first because Submit reads the strategies and capital from
    // m_criteria.
    Submit(candidates, {dialog.m_dTargetPrice, dialog.m_nHoldingPeriod, dialog.m_dVolatility});
    UpdateTabTitle();
    pDoc->SetModifiedFlag();
    return true;
  }
}

void CLookupPositionView::RerunLookup() {
  CVelmoraDoc* pDoc = GetDocument();
  // Runs only while a rerun is pending, the view is visible and a document is attached.
  if (!m_bRerunPending || !isVisible() || pDoc == nullptr) return;
  // A value that is unreadable leaves the saved criterion unchanged.
  if (const std::optional<double> last = ReadLookupAssetLast(*pDoc)) m_criteria.m_dTargetPrice = *last;
  StringArray options;
  pDoc->GetSymbolList(COLUMN_KIND_OPTION, options, 0, nullptr);
  if (const std::optional<double> volatility = ReadLookupVolatility(*pDoc, options))
    m_criteria.m_dVolatility = *volatility;
  m_criteria.m_nHoldingPeriod = LookupHoldingPeriod(*pDoc, options);
  const SpreadfinderCandidateList candidates =
      BuildLookupCandidates(*pDoc, m_criteria.m_dTargetPrice, m_criteria.m_nHoldingPeriod);
  // Without candidates the rerun stays pending, so a later call can try again.
  if (candidates.empty()) return;
  m_nRequestId = NextRequestId(m_nRequestId);
  ClearResults();
  m_bRerunPending = false;
  // Marks the search as automatic, so an empty result keeps the rerun pending instead of asking
  // the user.
  m_bAutomaticRun = true;
  Submit(candidates, {m_criteria.m_dTargetPrice, m_criteria.m_nHoldingPeriod, m_criteria.m_dVolatility});
}

void CLookupPositionView::Submit(const SpreadfinderCandidateList& candidates, const tagLOOKUPWHATIF& whatIf) {
  CVelmoraDoc* pDoc = GetDocument();
  if (pDoc == nullptr) return;
  // The results begin a new search before the strip is shown and the request is sent.
  m_results.BeginSearch(*pDoc, whatIf);
  std::vector<std::u16string> strategies;
  for (const std::string& name : m_criteria.m_vStrategies) strategies.push_back(plat::Utf8ToUtf16(name));
  ShowProgress(true);
  SpreadfinderSubmit(m_pSink, m_nRequestId, candidates, strategies, m_criteria.m_nCapital);
}

void CLookupPositionView::ClearResults() {
  // Stops the engine's search, drops the queued results, hides the strip, then removes the
  // proposals from the document.
  SpreadfinderCancel(m_pSink.get());
  m_pending.clear();
  ShowProgress(false);
  if (CVelmoraDoc* pDoc = GetDocument()) m_results.Clear(*pDoc);
}

void CLookupPositionView::OnStop() {
  // Advancing the id makes queued and late deliveries of the stopped search fail to match.
  // Proposals already added stay in place.
  m_nRequestId = NextRequestId(m_nRequestId);
  SpreadfinderCancel(m_pSink.get());
  m_pending.clear();
  ShowProgress(false);
  PostDeferredUpdate();
}

// --- what the service sends ---

plat::LRESULT CLookupPositionView::OnDelivery(plat::UINT message, plat::WPARAM wParam, plat::LPARAM lParam) {
  // Any other message is ignored, and the answer is always 0.
  if (message == WM_SPREADFINDER_RESULT) {
    OnLookupResult(wParam, reinterpret_cast<const tagSPREADFINDERMATCH*>(lParam));
  } else if (message == WM_SPREADFINDER_PROGRESS) {
    OnLookupProgress(wParam, lParam);
  }
  return 0;
}

// The sink has already released the worker: the combination is copied here and made a position
// from the event loop, so that a burst of deliveries is handled in slices.
void CLookupPositionView::OnLookupResult(plat::WPARAM wParam, const tagSPREADFINDERMATCH* pMatch) {
  // Results carrying an older request id in the low word are dropped.
  if (LowWord(wParam) != m_nRequestId) return;
  // A wParam at or above kSpreadfinderEndMarker marks the end of the search. Its low word still
  // carries the request id.
  const bool bEnd = wParam >= kSpreadfinderEndMarker;
  // A result that is not the end but has no match is ignored.
  if (!bEnd && pMatch == nullptr) return;
  // The end entry carries an empty match. Any other entry keeps a copy of the delivered match.
  m_pending.push_back({m_nRequestId, bEnd, bEnd ? tagSPREADFINDERMATCH() : *pMatch});
  if (m_bHandlingPending) return;  // the next slice is already on its way
  m_bHandlingPending = true;
  m_pHandleTimer->start(0);
}

// In slices, so that the Stop button and painting get their turn between them; the results of a
// slice reach the engine together, since every engine request waits for the engine's thread. The
// end of the search takes a turn of its own after the last slice.
void CLookupPositionView::HandlePending() {
  std::vector<tagSPREADFINDERMATCH> slice;
  bool bEnd = false;
  // Takes at most kSliceResults entries per turn.
  while (!m_pending.empty() && slice.size() < static_cast<std::size_t>(kSliceResults)) {
    PendingResult& next = m_pending.front();
    // An end entry of the current search stops the slice. It is consumed only when the slice is
    // empty, so the end gets a turn of its own after its results have been added.
    if (next.nRequestId == m_nRequestId && next.bEnd) {
      if (slice.empty()) {
        bEnd = true;
        m_pending.pop_front();
      }
      break;
    }
    // Entries of any other request id are popped and discarded.
    if (next.nRequestId == m_nRequestId) slice.push_back(std::move(next.match));
    m_pending.pop_front();
  }
  if (CVelmoraDoc* pDoc = GetDocument(); pDoc != nullptr && !slice.empty()) {
    m_results.Add(*pDoc, slice);
    // Records that new proposals exist, so the next position-symbols engine event activates the
    // shown rows.
    m_bProposalsMade = true;
  }
  if (bEnd) OnSearchEnd();
  // When more entries are queued, another turn is scheduled. Otherwise the flag is cleared so the
  // next delivery starts the timer again.
  if (!m_pending.empty()) {
    m_pHandleTimer->start(0);
    return;
  }
  m_bHandlingPending = false;
}

void CLookupPositionView::OnSearchEnd() {
  m_results.ResetNaming();
  ShowProgress(false);
  PostDeferredUpdate();
  // When there are results, they are shown and the close, automatic and rerun flags are all
  // cleared.
  if (!m_results.IsEmpty()) {
    ShowLargestProposals();
    m_bCloseOnCancel = false;
    m_bAutomaticRun = false;
    m_bRerunPending = false;
    return;
  }
  Grid().Redraw();
  // An empty automatic run asks nothing and stays pending for a later RerunLookup.
  if (m_bAutomaticRun) {
    m_bRerunPending = true;
    return;
  }
  // Questions never run inside a delivery: the worker must not wait on the user.
  QTimer::singleShot(0, this, [this] { AskAfterEmptySearch(); });
}

// The engine calculates only the rows on screen; the 50 shown are chosen among every proposal once
// each has its figure.
void CLookupPositionView::ShowLargestProposals() {
  CVelmoraDoc* pDoc = GetDocument();
  if (pDoc == nullptr) return;
  StringArray positions;
  // Lists every proposal of this view, unsorted, and reads kSortColumn for all of them in a single
  // request before the rows are rebuilt.
  pDoc->GetSymbolList(COLUMN_KIND_POSITION, positions, GetOwnerKey(), nullptr);
  std::vector<CVelmoraDoc::FieldKey> keys;
  keys.reserve(positions.size());
  for (std::string& position : positions) keys.push_back({std::move(position), kSortColumn});
  std::vector<CValueRecord> records;
  std::vector<bool> found;
  pDoc->GetFieldValues(COLUMN_KIND_POSITION, keys, records, found, GetOwnerKey(), true);
  RebuildRows();
  ActivateShownRows();
}

// Proposals are made inactive; the rows on screen are named active again when the rows are rebuilt
// after new proposals were made, since a search that made positions of the very names shown changes
// no visible name.
void CLookupPositionView::ActivateShownRows() {
  m_bProposalsMade = false;
  SendActiveSymbols();
}

void CLookupPositionView::OnEngineEvent(int nCode) {
  CPositionsView::OnEngineEvent(nCode);
  // Acts only when proposals have been made since the rows were last activated.
  if (nCode == ENGINE_EVENT_POSITION_SYMBOLS && m_bProposalsMade) ActivateShownRows();
}

void CLookupPositionView::AskAfterEmptySearch() {
  // OK reopens the search dialog. Cancel closes the tab only when m_bCloseOnCancel is set and the
  // parent view is a CVelmoraView.
  if (AfxMessageBox(kNoPositionsFound, prompt::MB_OKCANCEL | prompt::MB_ICONASTERISK) == prompt::IDOK) {
    RunLookup();
    return;
  }
  if (!m_bCloseOnCancel) return;
  auto* pMain = dynamic_cast<CVelmoraView*>(GetParentView());
  if (pMain == nullptr) return;
  // Closed from the event loop: this view is still running here.
  pMain->PostCloseTabView(this);
  if (CVelmoraDoc* pDoc = GetDocument()) pDoc->SetModifiedFlag();
}

// The bar paints itself at every change of its value: a burst of progress reports is shown once,
// at its last value, when the event loop next turns.
void CLookupPositionView::OnLookupProgress(plat::WPARAM wParam, plat::LPARAM lParam) {
  if (LowWord(wParam) != m_nRequestId) return;
  const auto value = static_cast<std::uintptr_t>(lParam);
  // The maximum comes from the high word and the value from the low word, so 0x00C80032 gives a
  // maximum of 200 and a value of 50.
  m_progress = {HighWord(value), LowWord(value)};
  // At most one ShowProgressValue call is waiting at any time.
  if (m_bProgressQueued) return;
  m_bProgressQueued = true;
  QTimer::singleShot(0, this, [this] { ShowProgressValue(); });
}

void CLookupPositionView::ShowProgressValue() {
  m_bProgressQueued = false;
  // A report that arrives after the strip was hidden is dropped.
  if (!m_bSearching) return;
  m_pProgress->setRange(0, m_progress.nMaximum);
  m_pProgress->setValue(m_progress.nValue);
}

// --- sending proposals to the user's positions ---

void CLookupPositionView::OnSendPosition() {
  CVelmoraDoc* pDoc = GetDocument();
  StringArray positions;
  // Shows a message instead when there is no document or no position is selected.
  if (pDoc == nullptr || !GetSelectedSymbols(positions)) {
    AfxMessageBox(kSelectPositions, prompt::MB_OK | prompt::MB_ICONASTERISK);
    return;
  }
  // Asks the singular question for one position and the plural one for several.
  const char* pszQuestion = positions.size() == 1 ? kSendOne : kSendMany;
  if (AfxMessageBox(pszQuestion, prompt::MB_OKCANCEL | prompt::MB_ICONQUESTION) != prompt::IDOK) return;
  // Sends each selected proposal to the Chainscope in turn.
  for (const std::string& position : positions) m_results.SendToChainscope(*pDoc, position);
}
