#pragma once
// CSplitterWndEx: a static splitter window of rows and columns of panes, one child widget per cell,
// with bars between them that the user drags. Beyond a plain splitter:
// - a row or column can be hidden and shown again without its pane being destroyed: a hidden entry
//   keeps its size as a negative ideal size, takes no space and has no bar;
// - a row's lower bar (or a column's right bar) can be locked: it cannot be dragged and shows no
//   sizing cursor;
// - a flat look: bars filled with the palette's button colour, no raised edges;
// - the ideal and minimum sizes can be saved into and loaded from a section of the application's
//   profile, and saved after every layout.

#include <QWidget>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "uikit/splitter/SplitterLayout.h"

class QRubberBand;

class CSplitterWndEx : public QWidget {
 public:
  // Hit codes: nothing, the bar below row i, the bar right of column i, the crossing of the bar
  // right of column i with the bar below row j.
  static constexpr int kHitNothing = 0;
  static constexpr int kHitRowBar = 101;
  static constexpr int kHitColumnBar = 201;
  static constexpr int kHitCrossing = 301;
  static constexpr int kCrossingRowStride = 15;
  // Saved sizes beyond this are not taken.
  static constexpr int kMaxSavedSize = 100000;

  explicit CSplitterWndEx(QWidget* parent = nullptr);
  ~CSplitterWndEx() override;

  // A static splitter of nRows by nCols cells, each empty until SetPane; once only.
  bool CreateStatic(int nRows, int nCols);
  int GetRowCount() const { return static_cast<int>(m_rows.size()); }
  int GetColumnCount() const { return static_cast<int>(m_columns.size()); }

  // Puts pPane into a cell (the splitter takes it over, deleting a pane there before) with its
  // ideal height and width; the next layout places it.
  void SetPane(int nRow, int nCol, QWidget* pPane, int nIdealWidth, int nIdealHeight);
  QWidget* GetPane(int nRow, int nCol) const;
  // Deletes the pane of a cell, leaving the cell empty (the sizes stay).
  void DeletePane(int nRow, int nCol);
  // The cell holding pPane; false when no cell does.
  bool FindPane(const QWidget* pPane, int& nRow, int& nCol) const;

  const CRowColInfo& GetRowInfo(int nRow) const { return m_rows[nRow]; }
  const CRowColInfo& GetColumnInfo(int nCol) const { return m_columns[nCol]; }
  void SetRowInfo(int nRow, int nIdealSize, int nMinSize);
  void SetColumnInfo(int nCol, int nIdealSize, int nMinSize);
  const CSplitterMetrics& Metrics() const { return m_metrics; }

  // Shares the window among the rows and the columns, moves the panes and repaints the bars; then,
  // with auto-save on, saves the sizes.
  void RecalcLayout();
  // Repaints what the splitter draws itself (its bars, and the background the panes leave), not the
  // panes.
  void UpdateOwnArea();
  // False when the last layout left part of the window to no pane (the background shows).
  bool PanesFillWindow() const { return !m_bEraseBackground; }

  // Hides or shows one entry, keeping its size to come back with (an ideal size 0 hides as -1 and
  // shows as 1); with bRecalc, lays out again. Hiding a hidden entry or showing a shown one changes
  // nothing. Always true.
  bool HideRow(int nRow, bool bHide, bool bRecalc = true);
  bool HideColumn(int nCol, bool bHide, bool bRecalc = true);
  bool IsRowHidden(int nRow) const;
  bool IsColumnHidden(int nCol) const;

  void LockRow(int nRow, bool bLock);
  void LockColumn(int nCol, bool bLock);
  bool IsRowLocked(int nRow) const { return m_setLockedRows.count(nRow) != 0; }
  bool IsColumnLocked(int nCol) const { return m_setLockedColumns.count(nCol) != 0; }

  void SetFlatStyle(bool bFlat);
  bool IsFlatStyle() const { return m_bFlatStyle; }

  // Save after every layout into section (empty: none given). Always true.
  bool EnableAutoSave(bool bEnable, const std::string& section = {});
  // Reads the sizes saved in section (empty: the auto-save section): false, changing nothing, when
  // the saved row or column count is missing or differs from this splitter's. An entry whose values
  // are missing, whose minimum is negative or whose sizes are beyond kMaxSavedSize stays as it was.
  // Current sizes are not read: the next layout derives them.
  bool LoadState(const std::string& section = {}, bool bRecalc = true);
  // Writes the counts and every entry's ideal and minimum size, each value only when it differs
  // from what this splitter last read or wrote. Always true; a failed write is ignored.
  bool SaveState(const std::string& section = {});

  // The hit code of a point in the splitter's coordinates; bars of locked entries hit nothing.
  int HitTest(const QPoint& point) const;
  // The rectangle of a hit code's bar (or crossing); empty when there is none.
  QRect GetHitRect(int nHit) const;

  // The pane that has, or last had, the focus among the splitter's panes; (0, 0) at first.
  QWidget* GetActivePane() const;
  // Makes the pane the frame's active view (when it is a view) and gives it the focus.
  void SetActivePane(int nRow, int nCol);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  int PaneIndex(int nRow, int nCol) const { return nRow * GetColumnCount() + nCol; }
  // The start of every entry along one dimension by the current sizes (hidden entries: where the
  // next visible one starts).
  static std::vector<int> EntryStarts(const std::vector<CRowColInfo>& entries, int nSplitterSize);
  // The bar after entry i along one dimension: its start, or -1 when the entry has no bar.
  int BarStart(const std::vector<CRowColInfo>& entries, int nEntry) const;
  std::vector<QRect> BarRects() const;
  static bool HideEntry(CRowColInfo& entry, bool bHide);
  void UpdateCursor(const QPoint& point);
  void MoveTracker(const QPoint& point);
  void EndTracking(const QPoint& point);
  // Applies a dragged bar below row nRow (or right of column nCol) ending at position nEdge.
  void TrackSize(std::vector<CRowColInfo>& entries, int nEntry, int nEdge);
  void WriteIfChanged(const std::string& section, const std::string& name, int nValue);
  const std::string& SectionOr(const std::string& section) const;

  std::vector<CRowColInfo> m_rows;
  std::vector<CRowColInfo> m_columns;
  std::vector<QWidget*> m_panes;
  CSplitterMetrics m_metrics;
  std::set<int> m_setLockedRows;
  std::set<int> m_setLockedColumns;
  bool m_bFlatStyle = false;
  bool m_bEraseBackground = false;
  bool m_bAutoSave = false;
  std::string m_strSection;
  // The profile values as last read or written, by section and value name.
  std::map<std::string, int> m_knownValues;

  int m_nTrackHit = kHitNothing;
  QPoint m_trackOffset;  // where in the bar the drag took hold
  QRubberBand* m_pTracker = nullptr;
};
