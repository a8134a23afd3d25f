#pragma once
// CMirrorGridPane: one side of the mirror view, a pane that holds a side grid as wide as all its
// columns and scrolls it horizontally with a bar of its own (there is no vertical bar: the rows
// scroll with the view's shared bar). What the grid does not cover shows the button face.

#include <QScrollArea>

class CGridWnd;

class CMirrorGridPane : public QScrollArea {
 public:
  static constexpr unsigned kPaneId = 514;
  static constexpr int kLineStep = 40;

  // bAlignRight: a grid narrower than the pane sits against the pane's right edge (the calls side,
  // next to the strike column); otherwise against its left edge.
  CMirrorGridPane(bool bAlignRight, QWidget* parent = nullptr);

  // The pane shows pGrid (a child of the pane from then on).
  void SetGrid(CGridWnd* pGrid);
  CGridWnd* Grid() const { return m_pGrid; }
  // Sizes the grid to its columns' total width and the pane's height.
  void FitGrid();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  CGridWnd* m_pGrid = nullptr;
};
