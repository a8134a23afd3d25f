// The 3D charts' "Value Bar": a colour legend blended between two colours and labelled.

#include "charts/datawindow/ValueBar.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "engine/values/Rounding.h"

CValueBar::CValueBar(QWidget* parent) : CShownTip(parent) {}

// Clearing the bands makes FillBar blend the two colours.
void CValueBar::SetColors(COLORREF crFirst, COLORREF crSecond) {
  m_crFirst = crFirst;
  m_crSecond = crSecond;
  m_vBands.clear();
  if (IsShown()) RepaintOrShow();
}

// The end bands become the two colours used when the bands cannot be drawn. An empty list gives
// colour 0 at both ends.
void CValueBar::SetBands(const std::vector<COLORREF>& bands) {
  m_vBands = bands;
  m_crFirst = bands.empty() ? 0 : bands.front();
  m_crSecond = bands.empty() ? 0 : bands.back();
  if (IsShown()) RepaintOrShow();
}

// Refits because new label texts can change the column's width.
void CValueBar::SetRange(double dFirst, double dSecond) {
  m_dFirst = dFirst;
  m_dSecond = dSecond;
  if (IsShown()) RefitAndPlaceOnce();
}

void CValueBar::MeasureContent(const QFontMetrics& metrics, QRect& rect) {
  const int nTitle = metrics.height();
  m_rcTitle = QRect(0, 0, metrics.horizontalAdvance(QString::fromLatin1(kTitle)), nTitle);
  int nBar = kBarHeight;
  const QWidget* pParent = parentWidget();
  if (pParent != nullptr) {
    const int nClient = pParent->height();
    // A short parent shrinks the bar, but not below one title height. For example, with title 16
    // and parent 200 (under 338), the bar is max(200 - 16 - 14, 16) = 170.
    if (nClient < nTitle + kBarHeight + 22) nBar = std::max(nClient - nTitle - 14, nTitle);
  }
  m_nLineHeight = nTitle + 4;
  // With a 300-high bar and 20-high lines this gives 304 / 20 = 15 labels. With 170 it gives 8.
  const int nLabels = std::max(1, (nBar + 4) / m_nLineHeight);
  m_vLabels.clear();
  int nColumn = 0;
  for (int k = 0; k < nLabels; ++k) {
    // Label 0 is the second value (top) and the last is the first value. With first 0, second 10
    // and 3 labels, they are 10, 5, 0.
    const double dValue =
        nLabels == 1 ? m_dSecond : m_dSecond + static_cast<double>(k) / (nLabels - 1) * (m_dFirst - m_dSecond);
    m_vLabels.push_back(QString::asprintf("%.3f", RoundTo(dValue, 3)));
    nColumn = std::max(nColumn, metrics.horizontalAdvance(m_vLabels.back()));
  }
  m_rcBar = QRect(0, 0, kBarWidth, nBar);
  m_rcColumn = QRect(0, 0, nColumn, nBar);
  const int nWidth = std::max(nColumn + kBarWidth + 6, m_rcTitle.width());
  rect.setSize(QSize(nWidth, nTitle + nBar + 10));
}

// Adds 8 for padding and caps the height at the parent's client area.
void CValueBar::FitToContent() {
  QRect content;
  MeasureContent(QFontMetrics(m_font), content);
  QSize size = WindowSizeFor(content.size() + QSize(8, 8));
  const QRect area = ParentClientRect();
  if (parentWidget() != nullptr) size.setHeight(std::min(size.height(), area.height()));
  // From the kept place, not from where a smaller parent pushed it meanwhile.
  setGeometry(QRect(KeptInParent(m_ptKept.value_or(pos()), size), size));
  update();
}

bool CValueBar::PlaceInParent() {
  const QWidget* pParent = parentWidget();
  if (pParent == nullptr || !pParent->isVisible() || pParent->rect().isEmpty() || rect().isEmpty()) return false;
  // Places the window at the parent's right edge, centred vertically, and keeps that point for
  // later refits.
  move(pParent->width() - width(), (pParent->height() - height()) / 2);
  m_ptKept = pos();
  update();
  return true;
}

void CValueBar::mouseReleaseEvent(QMouseEvent* event) {
  CShownTip::mouseReleaseEvent(event);
  // A bar the user dragged stays where it was dropped.
  if (event->button() == Qt::LeftButton) m_ptKept = pos();
}

// Each of the four bytes is interpolated apart and truncated. For example, 0 to 255 at t 0.5 gives
// 127.
COLORREF CValueBar::Blend(COLORREF crFrom, COLORREF crTo, double t) {
  COLORREF result = 0;
  for (int nShift = 0; nShift < 32; nShift += 8) {
    const double a = static_cast<double>((crFrom >> nShift) & 0xFF);
    const double b = static_cast<double>((crTo >> nShift) & 0xFF);
    result |= static_cast<COLORREF>(static_cast<int>(a + t * (b - a)) & 0xFF) << nShift;
  }
  return result;
}

void CValueBar::FillBar(QPainter& painter, const QRect& bar) const {
  const int nHeight = bar.height();
  // Bands are drawn only when there are at least two, at least two rows and the range rises.
  if (m_vBands.size() > 1 && nHeight >= 2 && m_dFirst < m_dSecond) {
    FillBands(painter, bar);
    return;
  }
  // One flat colour for a single row, equal colours, or a first value not below the second (NaN
  // included).
  if (nHeight < 2 || m_crFirst == m_crSecond || !(m_dFirst < m_dSecond)) {
    painter.fillRect(bar, ColorFromRef(m_crFirst));
    return;
  }
  for (int i = 0; i < nHeight; ++i) {
    // Row 0 gets the second colour and the last row gets the first.
    const double t = static_cast<double>(i) / (nHeight - 1);
    painter.fillRect(QRect(bar.left(), bar.top() + i, bar.width(), 1), ColorFromRef(Blend(m_crSecond, m_crFirst, t)));
  }
}

void CValueBar::FillBands(QPainter& painter, const QRect& bar) const {
  // Row i of h stands at the share 1 - i / (h - 1) of the range, and takes the band that share
  // falls in, as the surface's colour at that value does.
  const int nHeight = bar.height();
  const auto nBands = static_cast<int>(m_vBands.size());
  for (int i = 0; i < nHeight; ++i) {
    const double share = 1.0 - static_cast<double>(i) / (nHeight - 1);
    // The min keeps share 1 in the top band. For example, with 5 rows and 2 bands, shares 1, .75,
    // .5, .25, 0 give bands 1, 1, 1, 0, 0.
    const int nBand = std::min(nBands - 1, static_cast<int>(std::floor(share * nBands)));
    painter.fillRect(QRect(bar.left(), bar.top() + i, bar.width(), 1),
                     ColorFromRef(m_vBands[static_cast<std::size_t>(nBand)]));
  }
}

void CValueBar::DrawContent(QPainter& painter, const QRect& rect) {
  const int nLeft = rect.left() + 2;
  const int nRight = rect.right() - 2;
  const QRect title(nLeft, rect.top(), nRight - nLeft + 1, m_rcTitle.height());
  painter.setPen(m_crText);
  painter.drawText(title, Qt::AlignHCenter | Qt::AlignTop, QString::fromLatin1(kTitle));
  painter.setPen(QPen(m_crLine, 1));
  painter.drawLine(nLeft, title.bottom() + 2, nRight, title.bottom() + 2);

  const QRect bar(nLeft, title.bottom() + 1 + 6, kBarWidth, m_rcBar.height());
  FillBar(painter, bar);
  // Kept for BarRect.
  m_rcBarDrawn = bar;

  const int nCount = static_cast<int>(m_vLabels.size());
  if (nCount == 0) return;
  const QRect column(QPoint(bar.right() + 1 + 4, bar.top()), QPoint(nRight, bar.bottom()));
  painter.setPen(m_crText);
  for (int i = 0; i < nCount; ++i) {
    // The column is split into nCount slots with rounded edges that abut, each label centred in
    // its slot. For example, 300 px and 15 labels give 20 px each.
    const int nTop = column.top() + static_cast<int>(std::lround(static_cast<double>(column.height()) * i / nCount));
    const int nBottom =
        column.top() + static_cast<int>(std::lround(static_cast<double>(column.height()) * (i + 1) / nCount));
    painter.drawText(QRect(column.left(), nTop, column.width(), nBottom - nTop), Qt::AlignRight | Qt::AlignVCenter,
                     m_vLabels[static_cast<std::size_t>(i)]);
  }
}
