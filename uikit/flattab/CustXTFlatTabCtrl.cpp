// The flat tab strip: its tabs laid out, painted and clicked, its arrows and tooltips.

#include "uikit/flattab/CustXTFlatTabCtrl.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QScrollBar>
#include <QStyle>
#include <QToolTip>
#include <algorithm>

namespace {

// Width in pixels of the gripper between the tabs and the scroll bar; m_rcGripper is built with
// it.
constexpr int kGripperWidth = 6;
// Rows kept clear above and below a label's line: the tab's outline, the shadow or highlight line
// inside it, and one free row, so that no glyph touches either.
constexpr int kLabelMargin = 3;
// The id that ResourceString maps to the default tip text, stored in m_toolText when kToolTips is
// set.
constexpr unsigned kTipTextId = 4640;

// The control's own string resources.
QString ResourceString(unsigned id) {
  // Only this id is known; any other id gives an empty string, so InsertItem by id then makes a
  // tab with an empty label.
  if (id == kTipTextId) return QStringLiteral("Tip Text");
  return {};
}

// The style's scroll bar thickness: the constructor takes one less than it as the button width and
// all of it as the starting tab height.
int ScrollBarExtent(const QWidget* widget) {
  return widget->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, widget);
}

// Top and left edges in one colour, bottom and right in the other; PaintButton swaps the two
// colours to draw a button as pressed.
void DrawFrame3D(QPainter& painter, const QRect& rect, const QColor& topLeft, const QColor& bottomRight) {
  painter.setPen(topLeft);
  painter.drawLine(rect.topLeft(), rect.topRight());
  painter.drawLine(rect.topLeft(), rect.bottomLeft());
  painter.setPen(bottomRight);
  painter.drawLine(rect.bottomLeft(), rect.bottomRight());
  painter.drawLine(rect.topRight(), rect.bottomRight());
}

}  // namespace

// Mouse tracking lets mouseMoveEvent arrive with no button held, so the split cursor shows over
// the gripper. LoadFonts may raise the tab height set here.
CCustXTFlatTabCtrl::CCustXTFlatTabCtrl(QWidget* parent)
    : QWidget(parent), m_nButtonWidth(ScrollBarExtent(this) - 1), m_nTabHeight(ScrollBarExtent(this)) {
  setMouseTracking(true);
  LoadColours();
  LoadFonts();
}

CCustXTFlatTabCtrl::~CCustXTFlatTabCtrl() {
  // Tab windows belong to their creators: hand them back before the control's children die.
  while (!m_items.empty()) RemoveItem(0);
}

// The style is stored before OnCreate, which reads it. Always returns true.
bool CCustXTFlatTabCtrl::Create(unsigned style, const QRect& rect, QWidget* parent, int id) {
  m_style = style;
  m_nId = id;
  setParent(parent);
  setGeometry(rect);
  OnCreate();
  show();
  return true;
}

// Home/end buttons imply the arrow buttons. Buttons are stored in the order First, Left, Right,
// Last, and Layout places them left to right in that order, so the array order is the screen
// order. There are at most four.
void CCustXTFlatTabCtrl::OnCreate() {
  m_bCreated = true;
  if (m_style & kHomeEndButtons) m_style |= kArrowButtons;
  if (m_style & kToolTips) m_toolText = ResourceString(kTipTextId);
  m_nButtons = 0;
  if (m_style & kHomeEndButtons) m_buttons[m_nButtons++] = Button{{}, false, true, kCommandFirst, true, true};
  if (m_style & kArrowButtons) {
    m_buttons[m_nButtons++] = Button{{}, false, true, kCommandLeft, false, true};
    m_buttons[m_nButtons++] = Button{{}, false, true, kCommandRight, false, false};
  }
  if (m_style & kHomeEndButtons) m_buttons[m_nButtons++] = Button{{}, false, true, kCommandLast, true, false};
  Layout();
  if (m_style & kScrollBar) {
    m_pScrollBar = new QScrollBar(Qt::Horizontal, this);
    m_pScrollBar->setObjectName(QStringLiteral("FlatTabScrollBar"));
    m_pScrollBar->setEnabled(false);
    m_pScrollBar->show();
    // Passes the shared bar's value to the horizontal scroll bar of the current tab's window, only
    // when that window is a QAbstractScrollArea.
    connect(m_pScrollBar, &QScrollBar::valueChanged, this, [this](int value) {
      QWidget* window = GetItemWindow(m_nCurrent);
      if (auto* area = qobject_cast<QAbstractScrollArea*>(window)) area->horizontalScrollBar()->setValue(value);
    });
    // Layout has run, so m_rcStrip is set and the gripper can be placed at the stored percentage.
    SetGripperPosition(m_nGripperPercent, true);
  }
}

// Runs at construction and again on every PaletteChange, so painting always uses the current
// palette.
void CCustXTFlatTabCtrl::LoadColours() {
  const QPalette& colours = palette();
  m_crShadow = colours.color(QPalette::Dark);
  m_crButtonText = colours.color(QPalette::ButtonText);
  m_crHighlight = colours.color(QPalette::Light);
  m_crWindow = colours.color(QPalette::Base);
  m_crFace = colours.color(QPalette::Button);
  m_crWindowText = colours.color(QPalette::Text);
}

void CCustXTFlatTabCtrl::LoadFonts() {
  m_font = font();
  m_boldFont = font();
  m_boldFont.setBold(true);
  // As tall as a scroll bar, as the strip has always been, unless its labels need more.
  const int nLabelHeight = std::max(QFontMetrics(m_font).height(), QFontMetrics(m_boldFont).height());
  // Example: scroll bar extent 16 and font height 13 give 13 + 2·3 = 19, so the tab height is 19.
  m_nTabHeight = std::max(ScrollBarExtent(this), nLabelHeight + 2 * kLabelMargin);
}

// The strip takes the top or bottom m_nTabHeight rows and the window area takes the rest, at zero
// height when the control is shorter than the strip.
void CCustXTFlatTabCtrl::Layout() {
  const int w = width(), h = height();
  if (m_style & kTabsAtBottom) {
    m_rcStrip = QRect(0, h - m_nTabHeight, w, m_nTabHeight);
    m_rcWindows = QRect(0, 0, w, std::max(0, h - m_nTabHeight));
  } else {
    m_rcStrip = QRect(0, 0, w, m_nTabHeight);
    m_rcWindows = QRect(0, m_nTabHeight, w, std::max(0, h - m_nTabHeight));
  }
  if (m_bHasWindows) {
    for (const Item& item : m_items)
      if (item.window) item.window->setGeometry(m_rcWindows);
  }
  // Buttons sit side by side from x = 0, starting one row below the strip's top. With a button
  // width of 15 they start at 0, 15, 30 and 45.
  for (int i = 0; i < m_nButtons; ++i)
    m_buttons[i].rect = QRect(i * m_nButtonWidth, m_rcStrip.top() + 1, m_nButtonWidth, m_rcStrip.height() - 1);
  UpdateButtons();
}

// Before Create nothing is laid out. Layout runs first so the gripper uses the new strip. The
// gripper is placed again from its percentage so it keeps its proportion. The scroll offset is
// clamped last because the tab area's end depends on the gripper.
void CCustXTFlatTabCtrl::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (!m_bCreated) return;
  Layout();
  if (m_style & kScrollBar) SetGripperPosition(m_nGripperPercent, true);
  KeepScrollWithinWidth();
  SyncScrollBar();
}

// Example: 500 pixels of tabs in a 300-pixel area give a limit of 201. At that offset
// UpdateButtons tests 299 < 299, which is false, so the right buttons turn off exactly at the
// limit.
void CCustXTFlatTabCtrl::KeepScrollWithinWidth() {
  // Without a width nothing shows: the offset is settled once the control has one.
  if (TabAreaWidth() <= 0) return;
  // At most what the last button scrolls to; a strip wide enough for every tab scrolls back to the first.
  const int limit = std::max(0, TotalTabWidth() - TabAreaWidth() + 1);
  m_nScrollOffset = std::clamp(m_nScrollOffset, 0, limit);
  UpdateButtons();
}

// With a scroll bar and a placed gripper (position not negative), the tabs end where the gripper
// begins; otherwise they end at the control's right edge.
int CCustXTFlatTabCtrl::TabAreaEnd() const {
  if ((m_style & kScrollBar) && m_nGripperPos >= 0) return m_rcGripper.left();
  return width();
}

// The label width comes from the owner-draw measure when it is positive, or else from the font.
// The current tab is measured in bold, so a tab's width changes as the selection moves. The ends
// add 1.5 tab heights: a label of 40 with a height of 20 gives 70.
int CCustXTFlatTabCtrl::TabWidth(int index) const {
  const Item& item = m_items[static_cast<std::size_t>(index)];
  int text = 0;
  if ((m_style & kOwnerDrawn) && m_onMeasureItem) text = m_onMeasureItem(index).width();
  if (text <= 0) text = QFontMetrics(index == m_nCurrent ? m_boldFont : m_font).horizontalAdvance(item.label);
  return text + m_nTabHeight * 3 / 2;
}

// Each earlier tab adds its width less the overlap, because neighbouring tabs share their slanted
// edges.
int CCustXTFlatTabCtrl::UnscrolledLeft(int index) const {
  int left = 0;
  for (int i = 0; i < index; ++i) left += TabWidth(i) - TabOverlap();
  return left;
}

// An empty strip is 0 wide. Otherwise the total is the last tab's left plus its full width, since
// no tab overlaps the last one on its right.
int CCustXTFlatTabCtrl::TotalTabWidth() const {
  if (m_items.empty()) return 0;
  const int last = GetItemCount() - 1;
  return UnscrolledLeft(last) + TabWidth(last);
}

// Control coordinates: the buttons' end, plus the unscrolled left, minus the scroll offset. The
// rectangle may lie partly or wholly outside the visible tab area.
bool CCustXTFlatTabCtrl::GetItemRect(int index, QRect& rect) const {
  if (index < 0 || index >= GetItemCount()) return false;
  const int left = ButtonsEnd() + UnscrolledLeft(index) - m_nScrollOffset;
  rect = QRect(QPoint(left, m_rcStrip.top()), QPoint(left + TabWidth(index) - 1, m_rcStrip.bottom()));
  return true;
}

// Every tab but the last claims its width less the overlap, so a shared slanted slice belongs to
// the tab on its right. Example: widths of 70 and an overlap of 10 give tab 0 the range [left,
// left+60), and tab 1 starts at left+60.
int CCustXTFlatTabCtrl::HitTest(const QPoint& point) const {
  if (point.x() < ButtonsEnd() || point.x() >= TabAreaEnd()) return -1;
  if (point.y() < m_rcStrip.top() || point.y() > m_rcStrip.bottom()) return -1;
  const int last = GetItemCount() - 1;
  int left = ButtonsEnd() - m_nScrollOffset;
  for (int i = 0; i <= last; ++i) {
    const int width = TabWidth(i);
    const int covered = i == last ? width : width - TabOverlap();
    if (point.x() >= left && point.x() < left + covered) return i;
    left += width - TabOverlap();
  }
  return -1;
}

int CCustXTFlatTabCtrl::ButtonHitTest(const QPoint& point) const {
  for (int i = 0; i < m_nButtons; ++i)
    if (m_buttons[i].rect.contains(point)) return i;
  return -1;
}

// Either output pointer may be null. Returns false when no button has the command.
bool CCustXTFlatTabCtrl::ButtonState(int command, QRect* rect, bool* enabled) const {
  for (int i = 0; i < m_nButtons; ++i) {
    if (m_buttons[i].command != command) continue;
    if (rect) *rect = m_buttons[i].rect;
    if (enabled) *enabled = m_buttons[i].enabled;
    return true;
  }
  return false;
}

CCustXTFlatTabCtrl::Button* CCustXTFlatTabCtrl::FindButton(int command) {
  for (int i = 0; i < m_nButtons; ++i)
    if (m_buttons[i].command == command) return &m_buttons[i];
  return nullptr;
}

// Left-pointing buttons are on whenever the strip is scrolled at all. Right-pointing ones are on
// while the tabs beyond the offset reach past the tab area. Only the strip is repainted.
void CCustXTFlatTabCtrl::UpdateButtons() {
  const bool canScrollLeft = m_nScrollOffset > 0;
  const bool canScrollRight = TabAreaWidth() - 1 < TotalTabWidth() - m_nScrollOffset;
  for (int i = 0; i < m_nButtons; ++i) {
    Button& button = m_buttons[i];
    button.enabled = button.pointsLeft ? canScrollLeft : canScrollRight;
  }
  update(m_rcStrip);
}

// A bad index returns -1 and changes nothing. Otherwise it returns the previous index, which may
// be -1. The old window is hidden and the new one shown, in that order, so selecting the current
// tab again leaves its window visible.
int CCustXTFlatTabCtrl::SetCurSel(int index) {
  if (index < 0 || index >= GetItemCount()) return -1;
  const int previous = m_nCurrent;
  m_nCurrent = index;
  // Before the control has a width every tab lies beyond its end: scrolling then would hide the first.
  if (TabAreaWidth() > 0) ScrollIntoView(index);
  if (QWidget* old = GetItemWindow(previous)) old->hide();
  if (QWidget* now = GetItemWindow(index)) now->show();
  SyncScrollBar();
  UpdateButtons();
  update(m_rcStrip);
  return previous;
}

// Scrolls by exactly what brings the tab's left edge to the buttons' end, or its right edge to the
// tab area's end. The offset is not clamped here.
void CCustXTFlatTabCtrl::ScrollIntoView(int index) {
  QRect rect;
  GetItemRect(index, rect);
  if (rect.left() < ButtonsEnd())
    m_nScrollOffset -= ButtonsEnd() - rect.left();
  else if (rect.right() + 1 > TabAreaEnd())
    m_nScrollOffset += rect.right() + 1 - TabAreaEnd();
}

// The index may equal the count, which appends. The current index is shifted so it keeps naming
// the same tab. The new tab is then selected. Example: with tabs A and B and B current, inserting
// at 0 moves current to 2; then SetCurSel(0) hides B's window and shows the new one.
int CCustXTFlatTabCtrl::InsertItem(int index, const QString& label, QWidget* window) {
  if (index < 0 || index > GetItemCount()) return -1;
  if (window) {
    m_bHasWindows = true;
    window->setParent(this);
    window->setGeometry(m_rcWindows);
    if (auto* area = qobject_cast<QAbstractScrollArea*>(window))
      connect(area->horizontalScrollBar(), &QScrollBar::rangeChanged, this, [this] { SyncScrollBar(); });
  }
  Item item{window, label, label, GetItemCount(), false};
  if (m_nCurrent >= index) ++m_nCurrent;
  m_items.insert(m_items.begin() + index, std::move(item));
  if (m_nCurrent < 0) m_nCurrent = 0;
  UpdateButtons();
  update();
  SetCurSel(index);
  return index;
}

int CCustXTFlatTabCtrl::InsertItem(int index, unsigned labelId, QWidget* window) {
  return InsertItem(index, ResourceString(labelId), window);
}

// Hides the window and removes it from the control so it outlives the control. The current index
// is left to the callers to adjust.
void CCustXTFlatTabCtrl::RemoveItem(int index) {
  Item& item = m_items[static_cast<std::size_t>(index)];
  if (item.window) {
    item.window->hide();
    item.window->setParent(nullptr);
  }
  m_items.erase(m_items.begin() + index);
  if (m_items.empty()) m_bHasWindows = false;
}

// When the current tab is deleted, current is set to -1 before SetCurSel(0), so no window is
// hidden; the removed window was already hidden. Deleting a tab before the current one shifts
// current down by one.
bool CCustXTFlatTabCtrl::DeleteItem(int index) {
  if (index < 0 || index >= GetItemCount()) return false;
  RemoveItem(index);
  if (m_items.empty()) {
    m_nCurrent = -1;
  } else if (index == m_nCurrent) {
    m_nCurrent = -1;
    SetCurSel(0);
  } else if (index < m_nCurrent) {
    --m_nCurrent;
  }
  UpdateButtons();
  update();
  return true;
}

// Deletes from the front. Each deletion of the current tab selects tab 0, so the windows are shown
// in turn along the way.
bool CCustXTFlatTabCtrl::DeleteAllItems() {
  while (!m_items.empty()) DeleteItem(0);
  return true;
}

// An index out of range is ignored.
void CCustXTFlatTabCtrl::SetTipText(int index, const QString& text) {
  if (index >= 0 && index < GetItemCount()) m_items[static_cast<std::size_t>(index)].tooltip = text;
}

QString CCustXTFlatTabCtrl::GetTipText(int index) const {
  if (index < 0 || index >= GetItemCount()) return {};
  return m_items[static_cast<std::size_t>(index)].tooltip;
}

// Zero is the lower bound of the offset, so no clamp is needed.
void CCustXTFlatTabCtrl::ScrollToFirst() {
  m_nScrollOffset = 0;
  UpdateButtons();
  update(m_rcStrip);
}

// Returns true without repainting when the state is already as asked. A disabled tab is painted in
// the shadow colour and mousePressEvent does not select it.
bool CCustXTFlatTabCtrl::EnableTab(int index, bool enable) {
  if (index < 0 || index >= GetItemCount()) return false;
  Item& item = m_items[static_cast<std::size_t>(index)];
  if (item.disabled == !enable) return true;
  item.disabled = !enable;
  Layout();
  update(m_rcStrip);
  return true;
}

bool CCustXTFlatTabCtrl::IsTabEnabled(int index) const {
  if (index < 0 || index >= GetItemCount()) return false;
  return !m_items[static_cast<std::size_t>(index)].disabled;
}

// Widths are not cached, because TabWidth measures on each call, so relaying out and repainting is
// enough.
bool CCustXTFlatTabCtrl::SetItemText(int index, const QString& label) {
  if (index < 0 || index >= GetItemCount()) return false;
  m_items[static_cast<std::size_t>(index)].label = label;
  Layout();
  update(m_rcStrip);
  return true;
}

QString CCustXTFlatTabCtrl::GetItemText(int index) const {
  if (index < 0 || index >= GetItemCount()) return {};
  return m_items[static_cast<std::size_t>(index)].label;
}

QWidget* CCustXTFlatTabCtrl::GetItemWindow(int index) const {
  if (index < 0 || index >= GetItemCount()) return nullptr;
  return m_items[static_cast<std::size_t>(index)].window;
}

// With percent set, the value is a percentage of the width. Otherwise it is a pixel position, and
// the percentage is worked out again so a resize keeps the proportion. Example: width 400, button
// width 15, tab height 19: 50% gives 200, and the limit is 400 − 60 − 19 = 321, so the position is
// 200.
void CCustXTFlatTabCtrl::SetGripperPosition(int value, bool percent) {
  if (!(m_style & kScrollBar)) return;
  const int w = width();
  int position = value;
  if (percent) {
    m_nGripperPercent = value;
    position = value * w / 100;
  } else if (w > 0) {
    m_nGripperPercent = value * 100 / w;
  }
  const int limit = std::max(0, w - 4 * m_nButtonWidth - m_nTabHeight);
  m_nGripperPos = std::clamp(position, 0, limit);
  m_rcGripper = QRect(m_rcStrip.left() + m_nGripperPos, m_rcStrip.top(), kGripperWidth, m_rcStrip.height());
  // The bar reaches one pixel beyond the strip on the side away from the window area.
  const int top = (m_style & kTabsAtBottom) ? m_rcStrip.top() : m_rcStrip.top() - 1;
  const int bottom = (m_style & kTabsAtBottom) ? m_rcStrip.bottom() + 1 : m_rcStrip.bottom();
  m_rcScrollBar = QRect(QPoint(m_rcGripper.right() + 1, top), QPoint(m_rcStrip.right() - m_nTabHeight, bottom));
  if (m_pScrollBar) m_pScrollBar->setGeometry(m_rcScrollBar);
  UpdateButtons();
  update(m_rcStrip);
}

// The shared bar copies the current window's own horizontal bar, which is hidden so only the
// strip's bar shows. When the window is not a scroll area the bar is left as it was.
void CCustXTFlatTabCtrl::SyncScrollBar() {
  if (!m_pScrollBar) return;
  auto* area = qobject_cast<QAbstractScrollArea*>(GetItemWindow(m_nCurrent));
  if (!area) return;
  area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  const QScrollBar* own = area->horizontalScrollBar();
  if (own->pageStep() > 0 && own->maximum() > own->minimum()) {
    // Blocking signals keeps these settings from reaching valueChanged and being passed back into
    // the window.
    const QSignalBlocker quiet(m_pScrollBar);
    m_pScrollBar->setRange(own->minimum(), own->maximum());
    m_pScrollBar->setPageStep(own->pageStep());
    m_pScrollBar->setSingleStep(own->singleStep());
    m_pScrollBar->setValue(own->value());
    m_pScrollBar->setEnabled(true);
  } else {
    m_pScrollBar->setEnabled(false);
  }
}

// firstVisible is the tab under a point just past the buttons and the overlap, that is, the first
// tab whose body shows. Left and Right scroll so the tab before or after it starts the area. Last
// uses the same limit as KeepScrollWithinWidth. An unknown command returns without a repaint.
void CCustXTFlatTabCtrl::OnCommand(int command) {
  const int count = GetItemCount();
  const int firstVisible = HitTest(QPoint(ButtonsEnd() + TabOverlap() + 1, m_rcStrip.center().y()));
  switch (command) {
    case kCommandLeft:
      m_nScrollOffset = firstVisible > 0 ? UnscrolledLeft(firstVisible - 1) : 0;
      break;
    case kCommandRight:
      if (firstVisible >= 0 && firstVisible + 1 < count) m_nScrollOffset = UnscrolledLeft(firstVisible + 1);
      break;
    case kCommandFirst:
      m_nScrollOffset = 0;
      break;
    case kCommandLast:
      m_nScrollOffset = std::max(0, TotalTabWidth() - TabAreaWidth() + 1);
      break;
    default:
      return;
  }
  UpdateButtons();
  update(m_rcStrip);
}

// With no handler it returns 0, which mousePressEvent takes as allowing the change.
int CCustXTFlatTabCtrl::Notify(int code) { return m_onNotify ? m_onNotify(*this, code) : 0; }

// The offset keeps the grabbed point under the cursor: a press at 205 with the gripper at 200
// gives 5, so a later move to 250 sets 245. Taking focus lets Escape reach keyPressEvent.
void CCustXTFlatTabCtrl::StartGripperDrag(const QPoint& point) {
  m_bDraggingGripper = true;
  m_nDragOffset = point.x() - m_nGripperPos;
  m_pFocusBeforeDrag = QApplication::focusWidget();
  setFocus(Qt::MouseFocusReason);
}

// Does nothing when no drag is under way. Gives the focus back to the widget that held it, unless
// that was this control.
void CCustXTFlatTabCtrl::EndGripperDrag() {
  if (!m_bDraggingGripper) return;
  m_bDraggingGripper = false;
  unsetCursor();
  if (m_pFocusBeforeDrag && m_pFocusBeforeDrag != this) m_pFocusBeforeDrag->setFocus(Qt::OtherFocusReason);
  m_pFocusBeforeDrag = nullptr;
}

// Checks in this order: gripper, buttons, tabs. A press on a disabled button is swallowed, and an
// enabled button acts only on release. A nonzero answer to TCN_SELCHANGING cancels the change, and
// TCN_SELCHANGE follows the switch.
void CCustXTFlatTabCtrl::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  const QPoint point = event->position().toPoint();
  if ((m_style & kScrollBar) && m_rcGripper.contains(point)) return StartGripperDrag(point);
  if (const int b = ButtonHitTest(point); b >= 0) {
    if (m_buttons[b].enabled) {
      m_buttons[b].pressed = true;
      update(m_buttons[b].rect);
    }
    return;
  }
  const int tab = HitTest(point);
  if (tab < 0 || tab == m_nCurrent || !IsTabEnabled(tab)) return;
  if (Notify(TCN_SELCHANGING) != 0) return;
  SetCurSel(tab);
  update(m_rcStrip);
  Notify(TCN_SELCHANGE);
}

// A double click counts as a press, so the second click of a quick pair still acts on release.
void CCustXTFlatTabCtrl::mouseDoubleClickEvent(QMouseEvent* event) {
  const int b = event->button() == Qt::LeftButton ? ButtonHitTest(event->position().toPoint()) : -1;
  if (b >= 0 && m_buttons[b].enabled) {
    m_buttons[b].pressed = true;
    update(m_buttons[b].rect);
  }
}

// Every pressed button is released. The command fires only when the release is over the same
// enabled button, and it runs from the event loop after this handler returns.
void CCustXTFlatTabCtrl::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
  if (m_bDraggingGripper) return EndGripperDrag();
  const int under = ButtonHitTest(event->position().toPoint());
  for (int i = 0; i < m_nButtons; ++i) {
    Button& button = m_buttons[i];
    if (!button.pressed) continue;
    button.pressed = false;
    update(button.rect);
    if (i == under && button.enabled) {
      const int command = button.command;
      QMetaObject::invokeMethod(this, [this, command] { OnCommand(command); }, Qt::QueuedConnection);
    }
  }
}

// A move during a drag with the left button up ends the drag. Otherwise the gripper follows the
// cursor, taking the drag offset into account.
void CCustXTFlatTabCtrl::mouseMoveEvent(QMouseEvent* event) {
  const QPoint point = event->position().toPoint();
  if (m_bDraggingGripper) {
    if (!(event->buttons() & Qt::LeftButton)) {
      EndGripperDrag();  // the control no longer holds the mouse
    } else {
      SetGripperPosition(point.x() - m_nDragOffset, false);
      Layout();
    }
  }
  const bool overGripper = (m_style & kScrollBar) && m_rcGripper.contains(point);
  if (overGripper || m_bDraggingGripper)
    setCursor(Qt::SplitHCursor);
  else
    unsetCursor();
  QWidget::mouseMoveEvent(event);
}

void CCustXTFlatTabCtrl::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && m_bDraggingGripper) {
    EndGripperDrag();
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

// A font change recomputes the tab height and relays out the control. When the window is
// deactivated, any drag ends.
void CCustXTFlatTabCtrl::changeEvent(QEvent* event) {
  if (event->type() == QEvent::PaletteChange) {
    LoadColours();
    update();
  } else if (event->type() == QEvent::FontChange) {
    LoadFonts();
    Layout();
  } else if (event->type() == QEvent::ActivationChange && !isActiveWindow()) {
    EndGripperDrag();  // the window lost the mouse
  }
  QWidget::changeEvent(event);
}

// Tooltip events are always consumed, even without kToolTips, so QWidget's own tooltip handling
// never runs.
bool CCustXTFlatTabCtrl::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    if (m_style & kToolTips) ShowToolTip(help->pos(), help->globalPos());
    return true;
  }
  return QWidget::event(event);
}

// Limiting the tooltip to the tab's rectangle hides it when the mouse leaves that tab. An empty
// tip text makes showText hide the tooltip.
void CCustXTFlatTabCtrl::ShowToolTip(const QPoint& point, const QPoint& globalPoint) {
  const int tab = HitTest(point);
  if (tab < 0) {
    QToolTip::hideText();
    return;
  }
  const QString text = GetTipText(tab);
  if (text != m_toolText) m_toolText = text;
  QRect rect;
  GetItemRect(tab, rect);
  QToolTip::showText(globalPoint, m_toolText, this, rect);
}

// Non-current tabs are painted first and the current tab last, so the current tab covers the edges
// it shares with its neighbours. The tabs are clipped to the tab area, and the gripper is painted
// last.
void CCustXTFlatTabCtrl::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (m_items.empty()) painter.fillRect(m_rcWindows, m_crFace);
  painter.fillRect(m_rcStrip, m_crFace);

  painter.setPen(m_crShadow);
  const int baseY = (m_style & kTabsAtBottom) ? m_rcStrip.top() : height() - 1;
  painter.drawLine(-2, baseY, width(), baseY);

  for (int i = 0; i < m_nButtons; ++i) PaintButton(painter, m_buttons[i]);

  painter.save();
  painter.setClipRect(QRect(QPoint(ButtonsEnd(), m_rcStrip.top()), QPoint(TabAreaEnd() - 1, m_rcStrip.bottom())));
  painter.setRenderHint(QPainter::Antialiasing, false);
  for (int i = 0; i < GetItemCount(); ++i) {
    if (i == m_nCurrent) continue;
    PaintTab(painter, i, ButtonsEnd() + UnscrolledLeft(i) - m_nScrollOffset);
  }
  if (m_nCurrent >= 0) PaintTab(painter, m_nCurrent, ButtonsEnd() + UnscrolledLeft(m_nCurrent) - m_nScrollOffset);
  painter.restore();

  if (m_style & kScrollBar) PaintGripper(painter);
}

// Column c is 2c+1 pixels tall. Example: height 19 gives tall = 13 | 1 = 13 and 7 columns, and a
// left arrow's tip lies 3 pixels left of the centre.
void CCustXTFlatTabCtrl::PaintButton(QPainter& painter, const Button& button) const {
  const QRect& r = button.rect;
  painter.fillRect(r, m_crFace);
  if (button.pressed)
    DrawFrame3D(painter, r, m_crShadow, m_crHighlight);
  else
    DrawFrame3D(painter, r, m_crHighlight, m_crShadow);
  painter.setPen(button.enabled ? m_crButtonText : m_crShadow);
  // An arrow of vertical lines shrinking by two pixels a column, from its tip outward.
  const int tall = std::max(1, (r.height() - 6) | 1);
  const int columns = (tall + 1) / 2;
  const int midY = r.top() + r.height() / 2;
  const int tipX = button.pointsLeft ? r.center().x() - columns / 2 : r.center().x() + columns / 2;
  for (int c = 0; c < columns; ++c) {
    const int x = button.pointsLeft ? tipX + c : tipX - c;
    const int half = c;
    painter.drawLine(x, midY - half, x, midY + half);
  }
  // The bar stands 2 pixels beyond the tip and is 2·columns − 1 pixels tall, as tall as the widest
  // column.
  if (button.bar) {
    const int barX = button.pointsLeft ? tipX - 2 : tipX + 2;
    painter.drawLine(barX, midY - columns + 1, barX, midY + columns - 1);
  }
}

// A trapezoid whose long side lies on the window edge and whose short side is inset by half the
// tab height at each end. With a height of 20 and a width of 70, the short side runs from x+10 to
// x+59.
void CCustXTFlatTabCtrl::PaintTab(QPainter& painter, int index, int x) const {
  const Item& item = m_items[static_cast<std::size_t>(index)];
  const bool current = index == m_nCurrent;
  const int width = TabWidth(index);
  const int inset = m_nTabHeight / 2;
  const bool bottom = m_style & kTabsAtBottom;
  const int longY = bottom ? m_rcStrip.top() : m_rcStrip.bottom();
  const int shortY = bottom ? m_rcStrip.bottom() : m_rcStrip.top();
  const QPolygon shape({QPoint(x, longY), QPoint(x + width - 1, longY), QPoint(x + width - 1 - inset, shortY),
                        QPoint(x + inset, shortY)});

  const QColor fill = current ? m_crWindow : m_crFace;
  const QColor text = current ? m_crWindowText : (item.disabled ? m_crShadow : m_crButtonText);
  painter.setPen(m_crButtonText);
  painter.setBrush(fill);
  painter.drawPolygon(shape);

  const QFont& labelFont = current ? m_boldFont : m_font;
  // The box starts 3/4 of the tab height in and is as wide as the measured label, so the 1.5
  // heights TabWidth added become equal margins on each side. It is centred vertically and moved
  // up one row.
  const int labelWidth = width - m_nTabHeight * 3 / 2;
  const QFontMetrics metrics(labelFont);
  const QRect box(x + m_nTabHeight * 3 / 4, m_rcStrip.top() + (m_rcStrip.height() - metrics.height()) / 2 - 1,
                  labelWidth, metrics.height());
  // The painter is saved and restored around the callback so its changes do not carry over to the
  // later lines.
  if ((m_style & kOwnerDrawn) && m_onDrawItem) {
    DrawItem draw;
    draw.controlId = m_nId;
    draw.item = index;
    draw.state = (item.disabled ? ODS_DISABLED : 0u) | (current ? ODS_SELECTED : 0u);
    draw.box = box;
    painter.save();
    m_onDrawItem(painter, draw);
    painter.restore();
  } else {
    painter.setFont(labelFont);
    painter.setPen(text);
    painter.drawText(box, Qt::AlignCenter, item.label);
  }

  // The current tab's long side is overdrawn in its fill colour, so the tab runs into the window
  // area.
  if (current) {
    // The long side joins the window area; the short side casts a shadow.
    painter.setPen(fill);
    painter.drawLine(x + 1, longY, x + width - 2, longY);
    painter.setPen(m_crShadow);
    painter.drawLine(x + inset + 1, shortY + (bottom ? -1 : 1), x + width - 2 - inset, shortY + (bottom ? -1 : 1));
  } else {
    painter.setPen(m_crHighlight);
    painter.drawLine(x + 1, longY + (bottom ? 1 : -1), x + inset, shortY + (bottom ? -1 : 1));
    painter.setPen(m_crShadow);
    painter.drawLine(x + 1, longY + (bottom ? 1 : -1), x + width - 2, longY + (bottom ? 1 : -1));
    painter.drawLine(x + inset + 1, shortY + (bottom ? -1 : 1), x + width - 2 - inset, shortY + (bottom ? -1 : 1));
  }
  painter.setBrush(Qt::NoBrush);
}

// A raised frame: highlight on the top and left edges, shadow on the bottom and right.
void CCustXTFlatTabCtrl::PaintGripper(QPainter& painter) const {
  painter.fillRect(m_rcGripper, m_crFace);
  DrawFrame3D(painter, m_rcGripper, m_crHighlight, m_crShadow);
}
