#pragma once
// CMultipleGridView: a grid view of three grids side by side, the mirror of an option chain: calls
// on the left, a narrow strike column in the middle, puts on the right, one row per strike of an
// expiration. The side grids sit in panes that scroll horizontally in mirror (scrolling the puts
// to the right scrolls the calls to the left); one vertical bar at the right scrolls the rows of
// all three; widths and selected rows follow across the sides. The calls read outward from the
// strike column to the left, so the calls grid shows the document's column list reversed.
//
// What the view reports as on screen is the union of what each grid showed at its last paint, so
// painting one side never deactivates the other.

#include <QEvent>
#include <map>
#include <string>
#include <vector>

#include "app/gridview/CommonGridView.h"

class CMirrorGridPane;
class CMultipleGridWnd;
class QScrollBar;

// Posted by the mirror view to itself (the events of WM_GRIDS_RELAYOUT and WM_GRIDS_REFRESH).
inline constexpr QEvent::Type kGridsRelayoutEvent = static_cast<QEvent::Type>(QEvent::User + 0x7E8);
inline constexpr QEvent::Type kGridsRefreshEvent = static_cast<QEvent::Type>(QEvent::User + 0x7E9);

class CMultipleGridView : public CCommonGridView {
 public:
  static constexpr unsigned kPutsId = 512;
  static constexpr unsigned kCallsId = 513;
  static constexpr unsigned kStrikesId = 514;
  static constexpr unsigned kScrollBarId = 59920;
  static constexpr int kStrikeWidth = 60;

  explicit CMultipleGridView(int nKind, QWidget* parent = nullptr);
  ~CMultipleGridView() override;

  CMultipleGridWnd& Calls() const { return *m_pCalls; }
  CMultipleGridWnd& Strikes() const { return *m_pStrikes; }
  CMultipleGridWnd& Puts() const { return *m_pPuts; }
  CMirrorGridPane& LeftPane() const { return *m_pLeftPane; }
  CMirrorGridPane& RightPane() const { return *m_pRightPane; }
  QScrollBar& SharedBar() const { return *m_pVBar; }
  // The option list in pairs: entry 2i the call and 2i + 1 the put of row i (empty: none).
  const StringArray& OptionList() const { return m_options; }

  // --- filled by the concrete view ---
  virtual void InitGrids() {}
  virtual void BuildColumns() {}
  virtual void BuildRows() {}
  virtual void BuildTradeColumns() {}
  // A pane scrolled horizontally to nValue: the other pane scrolls to the mirrored place.
  virtual void OnGridHScroll(CMirrorGridPane* pPane, int nValue);

  // --- grid view operations ---
  // n entries of the option list: n / 2 data rows in each of the three grids.
  void SetSymbolRowCount(int nSymbols) override;
  bool GetCellKeys(CGridWnd* pGrid, int nRow, int nCol, std::string& symbol, std::string& column,
                   std::string& output) override;
  bool OnGridCellClick(CGridWnd* pGrid, int nRow, int nCol, Qt::KeyboardModifiers keys, const QPoint& point) override;
  bool OnGridCellDblClk(CGridWnd* pGrid, int nRow, int nCol, Qt::KeyboardModifiers keys, const QPoint& point) override;
  bool OnGridSetCursor(CGridWnd* pGrid, const QPoint& point) override;
  void OnGridSelectionChanged(CGridWnd* pGrid, const CGridRange& range, bool bDragging, bool bKey) override;
  QScrollBar* GetGridScrollBar(CGridWnd* pGrid, Qt::Orientation orientation) override;
  void OnGridTopRowChanged(CGridWnd* pGrid, int nTopRow, bool bUpdate) override;
  bool OnGridScrolled(CGridWnd* pGrid, Qt::Orientation orientation, int nValue) override;
  bool OnGridColWidthChanged(CGridWnd* pGrid, int nCol, int nWidth) override;
  bool OnGridMoveCols(CGridWnd* pGrid, int nFirst, int nLast, int nDestination) override;
  void OnGridVisibleRange(CGridWnd* pGrid, int nTop, int nLeft, int nBottom, int nRight) override;
  // Over the puts, then the calls.
  bool GetSelectedSymbols(StringArray& symbols) override;
  bool GetSelectedPositions(StringArray& positions) override;
  bool GetSelectedColumns(StringArray& columns) override;

  // Places caption, panes, grids and bar for the view's size.
  void RecalcLayout();
  // Scrolls the calls pane to mirror the puts pane.
  void AlignMirror();
  void PostRelayout();
  void PostRefresh();

 protected:
  CGridWnd* GetActiveGrid() override;
  std::vector<CGridWnd*> Grids() override;
  std::string RowSymbol(CGridWnd* pGrid, int nRow) override;
  bool event(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

  bool IsSideGrid(const CGridWnd* pGrid) const;
  // The grid's data columns from nFirst to nLast go; nothing when the range is empty.
  static void RemoveColumns(CGridWnd* pGrid, int nFirst, int nLast);

  StringArray m_options;

 private:
  int ScrollBarExtent() const;
  // The rows every other grid shows follow pGrid's top row.
  void FollowTopRow(CGridWnd* pGrid);
  // The widths of pGrid's columns given to the other side's columns of the same names.
  void CopyWidthsAcross(CGridWnd* pGrid, const std::vector<int>& cols, int nWidth);
  template <class Query>
  bool UnionOverSides(StringArray& names, Query query);

  CMirrorGridPane* m_pLeftPane;
  CMirrorGridPane* m_pRightPane;
  CMultipleGridWnd* m_pCalls;
  CMultipleGridWnd* m_pStrikes;
  CMultipleGridWnd* m_pPuts;
  QScrollBar* m_pVBar;
  int m_nTopRowPass = 0;
  int m_nScrollPass = 0;
  CGridWnd* m_pLastSelecting = nullptr;
  CGridWnd* m_pQueryGrid = nullptr;
  // What each grid showed at its last paint.
  struct ShownLists {
    StringArray symbols;
    StringArray columns;
  };
  std::map<const CGridWnd*, ShownLists> m_shown;
};
