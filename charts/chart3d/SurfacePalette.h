#pragma once
// The palette of the 3D surfaces: the bands a count of palette steps is drawn with, from the low end
// of the values (blue) through green and yellow to the high end (red). The count is the user's
// (stored as typed); a surface cannot show more than a few hundred colours apart, so a larger count
// is drawn with that many bands, and a count below 1 with one. The surface and its value bar both
// take their bands from here, so the legend shows what the surface is drawn with.

#include <QColor>
#include <QBrush>
#include <cstdint>
#include <vector>

constexpr int kMaxPaletteBands = 256;

// The bands' colours, the lowest values' first, 1 to kMaxPaletteBands of them; style 0 pale, any
// other strong.
std::vector<QColor> PaletteBandColours(std::int32_t steps, std::int32_t style);
// Two stops per band, made in one pass: each band's colour holds up to the next band's start.
QGradientStops PaletteStops(const std::vector<QColor>& bands);
// The colour the stops give at position p: blended between the stops around it, the end stops'
// beyond them.
QColor GradientColourAt(const QGradientStops& stops, double p);
// The stops laid over (colourLow, colourHigh) moved onto an axis running from axisMin to axisMax, so
// that each value of the axis keeps its colour; the stops themselves when either span is not proper.
QGradientStops StopsOverAxis(const QGradientStops& stops, double colourLow, double colourHigh, double axisMin,
                             double axisMax);
