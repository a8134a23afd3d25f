// The surface grid of the 3D charts over small tables of rows: ranges, flat rows trimmed, a bilinear
// value worked out by hand, a value range that holds 0, bad rows, and axis moves that never turn an
// axis inside out.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "charts/view3d/SurfaceGrid.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Rows at the Z values given, x = 0..10 step 1, y = f(x, z).
template <typename F>
std::vector<SurfaceRow> Rows(const std::vector<double>& zs, F f, int nPoints = 11) {
  std::vector<SurfaceRow> rows;
  for (const double z : zs) {
    SurfaceRow row{z, {}};
    for (int i = 0; i < nPoints; ++i) row.points.emplace_back(i, f(static_cast<double>(i), z));
    rows.push_back(row);
  }
  return rows;
}

std::vector<double> Days(int first, int last) {
  std::vector<double> zs;
  for (int d = first; d <= last; ++d) zs.push_back(d);
  return zs;
}

TEST(SurfaceGridTest, RowsFlatFromDayFifteenPlotOverDaysOneToFifteen) {
  const auto rows = Rows(Days(1, 21), [](double x, double z) { return z < 15 ? x * (15 - z) : 7.0; });
  const SurfaceGrid grid = BuildSurfaceGrid(rows);
  ASSERT_TRUE(grid.IsPlottable());
  EXPECT_EQ(grid.z.start, 1.0);
  EXPECT_EQ(grid.z.end, 15.0);
  EXPECT_EQ(grid.x.start, 0.0);
  EXPECT_EQ(grid.x.end, 10.0);
  ASSERT_EQ(grid.samples.size(), 21u * 21u);
  EXPECT_EQ(grid.samples.front().z, 1.0);
  EXPECT_EQ(grid.samples.back().z, 15.0);
  EXPECT_EQ(grid.samples.back().x, 10.0);
  // Leading flat rows move the start up to the first row that rises.
  const auto late = Rows(Days(1, 21), [](double x, double z) { return z < 4 ? 3.0 : x * z; });
  EXPECT_EQ(SurfaceZRange(late).start, 4.0);
  EXPECT_EQ(SurfaceZRange(late).end, 21.0);
}

TEST(SurfaceGridTest, ABilinearSampleEqualsTheValueWorkedOutByHand) {
  // Z 0: (0, 0) (2, 4); Z 10: (0, 10) (2, 30). At x 0.5, z 2.5: A = 0.25, near row 1, far row 15,
  // 1 + 0.25 x (15 - 1) = 4.5.
  const std::vector<SurfaceRow> rows = {{0.0, {{0.0, 0.0}, {2.0, 4.0}}}, {10.0, {{0.0, 10.0}, {2.0, 30.0}}}};
  ASSERT_TRUE(SurfaceValueAt(rows, 0.5, 2.5).has_value());
  EXPECT_DOUBLE_EQ(*SurfaceValueAt(rows, 0.5, 2.5), 4.5);
  const SurfaceGrid grid = BuildSurfaceGrid(rows);
  ASSERT_TRUE(grid.IsPlottable());
  // Sample (i 5, j 5) lies at x = 0 + 5 x 0.05 x 2 = 0.5 and z = 0 + 5 x 0.05 x 10 = 2.5.
  const SurfaceSample& sample = grid.samples[5 * 21 + 5];
  EXPECT_DOUBLE_EQ(sample.x, 0.5);
  EXPECT_DOUBLE_EQ(sample.z, 2.5);
  EXPECT_DOUBLE_EQ(sample.y, 4.5);
  EXPECT_DOUBLE_EQ(grid.samples.back().y, 30.0) << "the far corner is row 2's last point";
  EXPECT_FALSE(SurfaceValueAt(rows, 2.5, 5.0).has_value()) << "beyond the rows' X";
  EXPECT_FALSE(SurfaceValueAt(rows, 1.0, 11.0).has_value()) << "beyond the last row";
}

TEST(SurfaceGridTest, TheValueRangeAlwaysHoldsZero) {
  struct Case {
    double low, high;
    double expectedMin, expectedMax;
  };
  for (const Case& c : {Case{10, 20, 0, 20}, Case{-20, -10, -20, 0}, Case{-5, 5, -5, 5}}) {
    const auto rows = Rows({0.0, 1.0, 2.0}, [&](double x, double z) { return c.low + (c.high - c.low) * x * z / 20; });
    const SurfaceGrid grid = BuildSurfaceGrid(rows);
    ASSERT_TRUE(grid.IsPlottable());
    EXPECT_DOUBLE_EQ(grid.values.start, c.expectedMin);
    EXPECT_DOUBLE_EQ(grid.values.end, c.expectedMax);
  }
}

TEST(SurfaceGridTest, BadRowsGiveNoPlotOrAFlatFiniteGrid) {
  struct Case {
    const char* name;
    std::vector<SurfaceRow> rows;
    bool bPlottable;
  };
  std::vector<SurfaceRow> longerSecond = Rows({1.0, 2.0}, [](double x, double z) { return x * z; }, 3);
  longerSecond[1] = Rows({2.0}, [](double x, double z) { return x * z; }, 6)[0];
  std::vector<SurfaceRow> holes = Rows({1.0, 2.0, 3.0}, [](double x, double z) { return x + z; });
  holes[1].points[4].second = kNaN;
  holes[2].points.resize(5);
  const Case cases[] = {
      {"one row", Rows({1.0}, [](double x, double) { return x; }), false},
      {"no rows", {}, false},
      {"empty rows", {{1.0, {}}, {2.0, {}}}, false},
      {"empty first row", {{1.0, {}}, Rows({2.0}, [](double x, double) { return x; })[0]}, false},
      {"one strike", Rows({1.0, 2.0, 3.0}, [](double x, double z) { return x + z; }, 1), false},
      {"equal Z bounds", Rows({4.0, 4.0, 4.0}, [](double x, double) { return x; }), false},
      {"all values NaN", Rows({1.0, 2.0}, [](double, double) { return kNaN; }), true},
      {"row 1 longer than row 0", longerSecond, true},
      {"missing and NaN points", holes, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SurfaceGrid grid = BuildSurfaceGrid(c.rows);
    EXPECT_EQ(grid.IsPlottable(), c.bPlottable);
    EXPECT_TRUE(std::isfinite(grid.values.start) && std::isfinite(grid.values.end));
    for (const SurfaceSample& sample : grid.samples) {
      ASSERT_TRUE(std::isfinite(sample.x) && std::isfinite(sample.y) && std::isfinite(sample.z));
    }
  }
  std::vector<SurfaceRow> nanX = Rows({1.0, 2.0}, [](double x, double) { return x; });
  nanX[0].points.back().first = kNaN;
  EXPECT_FALSE(BuildSurfaceGrid(nanX).IsPlottable()) << "an X range ending in NaN is not proper";
  // Row 1 longer than row 0: the X range ends at row 0's last point.
  EXPECT_EQ(SurfaceXRange(longerSecond).end, 2.0);
  // Equal neighbouring X values or Z values take the nearer value.
  const std::vector<SurfaceRow> twins = {{1.0, {{3.0, 5.0}, {3.0, 9.0}}}, {1.0, {{3.0, 6.0}, {3.0, 10.0}}}};
  ASSERT_TRUE(SurfaceValueAt(twins, 3.0, 1.0).has_value());
  EXPECT_EQ(*SurfaceValueAt(twins, 3.0, 1.0), 5.0);
}

TEST(SurfaceGridTest, AnAxisMovedAnyWayKeepsItsMinimumBelowItsMaximum) {
  struct Case {
    double oldMin, oldMax, start, end;
  };
  for (const Case& c : {Case{0, 10, 100, 200}, Case{100, 200, 0, 10}, Case{0, 10, 2, 3}, Case{0, 10, 10, 20},
                       Case{10, 20, 0, 10}, Case{-50, -40, -1, 1e6}}) {
    double minimum = c.oldMin;
    double maximum = c.oldMax;
    for (const auto& [bMaximum, value] : AxisRangeSteps(c.oldMin, c.oldMax, c.start, c.end)) {
      (bMaximum ? maximum : minimum) = value;
      ASSERT_LT(minimum, maximum) << c.oldMin << ".." << c.oldMax << " to " << c.start << ".." << c.end;
    }
    EXPECT_EQ(minimum, c.start);
    EXPECT_EQ(maximum, c.end);
  }
}

}  // namespace
