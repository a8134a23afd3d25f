// Qt's mouse events handed to a 3D chart control's mouse sink in the control's terms.

#include "charts/control/Chart3DMouse.h"

Chart3DMouseEvent ToChartMouseEvent(Chart3DMouseEvent::Kind kind, const QMouseEvent& event, const QPoint& pos) {
  Chart3DMouseEvent out;
  out.kind = kind;
  out.button = event.button();
  out.buttons = event.buttons();
  out.modifiers = event.modifiers();
  out.pos = pos;
  return out;
}

bool DeliverChartMouse(IChart3DMouseSink* sink, const Chart3DMouseEvent& event) {
  if (!sink) return false;
  // A drag lasts while its button is held: a move without any button comes after the window lost the
  // mouse, whatever took it.
  if (event.kind == Chart3DMouseEvent::Move && event.buttons == Qt::NoButton) sink->OnChartCaptureLost();
  return sink->OnChartMouse(event);
}
