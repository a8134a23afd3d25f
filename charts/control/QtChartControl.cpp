// The 2D chart control on Qt Charts: series, axes, markers, the cursor and printing.

#include "charts/control/ChartPrintPreview.h"
#include "charts/control/QtChartControl.h"

#include <QChart>
#include <QCategoryAxis>
#include <QChartView>
#include <QGraphicsLayout>
#include <QGraphicsLineItem>
#include <QLegendMarker>
#include <QLineSeries>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QRubberBand>
#include <QScatterSeries>
#include <QValueAxis>
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// The page the control lays a drawn chart out on before scaling it into the target.
// A drag shorter than this (pixels) is a click.
constexpr int kDragThreshold = 4;
// About this many labelled ticks along an axis.
constexpr double kTicksPerAxis = 5.0;

// A round tick interval (1, 2 or 5 times a power of ten) for a span of values.
double RoundTickInterval(double dSpan) {
  const double dRaw = dSpan / kTicksPerAxis;
  if (!(dRaw > 0.0) || !std::isfinite(dRaw)) return 1.0;
  const double dMagnitude = std::pow(10.0, std::floor(std::log10(dRaw)));
  const double dNormal = dRaw / dMagnitude;
  const double dFactor = dNormal < 1.5 ? 1.0 : dNormal < 3.0 ? 2.0 : dNormal < 7.0 ? 5.0 : 10.0;
  return dFactor * dMagnitude;
}

// What an axis's labels multiply its values by (volatilities held as fractions read in percent).
constexpr const char* kLabelScaleProperty = "labelScale";
double LabelScale(const QCategoryAxis* pAxis) {
  const QVariant scale = pAxis->property(kLabelScaleProperty);
  return scale.isValid() ? scale.toDouble() : 1.0;
}

// Ticks at round values, wherever the range ends; the interval is also the step of the labels.
void KeepRoundTicks(QValueAxis* pAxis) {
  pAxis->setTickType(QValueAxis::TicksDynamic);
  pAxis->setTickAnchor(0.0);
}

// The labels at the multiples of the interval in the axis' range, each worked out as a multiple:
// the axis' own labels add the interval up from the first tick, and in steps no binary fraction
// holds (0.1, 0.2) a walk up from -1 reaches zero only within rounding, which "%g" shows as
// "-5.55112e-17".
void LabelRoundTicks(QCategoryAxis* pAxis) {
  // Worked out in the labels' units, where the ticks are round; placed at the values they stand for.
  const double dScale = LabelScale(pAxis);
  const double dInterval = pAxis->tickInterval() * dScale;
  const double dFirst = std::ceil(pAxis->min() * dScale / dInterval - 1e-9);
  const double dLast = std::floor(pAxis->max() * dScale / dInterval + 1e-9);
  QStringList labels;
  QList<double> values;
  for (double dTick = dFirst; dTick <= dLast; ++dTick) {
    const double dLabel = dTick == 0.0 ? 0.0 : dTick * dInterval;  // not "-0"
    labels.append(QString::asprintf("%g", dLabel));
    values.append(dLabel / dScale);
  }
  // Replotting keeps the range: the labels it has stay, and so does the chart's layout.
  if (pAxis->startValue() == pAxis->min() && pAxis->categoriesLabels() == labels) return;
  for (const QString& label : pAxis->categoriesLabels()) pAxis->remove(label);
  pAxis->setStartValue(pAxis->min());
  for (qsizetype i = 0; i < labels.size(); ++i) pAxis->append(labels[i], values[i]);
}

// A new range with its round tick interval. The axis lays its ticks and labels out at once when its
// range changes, while a new interval only waits for the chart's next layout pass; a window painted
// before that pass shows what the range change laid out. So the interval for the new range comes
// first and the range last: laid out at once with the old interval, a range a thousand times wider
// would make a thousand times the ticks, and laid out with ticks counted, not spaced, it shows five
// labels at the range's ragged ends, too long for the axis. The chart is then laid out at once too,
// so that the axis is as wide as its new labels and does not cut them short.
void SetRoundRange(QChart* pChart, QCategoryAxis* pAxis, double dMinimum, double dMaximum) {
  const double dScale = LabelScale(pAxis);
  pAxis->setTickInterval(RoundTickInterval((dMaximum - dMinimum) * dScale) / dScale);
  pAxis->setRange(dMinimum, dMaximum);
  // As the axis took the range.
  pAxis->setTickInterval(RoundTickInterval((pAxis->max() - pAxis->min()) * dScale) / dScale);
  LabelRoundTicks(pAxis);
  if (QGraphicsLayout* pLayout = pChart->layout()) pLayout->activate();
}

struct SeriesEntry {
  int nClass;
  QXYSeries* pSeries;
  std::vector<ChartPoint> points;  // in the order added: point indexes are these
};

// What an axis shows when nobody zoomed or panned: the data (automatic) or a set range.
struct AxisSetting {
  bool bAutomatic = true;
  double dMinimum = 0.0;
  double dMaximum = 1.0;
};

class CQtChartControl;

// The view forwards its mouse input to the control.
class CChartControlView final : public QChartView {
 public:
  CChartControlView(QChart* pChart, QWidget* parent, CQtChartControl* pControl)
      : QChartView(pChart, parent), m_pControl(pControl) {
    setRenderHint(QPainter::Antialiasing);
    setRubberBand(QChartView::NoRubberBand);
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
  }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  CQtChartControl* m_pControl;
};

class CQtChartControl final : public IChartControl {
 public:
  explicit CQtChartControl(QWidget* parent);
  ~CQtChartControl() override { delete m_pView.data(); }

  QWidget* Widget() override { return m_pView; }
  QWidget* MouseWidget() override { return m_pView->viewport(); }
  void SetEvents(ChartControlEvents events) override { m_events = std::move(events); }

  int AddSeries(int nClass) override;
  int SeriesCount() const override { return static_cast<int>(m_series.size()); }
  void RemoveSeries(int nIndex) override;
  void SetSeriesTitle(int nSeries, const QString& title) override {
    if (SeriesEntry* p = Find(nSeries)) p->pSeries->setName(title);
  }
  void SetPointLabelsVisible(int nSeries, bool bVisible) override {
    if (SeriesEntry* p = Find(nSeries)) p->pSeries->setPointLabelsVisible(bVisible);
  }
  void SetShowInLegend(int nSeries, bool bShow) override;
  void ClearSeries(int nSeries) override;
  int AddPoint(int nSeries, double dX, double dY, const QString& label, const QColor& colour) override;
  void AddPoints(int nSeries, const std::vector<ChartPoint>& points) override;
  int PointCount(int nSeries) const override {
    const SeriesEntry* p = Find(nSeries);
    return p ? static_cast<int>(p->points.size()) : 0;
  }
  QColor SeriesColor(int nSeries) const override {
    const SeriesEntry* p = Find(nSeries);
    return p ? p->pSeries->color() : QColor();
  }
  void SetSeriesColor(int nSeries, const QColor& colour) override;
  void SetPointColor(int nSeries, int nPoint, const QColor& colour) override;
  QString PointLabel(int nSeries, int nPoint) const override;
  int PenWidth(int nSeries) const override {
    const SeriesEntry* p = Find(nSeries);
    return p ? p->pSeries->pen().width() : 0;
  }
  void SetPenWidth(int nSeries, int nWidth) override;
  void SetWhatIfPen(int nSeries) override;
  void SetLineFlag(int nSeries, int nFlag) override {
    if (SeriesEntry* p = Find(nSeries)) p->pSeries->setPointsVisible(nFlag == 1);
  }
  void SetPointStyle(int nSeries, int nStyle) override;

  void SetAxisAutomatic(EChartAxis eAxis, bool bAutomatic) override;
  void SetAxisRange(EChartAxis eAxis, double dMinimum, double dMaximum) override;
  double AxisMinimum(EChartAxis eAxis) const override { return Axis(eAxis)->min(); }
  double AxisMaximum(EChartAxis eAxis) const override { return Axis(eAxis)->max(); }
  // One end at a time: the other end moves along when it would be passed.
  void SetAxisMinimum(EChartAxis eAxis, double dMinimum) override {
    SetRoundRange(m_pChart, Axis(eAxis), dMinimum, std::max(dMinimum, Axis(eAxis)->max()));
    KeepShownRange(eAxis);
  }
  void SetAxisMaximum(EChartAxis eAxis, double dMaximum) override {
    SetRoundRange(m_pChart, Axis(eAxis), std::min(dMaximum, Axis(eAxis)->min()), dMaximum);
    KeepShownRange(eAxis);
  }
  void SetAxisTitle(EChartAxis eAxis, const QString& title) override { Axis(eAxis)->setTitleText(title); }
  void PutAxisLabelScale(EChartAxis eAxis, double dFactor) override;

  void SetHeaderFont(const QString& family, int nPointSize, bool bBold, const QColor& colour) override;
  void ClearHeaderLines() override {
    m_headerLines.clear();
    ShowHeader();
  }
  void AddHeaderLine(const QString& text) override {
    m_headerLines.push_back(text);
    ShowHeader();
  }

  void Zoom(double dPercent) override;
  void ResetZoom() override;
  void PrintPreview() override;
  void Draw(QPainter& painter, const QRect& target) override;

  void AddCursorTool() override;
  void SetCursorPosition(double dX, double dY) override;
  void SetCursorShown(bool bShown) override;

  // Mouse input of the view.
  bool Press(QMouseEvent* event);
  bool Move(QMouseEvent* event);
  bool Release(QMouseEvent* event);
  void DoubleClick() {
    if (m_events.doubleClicked) m_events.doubleClicked();
  }

 private:
  SeriesEntry* Find(int nSeries) {
    return nSeries >= 0 && nSeries < SeriesCount() ? &m_series[static_cast<std::size_t>(nSeries)] : nullptr;
  }
  const SeriesEntry* Find(int nSeries) const {
    return nSeries >= 0 && nSeries < SeriesCount() ? &m_series[static_cast<std::size_t>(nSeries)] : nullptr;
  }
  QCategoryAxis* Axis(EChartAxis eAxis) const { return eAxis == EChartAxis::Left ? m_pLeft : m_pBottom; }
  AxisSetting& Setting(EChartAxis eAxis) { return eAxis == EChartAxis::Left ? m_left : m_bottom; }
  // What the axis shows now becomes its set range.
  void KeepShownRange(EChartAxis eAxis) {
    Setting(eAxis) = AxisSetting{false, Axis(eAxis)->min(), Axis(eAxis)->max()};
  }
  // The series' points in the order it draws them, with their colours.
  void Redraw(SeriesEntry& entry);
  // The axes as their settings say, unless the user zoomed or panned.
  void ApplyAxes();
  void FitAxis(EChartAxis eAxis);
  void ShowHeader();
  void UpdateLegendColours();
  void PlaceCursor();
  // Moves both axes by a drag of (dx, dy) pixels.
  void Pan(QPointF delta);

  QChart* m_pChart;
  QPointer<CChartControlView> m_pView;
  QCategoryAxis* m_pLeft;
  QCategoryAxis* m_pBottom;
  std::vector<SeriesEntry> m_series;
  AxisSetting m_left;
  AxisSetting m_bottom;
  bool m_bZoomed = false;  // the user's zoom or pan holds the axes until reset
  std::vector<QString> m_headerLines;
  ChartControlEvents m_events;

  // Mouse state.
  Qt::MouseButton m_dragButton = Qt::NoButton;
  QPoint m_dragStart;
  QPoint m_dragLast;
  QRubberBand* m_pRubberBand = nullptr;

  // The cursor tool.
  bool m_bCursor = false;
  bool m_bCursorShown = false;
  double m_dCursorX = 0.0;
  double m_dCursorY = 0.0;
  QGraphicsLineItem* m_pCursorVertical = nullptr;
  QGraphicsLineItem* m_pCursorHorizontal = nullptr;
};

void CChartControlView::mousePressEvent(QMouseEvent* event) {
  if (!m_pControl->Press(event)) QChartView::mousePressEvent(event);
}
void CChartControlView::mouseMoveEvent(QMouseEvent* event) {
  if (!m_pControl->Move(event)) QChartView::mouseMoveEvent(event);
}
void CChartControlView::mouseReleaseEvent(QMouseEvent* event) {
  if (!m_pControl->Release(event)) QChartView::mouseReleaseEvent(event);
}
void CChartControlView::mouseDoubleClickEvent(QMouseEvent* event) {
  m_pControl->DoubleClick();
  event->accept();
}

CQtChartControl::CQtChartControl(QWidget* parent)
    : m_pChart(new QChart), m_pLeft(new QCategoryAxis), m_pBottom(new QCategoryAxis) {
  m_pView = new CChartControlView(m_pChart, parent, this);
  // The look every chart starts with: flat and white, the legend below the plot.
  m_pChart->setBackgroundBrush(Qt::white);
  m_pChart->setBackgroundRoundness(0);
  m_pChart->setDropShadowEnabled(false);
  m_pChart->setMargins(QMargins(12, 12, 12, 12));
  m_pChart->legend()->setAlignment(Qt::AlignBottom);
  m_pChart->legend()->setShowToolTips(true);
  m_pChart->legend()->setContentsMargins(0, 5, 0, 5);
  m_pChart->legend()->setMarkerShape(QLegend::MarkerShapeFromSeries);
  m_pChart->addAxis(m_pBottom, Qt::AlignBottom);
  m_pChart->addAxis(m_pLeft, Qt::AlignLeft);
  for (QCategoryAxis* pAxis : {m_pLeft, m_pBottom}) {
    KeepRoundTicks(pAxis);
    pAxis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    pAxis->setGridLineColor(QColor(0xE0, 0xE0, 0xE0));
  }
  QObject::connect(m_pChart, &QChart::plotAreaChanged, m_pView, [this] { PlaceCursor(); });
  ApplyAxes();
}

int CQtChartControl::AddSeries(int nClass) {
  QXYSeries* pSeries = nullptr;
  if (nClass == CHART_SERIES_LINE) {
    pSeries = new QLineSeries;
  } else if (nClass == CHART_SERIES_POINTS) {
    auto* pScatter = new QScatterSeries;
    pScatter->setMarkerSize(8.0);
    pScatter->setBorderColor(Qt::transparent);
    pSeries = pScatter;
  } else {
    return -1;
  }
  m_pChart->addSeries(pSeries);
  pSeries->attachAxis(m_pBottom);
  pSeries->attachAxis(m_pLeft);
  m_series.push_back(SeriesEntry{nClass, pSeries, {}});
  UpdateLegendColours();
  return SeriesCount() - 1;
}

void CQtChartControl::RemoveSeries(int nIndex) {
  SeriesEntry* p = Find(nIndex);
  if (p == nullptr) return;
  m_pChart->removeSeries(p->pSeries);
  delete p->pSeries;
  m_series.erase(m_series.begin() + nIndex);
  ApplyAxes();
}

void CQtChartControl::SetShowInLegend(int nSeries, bool bShow) {
  SeriesEntry* p = Find(nSeries);
  if (p == nullptr) return;
  for (QLegendMarker* pMarker : m_pChart->legend()->markers(p->pSeries)) pMarker->setVisible(bShow);
}

void CQtChartControl::ClearSeries(int nSeries) {
  SeriesEntry* p = Find(nSeries);
  if (p == nullptr) return;
  p->points.clear();
  Redraw(*p);
  ApplyAxes();
}

int CQtChartControl::AddPoint(int nSeries, double dX, double dY, const QString& label, const QColor& colour) {
  SeriesEntry* p = Find(nSeries);
  if (p == nullptr) return -1;
  p->points.push_back(ChartPoint{dX, dY, label, colour});
  const int nDrawn = p->pSeries->count();
  const bool bInOrder = nDrawn == 0 || p->nClass != CHART_SERIES_LINE || dX >= p->pSeries->at(nDrawn - 1).x();
  if (bInOrder && !colour.isValid()) {
    p->pSeries->append(dX, dY);
  } else {
    Redraw(*p);
  }
  ApplyAxes();
  return static_cast<int>(p->points.size()) - 1;
}

void CQtChartControl::AddPoints(int nSeries, const std::vector<ChartPoint>& points) {
  SeriesEntry* p = Find(nSeries);
  if (p == nullptr || points.empty()) return;
  p->points.insert(p->points.end(), points.begin(), points.end());
  Redraw(*p);
  ApplyAxes();
}

void CQtChartControl::SetSeriesColor(int nSeries, const QColor& colour) {
  SeriesEntry* p = Find(nSeries);
  if (p == nullptr) return;
  p->pSeries->setColor(colour);
  UpdateLegendColours();
}

void CQtChartControl::SetPointColor(int nSeries, int nPoint, const QColor& colour) {
  SeriesEntry* p = Find(nSeries);
  if (p == nullptr || nPoint < 0 || nPoint >= static_cast<int>(p->points.size())) return;
  p->points[static_cast<std::size_t>(nPoint)].colour = colour;
  Redraw(*p);
}

QString CQtChartControl::PointLabel(int nSeries, int nPoint) const {
  const SeriesEntry* p = Find(nSeries);
  if (p == nullptr || nPoint < 0 || nPoint >= static_cast<int>(p->points.size())) return {};
  return p->points[static_cast<std::size_t>(nPoint)].label;
}

void CQtChartControl::SetPenWidth(int nSeries, int nWidth) {
  SeriesEntry* p = Find(nSeries);
  if (p == nullptr) return;
  QPen pen = p->pSeries->pen();
  pen.setWidth(nWidth);
  p->pSeries->setPen(pen);
}

void CQtChartControl::SetWhatIfPen(int nSeries) {
  SeriesEntry* p = Find(nSeries);
  if (p == nullptr) return;
  QPen pen = p->pSeries->pen();
  pen.setStyle(Qt::DotLine);
  p->pSeries->setPen(pen);
}

void CQtChartControl::SetPointStyle(int nSeries, int nStyle) {
  SeriesEntry* p = Find(nSeries);
  auto* pScatter = p ? qobject_cast<QScatterSeries*>(p->pSeries) : nullptr;
  if (pScatter == nullptr) return;
  pScatter->setMarkerShape(nStyle == CHART_POINT_CIRCLE ? QScatterSeries::MarkerShapeCircle
                                                        : QScatterSeries::MarkerShapeRectangle);
}

void CQtChartControl::Redraw(SeriesEntry& entry) {
  std::vector<std::size_t> order(entry.points.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  if (entry.nClass == CHART_SERIES_LINE) {
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return entry.points[a].x < entry.points[b].x; });
  }
  QList<QPointF> drawn;
  drawn.reserve(static_cast<qsizetype>(order.size()));
  QHash<int, QHash<QXYSeries::PointConfiguration, QVariant>> colours;
  for (std::size_t i = 0; i < order.size(); ++i) {
    const ChartPoint& point = entry.points[order[i]];
    drawn.append(QPointF(point.x, point.y));
    if (point.colour.isValid()) colours[static_cast<int>(i)][QXYSeries::PointConfiguration::Color] = point.colour;
  }
  entry.pSeries->clearPointsConfiguration();
  entry.pSeries->replace(drawn);
  if (!colours.isEmpty()) entry.pSeries->setPointsConfiguration(colours);
}

void CQtChartControl::SetAxisAutomatic(EChartAxis eAxis, bool bAutomatic) {
  Setting(eAxis).bAutomatic = bAutomatic;
  ApplyAxes();
}

void CQtChartControl::PutAxisLabelScale(EChartAxis eAxis, double dFactor) {
  QCategoryAxis* pAxis = Axis(eAxis);
  if (!(dFactor > 0.0) || LabelScale(pAxis) == dFactor) return;
  pAxis->setProperty(kLabelScaleProperty, dFactor);
  SetRoundRange(m_pChart, pAxis, pAxis->min(), pAxis->max());
}

void CQtChartControl::SetAxisRange(EChartAxis eAxis, double dMinimum, double dMaximum) {
  AxisSetting& setting = Setting(eAxis);
  setting.bAutomatic = false;
  setting.dMinimum = dMinimum;
  setting.dMaximum = dMaximum;
  SetRoundRange(m_pChart, Axis(eAxis), dMinimum, dMaximum);
}

void CQtChartControl::ApplyAxes() {
  if (m_bZoomed) return;
  for (EChartAxis eAxis : {EChartAxis::Left, EChartAxis::Bottom}) {
    const AxisSetting& setting = Setting(eAxis);
    if (setting.bAutomatic) {
      FitAxis(eAxis);
    } else {
      SetRoundRange(m_pChart, Axis(eAxis), setting.dMinimum, setting.dMaximum);
    }
  }
  PlaceCursor();
}

void CQtChartControl::FitAxis(EChartAxis eAxis) {
  double dLow = std::numeric_limits<double>::infinity();
  double dHigh = -dLow;
  for (const SeriesEntry& entry : m_series) {
    for (const ChartPoint& point : entry.points) {
      const double dValue = eAxis == EChartAxis::Left ? point.y : point.x;
      dLow = std::min(dLow, dValue);
      dHigh = std::max(dHigh, dValue);
    }
  }
  if (dLow > dHigh) {
    dLow = 0.0;
    dHigh = 1.0;
  } else if (dLow == dHigh) {
    dLow -= 1.0;
    dHigh += 1.0;
  }
  SetRoundRange(m_pChart, Axis(eAxis), dLow, dHigh);
}

void CQtChartControl::SetHeaderFont(const QString& family, int nPointSize, bool bBold, const QColor& colour) {
  QFont font(family, nPointSize);
  font.setBold(bBold);
  m_pChart->setTitleFont(font);
  m_pChart->setTitleBrush(colour);
}

void CQtChartControl::ShowHeader() {
  QStringList lines;
  for (const QString& line : m_headerLines) lines.append(line.toHtmlEscaped());
  m_pChart->setTitle(lines.join(QStringLiteral("<br>")));
}

void CQtChartControl::UpdateLegendColours() {
  for (const SeriesEntry& entry : m_series) {
    for (QLegendMarker* pMarker : m_pChart->legend()->markers(entry.pSeries)) {
      pMarker->setLabelBrush(entry.pSeries->color());
    }
  }
}

void CQtChartControl::Zoom(double dPercent) {
  if (dPercent <= 0.0) return;
  m_bZoomed = true;
  for (EChartAxis eAxis : {EChartAxis::Left, EChartAxis::Bottom}) {
    QCategoryAxis* pAxis = Axis(eAxis);
    const double dCentre = (pAxis->min() + pAxis->max()) / 2.0;
    const double dHalf = (pAxis->max() - pAxis->min()) / 2.0 * 100.0 / dPercent;
    SetRoundRange(m_pChart, pAxis, dCentre - dHalf, dCentre + dHalf);
  }
  PlaceCursor();
}

void CQtChartControl::ResetZoom() {
  m_bZoomed = false;
  ApplyAxes();
}

void CQtChartControl::Pan(QPointF delta) {
  const QRectF area = m_pChart->plotArea();
  if (area.width() <= 0 || area.height() <= 0) return;
  m_bZoomed = true;
  const double dX = -delta.x() * (m_pBottom->max() - m_pBottom->min()) / area.width();
  const double dY = delta.y() * (m_pLeft->max() - m_pLeft->min()) / area.height();
  SetRoundRange(m_pChart, m_pBottom, m_pBottom->min() + dX, m_pBottom->max() + dX);
  SetRoundRange(m_pChart, m_pLeft, m_pLeft->min() + dY, m_pLeft->max() + dY);
  PlaceCursor();
}

void CQtChartControl::PrintPreview() {
  ShowChartPrintPreview(m_pView, [this](QPainter& painter, const QRect& target) { Draw(painter, target); });
}

void CQtChartControl::Draw(QPainter& painter, const QRect& target) {
  // Laid out on the page size, drawn scaled into the target, then laid out for the window again.
  const QSizeF shown = m_pChart->size();
  const QPointF at = m_pChart->pos();
  m_pChart->setGeometry(QRectF(0, 0, kChartPageSize, kChartPageSize));
  m_pView->scene()->render(&painter, QRectF(target), QRectF(0, 0, kChartPageSize, kChartPageSize));
  m_pChart->setGeometry(QRectF(at, shown));
}

void CQtChartControl::AddCursorTool() {
  if (m_bCursor) return;
  m_bCursor = true;
  QPen pen(QColor(0x40, 0x40, 0x40));
  pen.setStyle(Qt::DashLine);
  m_pCursorVertical = new QGraphicsLineItem(m_pChart);
  m_pCursorHorizontal = new QGraphicsLineItem(m_pChart);
  for (QGraphicsLineItem* pLine : {m_pCursorVertical, m_pCursorHorizontal}) {
    pLine->setPen(pen);
    pLine->setZValue(10);
  }
  PlaceCursor();
}

void CQtChartControl::SetCursorPosition(double dX, double dY) {
  m_dCursorX = dX;
  m_dCursorY = dY;
  PlaceCursor();
}

void CQtChartControl::SetCursorShown(bool bShown) {
  m_bCursorShown = bShown;
  PlaceCursor();
}

void CQtChartControl::PlaceCursor() {
  if (!m_bCursor) return;
  const QRectF area = m_pChart->plotArea();
  const QPointF at = m_pChart->mapToPosition(QPointF(m_dCursorX, m_dCursorY), m_series.empty() ? nullptr : m_series.front().pSeries);
  const bool bVisible = m_bCursorShown && area.contains(at);
  m_pCursorVertical->setLine(at.x(), area.top(), at.x(), area.bottom());
  m_pCursorHorizontal->setLine(area.left(), at.y(), area.right(), at.y());
  m_pCursorVertical->setVisible(bVisible);
  m_pCursorHorizontal->setVisible(bVisible);
}

bool CQtChartControl::Press(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton && event->button() != Qt::RightButton) return false;
  m_dragButton = event->button();
  m_dragStart = m_dragLast = event->position().toPoint();
  event->accept();
  return true;
}

bool CQtChartControl::Move(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  if (m_dragButton == Qt::RightButton) {
    Pan(at - m_dragLast);
  } else if (m_dragButton == Qt::LeftButton) {
    if (m_pRubberBand == nullptr) m_pRubberBand = new QRubberBand(QRubberBand::Rectangle, m_pView->viewport());
    m_pRubberBand->setGeometry(QRect(m_dragStart, at).normalized());
    m_pRubberBand->show();
  } else if (m_bCursor && m_pChart->plotArea().contains(at)) {
    const QPointF value = m_pChart->mapToValue(at, m_series.empty() ? nullptr : m_series.front().pSeries);
    SetCursorPosition(value.x(), value.y());
    if (m_events.cursorMoved) m_events.cursorMoved(at.x(), at.y(), value.x(), value.y());
  }
  m_dragLast = at;
  event->accept();
  return true;
}

bool CQtChartControl::Release(QMouseEvent* event) {
  if (event->button() != m_dragButton) return false;
  const QPoint at = event->position().toPoint();
  if (m_dragButton == Qt::LeftButton) {
    if (m_pRubberBand != nullptr) m_pRubberBand->hide();
    const QPoint drag = at - m_dragStart;
    if (drag.x() > kDragThreshold && drag.y() > kDragThreshold) {
      const QPointF low = m_pChart->mapToValue(QPointF(m_dragStart.x(), at.y()));
      const QPointF high = m_pChart->mapToValue(QPointF(at.x(), m_dragStart.y()));
      m_bZoomed = true;
      SetRoundRange(m_pChart, m_pBottom, low.x(), high.x());
      SetRoundRange(m_pChart, m_pLeft, low.y(), high.y());
      PlaceCursor();
    } else if (drag.x() < -kDragThreshold || drag.y() < -kDragThreshold) {
      ResetZoom();
    }
  }
  m_dragButton = Qt::NoButton;
  event->accept();
  return true;
}

}  // namespace

std::unique_ptr<IChartControl> MakeQtChartControl(QWidget* parent) {
  return std::make_unique<CQtChartControl>(parent);
}
