#pragma once
// CSingleGridView: a grid view with one grid below its caption bar, one row per symbol of the view's
// engine group and one grid column per output of each calculation column the document lists for the
// group; in the asset and options views a pair of trade columns ("Units", "Price") per position comes
// first. Rows, columns and trade columns are rebuilt only when the document or the engine says they
// changed; values are read at every paint. The view prints its grid.

#include <QFont>
#include <string>
#include <vector>

#include "app/gridview/CommonGridView.h"
#include "app/gridview/GridPrintJob.h"

class CFieldValueList;
class CSingleGridWnd;
class CVelmoraDoc;

class CSingleGridView : public CCommonGridView {
 public:
  static constexpr unsigned kGridId = 512;
  static constexpr const char* kFontFamily = "Tahoma";
  static constexpr int kFontPoints = 8;
  static constexpr const char* kUnitsOutput = "Units";
  static constexpr const char* kPriceOutput = "Price";
  static constexpr int kSymbolMargins = 12;  // room around the widest symbol of column 0
  static constexpr const char* kPrintFailed = "The grid could not be printed: the printer did not start.";

  explicit CSingleGridView(int nKind, QWidget* parent = nullptr);
  ~CSingleGridView() override;

  CSingleGridWnd& Grid() const { return *m_pGrid; }

  // The section's name, shown in the caption and the top-left header cell.
  virtual std::string GetSectionName();
  // Caption and section name, then the trade columns, the columns and the rows.
  void OnInitialUpdate() override;

  void SetSymbolRowCount(int nSymbols) override;
  bool GetCellKeys(CGridWnd* pGrid, int nRow, int nCol, std::string& symbol, std::string& column,
                   std::string& output) override;

  void RebuildRows();
  void RebuildColumns();
  void RebuildTradeColumns();

  // Two trade columns of a position inserted at nCol: the name joined over "Units" and "Price", the
  // trade mark on their header cells, the trade colours (widths are the caller's).
  static void BuildTradePair(CGridWnd& grid, int nCol, const std::string& position);

  // Prints the grid; false (after telling the user) when the print could not start.
  bool PrintGrid(EPrintMode mode);

  // The grid's font: "Tahoma", 8 points, normal weight, in every cell style.
  static QFont GridFont();
  // How wide a digit of that font is on the 96-dpi desktop the document's default column widths
  // were made on.
  static constexpr double kDesignedDigitWidth = 6.0;
  // A default width made for that font, widened by as much as the grid's font is wider here (where
  // the font is missing, its stand-in is), so that the texts that fitted there fit here.
  static int FontScaledWidth(int nWidth);
  // The grid columns of one calculation column with these outputs inserted at nCol: one column with a
  // two-row header when its single output has the column's own name, else one column per output
  // under the name; widths the document keeps for the kind. How many columns were inserted.
  static int InsertCalculationColumn(CGridWnd& grid, int nCol, const std::string& name, const CFieldValueList& outputs,
                                     CVelmoraDoc* pDoc, int nKind);
  // A position's "Units" and "Price" columns inserted at nCol: the name joined over both, the trade
  // mark and colours, widths the document keeps for the kind.
  static void InsertTradePair(CGridWnd& grid, int nCol, const std::string& position, CVelmoraDoc* pDoc, int nKind);

 protected:
  CGridWnd* GetActiveGrid() override;
  std::vector<CGridWnd*> Grids() override;
  void OnEngineEvent(int nCode) override;
  void OnColumnsChanged() override { RebuildColumns(); }
  void resizeEvent(QResizeEvent* event) override;

 private:
  void InitGrid();
  int FirstCalculationColumn();
  void AppendCalculationColumn(const std::string& name);
  // Scrolls the grid sideways as little as shows the trade pair at nCol whole.
  void ScrollPairIntoView(int nCol);
  static void SetWidthFromDocument(CGridWnd& grid, int nCol, const std::string& column, const std::string& output,
                                   CVelmoraDoc* pDoc, int nKind);

  CSingleGridWnd* m_pGrid;
};
