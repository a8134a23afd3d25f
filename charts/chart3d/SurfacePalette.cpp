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
