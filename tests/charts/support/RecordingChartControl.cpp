#include "tests/charts/support/RecordingChartControl.h"

#include <QMouseEvent>
#include <cstdio>

namespace {

std::string Text(const QString& text) { return text.toStdString(); }

std::string Number(double value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%g", value);
  return buffer;
}

std::string Colour(const QColor& colour) { return colour.isValid() ? Text(colour.name()) : "default"; }

std::string AxisName(EChartAxis eAxis) { return eAxis == EChartAxis::Left ? "left" : "bottom"; }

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

// The control's window: logs the presses and releases that reach it.
class RecordingWidget final : public QWidget {
 public:
  RecordingWidget(QWidget* parent, std::vector<std::string>* log) : QWidget(parent), m_pLog(log) {
    setMinimumSize(200, 150);
  }

 protected:
  void mousePressEvent(QMouseEvent* event) override { Log("press", event); }
  void mouseReleaseEvent(QMouseEvent* event) override { Log("release", event); }
  void mouseDoubleClickEvent(QMouseEvent* event) override { Log("double click", event); }

 private:
  void Log(const char* what, QMouseEvent* event) {
    if (m_pLog != nullptr) m_pLog->push_back(std::string("Mouse(") + what + ", " + ButtonName(event->button()) + ")");
  }
  std::vector<std::string>* m_pLog;
};

}  // namespace

RecordingChartControl::RecordingChartControl(QWidget* parent, std::vector<std::string>* log)
    : m_pLog(log), m_pWidget(new RecordingWidget(parent, log)) {}

RecordingChartControl::~RecordingChartControl() { delete m_pWidget.data(); }

ChartControlFactory RecordingChartControl::Factory(std::vector<std::string>* log, RecordingChartControl** ppMade) {
  return [log, ppMade](QWidget* parent) {
    auto pControl = std::make_unique<RecordingChartControl>(parent, log);
    if (ppMade != nullptr) *ppMade = pControl.get();
    return pControl;
  };
}

void RecordingChartControl::Log(const std::string& line) const {
  if (m_pLog != nullptr) m_pLog->push_back(line);
}

RecordedSeries* RecordingChartControl::Find(int nSeries) {
  return nSeries >= 0 && nSeries < SeriesCount() ? &m_series[static_cast<std::size_t>(nSeries)] : nullptr;
}

const RecordedSeries* RecordingChartControl::Find(int nSeries) const {
  return nSeries >= 0 && nSeries < SeriesCount() ? &m_series[static_cast<std::size_t>(nSeries)] : nullptr;
}

void RecordingChartControl::SetEvents(ChartControlEvents events) {
  Log("SetEvents");
  m_events = std::move(events);
}

int RecordingChartControl::AddSeries(int nClass) {
  Log("AddSeries(" + std::to_string(nClass) + ")");
  if (nClass != CHART_SERIES_LINE && nClass != CHART_SERIES_POINTS) return -1;
  RecordedSeries series;
  series.nClass = nClass;
  m_series.push_back(series);
  return SeriesCount() - 1;
}

int RecordingChartControl::SeriesCount() const { return static_cast<int>(m_series.size()); }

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

void RecordingChartControl::ClearSeries(int nSeries) {
  Log("ClearSeries(" + std::to_string(nSeries) + ")");
  if (RecordedSeries* p = Find(nSeries)) p->points.clear();
}

int RecordingChartControl::AddPoint(int nSeries, double dX, double dY, const QString& label, const QColor& colour) {
  Log("AddPoint(" + std::to_string(nSeries) + ", " + Number(dX) + ", " + Number(dY) + ", " + Text(label) + ", " +
      Colour(colour) + ")");
  RecordedSeries* p = Find(nSeries);
  if (p == nullptr) return -1;
  p->points.push_back(RecordedChartPoint{dX, dY, label, colour});
  return static_cast<int>(p->points.size()) - 1;
}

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

void RecordingChartControl::SetAxisAutomatic(EChartAxis eAxis, bool bAutomatic) {
  Log("SetAxisAutomatic(" + AxisName(eAxis) + ", " + std::to_string(bAutomatic) + ")");
  MutableAxis(eAxis).bAutomatic = bAutomatic;
}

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

void RecordingChartControl::Zoom(double dPercent) { Log("Zoom(" + Number(dPercent) + ")"); }
void RecordingChartControl::ResetZoom() { Log("ResetZoom"); }
void RecordingChartControl::PrintPreview() { Log("PrintPreview"); }

void RecordingChartControl::Draw(QPainter&, const QRect& target) {
  Log("Draw(" + std::to_string(target.x()) + ", " + std::to_string(target.y()) + ", " + std::to_string(target.width()) +
      ", " + std::to_string(target.height()) + ")");
}

void RecordingChartControl::AddCursorTool() { Log("AddCursorTool"); }

void RecordingChartControl::SetCursorPosition(double dX, double dY) {
  Log("SetCursorPosition(" + Number(dX) + ", " + Number(dY) + ")");
}

void RecordingChartControl::SetCursorShown(bool bShown) { Log("SetCursorShown(" + std::to_string(bShown) + ")"); }

void RecordingChartControl::FireCursorMoved(int nPixelX, int nPixelY, double dValueX, double dValueY) {
  if (m_events.cursorMoved) m_events.cursorMoved(nPixelX, nPixelY, dValueX, dValueY);
}

void RecordingChartControl::FireDoubleClick() {
  if (m_events.doubleClicked) m_events.doubleClicked();
}
