#pragma once
// The two column lists of the insert column dialog: header-less lists of names with extended
// selection whose highlight stays visible while another control has the focus. The "Selected" list
// also shows an insertion mark, a line before or after one entry with small ticks at both ends,
// drawn over the list after its own paint.

#include <QListWidget>
#include <functional>

class CColumnList : public QListWidget {
 public:
  explicit CColumnList(QWidget* pParent);

  // Called instead of the list's own drag when the user begins to drag its entries.
  void SetBeginDragHandler(std::function<void()> handler) { m_onBeginDrag = std::move(handler); }

  // The rows of the highlighted entries, in list order.
  std::vector<int> HighlightedRows() const;
  // The first highlighted row, or -1.
  int FirstHighlightedRow() const;

 protected:
  void startDrag(Qt::DropActions supportedActions) override;

 private:
  std::function<void()> m_onBeginDrag;
};

class CSelectedColumnList final : public CColumnList {
 public:
  explicit CSelectedColumnList(QWidget* pParent) : CColumnList(pParent) {}

  // The mark before (or, bAfter, after) the entry of that row; -1 clears it.
  void SetInsertMark(int nRow, bool bAfter);
  int InsertMarkRow() const { return m_nMarkRow; }
  bool InsertMarkAfter() const { return m_bMarkAfter; }
  // Where the mark's line runs, in the viewport; empty without a mark.
  QLine InsertMarkLine() const;

 protected:
  void paintEvent(QPaintEvent* pEvent) override;

 private:
  // The marked entry's bounds grown to cover the line and its ticks.
  QRect MarkBounds(int nRow) const;

  int m_nMarkRow = -1;
  bool m_bMarkAfter = false;
};
