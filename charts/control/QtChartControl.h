#pragma once
// The chart control on Qt Charts: a QChart in a QChartView, a line series as a QLineSeries (its
// points drawn in ascending x, whatever order they came in), a points series as a QScatterSeries,
// all sharing one left and one bottom axis labelled at round values. An automatic axis fits the
// data; a right drag pans both axes, a left drag down and to the right zooms into the dragged
// rectangle and one up or to the left undoes the zoom. The cursor tool is a pair of lines that
// follows the mouse over the plot area.

#include <memory>

#include "charts/control/ChartControl.h"

class QWidget;

std::unique_ptr<IChartControl> MakeQtChartControl(QWidget* parent);
