#pragma once
// The surface a 3D chart plots, worked out from its rows: each row has a Z value and the (X, Y)
// points a data source computed along X. The chart does not draw the rows themselves: it resamples
// them by bilinear interpolation into a regular 21 x 21 grid over the part of the X and Z ranges
// where the surface is not flat. Plain functions, no display.
//
// Only points that exist are read: a point a row lacks, or a non-finite number, is no value, and
// equal X or Z neighbours take the nearer value instead of dividing by zero. A grid whose ranges
// are not proper (start below end, both finite) is not plotted.

#include <optional>
#include <utility>
#include <vector>

struct SurfaceRow {
  double z = 0.0;
  std::vector<std::pair<double, double>> points;  // (x, y) in index order
};

struct SurfaceRange {
  double start = 0.0;
  double end = 0.0;
  // Start below end, both finite.
  bool IsProper() const;
};

struct SurfaceSample {
  double x, y, z;
};

// Samples per axis.
inline constexpr int kSurfaceSamples = 21;
// Two Y values closer than this count as equal when a row is tested for flatness.
inline constexpr double kFlatTolerance = 0.00001;

// From row 0's first point to its point n - 1 (n = row 1's point count), or to its last point when
// it has fewer; not proper with fewer than two rows or without points in row 0.
SurfaceRange SurfaceXRange(const std::vector<SurfaceRow>& rows);
// From the first row that is not flat to the first flat row after it; the whole Z span when every
// row is flat.
SurfaceRange SurfaceZRange(const std::vector<SurfaceRow>& rows);
// No two consecutive Y values differ by kFlatTolerance or more.
bool IsFlatRow(const SurfaceRow& row);
// The bilinear value at (x, z); none outside the rows or where a needed point is missing.
std::optional<double> SurfaceValueAt(const std::vector<SurfaceRow>& rows, double x, double z);
// The smallest and largest Y over the rows and points within the ranges, always including 0.
SurfaceRange SurfaceValueRange(const std::vector<SurfaceRow>& rows, const SurfaceRange& xRange,
                               const SurfaceRange& zRange);
// 21 x 21 samples, Z outer and X inner; a point without a value repeats the previous sample's (0 for
// the first).
std::vector<SurfaceSample> SampleSurface(const std::vector<SurfaceRow>& rows, const SurfaceRange& xRange,
                                         const SurfaceRange& zRange);

// Everything the chart needs of the rows.
struct SurfaceGrid {
  SurfaceRange x;
  SurfaceRange z;
  SurfaceRange values;
  std::vector<SurfaceSample> samples;  // empty when the ranges are not proper
  bool IsPlottable() const { return x.IsProper() && z.IsProper(); }
};
SurfaceGrid BuildSurfaceGrid(const std::vector<SurfaceRow>& rows);

// The order in which an axis's minimum and maximum are put to move it from (oldMin, oldMax) to
// (start, end) so that the minimum stays below the maximum after each step (the surface refuses
// equal ends too, and would move one of them). Each step is (is the maximum, value).
std::vector<std::pair<bool, double>> AxisRangeSteps(double oldMin, double oldMax, double start, double end);
