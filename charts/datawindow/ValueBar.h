#pragma once
// CValueBar: the "Value Bar" of the 3D charts, a colour legend at the chart's right edge. A bar
// blends from the second colour at the top to the first at the bottom, or shows a palette's bands
// (the lowest at the bottom), labelled from the second value at the top to the first at the bottom;
// a chart too short for the full bar gets a shorter bar and fewer labels, but at least one. The
// place it was put at (or dragged to) is kept: a chart that shrinks moves it inside, and when the
// chart grows again it goes back there.
//
// CChartStateTip is the 3D charts' state tip ("Please wait, calculation in process...").
// Both are the floating windows the 3D chart window keeps above its surface.

#include <QColor>
#include <QPoint>
#include <QString>
#include <optional>
#include <vector>

#include "charts/datawindow/ShownTip.h"
#include "uikit/floatingtip/FloatingTip.h"
#include "charts/chart3d/ChartOverlay.h"
#include "charts/colors/ColorRef.h"

class CValueBar : public CShownTip, public IChartOverlay, public IColorLegend {
 public:
  static constexpr const char* kTitle = "Value Bar";
  static constexpr int kBarWidth = 20;
  static constexpr int kBarHeight = 300;
  static constexpr int kColumnWidth = 30;

  explicit CValueBar(QWidget* parent = nullptr);

  // The colours of the first (bottom) and second (top) value; while shown, repaints or shows.
  void SetColors(COLORREF crFirst, COLORREF crSecond) override;
  // The bands from the first value (the bottom) up; while shown, repaints or shows.
  void SetBands(const std::vector<COLORREF>& bands) override;
  // While shown, refits, places (until that succeeded once) and repaints or shows.
  void SetRange(double dFirst, double dSecond);

  const std::vector<QString>& Labels() const { return m_vLabels; }
  // Where the bar was last drawn, in the window.
  QRect BarRect() const { return m_rcBarDrawn; }
  // The colour the bar takes at t (0 the second colour, 1 the first), each byte blended apart.
  static COLORREF Blend(COLORREF crFrom, COLORREF crTo, double t);

  void MeasureContent(const QFontMetrics& metrics, QRect& rect) override;
  void DrawContent(QPainter& painter, const QRect& rect) override;
  void FitToContent() override;
  bool PlaceInParent() override;

  QWidget* OverlayWidget() override { return this; }

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void FillBar(QPainter& painter, const QRect& bar) const;
  void FillBands(QPainter& painter, const QRect& bar) const;

  double m_dFirst = 0.0;
  double m_dSecond = 0.0;
  std::vector<QString> m_vLabels;
  COLORREF m_crFirst = 0;
  COLORREF m_crSecond = 0;
  std::vector<COLORREF> m_vBands;  // none: a blend of the two colours
  QRect m_rcTitle;
  QRect m_rcBar;
  QRect m_rcColumn;
  QRect m_rcBarDrawn;
  int m_nLineHeight = 0;
  // Where the bar was placed or dragged to; none until placed.
  std::optional<QPoint> m_ptKept;
};

class CChartStateTip : public CFloatingTip, public IChartOverlay {
 public:
  explicit CChartStateTip(QWidget* parent = nullptr) : CFloatingTip(parent) {}
  QWidget* OverlayWidget() override { return this; }
  void FitToContent() override { CFloatingTip::FitToContent(); }
};
