#pragma once
// C3DChart: the chart window of the 3D chart views. It makes its 3D chart control itself and takes
// over the mouse: a left drag turns the surface (rotation and elevation), a left drag with Shift
// moves it (horizontal and vertical offset, within -1500..1500), and a right drag zooms (1..500).
// The zoom is kept in the view's units and put to the control scaled by the window size (650 / the
// smaller side), so the surface keeps its size on the screen when the window is resized. A double
// click tells the owner (NM_DBLCLK), which opens the chart's properties.
//
// The owning view attaches its state tip and value bar after construction; the chart keeps them above
// the surface and has them fit their content when it is resized.

#include <functional>
#include <memory>

#include "charts/control/Chart3DControl.h"
#include "charts/control/TChartWnd.h"

class IChartOverlay;

class C3DChart : public CTChartWnd, private IChart3DMouseSink {
 public:
  static constexpr int NM_DBLCLK = -3;
  static constexpr int kOffsetLimit = 1500;
  static constexpr int kMinZoom = 1;
  static constexpr int kMaxZoom = 500;

  // The owner's side of a notification: the chart and the code.
  using NotifyHandler = std::function<void(C3DChart& chart, int code)>;

  static constexpr const char* kClassName = "C3DChart";

  // Without a factory the chart makes the QtDataVisualization surface control.
  explicit C3DChart(Chart3DControlFactory factory = {});
  ~C3DChart() override;

  // Makes the chart a visible child of parent over rect and creates its control; false when the
  // control cannot be made.
  bool Create(const QString& windowName, const QRect& rect, QWidget* parent, int id, NotifyHandler owner = {});

  int GetZoom() const { return m_nZoom; }
  void SetZoom(int zoom);
  void SetFreeRotation(bool on);
  // Printing draws a still chart: free rotation is off between these two.
  void BeginPrint();
  void EndPrint();

  // The owner's floating windows, not owned.
  void SetTipWindow(IChartOverlay* tip);
  void SetValueBarWindow(IChartOverlay* valueBar);
  IChartOverlay* TipWindow() const { return m_pTip; }
  IChartOverlay* ValueBarWindow() const { return m_pValueBar; }

  // The 3D control; null before Create.
  IChart3DControl* Control3D() const { return m_p3D; }
  // The zoom the control gets for the given zoom at the window's present size.
  int ControlZoomFor(int zoom) const;
  bool IsRotating() const { return m_bRotating; }
  bool IsZooming() const { return m_bZooming; }
  bool IsPanning() const { return m_bPanning; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void OnControlCreated() override;

 private:
  bool OnChartMouse(const Chart3DMouseEvent& event) override;
  void OnChartCaptureLost() override;

  bool OnLeftButtonDown(const Chart3DMouseEvent& event);
  bool OnRightButtonDown(const Chart3DMouseEvent& event);
  bool OnMouseMove(const Chart3DMouseEvent& event);
  bool OnButtonUp(const Chart3DMouseEvent& event);
  void ReleaseCapture();
  bool AnyDrag() const { return m_bRotating || m_bZooming || m_bPanning; }
  void AttachOverlay(IChartOverlay* overlay);
  void FitOverlays();

  IChart3DControl* m_p3D = nullptr;
  NotifyHandler m_onNotify;

  int m_nAnchorX = 0;
  int m_nAnchorY = 0;
  int m_nRotation = 0;
  int m_nElevationTerm = 0;
  int m_nZoomTerm = 0;
  int m_nHorizOffset = 0;
  int m_nVertOffset = 0;
  bool m_bRotating = false;
  bool m_bZooming = false;
  bool m_bPanning = false;
  bool m_bFreeRotation = false;
  int m_nZoom = 100;
  IChartOverlay* m_pTip = nullptr;
  IChartOverlay* m_pValueBar = nullptr;
};
