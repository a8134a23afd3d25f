// The grid's mouse, keyboard and editing: selections, the current cell, column widths dragged at
// the header borders, selected columns dragged to another place, and the editor of the current cell.

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QMouseEvent>
#include <QToolTip>
#include <algorithm>

#include "uikit/grid/GridWnd.h"

namespace {

// Pixels the mouse must move sideways after a press on a selected column header before a move
// begins. A smaller movement stays a click.
constexpr int kMoveThreshold = 4;

}  // namespace

// Only the header rows carry grips. The first column whose right edge is within kBorderGrip pixels
// wins; an edge at x 120 answers for 117..123. Column 0 is checked first, since ColsIn lists
// frozen columns first.
int CGridWnd::ColumnBorderAt(const QPoint& point) const {
  if (point.y() >= HeaderHeight()) return -1;
  for (const int col : ColsIn(0, viewport()->width() - 1)) {
    const int right = ColLeft(col) + GetColWidth(col);
    if (std::abs(point.x() - right) <= kBorderGrip) return col;
  }
  return -1;
}

// The boundary is the first visible data column whose midpoint lies right of x. For a column at
// left 100 with width 60, x 125 gives that column, and x 135 moves on to the next. Past every
// shown column, the column count means append.
int CGridWnd::DropBoundaryAt(int x) const {
  for (const int col : ColsIn(0, viewport()->width() - 1)) {
    if (col == 0) continue;
    const int left = ColLeft(col);
    const int width = GetColWidth(col);
    if (x < left + width / 2) return col;
  }
  return GetColCount();
}

// In row 0, a press widens to the join covering the header, so a joined top header selects every
// column under it. Row 1 always gives the single column.
CGridRange CGridWnd::WidenedHeaderRange(int nRow, int nCol) const {
  CGridRange range = CGridRange::Columns(nCol, nCol);
  if (nRow == 0) {
    const CGridRange cover = GetCoveredRange(0, nCol);
    range.left = cover.left;
    range.right = cover.right;
  }
  return range;
}

// Ctrl adds a range. Shift extends the last range, but only if one exists.
void CGridWnd::BeginSelection(int nRow, int nCol, Qt::KeyboardModifiers keys) {
  const bool bAdd = keys & Qt::ControlModifier;
  const bool bExtend = (keys & Qt::ShiftModifier) && !m_selection.empty();
  CGridRange range;
  if (nRow < kHeaderRows && nCol >= 1) {
    range = WidenedHeaderRange(nRow, nCol);
    // Shift merges the new header range with a last column range into their union, replacing it.
    if (bExtend && m_selection.back().kind == CGridRange::EKind::Columns) {
      range.left = std::min(range.left, m_selection.back().left);
      range.right = std::max(range.right, m_selection.back().right);
      m_selection.pop_back();
    }
    m_nAnchorRow = nRow;
    m_nAnchorCol = nCol;
  } else if (nCol == 0 && nRow >= kHeaderRows) {
    range = CGridRange::Rows(nRow, nRow);
    if (bExtend && m_selection.back().kind == CGridRange::EKind::Rows) {
      range.top = std::min(nRow, m_nAnchorRow);
      range.bottom = std::max(nRow, m_nAnchorRow);
      m_selection.pop_back();
    } else {
      m_nAnchorRow = nRow;
    }
    m_nAnchorCol = 0;
  } else if (nRow >= kHeaderRows) {
    MoveCurrentCell(nRow, nCol, false);
    if (!bAdd) m_selection.clear();
    m_nAnchorRow = nRow;
    m_nAnchorCol = nCol;
    m_drag = EDrag::Select;
    viewport()->update();
    return;
  } else {
    ClearSelection();
    return;
  }
  // A plain press replaces the selection. With Shift, the merged range was already popped above.
  if (!bAdd && !bExtend) m_selection.clear();
  m_selection.push_back(range);
  m_drag = EDrag::Select;
  OnSelectionChanged(range, false, false);
  viewport()->update();
}

void CGridWnd::ExtendSelection(int nRow, int nCol) {
  CGridRange range;
  // The anchor decides the kind. A header anchor drags over columns and widens by row-0 joins at
  // both ends, whichever header row the pointer is in.
  if (m_nAnchorRow < kHeaderRows) {
    if (nCol < 1) return;
    const CGridRange anchor = WidenedHeaderRange(m_nAnchorRow, m_nAnchorCol);
    const CGridRange here = WidenedHeaderRange(0, nCol);
    range = CGridRange::Columns(std::min(anchor.left, here.left), std::max(anchor.right, here.right));
  } else if (m_nAnchorCol == 0) {
    if (nRow < kHeaderRows) return;
    range = CGridRange::Rows(std::min(nRow, m_nAnchorRow), std::max(nRow, m_nAnchorRow));
  } else {
    if (nRow < kHeaderRows || nCol < 1) return;
    // A drag back onto the anchor with nothing selected creates no single-cell range, so a click
    // alone selects nothing.
    if (nRow == m_nAnchorRow && nCol == m_nAnchorCol && m_selection.empty()) return;
    range = CGridRange::Cells(std::min(nRow, m_nAnchorRow), std::min(nCol, m_nAnchorCol), std::max(nRow, m_nAnchorRow),
                              std::max(nCol, m_nAnchorCol));
    // While dragging, the last cell range is replaced rather than added to. After a Ctrl press the
    // earlier ranges stay.
    if (!m_selection.empty() && m_selection.back().kind == CGridRange::EKind::Cells) m_selection.pop_back();
    m_selection.push_back(range);
    OnSelectionChanged(range, true, false);
    viewport()->update();
    return;
  }
  // An unchanged range raises no hook and no repaint.
  if (!m_selection.empty() && m_selection.back() == range) return;
  if (!m_selection.empty()) m_selection.pop_back();
  m_selection.push_back(range);
  OnSelectionChanged(range, true, false);
  viewport()->update();
}

void CGridWnd::mousePressEvent(QMouseEvent* event) {
  setFocus(Qt::MouseFocusReason);
  const QPoint point = event->position().toPoint();
  int nRow = -1;
  int nCol = -1;
  if (!HitTest(point, nRow, nCol)) return;
  // Hooks get the point in the grid widget's coordinates, not the viewport's.
  const QPoint gridPoint = viewport()->mapTo(this, point);
  if (event->button() == Qt::RightButton) {
    // A right click only calls the hook; selection and current cell stay as they are.
    OnRButtonClickedRowCol(nRow, nCol, event->modifiers(), gridPoint);
    return;
  }
  if (event->button() != Qt::LeftButton) return;
  // The border grip takes precedence over selection.
  const int nBorder = ColumnBorderAt(point);
  if (nBorder >= 0) {
    m_drag = EDrag::Width;
    m_nDragCol = nBorder;
    m_nDragStartX = point.x();
    m_nDragStartWidth = GetColWidth(nBorder);
    return;
  }
  // Only a press with no modifiers other than keypad arms a move. The block grows over
  // neighbouring whole-selected columns, so with 3..5 selected a press on 4 moves 3..5. A separate
  // selected column is not included.
  if (nRow < kHeaderRows && nCol >= 1 && IsColWhollySelected(nCol) && !(event->modifiers() & ~Qt::KeypadModifier)) {
    // A press on a selected column's header may start moving the selected block.
    m_nMoveFirst = m_nMoveLast = nCol;
    while (m_nMoveFirst > 1 && IsColWhollySelected(m_nMoveFirst - 1)) --m_nMoveFirst;
    while (m_nMoveLast + 1 < GetColCount() && IsColWhollySelected(m_nMoveLast + 1)) ++m_nMoveLast;
    m_drag = EDrag::MovePending;
    m_nDragStartX = point.x();
  } else {
    BeginSelection(nRow, nCol, event->modifiers());
  }
  // The click hook runs after the grid's own handling, and its result is not used.
  OnLButtonClickedRowCol(nRow, nCol, event->modifiers(), gridPoint);
}

void CGridWnd::mouseMoveEvent(QMouseEvent* event) {
  const QPoint point = event->position().toPoint();
  switch (m_drag) {
    case EDrag::Width:
      // The width follows the mouse live and never goes below 0.
      SetColWidth(m_nDragCol, std::max(0, m_nDragStartWidth + point.x() - m_nDragStartX));
      return;
    case EDrag::MovePending:
      if (std::abs(point.x() - m_nDragStartX) < kMoveThreshold) return;
      // The hook is asked with the block's first column as destination. If it refuses, the drag
      // ends, and the release does nothing.
      if (!OnStartMoveCols(m_nMoveFirst, m_nMoveLast, m_nMoveFirst)) {
        m_drag = EDrag::None;
        return;
      }
      m_drag = EDrag::Move;
      // The first real move also computes the drop boundary.
      [[fallthrough]];
    case EDrag::Move:
      m_nDropBoundary = DropBoundaryAt(point.x());
      viewport()->update();
      return;
    case EDrag::Select: {
      int nRow = -1;
      int nCol = -1;
      // Moving outside every cell leaves the selection as it was.
      if (HitTest(point, nRow, nCol)) ExtendSelection(nRow, nCol);
      return;
    }
    case EDrag::None:
      break;
  }
  // With no drag, the hook may choose the cursor. Otherwise a split cursor shows over a border
  // grip.
  if (OnGridSetCursor(point)) return;
  viewport()->setCursor(ColumnBorderAt(point) >= 0 ? Qt::SplitHCursor : Qt::ArrowCursor);
}

void CGridWnd::mouseReleaseEvent(QMouseEvent* event) {
  const EDrag drag = m_drag;
  // The drag state is reset before any hook runs, so every path below leaves it ended.
  m_drag = EDrag::None;
  if (drag == EDrag::Width) {
    const int nWidth = std::max(0, m_nDragStartWidth + event->position().toPoint().x() - m_nDragStartX);
    // A refusing hook leaves the grid to store the width. Either way OnColWidthChangeDone follows.
    if (!OnTrackColWidthEnd(m_nDragCol, nWidth)) SetColWidth(m_nDragCol, nWidth);
    OnColWidthChangeDone();
    return;
  }
  if (drag == EDrag::MovePending) {
    // A plain click on a selected column selects it (and its join) alone.
    int nRow = -1;
    int nCol = -1;
    // A click on a selected column without dragging selects that column, or its row-0 join, alone.
    if (HitTest(event->position().toPoint(), nRow, nCol)) BeginSelection(nRow, nCol, Qt::NoModifier);
    m_drag = EDrag::None;
    return;
  }
  if (drag != EDrag::Move) return;
  const int nBoundary = m_nDropBoundary;
  m_nDropBoundary = -1;
  viewport()->update();
  // A boundary inside the block or just after it leaves the order unchanged. For block 3..5,
  // boundaries 3..6 do nothing.
  if (nBoundary < 1 || (nBoundary >= m_nMoveFirst && nBoundary <= m_nMoveLast + 1)) return;
  if (!OnMoveCols(m_nMoveFirst, m_nMoveLast, nBoundary)) return;
  // The grid moves the block itself only when the hook lets it.
  const int nCount = m_nMoveLast - m_nMoveFirst + 1;
  // A boundary after the block has the block's own width removed. Block 3..5 dropped at 9 is
  // inserted at 6 and lands at 6..8, just before the old column 9.
  const int nInsert = nBoundary > m_nMoveLast ? nBoundary - nCount : nBoundary;
  m_cells.MoveCols(m_nMoveFirst, m_nMoveLast, nInsert);
  // Afterwards the moved block is the whole selection.
  m_selection = {CGridRange::Columns(nInsert, nInsert + nCount - 1)};
  viewport()->update();
}

void CGridWnd::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const QPoint point = event->position().toPoint();
  int nRow = -1;
  int nCol = -1;
  // A double-click on a border grip is ignored.
  if (ColumnBorderAt(point) >= 0 || !HitTest(point, nRow, nCol)) return;
  OnLButtonDblClkRowCol(nRow, nCol, event->modifiers(), viewport()->mapTo(this, point));
}

bool CGridWnd::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    const auto* pHelp = static_cast<QHelpEvent*>(event);
    // The event is always consumed, so only a cut cell's whole text ever shows as a tooltip.
    if (!ShowCutTextTip(pHelp->pos(), pHelp->globalPos())) QToolTip::hideText();
    return true;
  }
  return QAbstractScrollArea::viewportEvent(event);
}

// --- keys ---

bool CGridWnd::HandleNavigationKey(QKeyEvent* event) {
  // With no current cell, or one in a header row, the move starts from the top-left shown data
  // cell.
  int nRow = m_nCurRow;
  int nCol = m_nCurCol;
  if (nRow < kHeaderRows || nCol < 0) {
    nRow = m_nTopRow;
    nCol = std::max(1, m_nLeftCol);
  }
  const CGridRange visible = VisibleRange();
  // A page is the visible row span minus one, at least 1. Visible rows 2..21 give 19.
  const int nPage = std::max(1, visible.bottom - visible.top);
  switch (event->key()) {
    case Qt::Key_Up: --nRow; break;
    case Qt::Key_Down: ++nRow; break;
    case Qt::Key_Left: --nCol; break;
    case Qt::Key_Right: ++nCol; break;
    case Qt::Key_PageUp: nRow -= nPage; break;
    case Qt::Key_PageDown: nRow += nPage; break;
    case Qt::Key_Home: nCol = 1; break;
    case Qt::Key_End: nCol = GetColCount() - 1; break;
    // Any other key returns false, so keyPressEvent handles it.
    default: return false;
  }
  // A grid with no data rows or columns consumes the key and moves nothing.
  if (GetRowCount() <= kHeaderRows || GetColCount() <= 1) return true;
  nRow = std::clamp(nRow, kHeaderRows, GetRowCount() - 1);
  // Column 0 can be reached only while it is shown. Rows stop at the first data row.
  nCol = std::clamp(nCol, IsColHidden(0) ? 1 : 0, GetColCount() - 1);
  // Without Shift the selection is cleared; with Shift it is kept as it was.
  if (!(event->modifiers() & Qt::ShiftModifier)) ClearSelection();
  MoveCurrentCell(nRow, nCol, true);
  return true;
}

void CGridWnd::keyPressEvent(QKeyEvent* event) {
  if (HandleNavigationKey(event)) return;
  // Typing and editing keys apply only when the current cell's composed style is an edit control.
  const bool bEditable =
      m_nCurRow >= 0 && m_nCurCol >= 0 && ComposeStyle(m_nCurRow, m_nCurCol).Control() == EGridControl::Edit;
  if (bEditable) {
    if (event->key() == Qt::Key_F2 || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
      StartEditing();
      return;
    }
    if (event->key() == Qt::Key_Delete) {
      // Delete empties the stored text without opening an editor, if the hook allows.
      if (OnDeleteCell(m_nCurRow, m_nCurCol)) SetValueRowCol(m_nCurRow, m_nCurCol, QString());
      return;
    }
    const QString typed = event->text();
    // A printable character outside the allowed set is swallowed, so OnKeyNotUsed never sees it.
    if (!typed.isEmpty() && typed.at(0).isPrint() && !IsTypeable(typed)) return;
    if (!typed.isEmpty() && typed.at(0).isPrint() && StartEditing()) {
      // The typed character replaces the cell's value. OnModifyCell is called here because setText
      // does not emit textEdited.
      m_pEditor->setText(typed);
      OnModifyCell(m_nEditRow, m_nEditCol);
      return;
    }
  }
  // Keys nobody used are ignored, so they pass on to the parent widget.
  if (!OnKeyNotUsed(event->key(), event->modifiers())) event->ignore();
}

// --- editing ---

bool CGridWnd::IsTypeable(const QString& text) const {
  // Every character must be in the allowed set.
  if (m_editCharacters.isEmpty()) return true;
  for (const QChar c : text) {
    if (!m_editCharacters.contains(c)) return false;
  }
  return true;
}

bool CGridWnd::StartEditing() {
  if (IsEditing()) return true;
  if (m_nCurRow < 0 || m_nCurCol < 0) return false;
  // Only an edit-control cell opens an editor, and the hook can still refuse.
  if (ComposeStyle(m_nCurRow, m_nCurCol).Control() != EGridControl::Edit) return false;
  if (!OnStartEditing(m_nCurRow, m_nCurCol)) return false;
  m_nEditRow = m_nCurRow;
  m_nEditCol = m_nCurCol;
  m_pEditor = new QLineEdit(viewport());
  m_pEditor->setFrame(false);
  m_pEditor->setText(GetValueRowCol(m_nEditRow, m_nEditCol));
  if (!m_editCharacters.isEmpty()) {
    // The allowed characters, escaped, form one character class. The validator therefore also
    // rejects pasted text containing anything else.
    const QString pattern = QStringLiteral("[%1]*").arg(QRegularExpression::escape(m_editCharacters));
    m_pEditor->setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), m_pEditor));
  }
  // The editor sits one pixel inside the cell's rectangle, or inside the join's whole rectangle.
  m_pEditor->setGeometry(CellRect(m_nEditRow, m_nEditCol).adjusted(1, 1, -1, -1));
  // The filter lets eventFilter catch Return, Enter and Escape before the editor does.
  m_pEditor->installEventFilter(this);
  // textEdited fires only for user edits, so each change the user makes reaches OnModifyCell.
  connect(m_pEditor, &QLineEdit::textEdited, this, [this] { OnModifyCell(m_nEditRow, m_nEditCol); });
  m_pEditor->show();
  m_pEditor->setFocus();
  viewport()->update();
  return true;
}

bool CGridWnd::EndEditing() {
  if (!IsEditing()) return true;
  const int nRow = m_nEditRow;
  const int nCol = m_nEditCol;
  // Validation comes before the end hook. Either refusing keeps the editor open and returns false.
  if (!OnValidateCell(nRow, nCol)) return false;
  if (!OnEndEditing(nRow, nCol)) return false;
  // The text is read before CloseEditor schedules the editor for deletion. It is stored after the
  // editor closes, so the redraw shows the plain cell.
  const QString text = m_pEditor->text();
  CloseEditor();
  SetValueRowCol(nRow, nCol, text);
  return true;
}

bool CGridWnd::CancelEditing() {
  if (!IsEditing()) return true;
  const int nRow = m_nEditRow;
  const int nCol = m_nEditCol;
  // A refusing hook keeps the editor open. OnCanceledEditing runs only once it has closed.
  if (!OnCancelEditing(nRow, nCol)) return false;
  CloseEditor();
  OnCanceledEditing(nRow, nCol);
  return true;
}

void CGridWnd::CloseEditor() {
  if (m_pEditor == nullptr) return;
  QLineEdit* pEditor = m_pEditor;
  // The pointer is cleared first, so IsEditing is false while the rest runs.
  m_pEditor = nullptr;
  pEditor->removeEventFilter(this);
  pEditor->hide();
  // deleteLater is used because closing can happen inside the editor's own key event, through
  // eventFilter on Return.
  pEditor->deleteLater();
  m_nEditRow = m_nEditCol = -1;
  // Focus returns to the grid so navigation keys work again.
  setFocus();
  viewport()->update();
}

bool CGridWnd::eventFilter(QObject* watched, QEvent* event) {
  // Only Return, Enter and Escape are taken from the editor; other keys reach it as usual.
  if (watched == m_pEditor && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      // The key is consumed even when a hook refuses and the editor stays open.
      EndEditing();
      return true;
    }
    if (key->key() == Qt::Key_Escape) {
      CancelEditing();
      return true;
    }
  }
  return QAbstractScrollArea::eventFilter(watched, event);
}
