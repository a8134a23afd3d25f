// The insert column dialog's two column lists: their highlighted rows, drags and the insertion mark.

#include "app/columndialogs/ColumnLists.h"

#include <QPainter>
#include <algorithm>

namespace {

constexpr int kTickLength = 5;

}  // namespace

CColumnList::CColumnList(QWidget* pParent) : QListWidget(pParent) {
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setUniformItemSizes(true);
  setSpacing(1);
  // Neither the list nor its viewport takes drops, so drag events over them go on to a parent that
  // accepts drops.
  setAcceptDrops(false);
  viewport()->setAcceptDrops(false);
  // The highlight looks the same with or without the focus.
  QPalette look = palette();
  look.setColor(QPalette::Inactive, QPalette::Highlight, look.color(QPalette::Active, QPalette::Highlight));
  look.setColor(QPalette::Inactive, QPalette::HighlightedText, look.color(QPalette::Active, QPalette::HighlightedText));
  setPalette(look);
}

std::vector<int> CColumnList::HighlightedRows() const {
  std::vector<int> rows;
  for (int nRow = 0; nRow < count(); ++nRow)
    if (item(nRow)->isSelected()) rows.push_back(nRow);
  return rows;
}

int CColumnList::FirstHighlightedRow() const {
  for (int nRow = 0; nRow < count(); ++nRow)
    if (item(nRow)->isSelected()) return nRow;
  return -1;
}

void CColumnList::startDrag(Qt::DropActions supportedActions) {
  // With a handler set, the list's own drag never starts, and the handler carries out the whole
  // drag.
  if (m_onBeginDrag) {
    m_onBeginDrag();
  } else {
    QListWidget::startDrag(supportedActions);
  }
}

void CSelectedColumnList::SetInsertMark(int nRow, bool bAfter) {
  // A row outside the list clears the mark, and bAfter is reset with it so that every cleared
  // state compares equal.
  if (nRow < 0 || nRow >= count()) {
    nRow = -1;
    bAfter = false;
  }
  // An unchanged mark needs no repaint.
  if (nRow == m_nMarkRow && bAfter == m_bMarkAfter) return;
  // The old mark's area is repainted before the row changes so that its line goes away, and then
  // the new mark's area is repainted.
  if (m_nMarkRow >= 0) viewport()->update(MarkBounds(m_nMarkRow));
  m_nMarkRow = nRow;
  m_bMarkAfter = bAfter;
  if (m_nMarkRow >= 0) viewport()->update(MarkBounds(m_nMarkRow));
}

QLine CSelectedColumnList::InsertMarkLine() const {
  if (m_nMarkRow < 0 || m_nMarkRow >= count()) return {};
  const QRect bounds = visualItemRect(item(m_nMarkRow));
  const int nY = m_bMarkAfter ? bounds.bottom() : bounds.top();
  // The line is inset 2 pixels from each side of the entry.
  return {bounds.left() + 2, nY, bounds.right() - 2, nY};
}

QRect CSelectedColumnList::MarkBounds(int nRow) const {
  if (nRow < 0 || nRow >= count()) return {};
  // The area reaches 2 pixels above and 3 below the entry, enough for ticks that run 2 pixels to
  // either side of a line on its top or bottom edge.
  return visualItemRect(item(nRow)).adjusted(0, -2, 0, 3);
}

void CSelectedColumnList::paintEvent(QPaintEvent* pEvent) {
  QListWidget::paintEvent(pEvent);
  const QLine line = InsertMarkLine();
  if (line.isNull()) return;
  QPainter painter(viewport());
  painter.setPen(QPen(palette().color(QPalette::Text), 1));
  painter.drawLine(line);
  // kTickLength / 2 is 2, so each tick runs from 2 pixels above the line to 2 pixels below it.
  painter.drawLine(line.x1(), line.y1() - kTickLength / 2, line.x1(), line.y1() + kTickLength / 2);
  painter.drawLine(line.x2(), line.y2() - kTickLength / 2, line.x2(), line.y2() + kTickLength / 2);
}
