/*
 * Records every chart call so tests can check it. Each series is one RecordedSeries in m_series.
 * Its 2D and 3D settings sit side by side, with AddPoint and AddSurfacePoint values kept in
 * separate vectors. The axes are three RecordedAxis fields, and Axis and MutableAxis pick among
 * them with the same mapping, so reads and writes always meet in one record. The 3D view state is
 * stored as plain ints, and each Get accessor returns its field directly. Tests drive the control
 * from outside through SetActive and the Fire methods.
 */
#pragma once
// A chart control for tests: every call is logged as one line of text, reads answer what was
// written, and its window logs the mouse presses and releases that reach it. Tests fire the
// control's events themselves. Made for a 3D chart it draws surface series only (as the 3D control
// does) and hands its window's mouse events to the mouse sink, logging what the sink leaves to
// default processing.

#include <QPointer>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "charts/control/Chart3DControl.h"

// One point given to AddSurfacePoint: its three coordinates and its label.
struct RecordedSurfacePoint {
  double x, y, z;
  QString label;
};

// Everything written to one series. nClass is the value AddSeries received. A 2D series and a
// surface series share this record, so the fields of the other kind keep their defaults.
struct RecordedSeries {
  int nClass = 0;
  std::vector<RecordedSurfacePoint> surfacePoints;
  bool bWireFrame = false;
  bool bUseColorRange = false;
  bool bUsePalette = false;
  QColor rangeHigh;
  QColor rangeLow;
  int nPaletteSteps = 0;
  int nPaletteStyle = 0;
  double dColourLow = 0.0;
  double dColourHigh = 0.0;
  QString title;
  // Labels and legend entries start shown, and the pen starts one pixel wide; these are the values
  // a new record holds before any setter runs.
  bool bPointLabels = true;
  bool bInLegend = true;
  // Points added through AddPoint, kept apart from surfacePoints.
  std::vector<ChartPoint> points;
  QColor colour;
  int nPenWidth = 1;
  bool bWhatIfPen = false;
  int nLineFlag = 0;
  int nPointStyle = 0;
};

// The state written to one axis. bAutomatic starts true and dLabelScale starts at 1, so a new
// record reports an automatic, unscaled axis.
struct RecordedAxis {
  bool bAutomatic = true;
  double dMinimum = 0.0;
  double dMaximum = 0.0;
  QString title;
  double dLabelScale = 1.0;
};

// Implements the full 3D interface so that one class can serve both the 2D and the 3D factories.
// bSurfaces marks which of the two a given instance was made for.
class RecordingChartControl final : public IChart3DControl {
 public:
  // The control's window is made a child of parent; log may be null. bSurfaces: a 3D chart's control.
  RecordingChartControl(QWidget* parent, std::vector<std::string>* log, bool bSurfaces = false);
  ~RecordingChartControl() override;

  // A factory whose controls log into log (which must outlive them) and are published in *ppMade.
  static ChartControlFactory Factory(std::vector<std::string>* log, RecordingChartControl** ppMade = nullptr);
  // The same for 3D chart windows.
  static Chart3DControlFactory Factory3D(std::vector<std::string>* log, RecordingChartControl** ppMade = nullptr);

  // Both the drawing widget and the mouse target are the same window. Through the QPointer, either
  // one reads null once that window has been destroyed.
  QWidget* Widget() override { return m_pWidget; }
  QWidget* MouseWidget() override { return m_pWidget; }
  void SetEvents(ChartControlEvents events) override;

  int AddSeries(int nClass) override;
  int SeriesCount() const override;
  void RemoveSeries(int nIndex) override;
  void SetSeriesTitle(int nSeries, const QString& title) override;
  void SetPointLabelsVisible(int nSeries, bool bVisible) override;
  void SetShowInLegend(int nSeries, bool bShow) override;
  void ClearSeries(int nSeries) override;
  int AddPoint(int nSeries, double dX, double dY, const QString& label, const QColor& colour) override;
  int PointCount(int nSeries) const override;
  QColor SeriesColor(int nSeries) const override;
  void SetSeriesColor(int nSeries, const QColor& colour) override;
  void SetPointColor(int nSeries, int nPoint, const QColor& colour) override;
  QString PointLabel(int nSeries, int nPoint) const override;
  int PenWidth(int nSeries) const override;
  void SetPenWidth(int nSeries, int nWidth) override;
  void SetWhatIfPen(int nSeries) override;
  void SetLineFlag(int nSeries, int nFlag) override;
  void SetPointStyle(int nSeries, int nStyle) override;

  void SetAxisAutomatic(EChartAxis eAxis, bool bAutomatic) override;
  void SetAxisRange(EChartAxis eAxis, double dMinimum, double dMaximum) override;
  double AxisMinimum(EChartAxis eAxis) const override;
  double AxisMaximum(EChartAxis eAxis) const override;
  void SetAxisMinimum(EChartAxis eAxis, double dMinimum) override;
  void SetAxisMaximum(EChartAxis eAxis, double dMaximum) override;
  void SetAxisTitle(EChartAxis eAxis, const QString& title) override;

  void SetHeaderFont(const QString& family, int nPointSize, bool bBold, const QColor& colour) override;
  void ClearHeaderLines() override;
  void AddHeaderLine(const QString& text) override;

  void Zoom(double dPercent) override;
  void ResetZoom() override;
  void PrintPreview() override;
  void Draw(QPainter& painter, const QRect& target) override;

  void AddCursorTool() override;
  void SetCursorPosition(double dX, double dY) override;
  void SetCursorShown(bool bShown) override;

  // The sink is stored exactly as passed and is not called here; MouseSink hands the same pointer
  // back to tests.
  void SetMouseSink(IChart3DMouseSink* sink) override { m_pSink = sink; }
  // Reports whatever SetActive last set, and true when it has never been called.
  bool IsActive() override { return m_bActive; }
  int GetRotation() override { return m_nRotation; }
  void PutRotation(int nDegrees) override;
  int GetElevation() override { return m_nElevation; }
  void PutElevation(int nDegrees) override;
  int GetZoom3D() override { return m_nZoom3D; }
  void PutZoom3D(int nZoom) override;
  int GetHorizOffset() override { return m_nHorizOffset; }
  void PutHorizOffset(int nOffset) override;
  int GetVertOffset() override { return m_nVertOffset; }
  void PutVertOffset(int nOffset) override;
  void PutFreeRotation(bool bOn) override;
  int AddSurfacePoint(int nSeries, double dX, double dY, double dZ, const QString& label,
                      const QColor& colour) override;
  void PutWireFrame(int nSeries, bool bOn) override;
  void PutUseColorRange(int nSeries, bool bOn) override;
  void PutUsePalette(int nSeries, bool bOn) override;
  void PutRangeHighColor(int nSeries, const QColor& colour) override;
  void PutRangeLowColor(int nSeries, const QColor& colour) override;
  void PutPaletteSteps(int nSeries, int nSteps) override;
  void PutPaletteStyle(int nSeries, int nStyle) override;
  void PutColorValueRange(int nSeries, double dLow, double dHigh) override;
  void PutAxisLabelScale(EChartAxis eAxis, double dFactor) override;
  void LockWindowUpdates(bool bLock) override;

  // --- inspection and events ---
  void SetActive(bool bActive) { m_bActive = bActive; }
  // Reports the last value given to PutFreeRotation, or false if it was never given one.
  bool FreeRotation() const { return m_bFreeRotation; }
  IChart3DMouseSink* MouseSink() const { return m_pSink; }
  const std::vector<RecordedSeries>& Series() const { return m_series; }
  // Left and Depth have records of their own. Any other axis value, Bottom included, falls through
  // to m_bottom.
  const RecordedAxis& Axis(EChartAxis eAxis) const {
    return eAxis == EChartAxis::Left ? m_left : eAxis == EChartAxis::Depth ? m_depth : m_bottom;
  }
  const std::vector<QString>& HeaderLines() const { return m_headerLines; }
  // These raise the control's events the way a real chart would. The handlers come from the events
  // last passed to SetEvents.
  void FireCursorMoved(int nPixelX, int nPixelY, double dValueX, double dValueY);
  void FireDoubleClick();

 private:
  // Declared const so that read methods can log as well. It writes to m_pLog, which may be null.
  void Log(const std::string& line) const;
  // The two overloads let both setters and const reads look up a series by the index AddSeries
  // returned.
  RecordedSeries* Find(int nSeries);
  const RecordedSeries* Find(int nSeries) const;
  // Uses the same mapping as Axis, so a value written through here is read back from the same
  // record.
  RecordedAxis& MutableAxis(EChartAxis eAxis) {
    return eAxis == EChartAxis::Left ? m_left : eAxis == EChartAxis::Depth ? m_depth : m_bottom;
  }

  // Not owned; the log must outlive the control.
  std::vector<std::string>* m_pLog;
  QPointer<QWidget> m_pWidget;
  ChartControlEvents m_events;
  std::vector<RecordedSeries> m_series;
  RecordedAxis m_left;
  RecordedAxis m_bottom;
  RecordedAxis m_depth;
  bool m_bSurfaces;
  IChart3DMouseSink* m_pSink = nullptr;
  bool m_bActive = true;
  // The 3D view starts unrotated and with no offset, at a zoom of 100.
  int m_nRotation = 0, m_nElevation = 0, m_nZoom3D = 100, m_nHorizOffset = 0, m_nVertOffset = 0;
  bool m_bFreeRotation = false;
  std::vector<QString> m_headerLines;

};
