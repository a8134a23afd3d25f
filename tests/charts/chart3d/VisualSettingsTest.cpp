// The 3D charts' visual settings: their defaults on a first run, what each colour mode puts to the
// chart's first surface series and to the value bar, what the registry holds after Apply (seven
// DWORDs, read back by a settings object made afterwards, not by one already open), and their
// "Visual Settings" page driven in a real property sheet, its colours picked through the colour pop-up,
// its steps box wide enough for the largest count it takes.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "uikit/dialog/PropertySheet.h"
#include "uikit/dialog/UpDownEdit.h"
#include "charts/chart3d/3DChart.h"
#include "charts/chart3d/3DChartVisualSettings.h"
#include "charts/chart3d/ChartEditorPage.h"
#include "tests/charts/chart3d/PageSheetRunner.h"
#include "charts/chart3d/ChartOverlay.h"
#include "charts/chart3d/ColorPicker.h"
#include "charts/colors/ColorCellPopup.h"
#include "charts/colors/ColorRef.h"
#include "platform/registry/Registry.h"
#include "tests/charts/support/RecordingChartControl.h"
#include "tests/platform/registry/TempFolder.h"
#include "tests/uikit/dialog/NumberBoxShown.h"

namespace {

using Values = C3DChartVisualSettings::Values;

// Receives the calls the settings make to their value bar and keeps each one in order, so a test
// can compare what Apply sent and count how often it sent it.
class RecordingLegend final : public IColorLegend {
 public:
  void SetColors(std::uint32_t low, std::uint32_t high) override { calls.push_back({low, high}); }
  void SetBands(const std::vector<std::uint32_t>& bands) override { bandCalls.push_back(bands); }
  // Counts colour-pair and band calls together, so a test only needing one refresh of the bar does
  // not care which kind the colour mode chose.
  std::size_t Updates() const { return calls.size() + bandCalls.size(); }
  std::vector<std::pair<std::uint32_t, std::uint32_t>> calls;
  std::vector<std::vector<std::uint32_t>> bandCalls;
};

// The seven values as the registry holds them, read with the raw registry calls; empty when the key is missing.
std::vector<std::pair<std::string, std::uint32_t>> RegistryValues() {
  plat::HKEY key = nullptr;
  // The key is opened read-only under the current user; if that fails, for a missing key or any
  // other reason, the result is an empty list.
  if (plat::RegOpenKeyEx(plat::HKEY_CURRENT_USER, C3DChartVisualSettings::KeyPath().c_str(), 0, plat::KEY_READ,
                         &key) != plat::ERROR_SUCCESS)
    return {};
  std::vector<std::pair<std::string, std::uint32_t>> values;
  // The names are read in this fixed order, so the expected vectors in the tests list them the
  // same way and index 1 is always nPaletteSteps.
  for (const char* name :
       {"ColorMode", "nPaletteSteps", "PaletteStyle", "crSeries", "crRangeHigh", "crRangeLow", "DrawingMode"}) {
    // The size starts at four bytes. A name missing, stored with another type or with another
    // length is left out, so only 32-bit DWORD values appear.
    plat::DWORD type = 0, data = 0, size = sizeof data;
    if (plat::RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<plat::BYTE*>(&data), &size) ==
            plat::ERROR_SUCCESS &&
        type == plat::REG_DWORD && size == 4)
      values.emplace_back(name, data);
  }
  plat::RegCloseKey(key);
  return values;
}

// Each test gets its own temporary registry folder, plus a 3D chart window whose recording control
// writes every call into log_. The window holds one surface series at index 0.
class VisualSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    // Registry reads and writes go to the test's temporary folder until TearDown clears the
    // setting again.
    plat::SetRegistryFolder(folder_.Path());
    parent_ = std::make_unique<QWidget>();
    // The factory hands back the control it makes through control_, which is why control_ can be
    // used right after Create.
    chart_ = new C3DChart(RecordingChartControl::Factory3D(&log_, &control_));
    ASSERT_TRUE(chart_->Create(QStringLiteral("TChartWnd"), QRect(0, 0, 400, 400), parent_.get(), 1013));
    // The series must land at index 0, since every expected put in these tests names series 0.
    ASSERT_EQ(control_->AddSeries(CHART_SERIES_SURFACE), 0);
    // Clears the calls made during set-up so each test's log holds only what its own steps caused.
    log_.clear();
  }
  void TearDown() override { plat::SetRegistryFolder({}); }

  // The file appears only once something has been written to the registry folder. Tests check that
  // it is absent to show nothing was saved.
  bool UserFileExists() const { return std::filesystem::exists(folder_.Path() / "user.reg"); }

  TempFolder folder_;
  std::vector<std::string> log_;
  RecordingChartControl* control_ = nullptr;
  std::unique_ptr<QWidget> parent_;
  C3DChart* chart_ = nullptr;
};

// With an empty registry folder, Read leaves every value at its first-run default. Saved then
// equals Current, and because nothing is written, the user.reg file is never created.
TEST_F(VisualSettings, AFirstRunStartsFromTheDefaults) {
  C3DChartVisualSettings settings(chart_);
  settings.Read();
  const Values& v = settings.Current();
  EXPECT_EQ(v.colorMode, 1);
  EXPECT_EQ(v.rangeLowColor, 0x00CCFFu);
  EXPECT_EQ(v.rangeHighColor, 0xFFCC99u);
  EXPECT_EQ(v.paletteSteps, 36);
  EXPECT_EQ(v.paletteStyle, 1);
  EXPECT_EQ(v.drawingMode, 0);
  EXPECT_EQ(v.seriesColor, 0x00CC99u);
  EXPECT_EQ(settings.Saved(), v);
  EXPECT_FALSE(UserFileExists());
}

TEST_F(VisualSettings, EachColourModePutsItsOwnValuesToTheFirstSurfaceAndTheValueBar) {
  struct Case {
    int mode;
    std::vector<std::string> puts;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> bar;
    std::vector<int> bandHues;  // the palette's bands, lowest first
  };
  // 0x00CCFF is red 255, green 204, blue 0; 0xFFCC99 red 0x99, green 0xCC, blue 0xFF; 0x00CC99 red 0x99.
  // Seven palette steps: seven bands from blue (hue 240) to red (0), evenly apart.
  const Case cases[] = {
      {0,
       {"PutWireFrame(0, 1)", "PutUseColorRange(0, 0)", "PutUsePalette(0, 0)", "SetSeriesColor(0, #99cc00)"},
       {{0x00CC99, 0x00CC99}},
       {}},
      {1,
       {"PutWireFrame(0, 1)", "PutUsePalette(0, 0)", "PutUseColorRange(0, 1)", "PutRangeHighColor(0, #99ccff)",
        "PutRangeLowColor(0, #ffcc00)"},
       {{0x00CCFF, 0xFFCC99}},
       {}},
      {2,
       {"PutWireFrame(0, 1)", "PutUseColorRange(0, 0)", "PutUsePalette(0, 1)", "PutPaletteSteps(0, 7)",
        "PutPaletteStyle(0, 0)"},
       {},
       {240, 200, 160, 120, 80, 40, 0}},
      {3, {"PutWireFrame(0, 1)"}, {{0x00CCFF, 0xFFCC99}}, {}},
  };
  // Every case runs with drawing mode 1, seven steps and style 0. That is why each expected list
  // starts with PutWireFrame(0, 1), and why mode 2 expects hues 240 down to 0 in steps of 240 / 6
  // = 40.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    C3DChartVisualSettings settings(chart_);
    RecordingLegend legend;
    settings.SetValueBar(&legend);
    // Current() gives a writable reference, so these assignments are exactly what Apply sends.
    settings.Current().colorMode = c.mode;
    settings.Current().drawingMode = 1;
    settings.Current().paletteSteps = 7;
    settings.Current().paletteStyle = 0;
    log_.clear();
    // After Apply(true), Saved matches Current (checked below) and the registry holds the new
    // values.
    settings.Apply(true);
    EXPECT_EQ(log_, c.puts);
    EXPECT_EQ(legend.calls, c.bar);
    // Only the palette mode sends bands. Mode 2's case expects no colour pair, and the other modes
    // expect no band list.
    if (c.bandHues.empty()) {
      EXPECT_TRUE(legend.bandCalls.empty());
    } else {
      ASSERT_EQ(legend.bandCalls.size(), 1u);
      const std::vector<std::uint32_t>& bands = legend.bandCalls.front();
      ASSERT_EQ(bands.size(), c.bandHues.size());
      for (std::size_t i = 0; i < bands.size(); ++i) {
        // Style 0 is the combo's "Pale" entry, so each band should come out at saturation near 90
        // of 255 with full brightness. The hue is allowed to be off by one.
        const QColor colour = ColorFromRef(bands[i]);
        EXPECT_NEAR(colour.hsvHue(), c.bandHues[i], 1) << "band " << i;
        EXPECT_NEAR(colour.hsvSaturation(), 90, 1) << "pale";
        EXPECT_EQ(colour.value(), 255) << "pale";
      }
    }
    EXPECT_EQ(settings.Saved(), settings.Current());
  }
  // Before the control can draw, or without a series, only the value bar and the registry change.
  for (const std::function<void()>& unready :
       std::vector<std::function<void()>>{[this] { control_->SetActive(false); }, [this] {
                                            control_->SetActive(true);
                                            control_->RemoveSeries(0);
                                          }}) {
    unready();
    C3DChartVisualSettings settings(chart_);
    RecordingLegend legend;
    settings.SetValueBar(&legend);
    settings.Current().paletteSteps = 9;
    log_.clear();
    settings.Apply(true);
    EXPECT_TRUE(log_.empty());
    // The colour mode is still the default 1, so the single update is the range colour pair.
    EXPECT_EQ(legend.Updates(), 1u);
    EXPECT_EQ(RegistryValues()[1], (std::pair<std::string, std::uint32_t>{"nPaletteSteps", 9}));
  }
}

TEST_F(VisualSettings, CancelOnThePageRestoresEverythingAndWritesNothing) {
  C3DChartVisualSettings settings(chart_);
  settings.Read();
  CChartEditorPage page(&settings);
  RunPageSheet(page, [&](CPropertySheet& sheet) {
    EXPECT_TRUE(page.ColorModeButton(1)->isChecked());
    EXPECT_EQ(page.StepsEdit()->Text().toStdString(), "36");
    EXPECT_EQ(page.StyleCombo()->currentText().toStdString(), "Strong");
    // A click on a mode button changes Current straight away, before any Apply.
    QTest::mouseClick(page.ColorModeButton(2), Qt::LeftButton);
    EXPECT_EQ(settings.Current().colorMode, 2);  // at once
    EXPECT_TRUE(page.ColorModeButton(2)->isChecked());
    EXPECT_FALSE(page.ColorModeButton(1)->isChecked());
    page.StyleCombo()->setFocus();
    // Up from "Strong" gives "Pale", so "Pale" stands before "Strong" in the combo, which matches
    // style 0 and style 1.
    QTest::keyClick(page.StyleCombo(), Qt::Key_Up);
    EXPECT_EQ(page.StyleCombo()->currentText().toStdString(), "Pale");
    // Selecting the whole "36" first makes the typed digits replace it rather than add to it.
    page.StepsEdit()->SelectAllText();
    QTest::keyClicks(page.StepsEdit(), QStringLiteral("50x00"));  // the letter is refused
    EXPECT_EQ(page.StepsEdit()->Text().toStdString(), "5000");
    EXPECT_TRUE(SheetButton(sheet, QDialogButtonBox::Apply)->isEnabled());
    QTest::mouseClick(SheetButton(sheet, QDialogButtonBox::Cancel), Qt::LeftButton);
  });
  // After Cancel, Current is back to a default Values, the same as the first-run defaults. Neither
  // the registry nor the control was touched.
  EXPECT_EQ(settings.Current(), Values{});
  EXPECT_FALSE(UserFileExists());
  EXPECT_TRUE(log_.empty());
}

TEST_F(VisualSettings, TheStepsBoxShowsTheLargestCountItTakesWhole) {
  C3DChartVisualSettings settings(chart_);
  settings.Read();
  CChartEditorPage page(&settings);
  RunPageSheet(page, [&](CPropertySheet& sheet) {
    std::string why;
    // ShowsWhole checks that the box can show every digit of INT_MAX; on failure it fills why with
    // the reason, which is streamed into the test output.
    EXPECT_TRUE(numberbox::ShowsWhole(page.StepsEdit(), QString::number(INT_MAX), why)) << why;
    QTest::mouseClick(SheetButton(sheet, QDialogButtonBox::Cancel), Qt::LeftButton);
  });
}

TEST_F(VisualSettings, ApplyWritesSevenDwordsThatOnlyALaterSettingsObjectReads) {
  // This object reads the registry before the page applies anything and is checked at the end. Its
  // values stay the defaults, because it does not re-read what Apply later writes.
  C3DChartVisualSettings open(nullptr);
  open.Read();
  C3DChartVisualSettings settings(chart_);
  settings.Read();
  CChartEditorPage page(&settings);
  RunPageSheet(page, [&](CPropertySheet& sheet) {
    QTest::mouseClick(page.ColorModeButton(2), Qt::LeftButton);
    QTest::mouseClick(page.DrawingModeButton(1), Qt::LeftButton);
    // Accept sets the picker's colour as a user choice would. Red 0x10, green 0x20, blue 0x30 is
    // stored as 0x302010, because a colour ref keeps red in its low byte.
    page.SeriesPicker()->Accept(QColor(0x10, 0x20, 0x30));
    page.StepsEdit()->SelectAllText();
    // Typing accepts 5000, yet the arrow keys stop at 1000. From 998, three presses give 999, then
    // 1000, then 1000 again.
    QTest::keyClicks(page.StepsEdit(), QStringLiteral("5000"));
    QTest::mouseClick(SheetButton(sheet, QDialogButtonBox::Apply), Qt::LeftButton);
    // The arrows stop at the top of the range.
    page.StepsEdit()->SelectAllText();
    QTest::keyClicks(page.StepsEdit(), QStringLiteral("998"));
    for (int press = 0; press < 3; ++press) QTest::keyClick(page.StepsEdit(), Qt::Key_Up);
    EXPECT_EQ(page.StepsEdit()->Text().toStdString(), "1000");
    QTest::mouseClick(SheetButton(sheet, QDialogButtonBox::Cancel), Qt::LeftButton);
  });
  // The style and both range colours were never touched, so they keep their first-run defaults.
  const std::vector<std::pair<std::string, std::uint32_t>> expected = {
      {"ColorMode", 2}, {"nPaletteSteps", 5000}, {"PaletteStyle", 1}, {"crSeries", 0x302010},
      {"crRangeHigh", 0xFFCC99}, {"crRangeLow", 0x00CCFF}, {"DrawingMode", 1}};
  EXPECT_EQ(RegistryValues(), expected);
  // Apply also reached the control, putting the typed step count to series 0.
  EXPECT_TRUE(std::find(log_.begin(), log_.end(), "PutPaletteSteps(0, 5000)") != log_.end());
  // Cancel after Apply goes back to what Apply wrote.
  EXPECT_EQ(settings.Current().paletteSteps, 5000);

  // A settings object made after Apply, even one with no chart, reads back exactly the values the
  // page ended with.
  C3DChartVisualSettings later(nullptr);
  later.Read();
  EXPECT_EQ(later.Current(), settings.Current());
  EXPECT_EQ(open.Current(), Values{});
}

// Clicks a colour button of the page; the pop-up that opens.
CColorCellPopup* OpenPopup(CColorPicker* picker) {
  QTest::mouseClick(picker, Qt::LeftButton);
  // The pop-up is looked up as the application's active pop-up. The result is null when no pop-up
  // is open or when the open one is not a colour pop-up.
  return dynamic_cast<CColorCellPopup*>(QApplication::activePopupWidget());
}

// Finds a swatch by its tooltip and returns null when no button in the pop-up has that tooltip.
QToolButton* Swatch(CColorCellPopup& popup, const QString& name) {
  for (QToolButton* button : popup.findChildren<QToolButton*>())
    if (button->toolTip() == name) return button;
  return nullptr;
}

TEST_F(VisualSettings, ColourButtonsPickThroughTheSharedColourPopup) {
  // The colour dialog hook is set on the class, so it holds for every pop-up. Here the "more"
  // button always picks 0x0A0B0C and reports success.
  CColorCellPopup::SetColorDialog([](std::uint32_t, std::uint32_t& chosen) {
    chosen = 0x0A0B0C;
    return true;
  });
  C3DChartVisualSettings settings(chart_);
  settings.Read();
  CChartEditorPage page(&settings);
  RunPageSheet(page, [&](CPropertySheet& sheet) {
    // Apply stays disabled until something on the page changes.
    EXPECT_FALSE(SheetButton(sheet, QDialogButtonBox::Apply)->isEnabled());
    CColorCellPopup* popup = OpenPopup(page.SeriesPicker());
    ASSERT_NE(popup, nullptr);
    ASSERT_NE(Swatch(*popup, QStringLiteral("Sea Green")), nullptr);
    QTest::mouseClick(Swatch(*popup, QStringLiteral("Sea Green")), Qt::LeftButton);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "a choice closes the pop-up";
    EXPECT_EQ(RefFromColor(page.SeriesPicker()->Color()), 0x669933u);
    EXPECT_TRUE(SheetButton(sheet, QDialogButtonBox::Apply)->isEnabled());

    popup = OpenPopup(page.RangeLowPicker());
    ASSERT_NE(popup, nullptr);
    QTest::mouseClick(popup->findChild<QPushButton*>(QStringLiteral("more")), Qt::LeftButton);
    EXPECT_EQ(RefFromColor(page.RangeLowPicker()->Color()), 0x0A0B0Cu);
    // A colour picked through the dialog goes to the front of the recent colours list, which is
    // shared by the pop-ups.
    ASSERT_FALSE(CColorCellPopup::RecentColors().empty());
    EXPECT_EQ(CColorCellPopup::RecentColors().front(), 0x0A0B0Cu);

    popup = OpenPopup(page.RangeHighPicker());
    ASSERT_NE(popup, nullptr);
    // The recent swatch's tooltip gives red, green and blue: the ref 0x0A0B0C holds red 0x0C = 12,
    // green 11 and blue 0x0A = 10.
    EXPECT_NE(Swatch(*popup, QStringLiteral("12; 11; 10")), nullptr) << "the recent colour is offered";
    QTest::mouseClick(popup->findChild<QPushButton*>(QStringLiteral("default")), Qt::LeftButton);
    EXPECT_EQ(RefFromColor(page.RangeHighPicker()->Color()), 0u) << "the default is black";

    QTest::mouseClick(SheetButton(sheet, QDialogButtonBox::Ok), Qt::LeftButton);
  });
  // Ok saves the three picked colours; every other value keeps its first-run default.
  const std::vector<std::pair<std::string, std::uint32_t>> expected = {
      {"ColorMode", 1}, {"nPaletteSteps", 36}, {"PaletteStyle", 1}, {"crSeries", 0x669933},
      {"crRangeHigh", 0}, {"crRangeLow", 0x0A0B0C}, {"DrawingMode", 0}};
  EXPECT_EQ(RegistryValues(), expected);
}

}  // namespace
