#pragma once
// A 3D chart on the real surface, made a child of a test's window at a place in it.

#include <gtest/gtest.h>

#include <QRect>
#include <QString>
#include <QWidget>

#include "charts/chart3d/3DChart.h"
#include "charts/chart3d/SurfaceChartControl.h"

// Makes the chart in window at rect and hands back the chart and its surface control; a fatal
// failure when the chart is not made or the display has no OpenGL to draw the surface with.
inline void MakeSurfaceChart(QWidget& window, const QRect& rect, C3DChart*& chart, CSurfaceChartControl*& surface) {
  chart = new C3DChart;
  ASSERT_TRUE(chart->Create(QStringLiteral("TChartWnd"), rect, &window, 1013));
  surface = dynamic_cast<CSurfaceChartControl*>(chart->Control3D());
  ASSERT_NE(surface, nullptr);
  ASSERT_NE(surface->Graph(), nullptr) << "no OpenGL on this display";
}
