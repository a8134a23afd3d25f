// The "Display Settings" page over scripted series settings, in a property sheet: colour names,
// the colour pop-up opened from a cell's button, and Apply handing every row to the chart.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "uikit/dialog/PropertySheet.h"
#include "charts/pages/ChartPage.h"
#include "charts/pages/ChartSeriesSettings.h"
#include "charts/colors/ColorCellPopup.h"
#include "charts/colors/ColorNames.h"
#include "tests/uikit/dialog/ModalDriver.h"

namespace {

using testmodal::RunModal;

// Keeps series in memory and records every set call as text, in order, so a test can compare
// exactly what Apply sent; out-of-range setters are recorded but change nothing.
class ScriptedSettings final : public IChartSeriesSettings {
 public:
  struct Series {
    std::string name;
    std::uint32_t crColor;
    int nWidth;
  };
  std::vector<Series> series;
  int nDefaultWidth = 2;
  std::vector<std::string> calls;

  int GetSeriesCount() override { return static_cast<int>(series.size()); }
  // Out-of-range getters answer an empty name, the default width 2 and colour 0.
  std::string GetSeriesName(int i) override { return InRange(i) ? series[i].name : std::string(); }
  void SetLineWidth(int i, int nWidth) override {
    calls.push_back("width " + std::to_string(i) + " " + std::to_string(nWidth));
    if (InRange(i)) series[i].nWidth = nWidth;
  }
  int GetLineWidth(int i) override { return InRange(i) ? series[i].nWidth : nDefaultWidth; }
  void SetSeriesColor(int i, std::uint32_t crColor) override {
    calls.push_back("color " + std::to_string(i) + " " + std::to_string(crColor));
    if (InRange(i)) series[i].crColor = crColor;
  }
  std::uint32_t GetSeriesColor(int i) override { return InRange(i) ? series[i].crColor : 0; }

 private:
  bool InRange(int i) const { return i >= 0 && i < static_cast<int>(series.size()); }
};

TEST(ColorNames, TheBasicTableThenThePaletteNamesAColourAndOthersShowTheirChannels) {
  struct Case {
    std::uint32_t crColor;
    const char* pszName;
  };
  const Case cases[] = {
      {0x808080, "Gray-50%"},   // basic "Gray", the palette's name wins
      {0x000080, "Dark Red"},   // basic "Maroon"
      {0xFF00FF, "Pink"},       // basic "Fuchsia"
      {0x000000, "Black"},      // the same in both
      {0x003399, "Brown"},      // the palette only
      {0x123456, "86; 52; 18"}, // neither: red 0x56, green 0x34, blue 0x12
      {0x010203, "3; 2; 1"},
  };
  // std::hex makes a failure print the colour in hexadecimal.
  for (const Case& c : cases) EXPECT_EQ(ColorName(c.crColor).toStdString(), c.pszName) << std::hex << c.crColor;
  // The basic table holds 16 colours and the palette 40.
  EXPECT_EQ(BasicColors().size(), 16u);
  EXPECT_EQ(PaletteColors().size(), 40u);
}

class ChartPageTest : public ::testing::Test {
 protected:
  ChartPageTest() {
    // The first series is pure red, which has a name; the second, 0x123456, is in neither table.
    settings.series = {{"XYZ QQC100", 0x0000FF, 2}, {"XYZ QQP95", 0x123456, 3}};
  }
  // Builds the page in a property sheet and shows it modally; drive runs while the sheet is up,
  // and the sheet's result is returned.
  int Run(const std::function<void(QDialog&, CChartPage&)>& drive) {
    CChartPage page(&settings);
    CPropertySheet sheet(QStringLiteral("Test Properties"));
    sheet.AddPage(&page);
    return RunModal([&] { return sheet.DoModal(); }, [&](QDialog& shown) { drive(shown, page); });
  }
  static QPushButton* Button(QDialog& sheet, QDialogButtonBox::StandardButton which) {
    // Finds the first button box in the sheet and the requested standard button in it.
    return sheet.findChild<QDialogButtonBox*>()->button(which);
  }
  // Clicks the drop-down button of a series' colour cell; the pop-up that opens.
  static CColorCellPopup* OpenPopup(CChartPage& page, int nSeries) {
    CSeriesSettingsGrid& grid = *page.Grid();
    // Clicks the centre of the drop-down part of column 1, the colour column, in the series' grid
    // row; the active pop-up is null if it is not a colour pop-up.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.DropDownRect(CChartPage::GridRow(nSeries), 1).center());
    return dynamic_cast<CColorCellPopup*>(QApplication::activePopupWidget());
  }
  static QToolButton* Swatch(CColorCellPopup& popup, const QString& name) {
    for (QToolButton* pButton : popup.findChildren<QToolButton*>()) {
      // A swatch is found by its tooltip, which is the colour's name.
      if (pButton->toolTip() == name) return pButton;
    }
    return nullptr;
  }
  ScriptedSettings settings;
};

TEST_F(ChartPageTest, RowsShowEachSeriesWithItsColourAndWidth) {
  Run([&](QDialog&, CChartPage& page) {
    CSeriesSettingsGrid& grid = *page.Grid();
    // The header rows come first, then one row per series.
    ASSERT_EQ(grid.GetRowCount(), CGridWnd::kHeaderRows + 2);
    EXPECT_EQ(grid.GetValueRowCol(1, 0), QStringLiteral("Chart Series"));
    EXPECT_EQ(grid.GetValueRowCol(1, 1), QStringLiteral("Line Color"));
    EXPECT_EQ(grid.GetValueRowCol(1, 2), QStringLiteral("Line Width"));
    EXPECT_EQ(grid.GetValueRowCol(CChartPage::GridRow(1), 0), QStringLiteral("XYZ QQP95"));
    // The colour cell holds the colour as a decimal number, not as its name.
    EXPECT_EQ(grid.GetValueRowCol(CChartPage::GridRow(1), 1), QString::number(0x123456));
    EXPECT_EQ(grid.GetValueRowCol(CChartPage::GridRow(1), 2), QStringLiteral("3"));
    EXPECT_EQ(grid.Choices(), (QStringList{"Thin", "Medium", "Bold", "Extra Bold"}));
  });
}

TEST_F(ChartPageTest, PickingTheCellsOwnColourChangesNothingAndAnotherEnablesApply) {
  Run([&](QDialog& sheet, CChartPage& page) {
    CColorCellPopup* pPopup = OpenPopup(page, 0);
    ASSERT_NE(pPopup, nullptr);
    // "Red" is 0x0000FF, row 0's own colour, so picking it leaves the cell unchanged and Apply
    // disabled.
    QToolButton* pRed = Swatch(*pPopup, QStringLiteral("Red"));
    ASSERT_NE(pRed, nullptr);
    QTest::mouseClick(pRed, Qt::LeftButton);
    EXPECT_FALSE(Button(sheet, QDialogButtonBox::Apply)->isEnabled());
    EXPECT_EQ(page.Grid()->GetValueRowCol(CChartPage::GridRow(0), 1), QString::number(0x0000FF));

    pPopup = OpenPopup(page, 0);
    ASSERT_NE(pPopup, nullptr);
    QTest::mouseClick(Swatch(*pPopup, QStringLiteral("Sea Green")), Qt::LeftButton);
    // Sea Green is 0x669933, a different colour, which marks the page modified.
    EXPECT_EQ(page.Grid()->GetValueRowCol(CChartPage::GridRow(0), 1), QString::number(0x669933));
    ASSERT_TRUE(Button(sheet, QDialogButtonBox::Apply)->isEnabled());
    // Cleared so that only the calls made by Apply are compared.
    settings.calls.clear();
    Button(sheet, QDialogButtonBox::Apply)->click();
    // Apply sends colour then width for every row in order, including row 1, which was not
    // touched.
    EXPECT_EQ(settings.calls, (std::vector<std::string>{"color 0 " + std::to_string(0x669933), "width 0 2",
                                                         "color 1 " + std::to_string(0x123456), "width 1 3"}));
  });
}

TEST_F(ChartPageTest, MoreColorsAddsTheChosenColourToTheRecentOnesSharedByEveryPopup) {
  // Replaces the colour dialog with one that always accepts 0x0A0B0C; the setting is static, so it
  // holds for later pop-ups too.
  CColorCellPopup::SetColorDialog([](std::uint32_t, std::uint32_t& crChosen) {
    crChosen = 0x0A0B0C;
    return true;
  });
  Run([&](QDialog&, CChartPage& page) {
    CColorCellPopup* pPopup = OpenPopup(page, 1);
    ASSERT_NE(pPopup, nullptr);
    QTest::mouseClick(pPopup->findChild<QPushButton*>(QStringLiteral("more")), Qt::LeftButton);
    EXPECT_EQ(page.Grid()->GetValueRowCol(CChartPage::GridRow(1), 1), QString::number(0x0A0B0C));
    // The recent colours are static and shared by every pop-up, with the newest first.
    ASSERT_FALSE(CColorCellPopup::RecentColors().empty());
    EXPECT_EQ(CColorCellPopup::RecentColors().front(), 0x0A0B0Cu);
    pPopup = OpenPopup(page, 0);
    ASSERT_NE(pPopup, nullptr);
    // 0x0A0B0C has no name, so its swatch shows the channels red 12, green 11, blue 10.
    EXPECT_NE(Swatch(*pPopup, QStringLiteral("12; 11; 10")), nullptr) << "the recent colour is offered";
    pPopup->close();
  });
}

TEST_F(ChartPageTest, AChartWithoutSeriesShowsNoRowsAndApplyChangesNothing) {
  settings.series.clear();
  Run([&](QDialog&, CChartPage& page) {
    EXPECT_EQ(page.Grid()->GetRowCount(), CGridWnd::kHeaderRows);
    // With no rows, Apply succeeds and makes no calls.
    EXPECT_TRUE(page.OnApply());
  });
  EXPECT_TRUE(settings.calls.empty());
}

}  // namespace
