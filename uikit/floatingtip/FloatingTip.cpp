// The floating tip: its text, its size and where it floats over its parent.

#include "uikit/floatingtip/FloatingTip.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QStringList>
#include <algorithm>

namespace {

// The content is measured with this much room on every side.
constexpr int kContentMargin = 4;
// The close box sits this far in from the top right corner.
constexpr int kCloseBoxInset = 4;

// Drops every '\r' and splits at '\n', so "a\r\nb" gives the two lines "a" and "b"; an empty text
// still gives one empty line, which MeasureContent counts as one line height.
QStringList TextLines(const QString& text) {
  QString plain = text;
  plain.remove(QLatin1Char('\r'));
  return plain.split(QLatin1Char('\n'));
}

}  // namespace

// Metrics are loaded here as well as in Create, so the sizes, icons, font and colour are set even
// for a tip that is never created; the opaque-paint attribute holds because paintEvent fills every
// pixel of the window.
CFloatingTip::CFloatingTip(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAutoFillBackground(false);
  setWindowTitle(QStringLiteral("Floating Tip"));
  LoadMetrics();
}

CFloatingTip::~CFloatingTip() = default;

void CFloatingTip::Create(const QString& windowText, const QRect& rect, QWidget* parent, bool bVisible) {
  setParent(parent);
  setWindowTitle(windowText);
  setGeometry(rect);
  // Metrics are read again once the tip has its parent; rect's size lasts only until the next
  // refit, which sizes the window to its text.
  LoadMetrics();
  setVisible(bVisible);
}

bool CFloatingTip::SetText(const QString& text, int nSeverity) {
  // Checked before anything is stored, so a refused call keeps the old text and severity. The fit
  // comes before the placing, so the centring uses the new size.
  if (text.isEmpty() || nSeverity < kSeverityInfo || nSeverity > kSeverityError) return false;
  m_nSeverity = nSeverity;
  m_strText = text;
  FitToContent();
  if (!m_bNoAutoPlace) PostDeferredUpdate();
  RepaintOrShow();
  return true;
}

void CFloatingTip::RepaintOrShow() {
  if (isVisible()) {
    update();
  } else {
    show();
  }
}

// A placing can fail when the parent is hidden or empty, or when the tip already sits at the
// centre; it is then posted once to the event loop, and that retry does not post again.
void CFloatingTip::RefitAndPlaceOnce() {
  FitToContent();
  if (!m_bNoAutoPlace) {
    if (PlaceInParent()) {
      m_bNoAutoPlace = true;
    } else {
      PostDeferredUpdate();
    }
  }
  RepaintOrShow();
}

void CFloatingTip::ShowFitted() {
  FitToContent();
  if (!m_bNoAutoPlace) PostDeferredUpdate();
  if (!isVisible()) show();
}

void CFloatingTip::LoadMetrics() {
  QStyle* pStyle = style();
  const int nButton = pStyle->pixelMetric(QStyle::PM_TitleBarButtonSize, nullptr, this);
  const int nIcon = pStyle->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
  // A style that reports no title-bar button size (zero or less) gets a 16 by 16 close box.
  m_sizeCloseBox = QSize(nButton > 0 ? nButton : 16, nButton > 0 ? nButton : 16);
  m_sizeIcon = QSize(nIcon, nIcon);
  m_iconError = pStyle->standardIcon(QStyle::SP_MessageBoxCritical, nullptr, this);
  m_iconWarning = pStyle->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, this);
  m_iconInfo = pStyle->standardIcon(QStyle::SP_MessageBoxInformation, nullptr, this);
  m_font = QApplication::font("QStatusBar");
  m_crText = QApplication::palette().color(QPalette::ToolTipText);
}

void CFloatingTip::MeasureContent(const QFontMetrics& metrics, QRect& rect) {
  const QStringList lines = TextLines(m_strText);
  int nWidth = 0;
  for (const QString& line : lines) nWidth = std::max(nWidth, metrics.horizontalAdvance(line));
  const int nHeight = static_cast<int>(lines.size()) * metrics.height();
  rect.setSize(QSize(nWidth + 2 * kContentMargin, nHeight + 2 * kContentMargin));
}

void CFloatingTip::DrawContent(QPainter& painter, const QRect& rect) {
  const QFontMetrics metrics(painter.font());
  const QStringList lines = TextLines(m_strText);
  int nTop = rect.top();
  painter.save();
  painter.setClipRect(rect, Qt::IntersectClip);
  for (const QString& line : lines) {
    // Each line is cut at its right with an ellipsis to the content width; lines below the rect's
    // bottom are removed by the clip.
    const QString shown = metrics.elidedText(line, Qt::ElideRight, rect.width());
    painter.drawText(QRect(rect.left(), nTop, rect.width(), metrics.height()), Qt::AlignLeft | Qt::AlignTop, shown);
    nTop += metrics.height();
  }
  painter.restore();
}

QSize CFloatingTip::WindowSizeFor(const QSize& content) const {
  int nWidth = content.width();
  int nHeight = content.height();
  if (m_bShowCloseBox) {
    nWidth += m_sizeCloseBox.width() + m_sizeCloseBox.height();
    nHeight += m_sizeCloseBox.height();
  }
  if (m_bShowIcon) nWidth += m_sizeIcon.width() + 4;
  if (m_bShowCloseBox || m_bShowIcon) nWidth += m_sizeCloseBox.height() / 2;
  return QSize(nWidth, nHeight);
}

void CFloatingTip::FitToContent() {
  QRect content;
  MeasureContent(QFontMetrics(m_font), content);
  const QSize size = WindowSizeFor(content.size());
  // The tip keeps its position, shifted only as far as needed to stay wholly inside the parent.
  setGeometry(QRect(KeptInParent(pos(), size), size));
  UpdateCloseBoxRect();
  update();
}

void CFloatingTip::UpdateCloseBoxRect() {
  const QRect client = rect();
  // right() + 1 is the exclusive right edge, so the box ends kCloseBoxInset pixels in from the
  // window's right side.
  const int nRight = client.right() + 1 - kCloseBoxInset;
  const int nTop = client.top() + kCloseBoxInset;
  m_rcCloseBox = QRect(QPoint(nRight - m_sizeCloseBox.width(), nTop), m_sizeCloseBox);
}

QRect CFloatingTip::ParentClientRect() const {
  const QWidget* pParent = parentWidget();
  return pParent != nullptr ? pParent->rect() : QRect();
}

QPoint CFloatingTip::KeptInParent(QPoint at, QSize size) const {
  const QRect area = ParentClientRect();
  if (area.isEmpty()) return at;
  // Each axis is clamped at the far edge first and then at the near edge, so the near edge wins
  // when the tip is larger than the parent.
  if (at.x() + size.width() > area.right() + 1) at.setX(area.right() + 1 - size.width());
  if (at.x() < area.left()) at.setX(area.left());
  if (at.y() + size.height() > area.bottom() + 1) at.setY(area.bottom() + 1 - size.height());
  if (at.y() < area.top()) at.setY(area.top());
  return at;
}

bool CFloatingTip::PlaceInParent() {
  const QWidget* pParent = parentWidget();
  if (pParent == nullptr || !pParent->isVisible() || pParent->rect().isEmpty() || rect().isEmpty()) return false;
  const QPoint centre(pParent->width() / 2, pParent->height() / 2);
  const QPoint at(centre.x() - width() / 2, centre.y() - height() / 2);
  // An unchanged position counts as not placed, so RefitAndPlaceOnce keeps auto placing on.
  if (at == pos()) return false;
  move(at);
  return true;
}

void CFloatingTip::PostDeferredUpdate() {
  // A tip placed meanwhile (auto placing now off), or taken hold of by the user since (a newer
  // ticket), stays where it is.
  const unsigned nTicket = ++m_nPlacingTicket;
  // The lambda is queued on this widget, so it runs in a later turn of the event loop.
  QMetaObject::invokeMethod(
      this, [this, nTicket] {
        if (!m_bNoAutoPlace && !m_bDragging && nTicket == m_nPlacingTicket) PlaceInParent();
      },
      Qt::QueuedConnection);
}

QIcon CFloatingTip::SeverityIcon() const {
  switch (m_nSeverity) {
    case kSeverityWarning:
      return m_iconWarning;
    case kSeverityError:
      return m_iconError;
    default:
      return m_iconInfo;
  }
}

void CFloatingTip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QRect area = rect();
  // A flat one-pixel sunken edge, then the window's background.
  painter.setPen(palette().color(QPalette::Dark));
  painter.drawRect(area.adjusted(0, 0, -1, -1));
  area.adjust(1, 1, -1, -1);
  painter.fillRect(area, palette().color(QPalette::Base));
  painter.setFont(m_font);

  if (m_bShowCloseBox) {
    QStyleOption option;
    option.initFrom(this);
    option.rect = m_rcCloseBox;
    option.state |= m_bClosePressed ? QStyle::State_Sunken : QStyle::State_Raised;
    style()->drawPrimitive(QStyle::PE_PanelButtonTool, &option, &painter, this);
    const QIcon close = style()->standardIcon(QStyle::SP_TitleBarCloseButton, nullptr, this);
    close.paint(&painter, m_rcCloseBox.adjusted(2, 2, -2, -2));
  }
  painter.setPen(m_crText);
  painter.setBackgroundMode(Qt::TransparentMode);

  QRect content = area;
  const int nHalfBox = m_sizeCloseBox.height() / 2;
  if (m_bShowCloseBox || m_bShowIcon) {
    content.adjust(4, 4, -4, -4);
    // Mirrors WindowSizeFor: the half box on the left and top, the close box and 4 pixels of gap
    // on the right, and the bottom moved down by 4 minus the half box.
    content.adjust(nHalfBox, nHalfBox, -(nHalfBox + (m_bShowCloseBox ? m_sizeCloseBox.width() + 4 : 0)),
                   4 - nHalfBox);
  } else {
    content.adjust(2, 2, -2, -2);
  }
  if (m_bShowIcon) {
    SeverityIcon().paint(&painter, QRect(content.topLeft(), m_sizeIcon));
    // The text starts past the icon and a half-box gap.
    content.setLeft(content.left() + m_sizeIcon.width() + nHalfBox);
  }
  DrawContent(painter, content);
}

void CFloatingTip::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QWidget::mousePressEvent(event);
    return;
  }
  const QPoint at = event->position().toPoint();
  // A press on the close box only marks it pressed; the tip hides on release, and a press there
  // never starts a drag.
  if (m_bShowCloseBox && !m_bClosePressed && m_rcCloseBox.contains(at)) {
    m_bClosePressed = true;
    update();
    return;
  }
  if (m_bDraggable && !m_bDragging) {
    m_ptPress = at;
    m_ptWindowAtPress = mapToGlobal(QPoint(0, 0));
    m_bDragging = true;  // the press's implicit mouse grab keeps the moves coming here
    ++m_nPlacingTicket;  // the user places it now: a placing still pending is dropped
    return;
  }
  QWidget::mousePressEvent(event);
}

void CFloatingTip::mouseMoveEvent(QMouseEvent* event) {
  if (!m_bDragging) {
    QWidget::mouseMoveEvent(event);
    return;
  }
  // The wanted top-left is the global pointer minus the press offset inside the tip, so the tip
  // keeps the same spot under the pointer.
  const QPoint wanted = event->globalPosition().toPoint() - m_ptPress;
  if (wanted == m_ptWindowAtPress) return;
  QWidget* pParent = parentWidget();
  const QPoint inParent = pParent != nullptr ? pParent->mapFromGlobal(wanted) : wanted;
  // Converted to parent coordinates before clamping, since move and KeptInParent both work in the
  // parent's frame.
  move(KeptInParent(inParent, size()));
}

void CFloatingTip::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QWidget::mouseReleaseEvent(event);
    return;
  }
  if (m_bClosePressed) {
    // A release away from the close box unpresses it and leaves the tip visible.
    const bool bOverBox = m_rcCloseBox.contains(event->position().toPoint());
    EndDrag();
    if (bOverBox) hide();
    return;
  }
  if (m_bDragging) EndDrag();
}

void CFloatingTip::EndDrag() {
  m_bDragging = false;
  if (m_bClosePressed) {
    m_bClosePressed = false;
    if (isVisible()) update();
  }
}

void CFloatingTip::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // The base class handles the change first; the metrics are then read from the new style.
  if (event->type() == QEvent::StyleChange) ReloadMetrics();
}

bool CFloatingTip::event(QEvent* event) {
  const bool bResult = QWidget::event(event);
  if (event->type() == QEvent::ApplicationFontChange || event->type() == QEvent::ApplicationPaletteChange) {
    ReloadMetrics();
  }
  return bResult;
}

void CFloatingTip::ReloadMetrics() {
  LoadMetrics();
  // Refits because a new font or close-box size changes the window the text needs.
  FitToContent();
  update();
}
