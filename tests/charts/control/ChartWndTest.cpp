// The chart windows: a host makes its control through its factory; the 2D window exchanges the
// mouse buttons and sends a right press to the active view as "Properties...".

#include <gtest/gtest.h>

#include <QTest>
#include <string>
#include <vector>

#include "app/document/CommandIds.h"
#include "charts/control/2DChartWnd.h"
#include "tests/charts/support/ChartTestApp.h"
#include "tests/charts/support/RecordingChartControl.h"

namespace {

// The window has no control until Create asks the factory for one, and a second Create on the same
// window returns false. A factory that returns null makes Create fail.
TEST(ChartWnd, CreateMakesOneControlThroughTheFactoryAndShowsIt) {
  std::vector<std::string> log;
  RecordingChartControl* pMade = nullptr;
  QWidget parent;
  CTChartWnd window(RecordingChartControl::Factory(&log, &pMade));
  EXPECT_EQ(window.Control(), nullptr);
  ASSERT_TRUE(window.Create(QStringLiteral("Chart"), QRect(0, 0, 300, 200), &parent, 1013));
  EXPECT_EQ(window.Control(), pMade);
  EXPECT_EQ(window.parentWidget(), &parent);
  EXPECT_EQ(pMade->Widget()->parentWidget(), &window);
  EXPECT_EQ(window.ControlId(), 1013);
  EXPECT_FALSE(window.Create(QStringLiteral("Chart"), QRect(), &parent, 1013)) << "one control per window";

  CTChartWnd failing([](QWidget*) { return std::unique_ptr<IChartControl>(); });
  EXPECT_FALSE(failing.Create(QStringLiteral("Chart"), QRect(), &parent, 1));
}

class TwoDChartWnd : public ::testing::Test {
 protected:
  // Keeps only the log entries that start with "Mouse(". The rfind at position 0 tests for that
  // prefix.
  std::vector<std::string> MouseLog() const {
    std::vector<std::string> mouse;
    for (const std::string& line : log_) {
      if (line.rfind("Mouse(", 0) == 0) mouse.push_back(line);
    }
    return mouse;
  }
  std::vector<std::string> log_;
  // The test app hosts a view that counts each command it is sent, here ID_CHART_PROPERTIES.
  ChartTestApp app_{RecordingChartControl::Factory(&log_), {ID_CHART_PROPERTIES}};
};

TEST_F(TwoDChartWnd, TheControlSeesEachButtonAsTheOtherAndNeverARightPress) {
  ChartTestView* pView = app_.View();
  ASSERT_NE(pView, nullptr);
  QWidget* pInput = pView->Chart().Control()->MouseWidget();
  const QPoint at(40, 30);

  // A left press and release reach the control as right ones and send no command.
  QTest::mousePress(pInput, Qt::LeftButton, {}, at);
  QTest::mouseRelease(pInput, Qt::LeftButton, {}, at);
  EXPECT_EQ(MouseLog(), (std::vector<std::string>{"Mouse(press, right)", "Mouse(release, right)"}));
  EXPECT_EQ(pView->commands[ID_CHART_PROPERTIES], 0);

  log_.clear();
  // The right press is kept from the control and sent to the view as one ID_CHART_PROPERTIES
  // command. The release that follows reaches the control as a left release.
  QTest::mousePress(pInput, Qt::RightButton, {}, at);
  EXPECT_EQ(MouseLog(), std::vector<std::string>{}) << "a right press never reaches the control";
  EXPECT_EQ(pView->commands[ID_CHART_PROPERTIES], 1) << "it asks the active view for the chart's properties";
  QTest::mouseRelease(pInput, Qt::RightButton, {}, at);
  EXPECT_EQ(MouseLog(), std::vector<std::string>{"Mouse(release, left)"});
  EXPECT_EQ(pView->commands[ID_CHART_PROPERTIES], 1);
}

}  // namespace
