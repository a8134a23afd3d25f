// The surface's colours on the real QtDataVisualization surface (virtual X display, software OpenGL):
// a palette of any number of steps, typed on the "Visual Settings" page or read from the stored
// settings, is drawn at once with a few hundred bands at most (the count itself kept as typed), and
// the value bar over the chart shows the colours the surface is drawn with in every colour mode, and
// each value takes on the surface the colour the bar gives it, also where the values exclude 0.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QtDataVisualization/Q3DSurface>
#include <QtDataVisualization/QSurface3DSeries>
#include <QtDataVisualization/QValue3DAxis>
#include <cmath>
#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "charts/chart3d/3DChart.h"
#include "charts/chart3d/3DChartVisualSettings.h"
#include "charts/chart3d/ChartEditorPage.h"
#include "tests/charts/chart3d/PageSheetRunner.h"
#include "charts/chart3d/SurfaceChartControl.h"
#include "charts/chart3d/SurfacePalette.h"
#include "tests/charts/chart3d/SurfaceChartInWindow.h"
#include "charts/colors/ColorRef.h"
#include "charts/datawindow/ValueBar.h"
#include "platform/registry/Registry.h"
#include "tests/platform/registry/TempFolder.h"
#include "uikit/dialog/PropertySheet.h"
#include "uikit/dialog/UpDownEdit.h"

namespace {

using Values = C3DChartVisualSettings::Values;

// A surface shows some hundreds of colours apart at the very most: more bands than that only cost.
constexpr int kFewHundredBands = 500;
// Applying the colours is a moment's work whatever the count (bench_surface_palette measures it): a
// count taken band by band would take minutes, which this bound still catches on a busy machine.
constexpr qint64 kHangMs = 30000;

std::set<QRgb> DistinctColours(const QGradientStops& stops) {
  std::set<QRgb> colours;
  for (const QGradientStop& stop : stops) colours.insert(stop.second.rgb());
  return colours;
}

bool Near(const QColor& a, const QColor& b, int tolerance) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance;
}

std::string Describe(const QColor& colour) { return colour.name().toStdString(); }

class SurfaceColours3D : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::SetRegistryFolder(folder_.Path());
    window_ = std::make_unique<QWidget>();
    window_->setGeometry(50, 50, 520, 460);
    ASSERT_NO_FATAL_FAILURE(MakeSurfaceChart(*window_, QRect(10, 10, 500, 440), chart_, surface_));
    ASSERT_EQ(surface_->AddSeries(CHART_SERIES_SURFACE), 0);
    surface_->LockWindowUpdates(true);
    for (int z = 0; z < 3; ++z)
      for (int x = 0; x < 3; ++x) surface_->AddSurfacePoint(0, x, x + z, z, QString(), QColor());
    surface_->LockWindowUpdates(false);
    // The value bar as a 3D view makes it: a hidden child of the chart, shown with the plotted range.
    valueBar_ = new CValueBar;
    valueBar_->Create(QStringLiteral("Value Bar"), QRect(QPoint(10, 10), QPoint(229, 29)), chart_, false);
    chart_->SetValueBarWindow(valueBar_);
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    valueBar_->SetRange(0.0, 4.0);
    valueBar_->Show(true);
    QCoreApplication::processEvents();
  }
  void TearDown() override { plat::SetRegistryFolder({}); }

  QSurface3DSeries* Series() const { return surface_->Graph()->seriesList().front(); }

  // Apply(true) on settings, timed.
  static qint64 TimedApply(C3DChartVisualSettings& settings) {
    QElapsedTimer clock;
    clock.start();
    settings.Apply(true);
    return clock.elapsed();
  }

  // The value bar's bar as drawn, one colour per pixel row from the top.
  std::vector<QColor> BarRows() const {
    const QImage image = valueBar_->grab().toImage();
    const QRect bar = valueBar_->BarRect();
    std::vector<QColor> rows;
    for (int y = bar.top(); y <= bar.bottom(); ++y) rows.push_back(image.pixelColor(bar.center().x(), y));
    return rows;
  }

  // Each row of the bar against the surface's colour at the value of that row: the bar runs from the
  // top of the range (the gradient's end) at the top to its bottom (the gradient's start). A row on
  // the border of two bands may take either.
  void ExpectBarShowsTheSurfacesColours() {
    const std::vector<QColor> rows = BarRows();
    ASSERT_GE(rows.size(), 100u);
    const QSurface3DSeries* series = Series();
    const int h = static_cast<int>(rows.size());
    int wrong = 0;
    for (int i = 0; i < h; ++i) {
      const double p = 1.0 - static_cast<double>(i) / (h - 1);
      const double halfRow = 0.5 / (h - 1);
      bool matches = false;
      for (const double at : {p, p - halfRow, p + halfRow}) {
        const QColor expected = series->colorStyle() == Q3DTheme::ColorStyleUniform
                                    ? series->baseColor()
                                    : GradientColourAt(series->baseGradient().stops(), at);
        matches = matches || Near(rows[static_cast<std::size_t>(i)], expected, 1);
      }
      if (!matches && ++wrong <= 3)
        ADD_FAILURE() << "row " << i << " of " << h << " shows " << Describe(rows[static_cast<std::size_t>(i)])
                      << ", the surface " << Describe(GradientColourAt(series->baseGradient().stops(), p));
    }
    EXPECT_EQ(wrong, 0);
  }

  TempFolder folder_;
  std::unique_ptr<QWidget> window_;
  C3DChart* chart_ = nullptr;
  CSurfaceChartControl* surface_ = nullptr;
  CValueBar* valueBar_ = nullptr;
};

TEST_F(SurfaceColours3D, AnyPaletteStepsFromThePageDrawAtOnceInAFewHundredBandsAndAreKeptAsTyped) {
  C3DChartVisualSettings settings(chart_);
  settings.Read();
  settings.SetValueBar(valueBar_);
  CChartEditorPage page(&settings);
  qint64 applyMs = -1;
  RunPageSheet(page, [&](CPropertySheet& sheet) {
    QTest::mouseClick(page.ColorModeButton(2), Qt::LeftButton);
    page.StepsEdit()->SelectAllText();
    QTest::keyClicks(page.StepsEdit(), QString::number(INT_MAX));
    EXPECT_EQ(page.StepsEdit()->Text(), QString::number(INT_MAX));
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(SheetButton(sheet, QDialogButtonBox::Ok), Qt::LeftButton);
    applyMs = clock.elapsed();
  });
  EXPECT_GE(applyMs, 0);
  EXPECT_LT(applyMs, kHangMs);
  EXPECT_EQ(settings.Current().paletteSteps, INT_MAX) << "kept as typed";
  C3DChartVisualSettings later(nullptr);
  later.Read();
  EXPECT_EQ(later.Current().paletteSteps, INT_MAX) << "stored as typed";
  const QGradientStops stops = Series()->baseGradient().stops();
  const std::size_t bands = DistinctColours(stops).size();
  EXPECT_LE(bands, static_cast<std::size_t>(kFewHundredBands));
  EXPECT_GE(bands, 100u) << "a large count still draws many bands";
  EXPECT_LE(stops.size(), 2 * kFewHundredBands);
  EXPECT_EQ(Series()->colorStyle(), Q3DTheme::ColorStyleRangeGradient);
}

// The stored count is what a later 3D view starts from: every one of them draws it at once.
TEST_F(SurfaceColours3D, AnyStoredPaletteStepsDrawAtOnceAndBelowOneAsOneBand) {
  struct Case {
    std::int32_t steps;
    std::size_t minBands, maxBands;
  };
  const Case cases[] = {
      {7, 7, 7},
      {1, 1, 1},
      {0, 1, 1},
      {-1, 1, 1},  // a stored 0xFFFFFFFF
      {99999, 100, kFewHundredBands},
      {INT_MAX, 100, kFewHundredBands},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.steps);
    {
      C3DChartVisualSettings stored(nullptr);
      stored.Current().colorMode = C3DChartVisualSettings::kPalette;
      stored.Current().paletteSteps = c.steps;
      stored.Write();
    }
    C3DChartVisualSettings settings(chart_);
    settings.SetValueBar(valueBar_);
    settings.Read();
    ASSERT_EQ(settings.Current().paletteSteps, c.steps);
    EXPECT_LT(TimedApply(settings), kHangMs);
    const QGradientStops stops = Series()->baseGradient().stops();
    const std::size_t bands = DistinctColours(stops).size();
    EXPECT_GE(bands, c.minBands);
    EXPECT_LE(bands, c.maxBands);
    EXPECT_LE(stops.size(), 2 * static_cast<qsizetype>(c.maxBands));
    EXPECT_EQ(settings.Current().paletteSteps, c.steps) << "the count itself is left as stored";
  }
}

TEST_F(SurfaceColours3D, TheValueBarShowsTheColoursTheSurfaceIsDrawnWithInEveryColourMode) {
  struct Case {
    const char* name;
    std::int32_t mode, steps, style;
    std::size_t barColours;  // distinct colours in the bar; 0: a blend, many
  };
  const Case cases[] = {
      {"series colour", C3DChartVisualSettings::kSeriesColor, 36, 1, 1},
      {"range", C3DChartVisualSettings::kColorRange, 36, 1, 0},
      {"palette of 7, strong", C3DChartVisualSettings::kPalette, 7, 1, 7},
      {"palette of 12, pale", C3DChartVisualSettings::kPalette, 12, 0, 12},
      {"palette of any count", C3DChartVisualSettings::kPalette, INT_MAX, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    C3DChartVisualSettings settings(chart_);
    settings.SetValueBar(valueBar_);
    settings.Current().colorMode = c.mode;
    settings.Current().paletteSteps = c.steps;
    settings.Current().paletteStyle = c.style;
    settings.Apply(true);
    QCoreApplication::processEvents();
    ExpectBarShowsTheSurfacesColours();
    const std::vector<QColor> rows = BarRows();
    std::set<QRgb> distinct;
    for (const QColor& colour : rows) distinct.insert(colour.rgb());
    if (c.barColours > 0) {
      EXPECT_EQ(distinct.size(), c.barColours);
    } else {
      EXPECT_GT(distinct.size(), 50u);
    }
    if (c.mode == C3DChartVisualSettings::kPalette) {
      // The palette runs from blue at the bottom of the range to red at its top.
      EXPECT_NEAR(rows.back().hsvHue(), 240, 2) << Describe(rows.back());
      EXPECT_NEAR(rows.front().hsvHue(), 0, 2) << Describe(rows.front());
    }
  }
}

// A surface whose values all lie on one side of 0, its value bar from 0 as a 3D view gives it: the
// colour the surface gives each plotted value is the bar's colour at that value, in Range and Palette
// modes; and the drawn picture shows only the hues of the bar's part the values cover (a palette of
// ten strong bands: blue to green below the middle, yellow to red above it).
TEST_F(SurfaceColours3D, EachPointTakesTheValueBarsColourAtItsValueWhenTheValuesExcludeZero) {
  struct Surface {
    const char* name;
    double low, high;                // the plotted values
    int fromHue, toHue;              // the hues the bar gives those values in the palette
  };
  const Surface surfaces[] = {
      {"all below 0", -15840.0, -8002.0, 130, 240},
      {"all above 0", 8002.0, 15840.0, 0, 110},
  };
  const std::int32_t modes[] = {C3DChartVisualSettings::kColorRange, C3DChartVisualSettings::kPalette};
  for (const Surface& surface : surfaces) {
    surface_->LockWindowUpdates(true);
    surface_->ClearSeries(0);
    for (int z = 0; z < 5; ++z)
      for (int x = 0; x < 5; ++x)
        surface_->AddSurfacePoint(0, x, surface.low + (surface.high - surface.low) * (x + z) / 8.0, z, QString(), QColor());
    surface_->LockWindowUpdates(false);
    const double barLow = std::min(0.0, surface.low);
    const double barHigh = std::max(0.0, surface.high);
    valueBar_->SetRange(barLow, barHigh);
    surface_->PutColorValueRange(0, barLow, barHigh);
    const QValue3DAxis* axis = surface_->Graph()->axisY();
    ASSERT_TRUE(QTest::qWaitFor([&] { return axis->min() == surface.low && axis->max() == surface.high; }, 30000))
        << surface.name << ": the value axis runs " << axis->min() << " to " << axis->max();
    for (const std::int32_t mode : modes) {
      SCOPED_TRACE(std::string(surface.name) + (mode == C3DChartVisualSettings::kPalette ? ", palette" : ", range"));
      C3DChartVisualSettings settings(chart_);
      settings.SetValueBar(valueBar_);
      settings.Current().colorMode = mode;
      settings.Current().paletteSteps = 10;
      settings.Current().paletteStyle = C3DChartVisualSettings::kStrong;
      settings.Apply(true);
      QTest::qWait(300);

      // The surface's colour at a value: its gradient spread over the value axis.
      const QGradientStops stops = Series()->baseGradient().stops();
      const std::vector<QColor> rows = BarRows();
      ASSERT_GE(rows.size(), 100u);
      const int h = static_cast<int>(rows.size());
      int wrong = 0;
      for (int k = 0; k <= 8; ++k) {
        const double value = surface.low + (surface.high - surface.low) * k / 8.0;
        const QColor onSurface = GradientColourAt(stops, (value - axis->min()) / (axis->max() - axis->min()));
        const int row = static_cast<int>(std::lround((barHigh - value) / (barHigh - barLow) * (h - 1)));
        bool matches = false;
        for (int r = std::max(0, row - 1); r <= std::min(h - 1, row + 1); ++r)
          matches = matches || Near(rows[static_cast<std::size_t>(r)], onSurface, 2);
        if (!matches && ++wrong <= 3)
          ADD_FAILURE() << "the value " << value << " is " << Describe(onSurface) << " on the surface, "
                        << Describe(rows[static_cast<std::size_t>(row)]) << " on the bar";
      }
      EXPECT_EQ(wrong, 0);

      if (mode != C3DChartVisualSettings::kPalette) continue;
      const QImage drawn = surface_->Graph()->renderToImage(0, QSize(400, 400));
      int coloured = 0, outside = 0;
      for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x) {
          const QColor pixel = drawn.pixelColor(x, y);
          if (pixel.hsvSaturation() < 120 || pixel.value() < 60) continue;  // background, grid, labels
          ++coloured;
          const int hue = pixel.hsvHue();
          if (hue < surface.fromHue - 12 || hue > surface.toHue + 12) ++outside;
        }
      EXPECT_GT(coloured, 2000) << "the surface is drawn";
      EXPECT_LT(outside, coloured / 200) << outside << " of " << coloured
                                         << " drawn pixels take hues the bar gives to values the surface never reaches";
    }
  }
}

}  // namespace
