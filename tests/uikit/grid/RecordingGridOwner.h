/*
 * Logs each grid callback it receives as one string in `calls`, so a test can drive a CGridWnd and
 * then compare the whole sequence with the expected one. Visible ranges, cell-style requests and
 * the size of the latest paint batch go to their own members, which keeps paint-driven traffic out
 * of the call log. Cursor, scroll, selection, end-of-paint and scroll-bar queries are answered
 * without being recorded. `allowMove` is the one answer a test can change between calls.
 */
#pragma once
// A grid owner that notes every call it gets, one line each, and answers as scripted.

#include <QString>
#include <string>
#include <vector>

#include "uikit/grid/GridOwner.h"
#include "uikit/grid/GridWnd.h"

class RecordingGridOwner : public IGridOwner {
 public:
  std::vector<std::string> calls;
  std::vector<CGridRange> visibleRanges;
  int styleRequests = 0;
  bool allowMove = true;

  // Formats "name(a, b)": Cell("Click", 2, 3) gives "Click(2, 3)". OnGridColWidthChanged reuses it
  // with the column and the width in the two slots, so column 4 set to width 80 logs "Width(4,
  // 80)".
  static std::string Cell(const char* name, int row, int col) {
    return std::string(name) + "(" + std::to_string(row) + ", " + std::to_string(col) + ")";
  }
  bool OnGridCellDblClk(CGridWnd*, int row, int col, Qt::KeyboardModifiers, const QPoint&) override {
    calls.push_back(Cell("DblClk", row, col));
    return true;
  }
  bool OnGridCellClick(CGridWnd*, int row, int col, Qt::KeyboardModifiers, const QPoint&) override {
    calls.push_back(Cell("Click", row, col));
    return false;
  }
  bool OnGridSetCursor(CGridWnd*, const QPoint&) override { return false; }
  void OnGridVisibleRange(CGridWnd*, int top, int left, int bottom, int right) override {
    visibleRanges.push_back(CGridRange::Cells(top, left, bottom, right));
  }
  // The query is logged whether or not it is allowed, so a test that sets allowMove to false can
  // still see that the grid asked, and can check that no "Move(...)" line follows.
  bool CanGridMoveCols(CGridWnd*, int first, int last, int dest) override {
    calls.push_back("CanMove(" + std::to_string(first) + ", " + std::to_string(last) + ", " + std::to_string(dest) + ")");
    return allowMove;
  }
  bool OnGridMoveCols(CGridWnd*, int first, int last, int dest) override {
    calls.push_back("Move(" + std::to_string(first) + ", " + std::to_string(last) + ", " + std::to_string(dest) + ")");
    return false;
  }
  bool OnGridScrolled(CGridWnd*, Qt::Orientation, int) override { return false; }
  void OnGridSelectionChanged(CGridWnd*, const CGridRange&, bool, bool) override {}
  QScrollBar* GetGridScrollBar(CGridWnd*, Qt::Orientation) override { return nullptr; }
  bool OnGridColWidthChanged(CGridWnd*, int col, int width) override {
    calls.push_back(Cell("Width", col, width));
    return false;
  }
  bool OnGridContextMenu(CGridWnd*, int row, int col, Qt::KeyboardModifiers, const QPoint&) override {
    calls.push_back(Cell("Menu", row, col));
    return true;
  }
  // Only counts the request and leaves the style untouched, so a test can see how many cells asked
  // for a style without any style changing.
  bool OnGridGetCellStyle(CGridWnd*, int, int, CGridStyle&) override {
    ++styleRequests;
    return true;
  }
  void OnGridTopRowChanged(CGridWnd*, int top, bool) override { calls.push_back("TopRow(" + std::to_string(top) + ")"); }
  bool OnGridKeyDown(int key) override {
    calls.push_back("Key(" + std::to_string(key) + ")");
    return true;
  }
  // Overwrites rather than adds: 3 rows by 4 columns leaves 12, and a later batch of 1 by 2 leaves
  // 2, so the member holds the size of the latest batch only.
  void OnGridBeginPaintCells(CGridWnd*, const std::vector<int>& rows, const std::vector<int>& cols, bool) override {
    paintedCells = rows.size() * cols.size();
  }
  void OnGridEndPaintCells(CGridWnd*) override {}
  void PostDeferredUpdate() override { calls.push_back("Deferred"); }

  std::size_t paintedCells = 0;
};
