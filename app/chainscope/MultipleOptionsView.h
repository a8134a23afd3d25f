#pragma once
// CMultipleOptionsView: the options section of the Chainscope in mirror mode. Each row pairs the
// call and the put of one expiration and strike; the calculation columns of the calls read outward
// from the strike column to the left, those of the puts to the right, and each position's "Units"
// and "Price" columns sit next to the strike column on both sides, the first position nearest.

#include "app/chainscope/MultipleGridView.h"

class CMultipleOptionsView : public CMultipleGridView {
 public:
  static constexpr const char* kCaption = "Options [Mirror Mode]";
  static constexpr const char* kStrikeHeader = "Strike";

  explicit CMultipleOptionsView(QWidget* parent = nullptr);

  void InitGrids() override;
  void BuildColumns() override;
  void BuildRows() override;
  void BuildTradeColumns() override;

  // The caption, then trade columns, columns and rows.
  void OnInitialUpdate() override;
  // The document's list; for the options, filtered by the owned-options setting.
  bool GetSymbolList(int nKind, StringArray& symbols, const char* pszSortColumns) override;
  void OnActivateView(bool bActivate, CView* pActivateView, CView* pDeactiveView) override;

 protected:
  void OnEngineEvent(int nCode) override;
  void OnColumnsChanged() override { BuildColumns(); }

 private:
  // The grid columns of one calculation column, inserted at nCol; how many were inserted.
  int InsertCalculationColumn(CGridWnd* pGrid, int nCol, const std::string& name);
  // The first trade column of a grid from nFrom on, or the column count.
  int FirstTradeColumn(CGridWnd* pGrid, int nFrom);
};
