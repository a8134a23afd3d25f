// The "Data Source" page over a scripted site, in a property sheet, checked and applied with the
// keyboard and the sheet's buttons as a user would.

#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <optional>
#include <stdexcept>

#include "uikit/dialog/PropertySheet.h"
#include "charts/pages/ChartSymbols.h"
#include "charts/whatif/ChartWindowHandle.h"
#include "tests/uikit/dialog/ModalDriver.h"

namespace {

using testmodal::RunModal;

// Fields steer each answer the page receives; loads and applied record what the page asked for.
class ScriptedSite final : public IChartSymbolsSite {
 public:
  std::vector<std::string> items{"XYZ QQC100", "XYZ QQC105", "XYZ QQP95"};
  std::set<int> selected;
  bool bSingle = false;
  bool bReadyAtOnce = true;
  bool bReady = true;
  bool bAccept = true;
  std::optional<std::string> prompt;
  // Each LoadItems call: whether it came with a window.
  std::vector<bool> loads;
  std::shared_ptr<CChartWindowHandle> pWindow;
  std::vector<std::vector<int>> applied;
  bool bAppliedNull = false;

  // A load with a window keeps the window and starts as ready or not according to bReadyAtOnce; a
  // load without one reports the current readiness.
  bool LoadItems(std::shared_ptr<CChartWindowHandle> pGiven) override {
    loads.push_back(pGiven != nullptr);
    if (pGiven) {
      pWindow = std::move(pGiven);
      bReady = bReadyAtOnce;
    }
    return bReady;
  }
  int GetItemCount() override { return static_cast<int>(items.size()); }
  bool GetPrompt(std::string& text) override {
    if (!prompt) return false;
    text = *prompt;
    return true;
  }
  bool GetItemText(int nIndex, std::string& text) override {
    // Throws on any index outside the items, so a page that reads past them fails the test.
    if (nIndex < 0 || nIndex >= GetItemCount()) throw std::invalid_argument("item index");
    text = items[static_cast<std::size_t>(nIndex)];
    return true;
  }
  bool IsItemSelected(int nIndex) override { return selected.count(nIndex) != 0; }
  bool IsSingleSelect() override { return bSingle; }
  bool ApplySelection(const int* pIndices, unsigned nCount) override {
    // Set only when the page passes a null pointer with a zero count, that is, when nothing is
    // checked.
    bAppliedNull = pIndices == nullptr && nCount == 0;
    applied.emplace_back(pIndices, pIndices + nCount);
    return bAccept;
  }
  // The site's items are ready: it tells the page's window.
  void PostReady() {
    bReady = true;
    // Notifies the window the page gave, with no source and code 1, as the site would once its
    // data arrives.
    pWindow->PostDataReady(nullptr, 1);
  }
};

std::vector<int> Checked(const QListWidget& list) {
  std::vector<int> rows;
  // Indices come back in ascending order.
  for (int i = 0; i < list.count(); ++i) {
    if (list.item(i)->checkState() == Qt::Checked) rows.push_back(i);
  }
  return rows;
}

// Space on a row toggles its check box.
void ToggleRow(QListWidget& list, int nRow) {
  // The list needs focus and a current row for the space key to reach that row.
  list.setFocus();
  list.setCurrentRow(nRow);
  QTest::keyClick(&list, Qt::Key_Space);
}

QPushButton* SheetButton(QDialog& sheet, QDialogButtonBox::StandardButton which) {
  return sheet.findChild<QDialogButtonBox*>()->button(which);
}

class ChartSymbolsTest : public ::testing::Test {
 protected:
  // bMarkModified is passed to the page unchanged; it defaults to true.
  int Run(const std::function<void(QDialog&, CChartSymbols&)>& drive, bool bMarkModified = true) {
    CChartSymbols page(&site, bMarkModified);
    CPropertySheet sheet(QStringLiteral("Chart Properties"));
    sheet.AddPage(&page);
    return RunModal([&] { return sheet.DoModal(); }, [&](QDialog& shown) { drive(shown, page); });
  }
  ScriptedSite site;
};

TEST_F(ChartSymbolsTest, ItemsShowWithTwoLeadingSpacesThePlottedOnesCheckedUnderTheSitesPrompt) {
  site.selected = {1};
  site.prompt = "Select options to plot a chart.";
  Run([&](QDialog&, CChartSymbols& page) {
    QListWidget& list = *page.List();
    ASSERT_EQ(list.count(), 3);
    EXPECT_EQ(list.item(0)->text(), QStringLiteral("  XYZ QQC100"));
    // The site's selection {1} appears as row 1 checked.
    EXPECT_EQ(Checked(list), std::vector<int>{1});
    EXPECT_EQ(page.Prompt()->text(), QStringLiteral("Select options to plot a chart."));
    // A site that is not single-select gets extended selection.
    EXPECT_EQ(list.selectionMode(), QAbstractItemView::ExtendedSelection);
  });
  site.prompt.reset();
  Run([&](QDialog&, CChartSymbols& page) {
    // Without a prompt from the site, the page shows its own text.
    EXPECT_EQ(page.Prompt()->text(), QStringLiteral("Select symbols to plot a chart."));
  });
}

TEST_F(ChartSymbolsTest, ASingleSelectSiteKeepsOnlyTheLastCheck) {
  site.bSingle = true;
  Run([&](QDialog& sheet, CChartSymbols& page) {
    QListWidget& list = *page.List();
    ToggleRow(list, 0);
    EXPECT_EQ(Checked(list), std::vector<int>{0});
    EXPECT_TRUE(SheetButton(sheet, QDialogButtonBox::Apply)->isEnabled()) << "a check change marks the page";
    ToggleRow(list, 2);
    // In single-select mode, checking row 2 unchecks row 0; unchecking row 2 leaves nothing
    // checked.
    EXPECT_EQ(Checked(list), std::vector<int>{2});
    ToggleRow(list, 2);
    EXPECT_TRUE(Checked(list).empty());
    ToggleRow(list, 2);
    EXPECT_EQ(Checked(list), std::vector<int>{2});
  });
}

TEST_F(ChartSymbolsTest, AMultiSelectSiteAccumulatesChecksAndApplyHandsThemOverInOrder) {
  int nResult = Run([&](QDialog& sheet, CChartSymbols& page) {
    QListWidget& list = *page.List();
    ToggleRow(list, 2);
    ToggleRow(list, 0);
    // Rows were checked as 2 then 0, but they are listed in row order.
    EXPECT_EQ(Checked(list), (std::vector<int>{0, 2}));
    SheetButton(sheet, QDialogButtonBox::Ok)->click();
  });
  // OK applies the page and closes the sheet with IDOK.
  EXPECT_EQ(nResult, prompt::IDOK);
  ASSERT_EQ(site.applied.size(), 1u);
  // The site receives the indices in row order, not in the order they were checked.
  EXPECT_EQ(site.applied[0], (std::vector<int>{0, 2}));
}

TEST_F(ChartSymbolsTest, ApplyWithNothingCheckedPassesNullAndARefusalKeepsTheSheetOpen) {
  site.selected = {0};
  site.bAccept = false;
  Run([&](QDialog& sheet, CChartSymbols& page) {
    // Unchecking the only checked row leaves nothing to apply.
    ToggleRow(*page.List(), 0);
    SheetButton(sheet, QDialogButtonBox::Ok)->click();
    EXPECT_TRUE(site.bAppliedNull);
    // When the site refuses the selection, the sheet stays open and the checks stay as the user
    // left them.
    EXPECT_TRUE(sheet.isVisible()) << "the site refused: the sheet stays open";
    EXPECT_TRUE(Checked(*page.List()).empty()) << "the checks stay as they were";
  });
}

TEST_F(ChartSymbolsTest, TheNoticeShowsUntilTheSiteIsReadyAndTheLoadIsNotRestartedThen) {
  site.bReadyAtOnce = false;
  Run([&](QDialog&, CChartSymbols& page) {
    QListWidget& list = *page.List();
    // Opening the page loads once, with its window, and the list stays empty while the site is not
    // ready.
    EXPECT_EQ(site.loads, std::vector<bool>{true});
    EXPECT_EQ(list.count(), 0);
    // The notice: a button-coloured box centred in the list, 6 pixels wider than the text each side.
    QWidget* pViewport = list.viewport();
    const QImage image = pViewport->grab().toImage();
    const int nText = QFontMetrics(list.font()).horizontalAdvance(QStringLiteral("Loading data, please wait..."));
    // The text's left edge is at width / 2 - nText / 2 and the box reaches 6 pixels further out,
    // so 3 pixels to the left of the text lies in the box.
    const QPoint inBox(pViewport->width() / 2 - nText / 2 - 3, pViewport->height() / 2);
    EXPECT_EQ(image.pixelColor(inBox), list.palette().color(QPalette::Button));
    // The corner lies outside the box, in the list's base colour.
    EXPECT_EQ(image.pixelColor(2, 2), list.palette().color(QPalette::Base));

    site.PostReady();
    QCoreApplication::processEvents();
    // The ready notice makes the page load again without a window, so the site's request is not
    // restarted.
    EXPECT_EQ(site.loads, (std::vector<bool>{true, false})) << "the page asks again without its window";
    EXPECT_EQ(list.count(), 3);
    EXPECT_FALSE(page.IsNotReady());
    const QImage filled = pViewport->grab().toImage();
    // Once the items are in, the notice is no longer drawn at that point.
    EXPECT_NE(filled.pixelColor(inBox), list.palette().color(QPalette::Button));
  });
}

TEST_F(ChartSymbolsTest, RefreshEmptiesTheListAndRestartsTheSite) {
  Run([&](QDialog&, CChartSymbols& page) {
    ASSERT_EQ(page.List()->count(), 3);
    site.items = {"XYZ QQC110"};
    site.bReadyAtOnce = false;
    // Refresh clears the list and loads again with the window, which restarts the site.
    QTest::mouseClick(page.RefreshButton(), Qt::LeftButton);
    EXPECT_EQ(site.loads, (std::vector<bool>{true, true}));
    EXPECT_EQ(page.List()->count(), 0);
    site.PostReady();
    QCoreApplication::processEvents();
    ASSERT_EQ(page.List()->count(), 1);
    EXPECT_EQ(page.List()->item(0)->text(), QStringLiteral("  XYZ QQC110"));
  });
}

}  // namespace
