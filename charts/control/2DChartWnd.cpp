// The 2D chart window: the mouse buttons exchanged before the control sees them.

#include "charts/control/2DChartWnd.h"

#include <QCoreApplication>
#include <QMouseEvent>

#include "uikit/docview/Application.h"
#include "uikit/docview/MDIFrame.h"
#include "app/document/CommandIds.h"

namespace {

// Swaps the left and right bits of the held buttons and keeps the others: left and middle held
// become right and middle held.
Qt::MouseButtons Exchanged(Qt::MouseButtons buttons) {
  Qt::MouseButtons result = buttons & ~(Qt::LeftButton | Qt::RightButton);
  if (buttons & Qt::LeftButton) result |= Qt::RightButton;
  if (buttons & Qt::RightButton) result |= Qt::LeftButton;
  return result;
}

}  // namespace

C2DChartWnd::C2DChartWnd(ChartControlFactory factory, QWidget* parent) : CTChartWnd(std::move(factory), parent) {}

// The filter sits on the control's input window, so each event re-sent below to that window passes
// through this filter again.
void C2DChartWnd::OnControlCreated() { Control()->MouseWidget()->installEventFilter(this); }

bool C2DChartWnd::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
      return OnPress(watched, static_cast<QMouseEvent*>(event));
    case QEvent::MouseButtonRelease:
      return OnRelease(watched, static_cast<QMouseEvent*>(event));
    case QEvent::MouseButtonDblClick:
      // A right double click is two right presses: neither reaches the control.
      return static_cast<QMouseEvent*>(event)->button() == Qt::RightButton;
    default:
      return CTChartWnd::eventFilter(watched, event);
  }
}

bool C2DChartWnd::OnPress(QObject* pTarget, QMouseEvent* event) {
  // Reached while a right press is re-sent as a left one: that left press is kept from the control
  // and opens the properties instead, so a right press never reaches the control.
  if (event->button() == Qt::LeftButton && (m_nFlags & kPassingRightPress)) {
    OpenProperties();
    return true;
  }
  return PassExchanged(pTarget, event, kPassingLeftPress, kPassingRightPress);
}

bool C2DChartWnd::OnRelease(QObject* pTarget, QMouseEvent* event) {
  return PassExchanged(pTarget, event, kPassingLeftRelease, kPassingRightRelease);
}

bool C2DChartWnd::PassExchanged(QObject* pTarget, QMouseEvent* event, std::uint32_t nLeftFlag,
                                std::uint32_t nRightFlag) {
  // A left event with the right flag set is the re-sent form of a right event and passes.
  // Otherwise it is re-sent as a right event under the left flag, and the original is kept back.
  // The right branch mirrors this.
  if (event->button() == Qt::LeftButton) {
    if (m_nFlags & nRightFlag) return false;
    SendExchanged(pTarget, event, Qt::RightButton, nLeftFlag);
    return true;
  }
  if (event->button() == Qt::RightButton) {
    if (m_nFlags & nLeftFlag) return false;
    SendExchanged(pTarget, event, Qt::LeftButton, nRightFlag);
    return true;
  }
  // Middle and other buttons reach the control unchanged.
  return false;
}

void C2DChartWnd::SendExchanged(QObject* pTarget, QMouseEvent* event, Qt::MouseButton button, std::uint32_t nFlag) {
  QMouseEvent exchanged(event->type(), event->position(), event->scenePosition(), event->globalPosition(), button,
                        Exchanged(event->buttons()), event->modifiers());
  // sendEvent delivers at once, so the flag is set only while the nested filter call sees the
  // exchanged event. Clearing it afterwards lets the next real event be exchanged again.
  m_nFlags |= nFlag;
  QCoreApplication::sendEvent(pTarget, &exchanged);
  m_nFlags &= ~nFlag;
}

void C2DChartWnd::OpenProperties() {
  CApplication* pApp = CApplication::Current();
  CMDIFrame* pFrame = pApp != nullptr ? pApp->GetMainWnd() : nullptr;
  // Without an application or a main frame, the press is simply dropped.
  if (pFrame != nullptr) pFrame->RouteCommand(ID_CHART_PROPERTIES);
}
