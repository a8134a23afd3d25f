#pragma once
// CSingleGridView: a grid view with one grid below its caption bar, one row per symbol of the view's
// engine group and one grid column per output of each calculation column the document lists for the
// group; in the asset and options views a pair of trade columns ("Units", "Price") per position comes
// first. Rows, columns and trade columns are rebuilt only when the document or the engine says they
// changed; values are read at every paint. The view prints its grid.

#include <string>
#include <utility>
#include <vector>

#include "app/gridview/CommonGridView.h"
#include "app/gridview/GridPrintJob.h"

class CSingleGridWnd;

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

  // The automation commands this view answers: (command number of the automation group, command id).
  static const std::vector<std::pair<int, unsigned>>& OleCommandMap();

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
  void InsertTradePair(int nCol, const std::string& position);
  void SetWidthFromDocument(int nCol, const std::string& column, const std::string& output);

  CSingleGridWnd* m_pGrid;
};
