#pragma once
// The print preview of a chart control: the printer's page with the chart drawn into the largest
// square that fits at its top left.

#include <functional>

class QPainter;
class QRect;
class QWidget;

void ShowChartPrintPreview(QWidget* parent, const std::function<void(QPainter& painter, const QRect& target)>& draw);
