// The section splitter: panes in rows and columns, bars dragged, hidden and locked, sizes saved.

#include "uikit/splitter/SplitterWndEx.h"

#include <QMouseEvent>
#include <QRegion>
#include <QPainter>
#include <QRubberBand>
#include <algorithm>
#include <climits>
#include <cstdlib>

#include "uikit/docview/Application.h"
#include "uikit/docview/ChildFrame.h"
#include "uikit/docview/View.h"

namespace {

// Builds profile entry names: ("RowCur", 2) gives "RowCur2".
std::string Indexed(const char* prefix, int nIndex) { return prefix + std::to_string(nIndex); }

// A pane's size along one dimension: nothing while hidden.
int ShownSize(const CRowColInfo& entry) { return std::max(entry.nCurSize, 0); }

}  // namespace

CSplitterWndEx::CSplitterWndEx(QWidget* parent) : QWidget(parent) {
  // Mouse tracking delivers moves with no button pressed, which UpdateCursor needs to change the
  // cursor over bars.
  setMouseTracking(true);
  // paintEvent draws the bars and, when needed, the whole background itself.
  setAutoFillBackground(false);
}

CSplitterWndEx::~CSplitterWndEx() = default;

bool CSplitterWndEx::CreateStatic(int nRows, int nCols) {
  // Works once only: a grid that already has cells refuses, as do zero or negative counts.
  if (!m_panes.empty() || nRows < 1 || nCols < 1) return false;
  m_rows.assign(nRows, CRowColInfo{});
  m_columns.assign(nCols, CRowColInfo{});
  // One cell per row and column, row-major and empty until SetPane; a 2 by 3 grid has 6 cells.
  m_panes.assign(static_cast<std::size_t>(nRows) * nCols, nullptr);
  return true;
}

void CSplitterWndEx::SetPane(int nRow, int nCol, QWidget* pPane, int nIdealWidth, int nIdealHeight) {
  // Any pane already in the cell is deleted, so the splitter owns each pane it holds; the indices
  // are not checked and must be in range.
  DeletePane(nRow, nCol);
  m_panes[PaneIndex(nRow, nCol)] = pPane;
  if (pPane != nullptr) {
    pPane->setParent(this);
    pPane->show();
  }
  // Overwrites the ideal sizes of the whole row and column, so the last pane set in a row decides
  // its height.
  m_rows[nRow].nIdealSize = nIdealHeight;
  m_columns[nCol].nIdealSize = nIdealWidth;
  // Keeps the drag line above a pane added after it was created.
  if (m_pTracker) m_pTracker->raise();
}

QWidget* CSplitterWndEx::GetPane(int nRow, int nCol) const {
  if (nRow < 0 || nRow >= GetRowCount() || nCol < 0 || nCol >= GetColumnCount()) return nullptr;
  return m_panes[PaneIndex(nRow, nCol)];
}

void CSplitterWndEx::DeletePane(int nRow, int nCol) {
  QWidget*& pPane = m_panes[PaneIndex(nRow, nCol)];
  // Deleting also takes the widget from its parent; the null left behind makes layout and painting
  // skip the cell.
  delete pPane;
  pPane = nullptr;
}

bool CSplitterWndEx::FindPane(const QWidget* pPane, int& nRow, int& nCol) const {
  const auto found = std::find(m_panes.begin(), m_panes.end(), pPane);
  // Tested after the search because empty cells hold null and would otherwise match.
  if (pPane == nullptr || found == m_panes.end()) return false;
  const int index = static_cast<int>(found - m_panes.begin());
  // Row-major index back to a cell: index 5 in 3 columns is row 1, column 2.
  nRow = index / GetColumnCount();
  nCol = index % GetColumnCount();
  return true;
}

void CSplitterWndEx::SetRowInfo(int nRow, int nIdealSize, int nMinSize) {
  // Takes effect only at the next RecalcLayout.
  m_rows[nRow].nIdealSize = nIdealSize;
  m_rows[nRow].nMinSize = nMinSize;
}

void CSplitterWndEx::SetColumnInfo(int nCol, int nIdealSize, int nMinSize) {
  m_columns[nCol].nIdealSize = nIdealSize;
  m_columns[nCol].nMinSize = nMinSize;
}

// --- layout ---

std::vector<int> CSplitterWndEx::EntryStarts(const std::vector<CRowColInfo>& entries, int nSplitterSize) {
  std::vector<int> starts(entries.size(), 0);
  const int nLastVisible = LastVisibleEntry(entries);
  int nPosition = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    starts[i] = nPosition;
    // A hidden entry gets the start of the next visible one: sizes 100, hidden, 50 with 6-pixel
    // bars give starts 0, 106, 106.
    if (entries[i].IsHidden()) continue;  // the position advances only past visible entries
    nPosition += ShownSize(entries[i]);
    // No bar follows the last visible entry, matching LayoutRowCol.
    if (static_cast<int>(i) != nLastVisible) nPosition += nSplitterSize;
  }
  return starts;
}

int CSplitterWndEx::BarStart(const std::vector<CRowColInfo>& entries, int nEntry) const {
  if (nEntry < 0 || nEntry >= static_cast<int>(entries.size())) return -1;
  // Hidden entries and those from the last visible one on have no bar and answer -1, as an
  // out-of-range index does.
  if (entries[nEntry].IsHidden() || nEntry >= LastVisibleEntry(entries)) return -1;
  // The bar begins where the entry ends: an entry at 0 shown 100 wide has its bar on 100 to 105.
  return EntryStarts(entries, m_metrics.nSplitterSize)[nEntry] + ShownSize(entries[nEntry]);
}

void CSplitterWndEx::RecalcLayout() {
  if (m_panes.empty()) return;
  // Rows share the height and columns the width; a false from either means space is left uncovered
  // and must be painted.
  const bool bRowsFill = LayoutRowCol(m_rows, height(), m_metrics);
  const bool bColumnsFill = LayoutRowCol(m_columns, width(), m_metrics);
  m_bEraseBackground = !bRowsFill || !bColumnsFill;

  const std::vector<int> tops = EntryStarts(m_rows, m_metrics.nSplitterSize);
  const std::vector<int> lefts = EntryStarts(m_columns, m_metrics.nSplitterSize);
  for (int row = 0; row < GetRowCount(); ++row) {
    for (int col = 0; col < GetColumnCount(); ++col) {
      QWidget* pPane = GetPane(row, col);
      if (pPane == nullptr) continue;
      // A hidden row or column yields a zero height or width here.
      const QRect rect(lefts[col], tops[row], ShownSize(m_columns[col]), ShownSize(m_rows[row]));
      // A hidden pane keeps its window, at no size.
      pPane->setGeometry(rect);
      // An empty rectangle hides the widget; it shows again after a layout that gives it room.
      pPane->setVisible(!rect.isEmpty());
    }
  }
  // Repaints the bars, whose places may have moved.
  update();
  // With autosave on, every layout, resizes included, saves the sizes; WriteIfChanged keeps
  // unchanged values from being written again.
  if (m_bAutoSave) SaveState();
}

void CSplitterWndEx::resizeEvent(QResizeEvent*) { RecalcLayout(); }

void CSplitterWndEx::UpdateOwnArea() {
  // The widget's area minus each visible pane: the bars and any uncovered background.
  QRegion own(rect());
  for (const QWidget* pPane : m_panes)
    if (pPane != nullptr && pPane->isVisible()) own -= pPane->geometry();
  if (!own.isEmpty()) update(own);
}

// --- hide, show, lock, look ---

bool CSplitterWndEx::HideEntry(CRowColInfo& entry, bool bHide) {
  // Hiding is marked by a negative ideal size, and zero has no negative, so zero is stored as 1:
  // hiding 0 gives -1 and showing gives 1, while 120 goes to -120 and back.
  const int nSize = entry.nIdealSize == 0 ? 1 : std::abs(entry.nIdealSize);
  // Hiding a hidden entry or showing a shown one changes nothing.
  if (bHide && !entry.IsHidden()) entry.nIdealSize = -nSize;
  if (!bHide && entry.IsHidden()) entry.nIdealSize = nSize;
  return true;
}

bool CSplitterWndEx::HideRow(int nRow, bool bHide, bool bRecalc) {
  // An out-of-range row is ignored and still answers true.
  if (nRow < 0 || nRow >= GetRowCount()) return true;
  HideEntry(m_rows[nRow], bHide);
  // Passing false lets a caller hide several entries and lay out once.
  if (bRecalc) RecalcLayout();
  return true;
}

bool CSplitterWndEx::HideColumn(int nCol, bool bHide, bool bRecalc) {
  if (nCol < 0 || nCol >= GetColumnCount()) return true;
  HideEntry(m_columns[nCol], bHide);
  if (bRecalc) RecalcLayout();
  return true;
}

bool CSplitterWndEx::IsRowHidden(int nRow) const {
  return nRow >= 0 && nRow < GetRowCount() && m_rows[nRow].nIdealSize < 0;
}

bool CSplitterWndEx::IsColumnHidden(int nCol) const {
  return nCol >= 0 && nCol < GetColumnCount() && m_columns[nCol].nCurSize < 0;
}

void CSplitterWndEx::LockRow(int nRow, bool bLock) {
  // The index is not checked; a locked index matters only when HitTest finds its bar.
  if (bLock)
    m_setLockedRows.insert(nRow);
  else
    m_setLockedRows.erase(nRow);
}

void CSplitterWndEx::LockColumn(int nCol, bool bLock) {
  if (bLock)
    m_setLockedColumns.insert(nCol);
  else
    m_setLockedColumns.erase(nCol);
}

void CSplitterWndEx::SetFlatStyle(bool bFlat) {
  // Repaints only on an actual change.
  if (m_bFlatStyle == bFlat) return;
  m_bFlatStyle = bFlat;
  update();
}

// --- drawing ---

std::vector<QRect> CSplitterWndEx::BarRects() const {
  std::vector<QRect> bars;
  for (int row = 0; row < GetRowCount(); ++row)
    if (const int top = BarStart(m_rows, row); top >= 0) bars.emplace_back(0, top, width(), m_metrics.nSplitterSize);
  for (int col = 0; col < GetColumnCount(); ++col)
    if (const int left = BarStart(m_columns, col); left >= 0)
      bars.emplace_back(left, 0, m_metrics.nSplitterSize, height());
  return bars;
}

void CSplitterWndEx::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QColor face = palette().color(QPalette::Button);
  // The panes cover the rest; the background shows only where the layout left room.
  if (m_bEraseBackground) painter.fillRect(rect(), face);
  for (const QRect& bar : BarRects()) {
    painter.fillRect(bar, face);
    if (m_bFlatStyle) continue;
    // The raised look: a light edge above or left, a dark one below or right.
    painter.setPen(palette().color(QPalette::Light));
    // A bar wider than tall lies between rows and gets light along its top and dark along its
    // bottom; a column's bar gets light on the left and dark on the right.
    painter.drawLine(bar.topLeft(), bar.width() > bar.height() ? bar.topRight() : bar.bottomLeft());
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawLine(bar.width() > bar.height() ? bar.bottomLeft() : bar.topRight(), bar.bottomRight());
  }
}

// --- hits and dragging ---

int CSplitterWndEx::HitTest(const QPoint& point) const {
  if (!rect().contains(point)) return kHitNothing;
  int nRowBar = -1;
  // The first bar under the point is taken in each dimension.
  for (int row = 0; row < GetRowCount() && nRowBar < 0; ++row) {
    const int top = BarStart(m_rows, row);
    if (top >= 0 && point.y() >= top && point.y() < top + m_metrics.nSplitterSize) nRowBar = row;
  }
  int nColumnBar = -1;
  for (int col = 0; col < GetColumnCount() && nColumnBar < 0; ++col) {
    const int left = BarStart(m_columns, col);
    if (left >= 0 && point.x() >= left && point.x() < left + m_metrics.nSplitterSize) nColumnBar = col;
  }
  // A locked bar (of an entry that is shown) cannot be dragged: it hits nothing.
  if (nRowBar >= 0 && IsRowLocked(nRowBar) && !IsRowHidden(nRowBar)) nRowBar = -1;
  if (nColumnBar >= 0 && IsColumnLocked(nColumnBar) && !IsColumnHidden(nColumnBar)) nColumnBar = -1;
  // Both indices are packed into one code: row bar 1 with column bar 2 gives kHitCrossing + 2 +
  // kCrossingRowStride; GetHitRect and EndTracking unpack it with % and /.
  if (nRowBar >= 0 && nColumnBar >= 0) return kHitCrossing + nColumnBar + kCrossingRowStride * nRowBar;
  if (nRowBar >= 0) return kHitRowBar + nRowBar;
  if (nColumnBar >= 0) return kHitColumnBar + nColumnBar;
  return kHitNothing;
}

QRect CSplitterWndEx::GetHitRect(int nHit) const {
  int nRowBar = -1;
  int nColumnBar = -1;
  // The checks run from kHitCrossing down, so a code is read against the highest base it reaches;
  // this relies on the bases rising from row bar to column bar to crossing.
  if (nHit >= kHitCrossing) {
    nColumnBar = (nHit - kHitCrossing) % kCrossingRowStride;
    nRowBar = (nHit - kHitCrossing) / kCrossingRowStride;
  } else if (nHit >= kHitColumnBar) {
    nColumnBar = nHit - kHitColumnBar;
  } else if (nHit >= kHitRowBar) {
    nRowBar = nHit - kHitRowBar;
  }
  const int top = BarStart(m_rows, nRowBar);
  const int left = BarStart(m_columns, nColumnBar);
  const QRect rowBar = top >= 0 ? QRect(0, top, width(), m_metrics.nSplitterSize) : QRect();
  const QRect columnBar = left >= 0 ? QRect(left, 0, m_metrics.nSplitterSize, height()) : QRect();
  // At a crossing only the square where the two bars overlap is returned.
  if (nRowBar >= 0 && nColumnBar >= 0) return rowBar.intersected(columnBar);
  // A code with neither bar gives an empty rectangle.
  return nRowBar >= 0 ? rowBar : columnBar;
}

void CSplitterWndEx::UpdateCursor(const QPoint& point) {
  const int nHit = HitTest(point);
  // A column bar moves sideways, hence the horizontal split cursor; a crossing moves both ways.
  if (nHit >= kHitCrossing)
    setCursor(Qt::SizeAllCursor);
  else if (nHit >= kHitColumnBar)
    setCursor(Qt::SplitHCursor);
  else if (nHit >= kHitRowBar)
    setCursor(Qt::SplitVCursor);
  else
    unsetCursor();
}

void CSplitterWndEx::mousePressEvent(QMouseEvent* event) {
  // Only the left button starts a drag; any other press goes to QWidget.
  const int nHit = event->button() == Qt::LeftButton ? HitTest(event->position().toPoint()) : kHitNothing;
  if (nHit == kHitNothing) {
    QWidget::mousePressEvent(event);
    return;
  }
  // Any code but kHitNothing here marks a drag in progress for the move, release and leave
  // handlers.
  m_nTrackHit = nHit;
  // The line is created on first use and kept as a child for later drags.
  if (m_pTracker == nullptr) m_pTracker = new QRubberBand(QRubberBand::Line, this);
  m_pTracker->setGeometry(GetHitRect(nHit));
  // The grab point within the bar, so the bar does not jump: a press at y 103 on a bar at 100
  // keeps an offset of 3.
  m_trackOffset = event->position().toPoint() - GetHitRect(nHit).topLeft();
  m_pTracker->raise();
  m_pTracker->show();
}

void CSplitterWndEx::MoveTracker(const QPoint& point) {
  QRect tracker = GetHitRect(m_nTrackHit);
  // A crossing code counts as both a row and a column bar, so it moves in both directions.
  const bool bRowBar = m_nTrackHit < kHitColumnBar || m_nTrackHit >= kHitCrossing;
  const bool bColumnBar = m_nTrackHit >= kHitColumnBar;
  // Kept inside the widget; std::max keeps the upper bound valid for an empty widget.
  if (bRowBar) tracker.moveTop(std::clamp(point.y() - m_trackOffset.y(), 0, std::max(0, height() - 1)));
  if (bColumnBar) tracker.moveLeft(std::clamp(point.x() - m_trackOffset.x(), 0, std::max(0, width() - 1)));
  m_pTracker->setGeometry(tracker);
}

void CSplitterWndEx::mouseMoveEvent(QMouseEvent* event) {
  if (m_nTrackHit == kHitNothing) {
    UpdateCursor(event->position().toPoint());
    QWidget::mouseMoveEvent(event);
    return;
  }
  MoveTracker(event->position().toPoint());
}

void CSplitterWndEx::TrackSize(std::vector<CRowColInfo>& entries, int nEntry, int nEdge) {
  // The new ideal size runs from the entry's start to the bar's new edge: an entry starting at 106
  // with the bar dropped at 180 asks for 74.
  const int nStart = EntryStarts(entries, m_metrics.nSplitterSize)[nEntry];
  const int nSize = std::max(nEdge - nStart, 0);
  // Dragged below its minimum the entry goes; the next layout gives the space to the others.
  entries[nEntry].nIdealSize = nSize < entries[nEntry].nMinSize ? 0 : nSize;
}

void CSplitterWndEx::EndTracking(const QPoint& point) {
  // The tracker is moved to the release point first so its geometry is the final one.
  MoveTracker(point);
  const QRect tracker = m_pTracker->geometry();
  m_pTracker->hide();
  const int nHit = m_nTrackHit;
  // Cleared before the layout, so RecalcLayout and later mouse moves see no drag.
  m_nTrackHit = kHitNothing;
  if (nHit >= kHitCrossing) {
    TrackSize(m_columns, (nHit - kHitCrossing) % kCrossingRowStride, tracker.left());
    TrackSize(m_rows, (nHit - kHitCrossing) / kCrossingRowStride, tracker.top());
  } else if (nHit >= kHitColumnBar) {
    TrackSize(m_columns, nHit - kHitColumnBar, tracker.left());
  } else {
    TrackSize(m_rows, nHit - kHitRowBar, tracker.top());
  }
  // The new ideal sizes take effect here and are saved when autosave is on.
  RecalcLayout();
}

void CSplitterWndEx::mouseReleaseEvent(QMouseEvent* event) {
  if (m_nTrackHit == kHitNothing) {
    QWidget::mouseReleaseEvent(event);
    return;
  }
  EndTracking(event->position().toPoint());
}

void CSplitterWndEx::leaveEvent(QEvent* event) {
  // While a drag runs the cursor stays even outside the widget.
  if (m_nTrackHit == kHitNothing) unsetCursor();
  QWidget::leaveEvent(event);
}

// --- the active pane ---

QWidget* CSplitterWndEx::GetActivePane() const {
  for (QWidget* pPane : m_panes)
    if (pPane != nullptr && (pPane->hasFocus() || pPane->isAncestorOf(focusWidget()))) return pPane;
  // Next the frame's active view, when the splitter sits in a view and that active view is one of
  // its panes.
  if (CView* pView = dynamic_cast<CView*>(parentWidget()); pView != nullptr)
    if (CMDIChildFrame* pFrame = pView->GetParentFrame(); pFrame != nullptr)
      if (std::find(m_panes.begin(), m_panes.end(), pFrame->GetActiveView()) != m_panes.end())
        return pFrame->GetActiveView();
  // Last the first cell, which may itself be null.
  return m_panes.empty() ? nullptr : m_panes.front();
}

void CSplitterWndEx::SetActivePane(int nRow, int nCol) {
  QWidget* pPane = GetPane(nRow, nCol);
  if (pPane == nullptr) return;
  // Only views are reported to their frame; other widgets just take the focus.
  if (auto* pView = dynamic_cast<CView*>(pPane))
    if (CMDIChildFrame* pFrame = pView->GetParentFrame()) pFrame->SetActiveView(pView);
  // A hidden pane does not take the focus.
  if (pPane->isVisible()) pPane->setFocus(Qt::OtherFocusReason);
}

// --- saved sizes ---

bool CSplitterWndEx::EnableAutoSave(bool bEnable, const std::string& section) {
  m_bAutoSave = bEnable;
  // Disabling keeps the section; enabling with an empty one leaves SaveState writing nothing.
  if (bEnable) m_strSection = section;
  return true;
}

const std::string& CSplitterWndEx::SectionOr(const std::string& section) const {
  // Returns a reference to either the argument or the member; an empty argument means the stored
  // section.
  return section.empty() ? m_strSection : section;
}

bool CSplitterWndEx::LoadState(const std::string& sectionName, bool bRecalc) {
  const std::string& section = SectionOr(sectionName);
  CAppProfile* pProfile = AfxGetProfile();
  // No profile or no section answers false and changes nothing.
  if (pProfile == nullptr || section.empty()) return false;
  const auto read = [&](const std::string& name) {
    const int nValue = pProfile->GetProfileInt(section, name, INT_MIN);
    // Each value found is remembered as known, so a SaveState right after does not write it back.
    if (nValue != INT_MIN) m_knownValues[section + '\n' + name] = nValue;
    return nValue;
  };
  // Saved counts must match the grid; a mismatch answers false before any entry is touched, and
  // ColumnCount is not read when RowCount already differs.
  if (read("RowCount") != GetRowCount() || read("ColumnCount") != GetColumnCount()) return false;
  const auto take = [&](CRowColInfo& entry, const char* curName, const char* minName, int nIndex) {
    const int nIdeal = read(Indexed(curName, nIndex));
    const int nMin = read(Indexed(minName, nIndex));
    // A value that is missing or out of reason leaves the entry as it was made.
    if (nIdeal == INT_MIN || nMin == INT_MIN || nMin < 0 || nMin > kMaxSavedSize || std::abs(nIdeal) > kMaxSavedSize)
      return;
    entry.nIdealSize = nIdeal;
    entry.nMinSize = nMin;
  };
  for (int row = 0; row < GetRowCount(); ++row) take(m_rows[row], "RowCur", "RowMin", row);
  for (int col = 0; col < GetColumnCount(); ++col) take(m_columns[col], "ColumnCur", "ColumnMin", col);
  if (bRecalc) RecalcLayout();
  return true;
}

void CSplitterWndEx::WriteIfChanged(const std::string& section, const std::string& name, int nValue) {
  // The newline separates section and name in the cache key.
  const std::string key = section + '\n' + name;
  const auto known = m_knownValues.find(key);
  if (known != m_knownValues.end() && known->second == nValue) return;
  CAppProfile* pProfile = AfxGetProfile();
  // Only a successful write updates the cache, so a failed one is tried again at the next save.
  if (pProfile == nullptr || !pProfile->WriteProfileInt(section, name, nValue)) return;
  m_knownValues[key] = nValue;
}

bool CSplitterWndEx::SaveState(const std::string& sectionName) {
  const std::string& section = SectionOr(sectionName);
  // With no section there is nowhere to save, and this still counts as success.
  if (section.empty()) return true;
  WriteIfChanged(section, "RowCount", GetRowCount());
  WriteIfChanged(section, "ColumnCount", GetColumnCount());
  for (int row = 0; row < GetRowCount(); ++row) {
    // The ideal sizes are saved, negative for hidden entries, so a reload restores both size and
    // hiding.
    WriteIfChanged(section, Indexed("RowCur", row), m_rows[row].nIdealSize);
    WriteIfChanged(section, Indexed("RowMin", row), m_rows[row].nMinSize);
  }
  for (int col = 0; col < GetColumnCount(); ++col) {
    WriteIfChanged(section, Indexed("ColumnCur", col), m_columns[col].nIdealSize);
    WriteIfChanged(section, Indexed("ColumnMin", col), m_columns[col].nMinSize);
  }
  return true;
}
