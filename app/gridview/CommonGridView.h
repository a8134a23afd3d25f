#pragma once
// CCommonGridView: the base of every view that shows the rows of one engine group in grids. The grids
// hold no values: every data cell is read from the engine when it is painted (all cells of one paint
// in one engine round trip) and formatted then; each paint tells the engine, through the document,
// which symbols and columns are on screen, and only when that changed. Cells are named by their keys
// (row symbol, column name from header row 0, output name from header row 1), never by position.
//
// The view handles the commands every grid view shares, offers the ones it does not handle to the
// views around it (nearest first), and answers the grid events of its grid windows.

#include <QEvent>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "uikit/docview/View.h"
#include "uikit/grid/GridOwner.h"
#include "app/document/SymbolSelection.h"
#include "engine/values/ValueRecord.h"

class CCellTextSlot;
class CGridWnd;
class CVelmoraDoc;
class QLabel;
class QMenu;

using StringArray = std::vector<std::string>;

// Posted by a grid view to itself (the events of WM_DEFERRED_UPDATE and WM_DEFERRED_LAYOUT).
inline constexpr QEvent::Type kDeferredUpdateEvent = static_cast<QEvent::Type>(QEvent::User + 0x464);
inline constexpr QEvent::Type kDeferredLayoutEvent = static_cast<QEvent::Type>(QEvent::User + 0x465);

// The style mark of a trade column's header cells.
inline constexpr int kTradeMark = 1;

class CCommonGridView : public CView, public IGridOwner, public ISymbolSelection {
 public:
  static constexpr int kCaptionHeight = 20;
  static constexpr int kDefaultDecimalDigits = 3;
  static constexpr const char* kSummaryRow = "Summary";
  static constexpr const char* kRemovePositionsQuestion = "Remove selected positions?";

  explicit CCommonGridView(int nKind, QWidget* parent = nullptr);
  ~CCommonGridView() override;

  CVelmoraDoc* GetDocument() const;

  // --- what other views take from a grid view ---
  bool GetSelectedSymbols(StringArray& symbols) override;
  int GetOwnerKey() override;
  virtual int GetSymbolColumnWidth();
  virtual int GetKind();

  // --- grid view operations (IGridOwner), then the view's own ---
  bool OnGridCellDblClk(CGridWnd* pGrid, int nRow, int nCol, Qt::KeyboardModifiers keys, const QPoint& point) override;
  bool OnGridCellClick(CGridWnd* pGrid, int nRow, int nCol, Qt::KeyboardModifiers keys, const QPoint& point) override;
  bool OnGridSetCursor(CGridWnd* pGrid, const QPoint& point) override;
  void OnGridVisibleRange(CGridWnd* pGrid, int nTop, int nLeft, int nBottom, int nRight) override;
  bool CanGridMoveCols(CGridWnd* pGrid, int nFirst, int nLast, int nDestination) override;
  bool OnGridMoveCols(CGridWnd* pGrid, int nFirst, int nLast, int nDestination) override;
  bool OnGridScrolled(CGridWnd* pGrid, Qt::Orientation orientation, int nValue) override;
  void OnGridSelectionChanged(CGridWnd* pGrid, const CGridRange& range, bool bDragging, bool bKey) override;
  QScrollBar* GetGridScrollBar(CGridWnd* pGrid, Qt::Orientation orientation) override;
  bool OnGridColWidthChanged(CGridWnd* pGrid, int nCol, int nWidth) override;
  virtual bool GetColumnList(StringArray& columns);
  virtual bool GetSymbolList(int nKind, StringArray& symbols, const char* pszSortColumns);
  virtual bool GetCellValues(int nKind, const std::string& symbol, const std::string& column, CValueRecord& record,
                             int nOwnerKey);
  virtual bool GetSelectedPositions(StringArray& positions);
  virtual bool GetSelectedColumns(StringArray& columns);
  virtual void SetSymbolRowCount(int nSymbols) = 0;
  virtual void SendActiveSymbols();
  virtual void SendActiveColumns();
  bool OnGridContextMenu(CGridWnd* pGrid, int nRow, int nCol, Qt::KeyboardModifiers keys, const QPoint& point) override;
  bool OnGridGetCellStyle(CGridWnd* pGrid, int nRow, int nCol, CGridStyle& style) override;
  virtual bool GetCellKeys(CGridWnd* pGrid, int nRow, int nCol, std::string& symbol, std::string& column,
                           std::string& output) = 0;
  virtual void OnDeferredUpdate();
  virtual void OnDeferredLayout();
  void OnGridTopRowChanged(CGridWnd* pGrid, int nTopRow, bool bUpdate) override;

  // Delete removes the selected calculation columns, or else the selected positions; other keys are
  // not used.
  bool OnGridKeyDown(int nKey) override;
  void OnGridBeginPaintCells(CGridWnd* pGrid, const std::vector<int>& rows, const std::vector<int>& cols,
                             bool bUpToDate) override;
  void OnGridEndPaintCells(CGridWnd* pGrid) override;
  void PostDeferredUpdate() override;

  // Decimal digits, setting changes, column changes and engine events.
  void OnUpdate(CView* pSender, long lHint, CObject* pHint) override;
  // This view and its document first, then each enclosing view with its own route, nearest first.
  void AppendRoute(std::vector<CCmdTarget*>& route) override;

  const StringArray& ActiveSymbols() const { return m_activeSymbols; }
  const StringArray& ActiveColumns() const { return m_activeColumns; }
  int GetDecimalDigits() const { return m_nDecimalDigits; }
  QLabel* CaptionBar() const { return m_pCaption; }

 protected:
  // The grid the view's commands work on (the one of a single-grid view; the last used of several).
  virtual CGridWnd* GetActiveGrid() = 0;
  // What the engine event code of a hint 1 changes in this view.
  virtual void OnEngineEvent(int nCode) = 0;
  virtual void OnColumnsChanged() = 0;
  // Every grid of the view.
  virtual std::vector<CGridWnd*> Grids() = 0;
  // The symbol key of a data row: the text of its column 0.
  virtual std::string RowSymbol(CGridWnd* pGrid, int nRow);
  // What a view shows in place of the engine's record of a cell: every read, the paint's batched one
  // included, passes through it. Unchanged here.
  virtual void AdjustCellRecord(const std::string& symbol, const std::string& column, CValueRecord& record);
  // Runs the context menu at a screen point; tests read it instead.
  virtual void ExecContextMenu(QMenu& menu, const QPoint& globalPoint);
  // A context menu item of a command, enabled as the route's update handlers decide.
  void AddCommandItem(QMenu& menu, unsigned nId, const char* pszText);
  // The "Insert Chart" sub-menu with its six charts.
  void AddInsertChartMenu(QMenu& menu);

  // A column whose header cell in row 0 carries the trade mark (every data row counts as a position
  // row in the positions view).
  bool IsTradeColumn(CGridWnd* pGrid, int nCol) const;
  // Sends a command to the main window, which routes it through the active view.
  void SendCommand(unsigned nId);
  bool event(QEvent* event) override;

  int m_nKind;
  int m_nDecimalDigits = kDefaultDecimalDigits;
  StringArray m_activeSymbols;
  StringArray m_activeColumns;
  bool m_bFitRows = false;
  bool m_bFitColumns = false;
  QLabel* m_pCaption;

 private:
  void RegisterCommands();
  void OnDeletePosition();
  void OnClosePosition();
  void OnPositionDescription();
  void OnInsertTrade();
  void OnFormatColumns();
  // The position and symbol of the current cell when it lies in a trade column of a data row.
  bool CurrentTradeCell(std::string& position, std::string& symbol);
  // The selected positions, each once; empty when none.
  StringArray SelectedPositions();
  // What one paint reads: the record of each painted row's symbol in each distinct column name of
  // the paint, once, however many output columns show that name; and for each painted column its
  // header keys. The records of a keyed row lie together, in the order of the distinct names.
  struct PaintValue {
    CValueRecord record;
    bool found = false;
  };
  struct PaintColumn {
    std::string column;
    std::string output;
    bool trade = false;
    std::u16string outputKey;  // the output name as the value list names it
    int distinct = -1;         // index into m_paintNames
  };
  struct PaintCell {
    const PaintValue* value = nullptr;    // null: no keys or no record
    const PaintColumn* column = nullptr;
    CCellTextSlot* slot = nullptr;       // where the cell's number text is kept
  };
  // The painted cell's value, column keys and text slot, or false when the cell was not part of the
  // paint's read.
  bool FindPaintCell(int nRow, int nCol, PaintCell& cell);
  // The record the paint read for (symbol, column); null when it read none.
  const PaintValue* FindPaintValue(const std::string& symbol, const std::string& column);
  std::vector<int> m_paintRows;
  std::vector<int> m_paintCols;
  std::vector<std::string> m_paintSymbols;  // per painted row: its symbol
  std::vector<int> m_paintRowValues;        // per painted row: its first record, -1 when it has no keys
  std::vector<PaintColumn> m_paintColumns;  // per painted column; distinct -1 when it has no keys
  std::vector<std::string> m_paintNames;    // the distinct column names
  std::vector<PaintValue> m_paintValues;
  std::unordered_map<std::string, int> m_paintIndex;  // "symbol\ncolumn": built when first asked
  // The cells' number texts, kept from paint to paint by row symbol and grid column.
  struct TextSlots;
  std::unique_ptr<TextSlots> m_pTextSlots;
  std::vector<std::vector<CCellTextSlot>*> m_paintSlots;  // per painted row: its symbol's slots
  bool m_bPainting = false;
  // The range the active lists were last built from, in which grid of which generation.
  const CGridWnd* m_pRangeGrid = nullptr;
  unsigned long m_nRangeGeneration = 0;
  CGridRange m_lastRange;
};
