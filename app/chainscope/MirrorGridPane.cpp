// One side of the mirror: the pane that fits its grid to the columns and scrolls it sideways.

#include "app/chainscope/MirrorGridPane.h"

#include <QApplication>
#include <QScrollBar>

#include "uikit/grid/GridWnd.h"

CMirrorGridPane::CMirrorGridPane(bool bAlignRight, QWidget* parent) : QScrollArea(parent) {
  setFrameShape(QFrame::NoFrame);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Always there, so that both sides and the strike column keep one height for the rows.
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setWidgetResizable(false);
  setAlignment((bAlignRight ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop);
  horizontalScrollBar()->setSingleStep(kLineStep);
  QPalette face = palette();
  face.setColor(QPalette::Window, QApplication::palette().color(QPalette::Button));
  viewport()->setPalette(face);
  viewport()->setBackgroundRole(QPalette::Window);
  viewport()->setAutoFillBackground(true);
}

void CMirrorGridPane::SetGrid(CGridWnd* pGrid) {
  m_pGrid = pGrid;
  setWidget(pGrid);
  FitGrid();
}

void CMirrorGridPane::FitGrid() {
  if (m_pGrid == nullptr) return;
  int nWidth = 0;
  for (int col = 1; col < m_pGrid->GetColCount(); ++col)
    if (!m_pGrid->IsColHidden(col)) nWidth += m_pGrid->GetColWidth(col);
  m_pGrid->resize(nWidth + 2 * m_pGrid->frameWidth(), viewport()->height());
}

void CMirrorGridPane::resizeEvent(QResizeEvent* event) {
  QScrollArea::resizeEvent(event);
  FitGrid();
}
