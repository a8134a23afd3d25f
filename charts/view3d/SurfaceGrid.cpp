// The surface a 3D chart plots: its rows resampled onto one grid of X and Z.

#include "charts/view3d/SurfaceGrid.h"

#include <algorithm>
#include <cmath>

namespace {

// Row r's point i, when it exists and both numbers are finite.
const std::pair<double, double>* PointAt(const SurfaceRow& row, std::size_t i) {
  // A point counts only if it exists and both its X and its value are finite.
  if (i >= row.points.size()) return nullptr;
  const auto& point = row.points[i];
  return std::isfinite(point.first) && std::isfinite(point.second) ? &point : nullptr;
}

// t of value between a and b; the nearer end (0) when a and b are equal.
double Fraction(double value, double a, double b) { return b == a ? 0.0 : (value - a) / (b - a); }

}  // namespace

// A proper range is finite and strictly increasing.
bool SurfaceRange::IsProper() const { return std::isfinite(start) && std::isfinite(end) && start < end; }

SurfaceRange SurfaceXRange(const std::vector<SurfaceRow>& rows) {
  // Fewer than two rows, or an empty first row, gives the default range.
  if (rows.size() < 2 || rows[0].points.empty()) return {};
  const std::vector<std::pair<double, double>>& first = rows[0].points;
  const std::size_t n = rows[1].points.size();
  // The end is taken from the first row at the second row's last index when that index fits. With
  // a first row of 10 points and a second of 8, the end is first[7].x; a second row of 0 or 12
  // points uses first[9].
  const std::size_t last = n >= 1 && n <= first.size() ? n - 1 : first.size() - 1;
  return {first.front().first, first[last].first};
}

bool IsFlatRow(const SurfaceRow& row) {
  // Empty and one-point rows count as flat; a row is flat when every step between neighbouring
  // values is below kFlatTolerance.
  for (std::size_t i = 1; i < row.points.size(); ++i) {
    if (std::fabs(row.points[i].second - row.points[i - 1].second) >= kFlatTolerance) return false;
  }
  return true;
}

SurfaceRange SurfaceZRange(const std::vector<SurfaceRow>& rows) {
  if (rows.empty()) return {};
  SurfaceRange range{rows.front().z, rows.back().z};
  // Z spans all rows when every row is flat. Otherwise it starts at the first raised row and ends
  // at the next flat row, if there is one. Rows at z 0–4 that are flat, raised, raised, flat, flat
  // give 1 to 3.
  const auto firstRaised = std::find_if(rows.begin(), rows.end(), [](const SurfaceRow& row) { return !IsFlatRow(row); });
  if (firstRaised == rows.end()) return range;
  range.start = firstRaised->z;
  const auto nextFlat = std::find_if(firstRaised + 1, rows.end(), IsFlatRow);
  if (nextFlat != rows.end()) range.end = nextFlat->z;
  return range;
}

std::optional<double> SurfaceValueAt(const std::vector<SurfaceRow>& rows, double x, double z) {
  // Only the first pair of rows whose Z brackets z is tried. Its upper row's X segments choose the
  // corner indices.
  for (std::size_t r = 1; r < rows.size(); ++r) {
    const SurfaceRow& low = rows[r - 1];
    const SurfaceRow& high = rows[r];
    if (!(low.z <= z && z <= high.z)) continue;
    for (std::size_t b = 1; b < high.points.size(); ++b) {
      if (!(high.points[b - 1].first <= x && x <= high.points[b].first)) continue;
      const auto* p00 = PointAt(low, b - 1);
      const auto* p01 = PointAt(low, b);
      const auto* p10 = PointAt(high, b - 1);
      const auto* p11 = PointAt(high, b);
      if (p00 == nullptr || p01 == nullptr || p10 == nullptr || p11 == nullptr) return std::nullopt;
      const double a = Fraction(x, p00->first, p01->first);
      const double nearRow = p00->second + a * (p01->second - p00->second);
      const double farRow = p10->second + a * (p11->second - p10->second);
      // A fraction of 0.5 along X turns low values 1 and 3 into 2 and high values 5 and 7 into 6.
      // A Z fraction of 0.25 then gives 3.
      const double value = nearRow + Fraction(z, low.z, high.z) * (farRow - nearRow);
      return std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
    }
    return std::nullopt;
  }
  return std::nullopt;
}

SurfaceRange SurfaceValueRange(const std::vector<SurfaceRow>& rows, const SurfaceRange& xRange,
                               const SurfaceRange& zRange) {
  // Starting at {0, 0} keeps 0 inside the value range. An empty selection returns exactly that.
  SurfaceRange values{0.0, 0.0};
  const auto firstRow =
      std::find_if(rows.begin(), rows.end(), [&](const SurfaceRow& row) { return row.z >= zRange.start; });
  // At least two rows from the first one inside Z are needed.
  if (firstRow == rows.end() || firstRow + 1 == rows.end() || firstRow->z >= zRange.end) return values;
  auto lastRow = std::find_if(firstRow + 1, rows.end(), [&](const SurfaceRow& row) { return row.z >= zRange.end; });
  if (lastRow == rows.end()) --lastRow;

  // The column indices come from the first row's X values and are applied to every row.
  const std::vector<std::pair<double, double>>& points = firstRow->points;
  const auto xAtLeast = [&](double bound) {
    return static_cast<std::size_t>(
        std::find_if(points.begin(), points.end(), [&](const auto& point) { return point.first >= bound; }) -
        points.begin());
  };
  const std::size_t first = xAtLeast(xRange.start);
  if (first >= points.size()) return values;
  std::size_t last = xAtLeast(xRange.end);
  if (last >= points.size()) last = points.size() - 1;
  if (last < first) return values;

  for (auto row = firstRow; row <= lastRow; ++row) {
    for (std::size_t i = first; i <= last; ++i) {
      if (const auto* point = PointAt(*row, i)) {
        values.start = std::min(values.start, point->second);
        values.end = std::max(values.end, point->second);
      }
    }
  }
  return values;
}

std::vector<SurfaceSample> SampleSurface(const std::vector<SurfaceRow>& rows, const SurfaceRange& xRange,
                                         const SurfaceRange& zRange) {
  std::vector<SurfaceSample> samples;
  samples.reserve(kSurfaceSamples * kSurfaceSamples);
  // A step of 1/(n − 1) puts the first and last samples exactly on the range's ends.
  const double step = 1.0 / (kSurfaceSamples - 1);
  double previous = 0.0;
  for (int i = 0; i < kSurfaceSamples; ++i) {
    const double z = zRange.start + i * step * (zRange.end - zRange.start);
    for (int j = 0; j < kSurfaceSamples; ++j) {
      const double x = xRange.start + j * step * (xRange.end - xRange.start);
      // A point with no value repeats the previous sample, or 0 before any. It carries across Z
      // rows too.
      previous = SurfaceValueAt(rows, x, z).value_or(previous);
      samples.push_back({x, previous, z});
    }
  }
  return samples;
}

SurfaceGrid BuildSurfaceGrid(const std::vector<SurfaceRow>& rows) {
  SurfaceGrid grid;
  grid.x = SurfaceXRange(rows);
  grid.z = SurfaceZRange(rows);
  // Values and samples are only computed for a plottable grid.
  if (!grid.IsPlottable()) return grid;
  grid.values = SurfaceValueRange(rows, grid.x, grid.z);
  grid.samples = SampleSurface(rows, grid.x, grid.z);
  return grid;
}

// The old minimum is not used. With an old maximum of 10 and a new range of 20–30, the maximum
// goes to 30 first, so the minimum can then move to 20.
std::vector<std::pair<bool, double>> AxisRangeSteps(double, double oldMax, double start, double end) {
  constexpr bool kMinimum = false;
  constexpr bool kMaximum = true;
  // Below the old maximum the minimum can move first; at or above it the maximum must.
  if (start < oldMax) return {{kMinimum, start}, {kMaximum, end}};
  return {{kMaximum, end}, {kMinimum, start}};
}
