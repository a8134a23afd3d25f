// The "Data Window" over a 2D chart: the cursor's values under the axis captions, green or red.

#include "charts/datawindow/ChartDataWindow.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

namespace {

// The widest value a row leaves room for.
const QString kWidestValue = QStringLiteral(":-000.000");

// Three fixed decimals, so -1.23456 becomes "-1.235"; the ":-000.000" width reserved in
// MeasureContent fits values up to three integer digits with a sign.
QString FormatValue(double dValue) { return QString::asprintf("%.3f", dValue); }

}  // namespace

CChartDataWindow::CChartDataWindow(QWidget* parent) : CShownTip(parent) {}

void CChartDataWindow::FormatValues() {
  m_strX = FormatValue(m_dX * m_dXScale);
  m_strY = FormatValue(m_dY * m_dYScale);
}

// Values are stored even while hidden. They are formatted only when shown, and PrepareToShow
// formats them when the window appears.
void CChartDataWindow::SetValues(double dX, double dY) {
  m_dX = dX;
  m_dY = dY;
  if (!IsShown()) return;
  FormatValues();
  RefitAndPlaceOnce();
}

// Each row is at least as wide as its caption plus the widest value, so the window does not resize
// as digits come and go. The height is three lines plus 8 for the gaps below the title and between
// rows, padded 6 at each side and 4 at top and bottom.
void CChartDataWindow::MeasureContent(const QFontMetrics& metrics, QRect& rect) {
  const int nLine = metrics.height();
  m_rcTitle = QRect(0, 0, metrics.horizontalAdvance(QString::fromLatin1(kTitle)), nLine);
  const int nMinRow = std::max(metrics.horizontalAdvance(m_strXCaption + kWidestValue),
                               metrics.horizontalAdvance(m_strYCaption + kWidestValue));
  const QString colon = QStringLiteral(":");
  m_rcX = QRect(0, 0, std::max(nMinRow, metrics.horizontalAdvance(m_strXCaption + colon + m_strX)), nLine);
  m_rcY = QRect(0, 0, std::max(nMinRow, metrics.horizontalAdvance(m_strYCaption + colon + m_strY)), nLine);
  const int nWidth = std::max({m_rcX.width(), m_rcY.width(), m_rcTitle.width()});
  const int nHeight = m_rcTitle.height() + m_rcX.height() + m_rcY.height() + 8;
  rect.setSize(QSize(nWidth + 2 * 6, nHeight + 2 * 4));
}

void CChartDataWindow::DrawContent(QPainter& painter, const QRect& rect) {
  const QFontMetrics metrics(painter.font());
  const int nLine = metrics.height();
  const int nLeft = rect.left() + 2;
  const int nRight = rect.right() - 2;
  const QRect title(nLeft, rect.top(), nRight - nLeft + 1, nLine);
  painter.setPen(m_crText);
  painter.drawText(title, Qt::AlignHCenter | Qt::AlignTop, QString::fromLatin1(kTitle));
  painter.setPen(QPen(m_crLine, 1));
  const int nLineY = title.bottom() + 2;
  painter.drawLine(nLeft, nLineY, nRight, nLineY);
  // The Y row is drawn above the X row, each 4 px below the line before it.
  const QRect yRow(nLeft, title.bottom() + 1 + 4, title.width(), nLine);
  const QRect xRow(nLeft, yRow.bottom() + 1 + 4, title.width(), nLine);
  DrawRow(painter, yRow, m_strYCaption, m_strY, m_dY);
  DrawRow(painter, xRow, m_strXCaption, m_strX, m_dX);
}

void CChartDataWindow::DrawRow(QPainter& painter, const QRect& row, const QString& caption, const QString& text,
                               double dValue) {
  painter.setPen(m_crText);
  painter.drawText(row, Qt::AlignLeft | Qt::AlignTop, caption + QStringLiteral(":"));
  // The colour follows the raw value's sign, so 0 is green. A tiny negative such as -0.0001 shows
  // "-0.000" in red.
  painter.setPen(dValue >= 0.0 ? PositiveColor() : NegativeColor());
  painter.drawText(row, Qt::AlignRight | Qt::AlignTop, text);
}

// Returns false while the parent is missing, hidden or empty or this window has no size yet, so
// placing is tried again later.
bool CChartDataWindow::PlaceInParent() {
  const QWidget* pParent = parentWidget();
  if (pParent == nullptr || !pParent->isVisible() || pParent->rect().isEmpty() || rect().isEmpty()) return false;
  move(pParent->rect().topLeft());
  return true;
}
