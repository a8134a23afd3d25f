#pragma once
// The 3D chart control over QtDataVisualization: a Q3DSurface in a window container, with the header
// as a label above it. The 3D view's values are kept as put and mapped onto the camera: the rotation
// to its x rotation, 360 minus the elevation to its y rotation (wrapping while free rotation is on),
// the zoom to a proportional zoom level (limits opened), the offsets to its target. Qt's own mouse handling is
// replaced: the mouse sink gets every press, move, release and double click, and nothing else turns,
// zooms or selects. The surface's window takes no keys; a press in it first gives the focus to the
// chart's view, as a press on a widget would, so that its document becomes current. Points of a series are gathered into rows of equal z and handed to the surface
// at once (when window updates unlock, or at once while unlocked). The control draws surface series
// only. Without OpenGL, or on a platform that cannot put the surface's window inside another, the
// window shows a message instead and the control is not active.
//
// The surface (its OpenGL context and buffers, tens of megabytes) exists only while the control's
// window is on screen, or for a printed page: what the control keeps besides is plain data (rows,
// colours, axes, camera), from which a surface is made again, as it was, when the window shows.

#include <QImage>
#include <QObject>
#include <QStringList>
#include <QVector3D>
#include <vector>

#include "charts/chart3d/RenderedPageCache.h"
#include "charts/control/Chart3DControl.h"

class QLabel;
class QSurface3DSeries;
class QValue3DAxis;
class Q3DSurface;

class CSurfaceChartControl : public QObject, public IChart3DControl {
 public:
  explicit CSurfaceChartControl(QWidget* parent);
  ~CSurfaceChartControl() override;

  // --- the chart control ---
  QWidget* Widget() override { return m_pWindow; }
  QWidget* MouseWidget() override { return m_pWindow; }
  void SetEvents(ChartControlEvents events) override { m_events = std::move(events); }

  int AddSeries(int nClass) override;
  int SeriesCount() const override { return static_cast<int>(m_series.size()); }
  void RemoveSeries(int nIndex) override;
  void SetSeriesTitle(int nSeries, const QString& title) override;
  void SetPointLabelsVisible(int, bool) override {}
  void SetShowInLegend(int, bool) override {}
  void ClearSeries(int nSeries) override;
  // A surface takes points with a depth only.
  int AddPoint(int, double, double, const QString&, const QColor&) override { return -1; }
  int PointCount(int nSeries) const override;
  QColor SeriesColor(int nSeries) const override;
  void SetSeriesColor(int nSeries, const QColor& colour) override;
  void SetPointColor(int, int, const QColor&) override {}
  QString PointLabel(int nSeries, int nPoint) const override;
  int PenWidth(int) const override { return 1; }
  void SetPenWidth(int, int) override {}
  void SetWhatIfPen(int) override {}
  void SetLineFlag(int, int) override {}
  void SetPointStyle(int, int) override {}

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

  // Zooms the camera by a percentage of the kept zoom, until reset.
  void Zoom(double dPercent) override;
  void ResetZoom() override;
  void PrintPreview() override;
  void Draw(QPainter& painter, const QRect& target) override;

  void AddCursorTool() override {}
  void SetCursorPosition(double, double) override {}
  void SetCursorShown(bool) override {}

  // --- the 3D control ---
  void SetMouseSink(IChart3DMouseSink* sink) override { m_pSink = sink; }
  bool IsActive() override { return m_bCanDraw; }

  int GetRotation() override { return m_nRotation; }
  void PutRotation(int nDegrees) override;
  int GetElevation() override { return m_nElevation; }
  void PutElevation(int nDegrees) override;
  int GetZoom3D() override { return m_nZoom; }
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

  // The surface itself, for tests that look at the camera: null without OpenGL, and while the
  // window is off screen.
  Q3DSurface* Graph() const { return m_pGraph; }
  // The text shown instead of the surface when OpenGL is missing.
  static QString NoOpenGLText();
  // How many rendered pages the open print preview keeps (none once it is closed).
  std::size_t PreviewPagesKept() const { return m_previewPages.Count(); }

  // Qt's side: the forwarding input handler and the window's lost-mouse events.
  void Forward(const Chart3DMouseEvent& event);
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Point {
    QVector3D position;
    QString label;
  };
  struct Row {
    double z = 0;
    std::vector<Point> points;
  };
  struct Series {
    QSurface3DSeries* surface = nullptr;  // owned by the graph
    QString title;
    QColor colour;
    bool wireFrame = false, useRange = false, usePalette = false;
    QColor rangeHigh, rangeLow;
    int paletteSteps = 1, paletteStyle = 1;
    double colourLow = 0.0, colourHigh = 0.0;  // the values the colours run over; none while equal
    std::vector<Row> rows;
    bool dataChanged = false;
  };

  // An axis as put, kept while there is no surface to hold it.
  struct Axis {
    QString title;
    bool automatic = true;
    float minimum = 0.0f, maximum = 10.0f;
    double labelScale = 1.0;
  };

  // The surface made (inside the window) and given everything kept; released, with what it held
  // of the axes kept first.
  void MakeGraph();
  static bool CanDrawSurfaces();
  void ReleaseGraph();
  // The window shown or hidden: the surface made again, or released once the window stays hidden.
  void OnWindowShown();
  void OnWindowHidden();
  Axis& AxisState(EChartAxis eAxis);
  const Axis& AxisState(EChartAxis eAxis) const;
  void ApplyAxis(EChartAxis eAxis);
  Series* Find(int nSeries);
  const Series* Find(int nSeries) const;
  QValue3DAxis* AxisOf(EChartAxis eAxis) const;
  void ApplyCamera();
  // Sets one of the camera's settings and points the camera again.
  template <typename T>
  void SetCamera(T& member, T value);
  // Sets one of a series' look and draws the series with it.
  template <typename T>
  void SetLook(int nSeries, T Series::*member, const T& value);
  void ApplyColours(Series& series);
  void HandOverData(Series& series);
  void SetUpLook();
  // Draws the header lines at the top of the page; the height they take.
  int DrawHeader(QPainter& painter, const QRect& page) const;
  // The printed page, nPixels a side, its labels drawn for dPixelsPerPoint pixels to a point.
  QImage RenderPage(int nPixels, double dPixelsPerPoint);
  // The rendered page drawn into target on the painter's device.
  static void DrawPage(QPainter& painter, const QRect& target, const QImage& page);

  QWidget* m_pWindow;
  QLabel* m_pHeader;
  QLabel* m_pMessage = nullptr;
  bool m_bCanDraw = false;
  QWidget* m_pContainer = nullptr;  // the surface's window inside m_pWindow
  Q3DSurface* m_pGraph = nullptr;   // deleted by this control, before its container
  Axis m_axes[3];                   // value (Y), X, depth (Z)
  IChart3DMouseSink* m_pSink = nullptr;
  ChartControlEvents m_events;
  int m_nRotation = 0, m_nElevation = 0, m_nZoom = 100, m_nHorizOffset = 0, m_nVertOffset = 0;
  double m_dZoomPercent = 100.0;
  bool m_bFreeRotation = false;
  int m_nLocks = 0;
  std::vector<Series> m_series;
  QStringList m_headerLines;
  CRenderedPageCache m_previewPages;  // while the print preview is open
};
