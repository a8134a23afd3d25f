#pragma once
// IChartControl: what the chart windows ask of the chart control they host, one typed call per
// operation. The hosts never reach the drawing library directly: the program uses the Qt Charts
// implementation (QtChartControl), tests a recording control that logs each call and answers reads
// from what was written.
//
// Series are addressed by index; removing one moves the later ones down by one. Colours are
// QColor; an invalid colour asks for the control's own choice. A series of a class the control
// cannot draw is not added (AddSeries answers -1).

#include <QColor>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "charts/control/ChartSeriesClasses.h"

class QPainter;
class QRect;
class QWidget;

// Point styles of a points series.
// The side of the square page a chart is laid out on when drawn or printed, in logical units.
inline constexpr int kChartPageSize = 800;

inline constexpr int CHART_POINT_RECTANGLE = 0;
inline constexpr int CHART_POINT_CIRCLE = 3;

// The axes by the control's own numbers: the 2D charts use the left (value) and bottom axes, the 3D
// charts also the depth axis.
enum class EChartAxis { Left = 1, Bottom = 4, Depth = 5 };

// One point of a series as it was added.
struct ChartPoint {
  double x;
  double y;
  QString label;
  QColor colour;
};

// What the control reports to the window that owns it.
struct ChartControlEvents {
  // The cursor tool moved: the pixel position in the control and the values under it.
  std::function<void(int nPixelX, int nPixelY, double dValueX, double dValueY)> cursorMoved;
  std::function<void()> doubleClicked;
};

class IChartControl {
 public:
  virtual ~IChartControl() = default;

  // The control's window, and the window that receives its mouse input (the same or a child).
  virtual QWidget* Widget() = 0;
  virtual QWidget* MouseWidget() = 0;
  virtual void SetEvents(ChartControlEvents events) = 0;

  // --- series ---
  // The new series' index, or -1 for a class the control does not draw.
  virtual int AddSeries(int nClass) = 0;
  virtual int SeriesCount() const = 0;
  virtual void RemoveSeries(int nIndex) = 0;
  virtual void SetSeriesTitle(int nSeries, const QString& title) = 0;
  // Point labels on the chart, and the series' entry in the legend.
  virtual void SetPointLabelsVisible(int nSeries, bool bVisible) = 0;
  virtual void SetShowInLegend(int nSeries, bool bShow) = 0;
  virtual void ClearSeries(int nSeries) = 0;
  // The new point's index, or -1 without such a series.
  virtual int AddPoint(int nSeries, double dX, double dY, const QString& label, const QColor& colour) = 0;
  // Many points at once, in order; the axes are fitted once after the last.
  virtual void AddPoints(int nSeries, const std::vector<ChartPoint>& points) {
    for (const ChartPoint& point : points) AddPoint(nSeries, point.x, point.y, point.label, point.colour);
  }
  virtual int PointCount(int nSeries) const = 0;
  virtual QColor SeriesColor(int nSeries) const = 0;
  virtual void SetSeriesColor(int nSeries, const QColor& colour) = 0;
  virtual void SetPointColor(int nSeries, int nPoint, const QColor& colour) = 0;
  // Empty for a point that does not exist.
  virtual QString PointLabel(int nSeries, int nPoint) const = 0;
  virtual int PenWidth(int nSeries) const = 0;
  virtual void SetPenWidth(int nSeries, int nWidth) = 0;
  // The dotted pen of a what-if curve.
  virtual void SetWhatIfPen(int nSeries) = 0;
  // The data source's line flag: 1 marks each point of the line, 0 draws the line alone.
  virtual void SetLineFlag(int nSeries, int nFlag) = 0;
  // CHART_POINT_RECTANGLE or CHART_POINT_CIRCLE, for a points series.
  virtual void SetPointStyle(int nSeries, int nStyle) = 0;

  // --- axes ---
  virtual void SetAxisAutomatic(EChartAxis eAxis, bool bAutomatic) = 0;
  virtual void SetAxisRange(EChartAxis eAxis, double dMinimum, double dMaximum) = 0;
  virtual double AxisMinimum(EChartAxis eAxis) const = 0;
  virtual double AxisMaximum(EChartAxis eAxis) const = 0;
  virtual void SetAxisMinimum(EChartAxis eAxis, double dMinimum) = 0;
  virtual void SetAxisMaximum(EChartAxis eAxis, double dMaximum) = 0;
  virtual void SetAxisTitle(EChartAxis eAxis, const QString& title) = 0;
  // The axis's labels show its values multiplied by factor (1 at first); the points keep their values.
  virtual void PutAxisLabelScale(EChartAxis eAxis, double dFactor) = 0;

  // --- header ---
  virtual void SetHeaderFont(const QString& family, int nPointSize, bool bBold, const QColor& colour) = 0;
  virtual void ClearHeaderLines() = 0;
  virtual void AddHeaderLine(const QString& text) = 0;

  // --- zoom, printing, drawing ---
  // Zooms in (above 100) or out (below 100) around the centre.
  virtual void Zoom(double dPercent) = 0;
  virtual void ResetZoom() = 0;
  virtual void PrintPreview() = 0;
  // Draws the chart as laid out on a kChartPageSize square page, scaled into target.
  virtual void Draw(QPainter& painter, const QRect& target) = 0;

  // --- the cursor tool ---
  virtual void AddCursorTool() = 0;
  virtual void SetCursorPosition(double dX, double dY) = 0;
  virtual void SetCursorShown(bool bShown) = 0;
};

// Makes the control that a chart window hosts, as a child of parent.
using ChartControlFactory = std::function<std::unique_ptr<IChartControl>(QWidget* parent)>;
