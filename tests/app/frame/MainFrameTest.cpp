/*
 * Checks the main frame over a fake data source and a per-test profile: the connection pane's text
 * and colours for each status, with no source, and with a source whose status call fails; the
 * check marks and saving of toolbar and status bar visibility; the enabling of commands with no
 * handler; and each toolbar button's image, tooltip and order. The fixture builds and shows a
 * frame that reads its source through a lambda, so a test can swap the source between refreshes. A
 * status set on the fake only reaches the pane after RefreshConnectionState.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QImage>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <memory>

#include "app/frame/ColorStatic.h"
#include "app/document/CommandIds.h"
#include "app/frame/ConnectionState.h"
#include "app/frame/MainFrame.h"
#include "uikit/profile/AppProfile.h"
#include "tests/support/FakeDataVendor.h"

namespace {

// A data source whose every operation fails (no connection status at all).
class SilentDataVendor final : public IDataVendor {
 public:
  ~SilentDataVendor() override = default;
  void GetInfo(tagVENDORINFO& info) override { info.strName = u"Silent"; }
  IDataVendor* Clone() override { return nullptr; }
  int DestroyClone() override { return 1; }
  int Initialize(const char*, int, std::int32_t) override { return 0; }
  void Uninitialize() override {}
  int Connect(int) override { return 0; }
  void GetSupportedServers(enumTypeServer&) override {}
  int Disconnect(enumTypeServer) override { return 0; }
  // Returns 0 and never writes the status, so the frame has no status to show and must fall back
  // to Closed.
  int GetConnectionStatus(enumTypeServer, enumConnectionStatus&) override { return 0; }
  int IsServerConnected(enumTypeServer) override { return 0; }
  int AdviseSymbol(const char16_t*, int) override { return 0; }
  int RequestSymbol(const char16_t*, int) override { return 0; }
  int UnadviseSymbol(const char16_t*) override { return 0; }
  int RequestOptions(const char16_t*) override { return 0; }
  int GetOptionStrikes(const char16_t*, double, double) override { return 0; }
  int RequestLastBars(const char16_t*, enumResolution, int, std::int32_t, std::int32_t) override { return 0; }
  int RequestLastBars(const char16_t*, enumResolution, int, int) override { return 0; }
  int IsSupported(enumSupport) override { return 0; }
  void AddEventObject(IDataVendorEvent*) override {}
  int RemoveEventObject(IDataVendorEvent*) override { return 0; }
  long LookupSymbol(const char16_t*) override { return 0; }
  int CancelLookupSymbol(long) override { return 0; }
};

// One expected look: the status handed to the fake, the pane text it should show, and the
// background it should have.
struct LookCase {
  int status;
  const char* text;
  COLORREF background;
};

// Yellow, green and red written as red, green and blue parts.
const LookCase kLooks[] = {
    {CS_TRY_CONNECT, "Try Connect", RGBRef(255, 255, 0)}, {CS_WAIT_RETRY, "Wait Retry", RGBRef(255, 255, 0)},
    {CS_CONNECTED, "Connected", RGBRef(0, 255, 0)},       {CS_SHUTDOWN, "Shutdown", RGBRef(255, 0, 0)},
    {0, "Closed", RGBRef(255, 0, 0)},                     {5, "Closed", RGBRef(255, 0, 0)},
    {-1, "Closed", RGBRef(255, 0, 0)},
};

// A shown main frame over a fake data source whose status the test sets.
class MainFrameFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // The lambda returns source_ at the moment of each call, so reassigning source_, even to
    // nullptr, changes what the next RefreshConnectionState reads.
    frame_ = std::make_unique<CMainFrame>([this] { return source_; }, &profile_);
    ASSERT_TRUE(frame_->Create());
    frame_->resize(900, 500);
    frame_->show();
  }

  // Samples the painted pane, not its stored colour: the pixel two columns in at half the height,
  // e.g. row 10 of a 20-pixel-high pane.
  QColor PaneColourAtCentre() const {
    CColorStatic* pane = frame_->ConnectionState();
    const QImage picture = pane->grab().toImage();
    return picture.pixelColor(2, picture.height() / 2);
  }

  FakeDataVendor fake_{u"Korvane"};
  IDataVendor* source_ = &fake_;
  // A profile of each test's own, so no test sees the bar state another one left.
  CAppProfile profile_{"KorvaneTest", ::testing::UnitTest::GetInstance()->current_test_info()->name()};
  // Declared last so it is destroyed first, while the fake source and profile it points to still
  // exist.
  std::unique_ptr<CMainFrame> frame_;
};

TEST_F(MainFrameFixture, ThePaneShowsEachStatusInBlackOnItsColour) {
  for (const LookCase& look : kLooks) {
    fake_.SetConnectionStatus(static_cast<enumConnectionStatus>(look.status));
    frame_->RefreshConnectionState();
    CColorStatic* pane = frame_->ConnectionState();
    EXPECT_EQ(pane->text().toStdString(), look.text) << look.status;
    EXPECT_EQ(pane->BackgroundColor(), look.background) << look.status;
    // The text is black for every status; only the background changes.
    EXPECT_EQ(pane->TextColor(), RGBRef(0, 0, 0));
    EXPECT_EQ(PaneColourAtCentre(), ColorOf(look.background)) << look.status;
  }
  EXPECT_TRUE(frame_->StatusTimer()->isActive());
  EXPECT_EQ(frame_->StatusTimer()->interval(), 100);
}

TEST_F(MainFrameFixture, NoSourceOrAFailingStatusCallShowsClosed) {
  // Connected first, so the later Closed can only come from the silent source and not from a state
  // left over.
  fake_.SetConnectionStatus(CS_CONNECTED);
  frame_->RefreshConnectionState();
  ASSERT_EQ(frame_->ConnectionState()->text().toStdString(), "Connected");

  SilentDataVendor silent;
  source_ = &silent;
  frame_->RefreshConnectionState();
  EXPECT_EQ(frame_->ConnectionState()->text().toStdString(), "Closed");
  EXPECT_EQ(frame_->ConnectionState()->BackgroundColor(), RGBRef(255, 0, 0));

  // Back to the fake and refreshed before nullptr, so the second Closed comes from the missing
  // source and not from the silent one.
  source_ = &fake_;
  frame_->RefreshConnectionState();
  source_ = nullptr;
  frame_->RefreshConnectionState();
  EXPECT_EQ(frame_->ConnectionState()->text().toStdString(), "Closed");
}

// The same table checked on the lookup alone, without a frame.
TEST(ConnectionLook, TableOfStatuses) {
  for (const LookCase& look : kLooks) {
    EXPECT_STREQ(ConnectionLookOf(look.status).text, look.text);
    EXPECT_EQ(ConnectionLookOf(look.status).background, look.background);
  }
}

TEST_F(MainFrameFixture, BarToggleCommandsShowTheirBarsVisibilityAsACheck) {
  QAction* standard = frame_->FindCommandAction(ID_VIEW_STANDARD_TOOLBAR);
  ASSERT_NE(standard, nullptr);
  // The check mark only follows the bar's visibility once UpdateCommandUI has run.
  frame_->UpdateCommandUI();
  EXPECT_TRUE(standard->isChecked());
  standard->trigger();
  EXPECT_TRUE(frame_->StandardToolBar()->isHidden());
  frame_->UpdateCommandUI();
  EXPECT_FALSE(standard->isChecked());
  standard->trigger();
  EXPECT_FALSE(frame_->StandardToolBar()->isHidden());
}

TEST_F(MainFrameFixture, HiddenBarsStayHiddenInTheNextRun) {
  frame_->RouteCommand(ID_VIEW_STANDARD_TOOLBAR);
  frame_->RouteCommand(ID_VIEW_STATUS_BAR);
  ASSERT_TRUE(frame_->StandardToolBar()->isHidden());
  frame_.reset();  // saves the bar state

  // A second frame over the same profile_, with no source, reads back the state the first one
  // saved.
  CMainFrame next([] { return nullptr; }, &profile_);
  ASSERT_TRUE(next.Create());
  next.show();
  EXPECT_TRUE(next.StandardToolBar()->isHidden());
  // A bar that was never toggled stays shown, so only the toggled bars' state is carried over.
  EXPECT_FALSE(next.FileToolBar()->isHidden());
  EXPECT_TRUE(next.statusBar()->isHidden());
}

TEST_F(MainFrameFixture, CommandsNoOneHandlesAreDisabled) {
  // Enabled states are only computed by UpdateCommandUI, so it must run before they are read.
  frame_->UpdateCommandUI();
  // Document and view commands have no handler without a document window.
  EXPECT_FALSE(frame_->FindCommandAction(ID_FORMAT_SYMBOL)->isEnabled());
  EXPECT_FALSE(frame_->FindCommandAction(ID_FILE_SAVE)->isEnabled());
  // The frame's own commands are there.
  EXPECT_TRUE(frame_->FindCommandAction(ID_VIEW_STATUS_BAR)->isEnabled());
  EXPECT_TRUE(frame_->FindCommandAction(ID_WINDOW_CASCADE)->isEnabled());
}

// The buttons of both toolbars in the order of their resources (0: a separator), each with an image
// that draws something at 16 pixels, also on a desktop without an icon theme.
TEST_F(MainFrameFixture, EveryToolbarButtonShowsAnImage) {
  const std::vector<unsigned> file = {57600, 57601, 57603, 36844};
  const std::vector<unsigned> standard = {36154, 36144, 36145, 36142, 36143, 36156, 36823, 36803, 0,
                                          36771, 36772, 36822, 36837, 36807, 0,     36808};
  for (const auto& [bar, ids] : {std::pair{frame_->FileToolBar(), file}, std::pair{frame_->StandardToolBar(), standard}}) {
    SCOPED_TRACE(bar->windowTitle().toStdString());
    std::vector<unsigned> shown;
    for (QAction* action : bar->actions()) {
      // Separators are recorded as 0, so the comparison with ids checks their positions as well as
      // the button order.
      shown.push_back(action->isSeparator() ? 0u : action->data().toUInt());
      if (action->isSeparator()) continue;
      const QImage image = action->icon().pixmap(16, 16).toImage();
      int drawn = 0;
      for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) drawn += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
      // More than 16 of the 256 pixels must have some alpha: a single drawn row of 16 still fails.
      EXPECT_GT(drawn, 16) << action->toolTip().toStdString() << " has no image";
      EXPECT_FALSE(action->toolTip().isEmpty());
    }
    EXPECT_EQ(shown, ids);
  }
}

}  // namespace
