#pragma once
// How a 3D chart control hands Qt's mouse events to its mouse sink: the event in the control's terms,
// and the rule that a move with no button held means the window no longer holds the mouse.

#include <QMouseEvent>

#include "charts/control/Chart3DControl.h"

Chart3DMouseEvent ToChartMouseEvent(Chart3DMouseEvent::Kind kind, const QMouseEvent& event, const QPoint& pos);

// Gives the event to the sink; answers whether the sink acted (false: default processing).
bool DeliverChartMouse(IChart3DMouseSink* sink, const Chart3DMouseEvent& event);
