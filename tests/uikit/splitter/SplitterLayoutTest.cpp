// The layout of one splitter dimension, case by case against sizes worked out by hand with a bar of
// 6 pixels and borders of 1.

#include <gtest/gtest.h>

#include <vector>

#include "uikit/splitter/SplitterLayout.h"

namespace {

struct LayoutCase {
  const char* name;
  std::vector<int> ideal;
  std::vector<int> minimum;
  int space;
  std::vector<int> expectedCurrent;
  std::vector<int> expectedIdeal;
  bool expectedFilled;
};

class SplitterLayoutCases : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(SplitterLayoutCases, SharesTheSpaceAsWorkedOutByHand) {
  const LayoutCase& c = GetParam();
  std::vector<CRowColInfo> entries;
  for (std::size_t i = 0; i < c.ideal.size(); ++i) entries.push_back({c.minimum[i], c.ideal[i], 0});
  const bool filled = LayoutRowCol(entries, c.space, CSplitterMetrics{6, 1, 1});
  EXPECT_EQ(filled, c.expectedFilled);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i].nCurSize, c.expectedCurrent[i]) << "current size of entry " << i;
    EXPECT_EQ(entries[i].nIdealSize, c.expectedIdeal[i]) << "ideal size of entry " << i;
  }
}

// 500 pixels for 100 + bar + 200 + bar leaves 500 - 100 - 6 - 200 - 6 = 188 to the last row.
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitterLayoutCases,
    ::testing::Values(
        LayoutCase{"LastTakesTheRest", {100, 200, 0}, {0, 0, 0}, 500, {100, 200, 188}, {100, 200, 0}, true},
        // The hidden middle row takes no space and no bar: 500 - 100 - 6 = 394.
        LayoutCase{"HiddenMiddle", {100, -200, 0}, {0, 0, 0}, 500, {100, -200, 394}, {100, -200, 0}, true},
        // With the last row hidden the one above it takes the rest.
        LayoutCase{"HiddenLast", {100, 200, -50}, {0, 0, 0}, 500, {100, 394, -50}, {100, 200, -50}, true},
        LayoutCase{"AllHidden", {-100, -200, -1}, {0, 0, 0}, 500, {-100, -200, -1}, {-100, -200, -1}, false},
        // 50 pixels: the first row gets them, then loses the bar's width less its borders (6 - 2).
        LayoutCase{"TooSmall", {100, 200, 0}, {0, 0, 0}, 50, {46, 0, 0}, {100, 200, 0}, true},
        LayoutCase{"NegativeSpaceCountsAsNone", {100, 200, 0}, {0, 0, 0}, -10, {0, 0, 0}, {100, 200, 0}, true},
        // 94 left for a row of minimum 150: it gets nothing, the first row grows by 94 + 2 borders.
        LayoutCase{"BelowMinimumGoesToThePrevious", {100, 200, 0}, {0, 150, 0}, 200, {196, 0, 0}, {100, 200, 0}, true},
        // An ideal size below the minimum becomes 0: too small to show.
        LayoutCase{"IdealBelowMinimum", {30, 200, 0}, {50, 0, 0}, 500, {0, 200, 288}, {0, 200, 0}, true},
        LayoutCase{"HiddenKeepsItsSizeWithNoSpace", {100, -200, 0}, {0, 0, 0}, 0, {0, -200, 0}, {100, -200, 0}, true},
        LayoutCase{"OneEntry", {0}, {0}, 321, {321}, {0}, true}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

}  // namespace
