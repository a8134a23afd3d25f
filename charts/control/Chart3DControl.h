#pragma once
// IChart3DControl: the chart control of the 3D chart windows, which adds to the chart control the
// 3D view (rotation, elevation, zoom, offsets and the free-rotation switch), surface series
// (CHART_SERIES_SURFACE) with their points, colouring and drawing mode, and locked window updates.
// The left axis is the value axis, the bottom axis X and the depth axis Z.
//
// Every 3D-view value put is kept and read back as it was put (a rotation of 390 reads 390). Mouse
// presses, moves, releases and double clicks go to the mouse sink first; what the sink leaves is the
// control's own default processing.

#include <QColor>
#include <QPoint>
#include <functional>
#include <memory>

#include "charts/control/ChartControl.h"

struct Chart3DMouseEvent {
  enum Kind { Press, Move, Release, DoubleClick };
  Kind kind = Press;
  Qt::MouseButton button = Qt::NoButton;    // the button pressed or released
  Qt::MouseButtons buttons = Qt::NoButton;  // the buttons held
  Qt::KeyboardModifiers modifiers = Qt::NoModifier;
  QPoint pos;  // in the control window's coordinates
};

class IChart3DMouseSink {
 public:
  virtual ~IChart3DMouseSink() = default;
  // True when the sink acted; false leaves the event to the control's default processing.
  virtual bool OnChartMouse(const Chart3DMouseEvent& event) = 0;
  // The control window lost the mouse: a drag in progress ends.
  virtual void OnChartCaptureLost() = 0;
};

class IChart3DControl : public IChartControl {
 public:
  virtual void SetMouseSink(IChart3DMouseSink* sink) = 0;
  // True when the control can draw (nothing is applied to it before).
  virtual bool IsActive() = 0;

  // --- the 3D view ---
  virtual int GetRotation() = 0;
  virtual void PutRotation(int nDegrees) = 0;
  virtual int GetElevation() = 0;
  virtual void PutElevation(int nDegrees) = 0;
  virtual int GetZoom3D() = 0;
  virtual void PutZoom3D(int nZoom) = 0;
  virtual int GetHorizOffset() = 0;
  virtual void PutHorizOffset(int nOffset) = 0;
  virtual int GetVertOffset() = 0;
  virtual void PutVertOffset(int nOffset) = 0;
  virtual void PutFreeRotation(bool bOn) = 0;

  // --- surface series ---
  // Points with one z make one row of the surface, in the order they come; the new point's index,
  // or -1 without such a surface series.
  virtual int AddSurfacePoint(int nSeries, double dX, double dY, double dZ, const QString& label,
                              const QColor& colour) = 0;
  virtual void PutWireFrame(int nSeries, bool bOn) = 0;
  virtual void PutUseColorRange(int nSeries, bool bOn) = 0;
  virtual void PutUsePalette(int nSeries, bool bOn) = 0;
  virtual void PutRangeHighColor(int nSeries, const QColor& colour) = 0;
  virtual void PutRangeLowColor(int nSeries, const QColor& colour) = 0;
  virtual void PutPaletteSteps(int nSeries, int nSteps) = 0;
  // 0 pale, 1 strong.
  virtual void PutPaletteStyle(int nSeries, int nStyle) = 0;
  // The values the range's or palette's colours run over, low to high (the value bar's); each value
  // takes on the surface the colour it has there, wherever the value axis starts and ends. Until put,
  // or when low is not below high, the colours run over the value axis.
  virtual void PutColorValueRange(int nSeries, double dLow, double dHigh) = 0;

  // While locked, points are gathered and drawn at once when unlocked.
  virtual void LockWindowUpdates(bool bLock) = 0;
};

using Chart3DControlFactory = std::function<std::unique_ptr<IChart3DControl>(QWidget* parent)>;
