// The 3D chart window: its control made, and the mouse drags that turn, move and zoom the surface.

#include "charts/chart3d/3DChart.h"

#include <QResizeEvent>
#include <algorithm>

#include "charts/chart3d/ChartOverlay.h"
#include "charts/chart3d/SurfaceChartControl.h"

namespace {

constexpr double kReferenceSide = 650.0;

}  // namespace

namespace {

ChartControlFactory As2DFactory(Chart3DControlFactory factory) {
  // With no factory given, the chart makes the surface control.
  if (!factory) factory = [](QWidget* parent) { return std::make_unique<CSurfaceChartControl>(parent); };
  // Wraps the 3D factory so the base window receives a plain chart control.
  return [factory](QWidget* parent) -> std::unique_ptr<IChartControl> { return factory(parent); };
}

}  // namespace

C3DChart::C3DChart(Chart3DControlFactory factory) : CTChartWnd(As2DFactory(std::move(factory))) {}

C3DChart::~C3DChart() {
  // Detaching the sink keeps the control from calling into a chart that is being destroyed.
  if (m_p3D) m_p3D->SetMouseSink(nullptr);
}

bool C3DChart::Create(const QString& windowName, const QRect& rect, QWidget* parent, int id, NotifyHandler owner) {
  m_onNotify = std::move(owner);
  if (!CTChartWnd::Create(windowName, rect, parent, id)) return false;
  show();
  return true;
}

void C3DChart::OnControlCreated() {
  // A control that is not a 3D control leaves m_p3D null, and every 3D call below then does
  // nothing.
  m_p3D = dynamic_cast<IChart3DControl*>(Control());
  if (m_p3D) m_p3D->SetMouseSink(this);
}

int C3DChart::ControlZoomFor(int zoom) const {
  const int side = std::min(width(), height());
  // Before a control exists, or at zero size, the zoom passes through unscaled.
  if (!m_p3D || side <= 0) return zoom;
  // At a smaller side of 325, zoom 100 becomes 650 / 325 × 100 = 200; at 1300 it becomes 50. The
  // result is truncated to an int.
  return static_cast<int>(kReferenceSide / side * zoom);
}

void C3DChart::SetZoom(int zoom) {
  m_nZoom = zoom;
  if (m_p3D) m_p3D->PutZoom3D(ControlZoomFor(zoom));
}

void C3DChart::SetFreeRotation(bool on) {
  m_bFreeRotation = on;
  if (m_p3D) m_p3D->PutFreeRotation(on);
}

void C3DChart::BeginPrint() {
  // Free rotation is forced off for the print, and EndPrint restores the user's setting.
  if (m_p3D) m_p3D->PutFreeRotation(false);
}

void C3DChart::EndPrint() {
  if (m_p3D) m_p3D->PutFreeRotation(m_bFreeRotation);
}

void C3DChart::SetTipWindow(IChartOverlay* tip) {
  m_pTip = tip;
  AttachOverlay(tip);
}

void C3DChart::SetValueBarWindow(IChartOverlay* valueBar) {
  m_pValueBar = valueBar;
  AttachOverlay(valueBar);
}

void C3DChart::AttachOverlay(IChartOverlay* overlay) {
  if (!overlay || !overlay->OverlayWidget()) return;
  QWidget* widget = overlay->OverlayWidget();
  // Reparenting a QWidget hides it, so its visibility is noted first and restored after.
  const bool wasHidden = widget->isHidden();
  // Over an OpenGL window only a window of its own shows: the overlay gets one and stays on top.
  widget->setAttribute(Qt::WA_NativeWindow);
  widget->setParent(this);
  if (!wasHidden) widget->show();
  widget->raise();
}

void C3DChart::FitOverlays() {
  // Both overlays, skipping either one not attached.
  for (IChartOverlay* overlay : {m_pTip, m_pValueBar}) {
    if (!overlay) continue;
    overlay->FitToContent();
    if (QWidget* widget = overlay->OverlayWidget()) widget->raise();
  }
}

void C3DChart::resizeEvent(QResizeEvent* event) {
  // The saved zoom is put again so the control's zoom matches the new smaller side.
  SetZoom(m_nZoom);
  CTChartWnd::resizeEvent(event);
  FitOverlays();
}

bool C3DChart::OnChartMouse(const Chart3DMouseEvent& event) {
  switch (event.kind) {
    case Chart3DMouseEvent::Press:
      if (event.button == Qt::LeftButton) return OnLeftButtonDown(event);
      if (event.button == Qt::RightButton) return OnRightButtonDown(event);
      return false;
    case Chart3DMouseEvent::Move:
      return OnMouseMove(event);
    case Chart3DMouseEvent::Release:
      return OnButtonUp(event);
    case Chart3DMouseEvent::DoubleClick:
      if (event.button != Qt::LeftButton) return false;
      if (m_onNotify) m_onNotify(*this, NM_DBLCLK);
      return true;
  }
  return false;
}

bool C3DChart::OnLeftButtonDown(const Chart3DMouseEvent& event) {
  // A new press during any drag is ignored.
  if (AnyDrag() || !m_p3D) return false;
  const QPoint p = event.pos;
  if (event.modifiers & Qt::ShiftModifier) {
    const int h = m_p3D->GetHorizOffset();
    const int v = m_p3D->GetVertOffset();
    // The anchor makes x − anchor equal to the current offset at the press. For an offset of 40
    // pressed at x = 200, the anchor is 160, and moving to x = 250 puts 90.
    m_nAnchorX = p.x() - h;
    m_nHorizOffset = h;
    m_nVertOffset = v;
    m_nAnchorY = p.y() - v;
    m_bPanning = true;
  } else {
    const int r = m_p3D->GetRotation();
    const int e = m_p3D->GetElevation();
    m_nRotation = r;
    m_nAnchorX = p.x() - r;
    // Elevation is tracked as 360 − e. For e = 30 pressed at y = 100, anchorY is −230 and the term
    // is 330; dragging down to y = 120 gives a term of 350, which is elevation 10.
    m_nElevationTerm = 360 - e;
    m_nAnchorY = p.y() + e - 360;
    m_bRotating = true;
  }
  return true;
}

bool C3DChart::OnRightButtonDown(const Chart3DMouseEvent& event) {
  // Refused while rotating or zooming, but not while panning.
  if (m_bRotating || m_bZooming) return false;
  // Two pixels per zoom unit. For zoom 100 pressed at y = 300, the anchor is 100; moving to y =
  // 340 gives a term of 240, which is zoom 120.
  m_nZoomTerm = 2 * m_nZoom;
  m_nAnchorX = event.pos.x();
  m_nAnchorY = event.pos.y() - 2 * m_nZoom;
  m_bZooming = true;
  return true;
}

bool C3DChart::OnMouseMove(const Chart3DMouseEvent& event) {
  const QPoint p = event.pos;
  if (!m_p3D) return false;
  if (m_bRotating) {
    const int rotation = p.x() - m_nAnchorX;
    const int term = p.y() - m_nAnchorY;
    if (rotation != m_nRotation) {
      m_p3D->PutRotation(rotation);
      m_nRotation = rotation;
    }
    if (term != m_nElevationTerm) {
      m_nElevationTerm = term;
      m_p3D->PutElevation(360 - term);
    }
    return true;
  }
  if (m_bZooming) {
    const int term = p.y() - m_nAnchorY;
    if (term == m_nZoomTerm) return true;
    m_nZoomTerm = term;
    // The term is clamped to 2..1000 and halved, keeping the zoom within 1..500.
    SetZoom(std::clamp(term, 2 * kMinZoom, 2 * kMaxZoom) / 2);
    return true;
  }
  if (m_bPanning) {
    const int h = p.x() - m_nAnchorX;
    const int w = p.y() - m_nAnchorY;
    if (h == m_nHorizOffset && w == m_nVertOffset) return true;
    if (h != m_nHorizOffset) {
      // The stored horizontal offset is the clamped one, so dragging further past the limit sends
      // nothing.
      const int limited = std::clamp(h, -kOffsetLimit, kOffsetLimit);
      if (limited != m_nHorizOffset) {  // nothing more to send once the offset lies on its limit
        m_p3D->PutHorizOffset(limited);
        m_nHorizOffset = limited;
      }
    }
    if (w != m_nVertOffset) {
      // The vertical offset stores the raw drag value; only the value sent to the control is
      // clamped.
      m_nVertOffset = w;
      m_p3D->PutVertOffset(std::clamp(w, -kOffsetLimit, kOffsetLimit));
    }
    return true;
  }
  return false;
}

bool C3DChart::OnButtonUp(const Chart3DMouseEvent& event) {
  // A left release ends a rotate or pan, and a right release ends only a zoom.
  const bool ends = event.button == Qt::LeftButton ? (m_bRotating || m_bPanning)
                                                   : (event.button == Qt::RightButton && m_bZooming);
  if (!ends) return false;
  ReleaseCapture();
  return true;
}

// Ending a drag takes the same path as losing capture, which clears all three drag flags.
void C3DChart::ReleaseCapture() { OnChartCaptureLost(); }

void C3DChart::OnChartCaptureLost() {
  m_bRotating = false;
  m_bZooming = false;
  m_bPanning = false;
}
