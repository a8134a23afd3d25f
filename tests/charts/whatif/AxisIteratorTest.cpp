// The axis of a what-if sweep: the stepped values after the start, at most 100 of them, then the
// extra values with their tags.

#include <gtest/gtest.h>

#include <vector>

#include "charts/whatif/AxisIterator.h"

namespace {

template <typename T>
struct Taken {
  std::vector<T> values;
  std::vector<int> extraTags;  // -1 for a stepped value
};

template <typename T>
Taken<T> Walk(CAxisIterator<T>& axis) {
  Taken<T> taken;
  axis.Reset();
  while (axis.Next()) {
    taken.values.push_back(axis.Current());
    taken.extraTags.push_back(axis.IsExtra() ? axis.CurrentTag() : -1);
  }
  return taken;
}

TEST(AxisIterator, SteppedValuesStartAfterTheStartAndStopAtTheBudgetOrTheEnd) {
  const struct {
    double start, end, step;
    std::size_t count;
    double first, last;
  } kCases[] = {
      {0.0, 2.0, 0.01, 100, 0.01, 1.00},  // the budget stops it before the end
      {0.0, 1.0, 0.25, 4, 0.25, 1.00},    // the end is reached: the value passing it is the last
      {0.0, 0.9, 0.25, 4, 0.25, 1.00},    // the last value may lie beyond the end
      {90.0, 110.0, 5.0, 4, 95.0, 110.0},
  };
  for (const auto& c : kCases) {
    CAxisIterator<double> axis(c.start, c.end, c.step);
    const Taken<double> taken = Walk(axis);
    ASSERT_EQ(taken.values.size(), c.count) << c.start << " to " << c.end << " by " << c.step;
    EXPECT_NEAR(taken.values.front(), c.first, 1e-12);
    EXPECT_NEAR(taken.values.back(), c.last, 1e-9);
    for (std::size_t i = 0; i < taken.values.size(); ++i) {
      EXPECT_NEAR(taken.values[i], c.start + (i + 1) * c.step, 1e-9);
      EXPECT_EQ(taken.extraTags[i], -1);
    }
  }
}

TEST(AxisIterator, WholeDaysFromZeroToFiveAreOneToFive) {
  CAxisIterator<int> axis(0, 5, 1);
  EXPECT_EQ(Walk(axis).values, (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST(AxisIterator, ExtraValuesFollowInTheOrderAddedWithTheirTags) {
  CAxisIterator<double> axis(0.0, 2.0, 1.0);
  axis.AddValue(1.5, 1);
  axis.AddValue(0.5, 0);
  const Taken<double> taken = Walk(axis);
  EXPECT_EQ(taken.values, (std::vector<double>{1.0, 2.0, 1.5, 0.5}));
  EXPECT_EQ(taken.extraTags, (std::vector<int>{-1, -1, 1, 0}));
}

TEST(AxisIterator, AnEndAtOrBeforeTheStartGivesTheExtraValuesAlone) {
  for (const double end : {5.0, 3.0}) {
    CAxisIterator<double> axis(5.0, end, 1.0);
    axis.AddValue(7.0, 1);
    axis.AddValue(4.0, 0);
    const Taken<double> taken = Walk(axis);
    EXPECT_EQ(taken.values, (std::vector<double>{7.0, 4.0}));
    EXPECT_EQ(taken.extraTags, (std::vector<int>{1, 0}));
  }
  CAxisIterator<int> empty(5, 5, 1);
  EXPECT_TRUE(Walk(empty).values.empty());
}

TEST(AxisIterator, AResetWalksTheSameValuesAgain) {
  CAxisIterator<int> axis(0, 3, 1);
  axis.AddValue(10, 1);
  const std::vector<int> first = Walk(axis).values;
  EXPECT_EQ(Walk(axis).values, first);
  EXPECT_EQ(first, (std::vector<int>{1, 2, 3, 10}));
}

}  // namespace
