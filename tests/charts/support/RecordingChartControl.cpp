/*
 * A test double for the 2D and 3D chart controls. Each call a chart makes is appended to a log the
 * test owns, as a readable line such as "AddPoint(0, 100, 2.5, XYZ, default)". The series, points,
 * axes and 3D settings it sets are kept so the test can read them back. A call is logged before
 * its arguments are checked, so the log also shows calls on series that do not exist. Its window,
 * a RecordingWidget, either logs mouse presses and releases or hands them to the 3D mouse sink the
 * control holds in m_pSink; FireCursorMoved and FireDoubleClick raise the events the chart
 * registered through SetEvents.
 */
#include "tests/charts/support/RecordingChartControl.h"

#include <QMouseEvent>
#include <functional>

#include "charts/control/Chart3DMouse.h"
#include <cstdio>

namespace {

std::string Text(const QString& text) { return text.toStdString(); }

// %g keeps six significant digits and drops trailing zeros, so 100.0 logs as "100", 0.25 as "0.25"
// and 1234567 as "1.23457e+06"; log expectations must be written in that form.
std::string Number(double value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%g", value);
  return buffer;
}

// An invalid QColor logs as "default", any other as its #rrggbb name, e.g. pure red as "#ff0000".
std::string Colour(const QColor& colour) { return colour.isValid() ? Text(colour.name()) : "default"; }

// Every axis other than Left and Depth logs as "bottom".
std::string AxisName(EChartAxis eAxis) {
  return eAxis == EChartAxis::Left ? "left" : eAxis == EChartAxis::Depth ? "depth" : "bottom";
}

// Only the left and right buttons are told apart; a middle or extra button logs as "other".
std::string ButtonName(Qt::MouseButton button) {
  switch (button) {
    case Qt::LeftButton:
      return "left";
    case Qt::RightButton:
      return "right";
    default:
      return "other";
  }
}

// The control's window: logs the presses and releases that reach it. With a mouse sink (a 3D
// chart's) it hands presses, moves, releases and double clicks to the sink first and logs only what
// the sink leaves to default processing; losing the focus or being hidden loses the mouse.
class RecordingWidget final : public QWidget {
 public:
  // A null log means nothing is logged. The sink function is asked again at each event, so a sink
  // set or cleared after construction takes effect at once.
  RecordingWidget(QWidget* parent, std::vector<std::string>* log, std::function<IChart3DMouseSink*()> sink)
      : QWidget(parent), m_pLog(log), m_sink(std::move(sink)) {
    setMinimumSize(200, 150);
  }

 protected:
  void mousePressEvent(QMouseEvent* event) override { Handle(Chart3DMouseEvent::Press, "press", event); }
  void mouseReleaseEvent(QMouseEvent* event) override { Handle(Chart3DMouseEvent::Release, "release", event); }
  void mouseDoubleClickEvent(QMouseEvent* event) override {
    Handle(Chart3DMouseEvent::DoubleClick, "double click", event);
  }
  // Moves are never logged: without a sink they are dropped, and with one they go to it whatever
  // it answers.
  void mouseMoveEvent(QMouseEvent* event) override {
    if (IChart3DMouseSink* sink = m_sink())
      DeliverChartMouse(sink, ToChartMouseEvent(Chart3DMouseEvent::Move, *event, event->position().toPoint()));
  }
  // Losing the focus or being hidden tells the sink its capture is lost, so the sink can end a
  // drag whose release will not reach this window.
  void focusOutEvent(QFocusEvent* event) override {
    LoseMouse();
    QWidget::focusOutEvent(event);
  }
  void hideEvent(QHideEvent* event) override {
    LoseMouse();
    QWidget::hideEvent(event);
  }

 private:
  // Without a sink the event logs as e.g. "Mouse(press, left)". With one it logs as
  // "Default(press, left)" only when DeliverChartMouse answers false, and nothing is logged when
  // the sink took the event.
  void Handle(Chart3DMouseEvent::Kind kind, const char* what, QMouseEvent* event) {
    IChart3DMouseSink* sink = m_sink();
    if (sink == nullptr) return Log("Mouse(", what, event);
    if (!DeliverChartMouse(sink, ToChartMouseEvent(kind, *event, event->position().toPoint())))
      Log("Default(", what, event);
  }
  void LoseMouse() {
    if (IChart3DMouseSink* sink = m_sink()) sink->OnChartCaptureLost();
  }
  void Log(const char* head, const char* what, QMouseEvent* event) {
    if (m_pLog != nullptr) m_pLog->push_back(std::string(head) + what + ", " + ButtonName(event->button()) + ")");
  }
  std::vector<std::string>* m_pLog;
  std::function<IChart3DMouseSink*()> m_sink;
};

}  // namespace

// bSurfaces picks which series classes AddSeries accepts: surfaces for a 3D control, lines and
// points for a 2D one. The widget reads m_pSink through a lambda that captures this.
RecordingChartControl::RecordingChartControl(QWidget* parent, std::vector<std::string>* log, bool bSurfaces)
    : m_pLog(log), m_pWidget(new RecordingWidget(parent, log, [this] { return m_pSink; })), m_bSurfaces(bSurfaces) {}

// The widget is deleted with the control rather than left to its parent, because its sink lambda
// holds this and would dangle once the control is gone.
RecordingChartControl::~RecordingChartControl() { delete m_pWidget.data(); }

// Each control made is handed to the caller, who owns it. When ppMade is given, *ppMade gets a raw
// pointer that stays valid only while the caller keeps that control, and it is overwritten by each
// control the factory makes.
ChartControlFactory RecordingChartControl::Factory(std::vector<std::string>* log, RecordingChartControl** ppMade) {
  return [log, ppMade](QWidget* parent) {
    auto pControl = std::make_unique<RecordingChartControl>(parent, log);
    if (ppMade != nullptr) *ppMade = pControl.get();
    return pControl;
  };
}

// Same as Factory, but the control takes only surface series, for 3D chart windows.
Chart3DControlFactory RecordingChartControl::Factory3D(std::vector<std::string>* log, RecordingChartControl** ppMade) {
  return [log, ppMade](QWidget* parent) {
    auto pControl = std::make_unique<RecordingChartControl>(parent, log, true);
    if (ppMade != nullptr) *ppMade = pControl.get();
    return pControl;
  };
}

void RecordingChartControl::Log(const std::string& line) const {
  if (m_pLog != nullptr) m_pLog->push_back(line);
}

// A lookup with bounds checks: a negative or too large index gives null, which every setter treats
// as a call to ignore after logging it.
RecordedSeries* RecordingChartControl::Find(int nSeries) {
  return nSeries >= 0 && nSeries < SeriesCount() ? &m_series[static_cast<std::size_t>(nSeries)] : nullptr;
}

const RecordedSeries* RecordingChartControl::Find(int nSeries) const {
  return nSeries >= 0 && nSeries < SeriesCount() ? &m_series[static_cast<std::size_t>(nSeries)] : nullptr;
}

// Only the callbacks are kept; the log records that they were set, not what they do.
void RecordingChartControl::SetEvents(ChartControlEvents events) {
  Log("SetEvents");
  m_events = std::move(events);
}

// A class this control does not draw gets -1 and no entry, though the call is still logged: in a
// 2D control AddSeries(CHART_SERIES_SURFACE) returns -1, and in a 3D one a line series does. An
// accepted series gets the next index, e.g. 2 after two accepted series.
int RecordingChartControl::AddSeries(int nClass) {
  Log("AddSeries(" + std::to_string(nClass) + ")");
  const bool drawn = m_bSurfaces ? nClass == CHART_SERIES_SURFACE
                                 : nClass == CHART_SERIES_LINE || nClass == CHART_SERIES_POINTS;
  if (!drawn) return -1;
  RecordedSeries series;
  series.nClass = nClass;
  m_series.push_back(series);
  return SeriesCount() - 1;
}

int RecordingChartControl::SeriesCount() const { return static_cast<int>(m_series.size()); }

// Erasing shifts the later series down: removing series 0 of three makes the old series 1 index 0,
// and later calls must use the new indices.
void RecordingChartControl::RemoveSeries(int nIndex) {
  Log("RemoveSeries(" + std::to_string(nIndex) + ")");
  if (Find(nIndex) != nullptr) m_series.erase(m_series.begin() + nIndex);
}

void RecordingChartControl::SetSeriesTitle(int nSeries, const QString& title) {
  Log("SetSeriesTitle(" + std::to_string(nSeries) + ", " + Text(title) + ")");
  if (RecordedSeries* p = Find(nSeries)) p->title = title;
}

void RecordingChartControl::SetPointLabelsVisible(int nSeries, bool bVisible) {
  Log("SetPointLabelsVisible(" + std::to_string(nSeries) + ", " + std::to_string(bVisible) + ")");
  if (RecordedSeries* p = Find(nSeries)) p->bPointLabels = bVisible;
}

void RecordingChartControl::SetShowInLegend(int nSeries, bool bShow) {
  Log("SetShowInLegend(" + std::to_string(nSeries) + ", " + std::to_string(bShow) + ")");
  if (RecordedSeries* p = Find(nSeries)) p->bInLegend = bShow;
}

// Only the points go; the series keeps its index, title, colour and other settings.
void RecordingChartControl::ClearSeries(int nSeries) {
  Log("ClearSeries(" + std::to_string(nSeries) + ")");
  if (RecordedSeries* p = Find(nSeries)) {
    p->points.clear();
    p->surfacePoints.clear();  // a surface loses its points too, as the 3D control's does
  }
}

// Returns the new point's index within the series, e.g. 0 for the first point after a ClearSeries.
// The call is logged even when the series is unknown and -1 comes back.
int RecordingChartControl::AddPoint(int nSeries, double dX, double dY, const QString& label, const QColor& colour) {
  Log("AddPoint(" + std::to_string(nSeries) + ", " + Number(dX) + ", " + Number(dY) + ", " + Text(label) + ", " +
      Colour(colour) + ")");
  RecordedSeries* p = Find(nSeries);
  if (p == nullptr) return -1;
  p->points.push_back(ChartPoint{dX, dY, label, colour});
  return static_cast<int>(p->points.size()) - 1;
}

// Counts only 2D points; points added by AddSurfacePoint are not counted here.
int RecordingChartControl::PointCount(int nSeries) const {
  const RecordedSeries* p = Find(nSeries);
  return p ? static_cast<int>(p->points.size()) : 0;
}

QColor RecordingChartControl::SeriesColor(int nSeries) const {
  const RecordedSeries* p = Find(nSeries);
  return p ? p->colour : QColor();
}

void RecordingChartControl::SetSeriesColor(int nSeries, const QColor& colour) {
  Log("SetSeriesColor(" + std::to_string(nSeries) + ", " + Colour(colour) + ")");
  if (RecordedSeries* p = Find(nSeries)) p->colour = colour;
}

// A point index outside the series is logged and otherwise ignored.
void RecordingChartControl::SetPointColor(int nSeries, int nPoint, const QColor& colour) {
  Log("SetPointColor(" + std::to_string(nSeries) + ", " + std::to_string(nPoint) + ", " + Colour(colour) + ")");
  RecordedSeries* p = Find(nSeries);
  if (p != nullptr && nPoint >= 0 && nPoint < static_cast<int>(p->points.size())) {
    p->points[static_cast<std::size_t>(nPoint)].colour = colour;
  }
}

QString RecordingChartControl::PointLabel(int nSeries, int nPoint) const {
  const RecordedSeries* p = Find(nSeries);
  if (p == nullptr || nPoint < 0 || nPoint >= static_cast<int>(p->points.size())) return {};
  return p->points[static_cast<std::size_t>(nPoint)].label;
}

int RecordingChartControl::PenWidth(int nSeries) const {
  const RecordedSeries* p = Find(nSeries);
  return p ? p->nPenWidth : 0;
}

void RecordingChartControl::SetPenWidth(int nSeries, int nWidth) {
  Log("SetPenWidth(" + std::to_string(nSeries) + ", " + std::to_string(nWidth) + ")");
  if (RecordedSeries* p = Find(nSeries)) p->nPenWidth = nWidth;
}

// Only sets a flag; nothing here clears it short of removing the series.
void RecordingChartControl::SetWhatIfPen(int nSeries) {
  Log("SetWhatIfPen(" + std::to_string(nSeries) + ")");
  if (RecordedSeries* p = Find(nSeries)) p->bWhatIfPen = true;
}

void RecordingChartControl::SetLineFlag(int nSeries, int nFlag) {
  Log("SetLineFlag(" + std::to_string(nSeries) + ", " + std::to_string(nFlag) + ")");
  if (RecordedSeries* p = Find(nSeries)) p->nLineFlag = nFlag;
}

void RecordingChartControl::SetPointStyle(int nSeries, int nStyle) {
  Log("SetPointStyle(" + std::to_string(nSeries) + ", " + std::to_string(nStyle) + ")");
  if (RecordedSeries* p = Find(nSeries)) p->nPointStyle = nStyle;
}

// Changes the flag alone; the recorded minimum and maximum stay as they were.
void RecordingChartControl::SetAxisAutomatic(EChartAxis eAxis, bool bAutomatic) {
  Log("SetAxisAutomatic(" + AxisName(eAxis) + ", " + std::to_string(bAutomatic) + ")");
  MutableAxis(eAxis).bAutomatic = bAutomatic;
}

// Setting a range turns the axis's automatic scaling off, as SetAxisMinimum and SetAxisMaximum
// also do.
void RecordingChartControl::SetAxisRange(EChartAxis eAxis, double dMinimum, double dMaximum) {
  Log("SetAxisRange(" + AxisName(eAxis) + ", " + Number(dMinimum) + ", " + Number(dMaximum) + ")");
  RecordedAxis& axis = MutableAxis(eAxis);
  axis.bAutomatic = false;
  axis.dMinimum = dMinimum;
  axis.dMaximum = dMaximum;
}

double RecordingChartControl::AxisMinimum(EChartAxis eAxis) const { return Axis(eAxis).dMinimum; }
double RecordingChartControl::AxisMaximum(EChartAxis eAxis) const { return Axis(eAxis).dMaximum; }

void RecordingChartControl::SetAxisMinimum(EChartAxis eAxis, double dMinimum) {
  Log("SetAxisMinimum(" + AxisName(eAxis) + ", " + Number(dMinimum) + ")");
  MutableAxis(eAxis).bAutomatic = false;
  MutableAxis(eAxis).dMinimum = dMinimum;
}

void RecordingChartControl::SetAxisMaximum(EChartAxis eAxis, double dMaximum) {
  Log("SetAxisMaximum(" + AxisName(eAxis) + ", " + Number(dMaximum) + ")");
  MutableAxis(eAxis).bAutomatic = false;
  MutableAxis(eAxis).dMaximum = dMaximum;
}

void RecordingChartControl::SetAxisTitle(EChartAxis eAxis, const QString& title) {
  Log("SetAxisTitle(" + AxisName(eAxis) + ", " + Text(title) + ")");
  MutableAxis(eAxis).title = title;
}

void RecordingChartControl::PutAxisLabelScale(EChartAxis eAxis, double dFactor) {
  Log("PutAxisLabelScale(" + AxisName(eAxis) + ", " + Number(dFactor) + ")");
  MutableAxis(eAxis).dLabelScale = dFactor;
}

// The font is logged but not kept; only the header lines can be read back.
void RecordingChartControl::SetHeaderFont(const QString& family, int nPointSize, bool bBold, const QColor& colour) {
  Log("SetHeaderFont(" + Text(family) + ", " + std::to_string(nPointSize) + ", " + std::to_string(bBold) + ", " +
      Colour(colour) + ")");
}

void RecordingChartControl::ClearHeaderLines() {
  Log("ClearHeaderLines");
  m_headerLines.clear();
}

void RecordingChartControl::AddHeaderLine(const QString& text) {
  Log("AddHeaderLine(" + Text(text) + ")");
  m_headerLines.push_back(text);
}

// These only log, so a test can check zooming and print preview through the log alone.
void RecordingChartControl::Zoom(double dPercent) { Log("Zoom(" + Number(dPercent) + ")"); }
void RecordingChartControl::ResetZoom() { Log("ResetZoom"); }
void RecordingChartControl::PrintPreview() { Log("PrintPreview"); }

// Logs the target as x, y, width, height, e.g. "Draw(0, 0, 640, 480)"; nothing is painted.
void RecordingChartControl::Draw(QPainter&, const QRect& target) {
  Log("Draw(" + std::to_string(target.x()) + ", " + std::to_string(target.y()) + ", " + std::to_string(target.width()) +
      ", " + std::to_string(target.height()) + ")");
}

void RecordingChartControl::AddCursorTool() { Log("AddCursorTool"); }

void RecordingChartControl::SetCursorPosition(double dX, double dY) {
  Log("SetCursorPosition(" + Number(dX) + ", " + Number(dY) + ")");
}

void RecordingChartControl::SetCursorShown(bool bShown) { Log("SetCursorShown(" + std::to_string(bShown) + ")"); }

// Raises the cursor callback the chart registered through SetEvents, as a user moving the cursor
// would. Without a callback it does nothing, and it is never logged.
void RecordingChartControl::FireCursorMoved(int nPixelX, int nPixelY, double dValueX, double dValueY) {
  if (m_events.cursorMoved) m_events.cursorMoved(nPixelX, nPixelY, dValueX, dValueY);
}

void RecordingChartControl::FireDoubleClick() {
  if (m_events.doubleClicked) m_events.doubleClicked();
}

// The 3D view settings are kept as given, with no range checks, for the test to read back.
void RecordingChartControl::PutRotation(int nDegrees) {
  Log("PutRotation(" + std::to_string(nDegrees) + ")");
  m_nRotation = nDegrees;
}

void RecordingChartControl::PutElevation(int nDegrees) {
  Log("PutElevation(" + std::to_string(nDegrees) + ")");
  m_nElevation = nDegrees;
}

void RecordingChartControl::PutZoom3D(int nZoom) {
  Log("PutZoom3D(" + std::to_string(nZoom) + ")");
  m_nZoom3D = nZoom;
}

void RecordingChartControl::PutHorizOffset(int nOffset) {
  Log("PutHorizOffset(" + std::to_string(nOffset) + ")");
  m_nHorizOffset = nOffset;
}

void RecordingChartControl::PutVertOffset(int nOffset) {
  Log("PutVertOffset(" + std::to_string(nOffset) + ")");
  m_nVertOffset = nOffset;
}

// std::to_string of a bool gives 1 or 0, so this logs e.g. "PutFreeRotation(1)".
void RecordingChartControl::PutFreeRotation(bool bOn) {
  Log("PutFreeRotation(" + std::to_string(bOn) + ")");
  m_bFreeRotation = bOn;
}

// Only a surface series takes surface points; a 2D control never holds one, so there this always
// returns -1. The label is kept, but the colour is only logged.
int RecordingChartControl::AddSurfacePoint(int nSeries, double dX, double dY, double dZ, const QString& label,
                                           const QColor& colour) {
  Log("AddSurfacePoint(" + std::to_string(nSeries) + ", " + Number(dX) + ", " + Number(dY) + ", " + Number(dZ) +
      ", " + Text(label) + ", " + Colour(colour) + ")");
  RecordedSeries* series = Find(nSeries);
  if (series == nullptr || series->nClass != CHART_SERIES_SURFACE) return -1;
  series->surfacePoints.push_back({dX, dY, dZ, label});
  return static_cast<int>(series->surfacePoints.size()) - 1;
}

void RecordingChartControl::PutWireFrame(int nSeries, bool bOn) {
  Log("PutWireFrame(" + std::to_string(nSeries) + ", " + std::to_string(bOn) + ")");
  if (RecordedSeries* series = Find(nSeries)) series->bWireFrame = bOn;
}

void RecordingChartControl::PutUseColorRange(int nSeries, bool bOn) {
  Log("PutUseColorRange(" + std::to_string(nSeries) + ", " + std::to_string(bOn) + ")");
  if (RecordedSeries* series = Find(nSeries)) series->bUseColorRange = bOn;
}

void RecordingChartControl::PutUsePalette(int nSeries, bool bOn) {
  Log("PutUsePalette(" + std::to_string(nSeries) + ", " + std::to_string(bOn) + ")");
  if (RecordedSeries* series = Find(nSeries)) series->bUsePalette = bOn;
}

void RecordingChartControl::PutRangeHighColor(int nSeries, const QColor& colour) {
  Log("PutRangeHighColor(" + std::to_string(nSeries) + ", " + Colour(colour) + ")");
  if (RecordedSeries* series = Find(nSeries)) series->rangeHigh = colour;
}

void RecordingChartControl::PutRangeLowColor(int nSeries, const QColor& colour) {
  Log("PutRangeLowColor(" + std::to_string(nSeries) + ", " + Colour(colour) + ")");
  if (RecordedSeries* series = Find(nSeries)) series->rangeLow = colour;
}

void RecordingChartControl::PutPaletteSteps(int nSeries, int nSteps) {
  Log("PutPaletteSteps(" + std::to_string(nSeries) + ", " + std::to_string(nSteps) + ")");
  if (RecordedSeries* series = Find(nSeries)) series->nPaletteSteps = nSteps;
}

void RecordingChartControl::PutPaletteStyle(int nSeries, int nStyle) {
  Log("PutPaletteStyle(" + std::to_string(nSeries) + ", " + std::to_string(nStyle) + ")");
  if (RecordedSeries* series = Find(nSeries)) series->nPaletteStyle = nStyle;
}

// Low and high are stored as given, with no check that low is below high.
void RecordingChartControl::PutColorValueRange(int nSeries, double dLow, double dHigh) {
  Log("PutColorValueRange(" + std::to_string(nSeries) + ", " + Number(dLow) + ", " + Number(dHigh) + ")");
  if (RecordedSeries* series = Find(nSeries)) {
    series->dColourLow = dLow;
    series->dColourHigh = dHigh;
  }
}

// Only logged; nothing is locked.
void RecordingChartControl::LockWindowUpdates(bool bLock) { Log("LockWindowUpdates(" + std::to_string(bLock) + ")"); }
