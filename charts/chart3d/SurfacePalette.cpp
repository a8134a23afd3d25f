// The surfaces' palette bands and the gradient stops that draw them.

#include "charts/chart3d/SurfacePalette.h"

#include <algorithm>
#include <cmath>

namespace {

// Band i of n: hue 240 (blue) at the low end down to 0 (red) at the top.
QColor BandColour(int band, int bands, bool pale) {
  const double share = bands > 1 ? static_cast<double>(band) / (bands - 1) : 0.0;
  const int hue = static_cast<int>(240.0 * (1.0 - share));
  return QColor::fromHsv(hue, pale ? 90 : 255, pale ? 255 : 230);
}

// The number of bands drawn for a count of steps.
int PaletteBandCount(std::int32_t steps) { return std::clamp<std::int32_t>(steps, 1, kMaxPaletteBands); }

}  // namespace

std::vector<QColor> PaletteBandColours(std::int32_t steps, std::int32_t style) {
  const int bands = PaletteBandCount(steps);
  std::vector<QColor> colours;
  colours.reserve(static_cast<std::size_t>(bands));
  for (int band = 0; band < bands; ++band) colours.push_back(BandColour(band, bands, style == 0));
  return colours;
}

QGradientStops PaletteStops(const std::vector<QColor>& bands) {
  QGradientStops stops;
  const auto count = static_cast<double>(bands.size());
  stops.reserve(static_cast<qsizetype>(2 * bands.size()));
  for (std::size_t band = 0; band < bands.size(); ++band) {
    stops.append({static_cast<double>(band) / count, bands[band]});
    stops.append({std::nextafter(static_cast<double>(band + 1) / count, 0.0), bands[band]});
  }
  return stops;
}

QColor GradientColourAt(const QGradientStops& stops, double p) {
  if (stops.isEmpty()) return {};
  if (p <= stops.front().first) return stops.front().second;
  for (qsizetype i = 1; i < stops.size(); ++i) {
    if (p > stops[i].first) continue;
    const QGradientStop& a = stops[i - 1];
    const QGradientStop& b = stops[i];
    const double t = b.first > a.first ? (p - a.first) / (b.first - a.first) : 1.0;
    const auto mix = [t](float x, float y) { return x + static_cast<float>(t) * (y - x); };
    return QColor::fromRgbF(mix(a.second.redF(), b.second.redF()), mix(a.second.greenF(), b.second.greenF()),
                            mix(a.second.blueF(), b.second.blueF()));
  }
  return stops.back().second;
}

QGradientStops StopsOverAxis(const QGradientStops& stops, double colourLow, double colourHigh, double axisMin,
                             double axisMax) {
  if (stops.isEmpty() || !(colourLow < colourHigh) || !(axisMin < axisMax) || !std::isfinite(colourHigh - colourLow) ||
      !std::isfinite(axisMax - axisMin))
    return stops;
  // Position p on the axis is the value axisMin + p * (axisMax - axisMin), at q on the colours' span.
  const auto onColours = [&](double p) { return (axisMin + p * (axisMax - axisMin) - colourLow) / (colourHigh - colourLow); };
  const auto onAxis = [&](double q) { return (colourLow + q * (colourHigh - colourLow) - axisMin) / (axisMax - axisMin); };
  QGradientStops moved;
  moved.append({0.0, GradientColourAt(stops, onColours(0.0))});
  for (const QGradientStop& stop : stops) {
    const double p = onAxis(stop.first);
    if (!(p > 0.0 && p < 1.0)) continue;
    // A band's end and the next band's start can round to one place; a gradient keeps only one stop
    // of a place, which would blend the band into the next: its end goes just before.
    if (moved.size() > 1 && moved.back().first >= p) moved.back().first = std::nextafter(p, 0.0);
    moved.append({p, stop.second});
  }
  moved.append({1.0, GradientColourAt(stops, onColours(1.0))});
  return moved;
}
