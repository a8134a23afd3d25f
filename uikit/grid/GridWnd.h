#pragma once
// CGridWnd: the grid widget of the program. Rows 0 and 1 are header rows that stay in place when the
// grid scrolls, column 0 is the row-header column (it can be hidden); data cells start at row 2,
// column 1. The grid is virtual: its CGridCells stores texts only where they are set (headers, row
// names, the cells of editable grids) and the grid composes each visible cell's style at paint time
// from its standard, header, column and cell style parts, then lets GetStyleRowCol complete it.
// Only cells that meet the paint area are composed.
//
// Every event the program needs to know of is a virtual hook (the defaults do nothing or let the
// grid decide); the grid windows of the grid views and dialogs derive from this class and route the
// hooks to their owner.

#include <QAbstractScrollArea>
#include <QPoint>
#include <functional>
#include <memory>
#include <vector>

#include "uikit/grid/GlyphText.h"
#include "uikit/grid/GridCells.h"
#include "uikit/grid/GridStyle.h"

class QLineEdit;
class QPagedPaintDevice;
class QPainter;
class QScrollBar;

class CGridWnd : public QAbstractScrollArea {
 public:
  static constexpr int kHeaderRows = CGridCells::kHeaderRows;  // rows 0 and 1
  static constexpr int kDefaultColumnWidth = CGridCells::kDefaultColumnWidth;
  static constexpr int kBorderGrip = 3;  // pixels either side of a header border that resize the column

  explicit CGridWnd(QWidget* parent = nullptr);
  ~CGridWnd() override;

  // The control identifier the grid reports to its parent.
  void SetDlgCtrlID(unsigned id) { m_nCtrlId = id; }
  unsigned GetDlgCtrlID() const { return m_nCtrlId; }

  // --- size: counts include the header rows and column 0 ---
  int GetRowCount() const { return m_cells.RowCount(); }
  int GetColCount() const { return m_cells.ColCount(); }
  // Rows or columns beyond the count go, with what they stored; new ones come empty.
  void SetRowCount(int nRows);
  void SetColCount(int nCols);
  // New empty columns at nCol (shifting the later ones right), or columns removed, with their
  // stored cells, styles and widths; joins move with their cells, and a join cut short shrinks.
  void InsertCols(int nCol, int nCount);
  void RemoveCols(int nFirst, int nLast);

  // --- widths and heights ---
  int GetColWidth(int nCol) const { return m_cells.ColWidth(nCol); }
  void SetColWidth(int nCol, int nWidth);
  bool IsColHidden(int nCol) const { return m_cells.IsColHidden(nCol); }
  void HideCol(int nCol, bool bHide = true);
  int GetRowHeight(int nRow) const { return m_cells.RowHeight(nRow); }
  void SetRowHeight(int nRow, int nHeight);
  int GetDefaultRowHeight() const { return m_cells.DefaultRowHeight(); }
  void SetDefaultRowHeight(int nHeight);
  void SetDefaultColWidth(int nWidth) { m_cells.SetDefaultColWidth(nWidth); }
  // Fits the rows or columns to their composed contents (joined cells included).
  void FitRowHeights();
  void FitColWidths();

  // --- styles ---
  CGridStyle& StandardStyle() { return m_cells.StandardStyle(); }
  CGridStyle& ColumnHeaderStyle() { return m_cells.ColumnHeaderStyle(); }  // rows 0 and 1
  CGridStyle& RowHeaderStyle() { return m_cells.RowHeaderStyle(); }        // column 0
  // A column's own part, used by its data cells (not its header cells).
  void SetColStyle(int nCol, const CGridStyle& style) { m_cells.SetColStyle(nCol, style); }
  // The cell's own part; the text stored there is what GetValueRowCol reads.
  void SetStyleRowCol(int nRow, int nCol, const CGridStyle& style);
  const CGridStyle* GetStoredStyle(int nRow, int nCol) const { return m_cells.CellStyle(nRow, nCol); }
  void SetValueRowCol(int nRow, int nCol, const QString& text);
  // The stored text of the cell, or of the joined cell that covers it.
  QString GetValueRowCol(int nRow, int nCol) const { return m_cells.Value(nRow, nCol); }
  // The style the grid paints: every part in order, then GetStyleRowCol.
  CGridStyle ComposeStyle(int nRow, int nCol);
  // The stored parts only, without GetStyleRowCol.
  CGridStyle StoredStyle(int nRow, int nCol) const { return m_cells.StoredStyle(nRow, nCol); }

  // --- joined cells ---
  void JoinCells(int nTop, int nLeft, int nBottom, int nRight);
  // The join that covers the cell, or a range of that cell alone.
  CGridRange GetCoveredRange(int nRow, int nCol) const { return m_cells.CoveredRange(nRow, nCol); }
  const std::vector<CGridRange>& Joins() const { return m_cells.Joins(); }

  // --- selection and current cell ---
  bool GetCurrentCell(int& nRow, int& nCol) const;
  void SetCurrentCell(int nRow, int nCol);
  void ClearCurrentCell();
  const std::vector<CGridRange>& Selection() const { return m_selection; }
  void ClearSelection();
  // Adds a range through the selection events (SelectRange hook included).
  void SelectRange(const CGridRange& range, bool bAdd = false);
  bool IsRowWhollySelected(int nRow) const;
  bool IsColWhollySelected(int nCol) const;
  std::vector<int> GetWhollySelectedRows() const;
  std::vector<int> GetWhollySelectedCols() const;
  bool IsCellSelected(int nRow, int nCol) const;

  // --- scrolling and what is on screen ---
  int GetTopRow() const { return m_nTopRow; }
  int GetLeftCol() const { return m_nLeftCol; }
  void SetTopRow(int nRow);
  void SetLeftCol(int nCol);
  // The scrolling rows and columns the viewport shows; empty (bottom < top) when none.
  CGridRange VisibleRange() const;
  // The cell at a viewport point; false outside every cell.
  bool HitTest(const QPoint& point, int& nRow, int& nCol) const;
  // The cell's rectangle in viewport coordinates (a joined cell's whole rectangle); empty when not shown.
  QRect CellRect(int nRow, int nCol) const;
  // The text a shown cell's one line holds on screen: its own text, or, when that is wider than the
  // cell, its start cut with an ellipsis (the whole text is then the cell's tooltip).
  QString ShownText(int nRow, int nCol);
  // Per direction: no scroll bar at all, or (bar non-null) an outside bar that drives the grid.
  void SetScrollBarShown(Qt::Orientation orientation, bool bShown);
  void SetOutsideScrollBar(Qt::Orientation orientation, QScrollBar* pBar);
  void RedrawRowCol(int nRow, int nCol);
  // Grows with every change of the grid's rows, columns, joins or stored cells: equal generations
  // mean the same keys in the same places.
  unsigned long Generation() const { return m_cells.Generation(); }
  void Redraw() { viewport()->update(); }
  // Cell texts and ruled backgrounds on screen are copied from pixels kept since they were first
  // drawn (on by default); off draws each anew, which the copies match pixel for pixel.
  void SetKeepPixels(bool bKeep) {
    m_bKeepPixels = bKeep;
    m_glyphs.SetKeepPixels(bKeep);
  }
  CGlyphText::KeptStats KeptTextStats() const { return m_glyphs.Kept(); }

  // --- editing ---
  bool IsEditing() const { return m_pEditor != nullptr; }
  // Starts editing the current cell when its control is an edit control and the hook allows it.
  bool StartEditing();
  // Ends editing: the value is validated and stored unless a hook refuses; false when it stays.
  bool EndEditing();
  bool CancelEditing();
  QLineEdit* Editor() const { return m_pEditor; }
  // Only these characters can be typed into an edited cell (empty: any).
  void SetEditCharacters(const QString& allowed) { m_editCharacters = allowed; }

  // --- printing: header rows and column 0 repeat on every page ---
  // Pages the grid prints on the device at its resolution (one column band after another). Bands
  // break between columns, never inside joined header cells; a column or a joined group wider than
  // the printable area has the whole grid printed smaller.
  int PrintPageCount(QPagedPaintDevice& device);
  // Prints every page; false when painting cannot begin.
  bool Print(QPagedPaintDevice& device);

 protected:
  // --- hooks of the grid's events; the defaults do nothing or let the grid decide ---
  // Completes a composed style; true when the hook filled something.
  virtual bool GetStyleRowCol(int nRow, int nCol, CGridStyle& style);
  // Draws a cell's content (over its background and rules) for cells the grid's own kinds do not
  // cover, such as a colour swatch; true when it drew, and the grid then draws no text.
  virtual bool DrawCellContent(QPainter& painter, const QRect& rect, int nRow, int nCol, const CGridStyle& style);
  // Before a paint: the scrolling rows and columns the viewport shows (the whole viewport, whatever
  // part is repainted); not called for an empty paint area.
  virtual void OnPaintVisibleRange(int nTop, int nLeft, int nBottom, int nRight);
  // Before the cells of a paint (or a printed page) are composed, and after: the rows and columns
  // drawn; bUpToDate asks for values calculated first (printing).
  virtual void OnBeginPaintCells(const std::vector<int>& rows, const std::vector<int>& cols, bool bUpToDate);
  virtual void OnEndPaintCells();
  virtual bool OnLButtonClickedRowCol(int nRow, int nCol, Qt::KeyboardModifiers keys, const QPoint& point);
  virtual bool OnRButtonClickedRowCol(int nRow, int nCol, Qt::KeyboardModifiers keys, const QPoint& point);
  virtual bool OnLButtonDblClkRowCol(int nRow, int nCol, Qt::KeyboardModifiers keys, const QPoint& point);
  // True when the hook set the cursor itself.
  virtual bool OnGridSetCursor(const QPoint& point);
  // The user finished dragging a width; false lets the grid apply it. True when the change stands
  // (by either), after which OnColWidthChangeDone runs.
  virtual bool OnTrackColWidthEnd(int nCol, int nWidth);
  virtual void OnColWidthChangeDone();
  // Moving whole selected columns: asked when the drag starts (destination = first) and at the
  // drop with the drop boundary (the column the block lands before, or the column count).
  virtual bool OnStartMoveCols(int nFirst, int nLast, int nDestination);
  // True moves the columns in the grid; false leaves the grid as it is.
  virtual bool OnMoveCols(int nFirst, int nLast, int nDestination);
  // A key the grid did not use; true when the hook used it.
  virtual bool OnKeyNotUsed(int nKey, Qt::KeyboardModifiers keys);
  virtual void OnSelectionChanged(const CGridRange& range, bool bDragging, bool bKey);
  virtual void OnScrolled(Qt::Orientation orientation, int nValue);
  virtual void OnTopRowChanged(int nTopRow, bool bUpdate);
  // Editing events; the asking ones answer true to allow.
  virtual void OnModifyCell(int nRow, int nCol);
  virtual bool OnEndEditing(int nRow, int nCol);
  virtual bool OnStartEditing(int nRow, int nCol);
  virtual bool OnDeleteCell(int nRow, int nCol);
  virtual void OnCanceledEditing(int nRow, int nCol);
  virtual bool OnValidateCell(int nRow, int nCol);
  virtual bool OnCancelEditing(int nRow, int nCol);
  virtual void OnInitCurrentCell(int nRow, int nCol);
  virtual void OnMovedCurrentCell(int nRow, int nCol);

  // --- Qt events ---
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool viewportEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  static constexpr int kTextMargin = 4;  // between a cell's sides and its text
  enum class EDrag { None, Select, Width, MovePending, Move };
  // A cell of a paint, with the style composed for it.
  struct PaintItem {
    QRect rect;
    int row;
    int col;
    CGridStyle style;
  };

  int HeaderHeight() const;
  int RowHeaderWidth() const;
  // The rows and columns that meet a rectangle of the viewport, frozen ones first.
  std::vector<int> RowsIn(int nTop, int nBottom) const;
  std::vector<int> ColsIn(int nLeft, int nRight) const;
  // The screen rectangle of a painted cell, for the rows and columns of one paint.
  std::function<QRect(int, int)> ScreenRectsOf(const std::vector<int>& rows, const std::vector<int>& cols) const;
  int RowTop(int nRow) const;   // -1 when scrolled away
  int ColLeft(int nCol) const;  // -1 when scrolled away
  // Where a row (a column) starts when the scrolling rows (columns) begin at nFirstRow (nFirstCol):
  // the frozen ones above (left of) them stay where they are.
  int RowStartFrom(int nRow, int nFirstRow) const;
  int ColStartFrom(int nCol, int nFirstCol) const;
  // The rectangle of the cells covering a cell, the scrolling ones beginning at nFirstRow and nFirstCol.
  QRect CoveredRect(int nRow, int nCol, int nFirstRow, int nFirstCol) const;
  void PaintCells(QPainter& painter, const std::vector<int>& rows, const std::vector<int>& cols,
                  const std::function<QRect(int, int)>& rectOf, bool bScreen);
  // Fills area with back, crossed by rules at the columns rights and the rows bottoms; on a device
  // that takes copies, from lines ruled once and kept.
  struct RuledLines;
  void FillRuled(QPainter& painter, RuledLines& kept, const QRect& area, const std::vector<int>& rights,
                 const std::vector<int>& bottoms, const QColor& back, const QColor& rule);
  QColor CellBackground(const CGridStyle& style, int nRow, int nCol, bool bScreen) const;
  void PaintCellText(QPainter& painter, const QRect& rect, int nRow, int nCol, const CGridStyle& style, bool bScreen);
  static QRect TextRectOf(const QRect& cell) { return cell.adjusted(kTextMargin, 1, -kTextMargin - 1, -1); }
  QString ShownTextOf(int nRow, int nCol, const CGridStyle& style);
  // The whole text of a cell shown cut, as a tooltip over it; false when the cell shows all of it.
  bool ShowCutTextTip(const QPoint& point, const QPoint& globalPoint);
  void UpdateScrollBars();
  // Whether a bar the area shows as needed is shown where its range needs none, or hidden where it does.
  bool BarShownAgainstNeed(const QScrollBar* pBar, Qt::ScrollBarPolicy policy) const;
  // Has the scroll area lay its bars out again once the current event is done (once for many asks).
  void LayOutBarsLater();
  // The scroll bars fitted to the rows, the columns and the scrolled position; the cells repainted.
  void RefitAndRepaint();
  int LastTopRow() const;
  int LastLeftCol() const;
  int ColumnBorderAt(const QPoint& point) const;  // the column whose right border is under point, or -1
  int DropBoundaryAt(int x) const;
  void BeginSelection(int nRow, int nCol, Qt::KeyboardModifiers keys);
  void ExtendSelection(int nRow, int nCol);
  CGridRange WidenedHeaderRange(int nRow, int nCol) const;
  void MoveCurrentCell(int nRow, int nCol, bool bKey);
  bool HandleNavigationKey(QKeyEvent* event);
  void CloseEditor();
  bool IsTypeable(const QString& text) const;
  void PrintPage(QPainter& painter, const QRect& page, int nFirstRow, int nLastRow, int nFirstCol, int nLastCol);
  struct PrintPlan;
  // The pages the grid prints on the device: the scale, the printable area in the grid's pixels,
  // and the rows and columns of each page.
  PrintPlan PlanPages(const QPagedPaintDevice& device) const;
  // The columns from 1 on in runs that one page holds whole: a column alone, or the columns that
  // joined cells span together.
  std::vector<std::pair<int, int>> PrintedColumnItems() const;

  CGridCells m_cells;
  int m_nTopRow = kHeaderRows;
  int m_nLeftCol = 1;
  int m_nCurRow = -1;
  int m_nCurCol = -1;
  std::vector<CGridRange> m_selection;
  unsigned m_nCtrlId = 0;
  bool m_bTopRowEventSeen = false;
  QScrollBar* m_pOutsideBars[2] = {nullptr, nullptr};  // horizontal, vertical
  bool m_bBarLayoutPending = false;

  EDrag m_drag = EDrag::None;
  int m_nAnchorRow = -1;
  int m_nAnchorCol = -1;
  int m_nDragCol = -1;
  int m_nDragStartX = 0;
  int m_nDragStartWidth = 0;
  int m_nMoveFirst = -1;
  int m_nMoveLast = -1;
  int m_nDropBoundary = -1;

  QLineEdit* m_pEditor = nullptr;
  QString m_editCharacters;
  int m_nEditRow = -1;
  int m_nEditCol = -1;

  // What a paint keeps for the next: glyphs and drawn texts' pixels, ruled lines, cell storage.
  CGlyphText m_glyphs;
  bool m_bKeepPixels = true;
  static constexpr int kRuledLines = 32;
  // Lines of a band between two row rules, as FillRuled copies them, and what they were ruled with;
  // kept for the data cells and for the row-header column.
  struct RuledLines {
    QImage lines;
    QColor back;
    QColor rule;
    std::vector<int> at;
  };
  RuledLines m_ruledLines[2];
  std::vector<PaintItem> m_paintItems;  // storage kept between paints
};
