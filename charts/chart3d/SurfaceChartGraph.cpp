// The 3D chart control's surface: made inside the control's window from what the control keeps, and
// released when the window leaves the screen, so that only the charts on screen hold OpenGL memory.

#include "charts/chart3d/SurfaceChartControl.h"

#include <QEvent>
#include <QGuiApplication>
#include <QVBoxLayout>
#include <QMetaObject>
#include <QOpenGLContext>
#include <QtDataVisualization/Q3DCamera>
#include <QtDataVisualization/Q3DScene>
#include <QtDataVisualization/Q3DSurface>
#include <QtDataVisualization/Q3DTheme>
#include <QtDataVisualization/QAbstract3DInputHandler>
#include <QtDataVisualization/QSurface3DSeries>
#include <QtDataVisualization/QValue3DAxis>

#include "charts/control/Chart3DMouse.h"

namespace {

// Hands every mouse event to the control and does nothing of its own: no rotation, zoom or selection.
class ForwardingInputHandler : public QAbstract3DInputHandler {
 public:
  explicit ForwardingInputHandler(CSurfaceChartControl* control) : m_control(control) {}
  void mousePressEvent(QMouseEvent* event, const QPoint& pos) override {
    m_control->Forward(ToChartMouseEvent(Chart3DMouseEvent::Press, *event, pos));
  }
  void mouseReleaseEvent(QMouseEvent* event, const QPoint& pos) override {
    m_control->Forward(ToChartMouseEvent(Chart3DMouseEvent::Release, *event, pos));
  }
  void mouseMoveEvent(QMouseEvent* event, const QPoint& pos) override {
    m_control->Forward(ToChartMouseEvent(Chart3DMouseEvent::Move, *event, pos));
  }
  void mouseDoubleClickEvent(QMouseEvent* event) override {
    m_control->Forward(ToChartMouseEvent(Chart3DMouseEvent::DoubleClick, *event, event->position().toPoint()));
  }
  void wheelEvent(QWheelEvent*) override {}
  void touchEvent(QTouchEvent*) override {}

 private:
  CSurfaceChartControl* m_control;
};

// A press on a widget gives the focus to the first widget from it up to its window that takes the
// focus on a click; in a document window that is the view pressed in, which makes it and its document
// current. The surface's window is no widget, so its presses never meet that rule: it is applied here
// to the chart's window, before the press turns or zooms anything.
void FocusAsAPressWould(QWidget* pressed) {
  QWidget* window = pressed->window();
  if (!window->isActiveWindow()) window->activateWindow();
  for (QWidget* widget = pressed; widget != nullptr; widget = widget->parentWidget()) {
    if (widget->isEnabled() && (widget->focusPolicy() & Qt::ClickFocus) == Qt::ClickFocus) {
      if (!widget->hasFocus()) widget->setFocus(Qt::MouseFocusReason);
      return;
    }
    if (widget->isWindow()) return;
  }
}

bool OpenGLAvailable() {
  QOpenGLContext probe;
  return probe.create();
}

// The surface draws in a window of its own that must live inside the chart's window. Platforms
// without native child windows (offscreen, minimal, framebuffer ones) leave it loose, and the surface
// then crashes while drawing; Qt tells no more than the platform's name.
bool PlatformEmbedsWindows() {
  const QString platform = QGuiApplication::platformName();
  return platform == QLatin1String("xcb") || platform.startsWith(QLatin1String("wayland")) ||
         platform == QLatin1String("windows") || platform == QLatin1String("cocoa");
}

}  // namespace

bool CSurfaceChartControl::CanDrawSurfaces() { return PlatformEmbedsWindows() && OpenGLAvailable(); }

void CSurfaceChartControl::MakeGraph() {
  if (!m_bCanDraw || m_pGraph) return;
  m_pGraph = new Q3DSurface;
  // The surface takes no keys: the keyboard stays with the document window's views, where a press in
  // the chart puts it (FocusAsAPressWould), so the keys typed next reach the chart's document.
  m_pGraph->setFlag(Qt::WindowDoesNotAcceptFocus);
  m_pContainer = QWidget::createWindowContainer(m_pGraph, m_pWindow);
  m_pContainer->setObjectName(QStringLiteral("Chart3DSurface"));
  m_pContainer->setAttribute(Qt::WA_NativeWindow);
  m_pContainer->setMinimumSize(1, 1);
  // Below the header, taking the rest of the window.
  if (auto* layout = qobject_cast<QVBoxLayout*>(m_pWindow->layout())) layout->addWidget(m_pContainer, 1);
  // Made again for a window already on screen: shown with it now, not at the next round of events.
  if (m_pWindow->isVisible()) m_pContainer->show();
  m_pGraph->setActiveInputHandler(new ForwardingInputHandler(this));
  m_pGraph->setSelectionMode(QAbstract3DGraph::SelectionNone);
  m_pGraph->setShadowQuality(QAbstract3DGraph::ShadowQualityNone);
  m_pGraph->installEventFilter(this);
  Q3DCamera* camera = m_pGraph->scene()->activeCamera();
  camera->setMinZoomLevel(1.0f);
  camera->setMaxZoomLevel(100000.0f);
  camera->setWrapXRotation(true);
  SetUpLook();
  ApplyCamera();
  for (const EChartAxis eAxis : {EChartAxis::Left, EChartAxis::Bottom, EChartAxis::Depth}) ApplyAxis(eAxis);
  // The surface spreads its gradient over the value axis, which follows the data: each new range
  // moves the colours back onto the values they stand for.
  QObject::connect(m_pGraph->axisY(), &QValue3DAxis::rangeChanged, this, [this] {
    for (Series& series : m_series) ApplyColours(series);
  });
  for (Series& series : m_series) {
    series.surface = new QSurface3DSeries;
    series.surface->setName(series.title);
    m_pGraph->addSeries(series.surface);
    ApplyColours(series);
    series.dataChanged = true;
    HandOverData(series);
  }
}

void CSurfaceChartControl::ReleaseGraph() {
  if (!m_pGraph) return;
  for (const EChartAxis eAxis : {EChartAxis::Left, EChartAxis::Bottom, EChartAxis::Depth}) {
    // An automatic range is the surface's; the last one it showed is what the axis reads meanwhile.
    Axis& state = AxisState(eAxis);
    state.minimum = static_cast<float>(AxisOf(eAxis)->min());
    state.maximum = static_cast<float>(AxisOf(eAxis)->max());
  }
  for (Series& series : m_series) {
    series.surface = nullptr;  // goes with the surface
    series.dataChanged = true;
  }
  m_pGraph->removeEventFilter(this);
  // The surface frees its OpenGL objects as it goes, in its own context, which it can make current
  // only while its window exists. Left to its container, the window would go first, and the objects
  // freed would be those of the same numbers in whatever context was current: another chart's, which
  // would then draw nothing but its background for good. A surface without a window (never shown, or
  // whose window went with an ancestor's) gets one of its own, never shown, for the purpose.
  if (!m_pGraph->handle()) {
    m_pGraph->setParent(nullptr);
    m_pGraph->create();
  }
  Q3DSurface* graph = m_pGraph;
  m_pGraph = nullptr;
  delete graph;
  delete m_pContainer;
  m_pContainer = nullptr;
}

void CSurfaceChartControl::OnWindowShown() { MakeGraph(); }

void CSurfaceChartControl::OnWindowHidden() {
  // Released from the event loop: a window hidden and shown again at once (a tab moved, a window
  // restacked) keeps its surface.
  QMetaObject::invokeMethod(
      this,
      [this] {
        if (!m_pWindow->isVisible()) ReleaseGraph();
      },
      Qt::QueuedConnection);
}

void CSurfaceChartControl::SetUpLook() {
  Q3DTheme* theme = m_pGraph->activeTheme();
  theme->setType(Q3DTheme::ThemeQt);
  theme->setBackgroundColor(Qt::white);
  theme->setWindowColor(Qt::white);
  theme->setLabelTextColor(Qt::black);
  theme->setLabelBackgroundEnabled(false);
  theme->setLabelBorderEnabled(false);
  theme->setGridEnabled(true);
  theme->setGridLineColor(QColor(0xB6, 0xB6, 0xB6));
  theme->setAmbientLightStrength(0.4f);
  // X and Z take equal room whatever their ranges: days 1 to 21 beside prices 0 to 200 stay readable.
  m_pGraph->setHorizontalAspectRatio(1.0);
}

bool CSurfaceChartControl::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_pWindow) {
    if (event->type() == QEvent::Show) OnWindowShown();
    if (event->type() == QEvent::Hide) OnWindowHidden();
    // The surface never holds the keyboard, so it is never told it lost it: a drag ends when the
    // program's window is no longer the one in use.
    if (event->type() == QEvent::WindowDeactivate && m_pSink) m_pSink->OnChartCaptureLost();
  } else if (watched == m_pGraph) {
    const QEvent::Type type = event->type();
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) FocusAsAPressWould(m_pWindow);
    if (m_pSink && type == QEvent::Hide) m_pSink->OnChartCaptureLost();
  }
  return QObject::eventFilter(watched, event);
}
