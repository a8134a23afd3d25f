#pragma once
// CFloatingTip: a small child window that floats over its parent and shows a few lines of text. It
// sizes itself to its text (explicit line breaks only; a line that does not fit ends in an
// ellipsis), stays inside the parent's client area, centres itself on each new text unless
// m_bNoAutoPlace is set, and can be dragged anywhere inside the parent. It can show a severity icon
// and a close box (no owner turns them on today).
//
// Subclasses replace the measuring, drawing, fitting and placing: the 2D charts' data window and the
// 3D charts' value bar. Metrics come from the style: the status-bar font, the tooltip text colour,
// the small icon and title-bar button sizes; they are read again when the style, font or palette of
// the application changes.

#include <QFont>
#include <QIcon>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

class QFontMetrics;
class QPainter;

class CFloatingTip : public QWidget {
 public:
  static constexpr int kSeverityInfo = 0;
  static constexpr int kSeverityWarning = 1;
  static constexpr int kSeverityError = 2;

  explicit CFloatingTip(QWidget* parent = nullptr);
  ~CFloatingTip() override;

  // Makes the tip a child of parent over rect, shown or not, with the window text given; loads the
  // metrics.
  void Create(const QString& windowText, const QRect& rect, QWidget* parent, bool bVisible);

  // Stores the text and severity, fits the window to them, centres it (later, from the event loop)
  // unless m_bNoAutoPlace, and repaints or shows it. An empty text or a severity outside 0 to 2 is
  // refused (false) and nothing changes.
  bool SetText(const QString& text, int nSeverity);
  void Hide() { hide(); }

  const QString& Text() const { return m_strText; }
  int Severity() const { return m_nSeverity; }
  const QFont& Font() const { return m_font; }
  QColor TextColor() const { return m_crText; }
  QRect CloseBoxRect() const { return m_rcCloseBox; }

  // --- what subclasses replace ---
  // Fills the sizes, icons, font and colour from the style.
  virtual void LoadMetrics();
  // The rectangle the content needs (rect's size is replaced; its top-left kept).
  virtual void MeasureContent(const QFontMetrics& metrics, QRect& rect);
  virtual void DrawContent(QPainter& painter, const QRect& rect);
  // Resizes to the content and keeps the tip inside its parent.
  virtual void FitToContent();
  // Centres the tip in its parent; true when it moved.
  virtual bool PlaceInParent();

  // Set by the owner before use.
  bool m_bNoAutoPlace = false;
  bool m_bShowIcon = false;
  bool m_bShowCloseBox = false;
  bool m_bDraggable = true;

 protected:
  // Runs PlaceInParent from the event loop, once the window has settled.
  void PostDeferredUpdate();
  // For windows that show values over their parent: refits, places the window while auto placing
  // is on (a placing that succeeds turns it off, so a window the user drags afterwards stays; one
  // that fails is tried again from the event loop), then repaints or shows it.
  void RefitAndPlaceOnce();
  // Refits, places later while auto placing is on, and shows.
  void ShowFitted();
  void RepaintOrShow();
  // Moves the tip's top-left to at (parent coordinates), kept inside the parent on each axis: the
  // right and bottom edges first, then the left and top, so a tip larger than its parent sits at
  // the parent's top left.
  QPoint KeptInParent(QPoint at, QSize size) const;
  QRect ParentClientRect() const;
  // The window size the measured content needs, with icon and close-box space.
  QSize WindowSizeFor(const QSize& content) const;

  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool event(QEvent* event) override;

  QFont m_font;
  QColor m_crText;
  QSize m_sizeCloseBox;
  QSize m_sizeIcon;

 private:
  void UpdateCloseBoxRect();
  QIcon SeverityIcon() const;
  void EndDrag();
  void ReloadMetrics();

  int m_nSeverity = kSeverityInfo;
  bool m_bDragging = false;
  // Counts the placings posted and the drags begun; a posted placing runs only while it is the last.
  unsigned m_nPlacingTicket = 0;
  QPoint m_ptPress;
  QPoint m_ptWindowAtPress;
  QString m_strText;
  QRect m_rcCloseBox;
  bool m_bClosePressed = false;
  QIcon m_iconError;
  QIcon m_iconWarning;
  QIcon m_iconInfo;
};
