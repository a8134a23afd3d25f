// The document's tabbed view: the Chainscope tab comes first and stays, further tabs close with the
// strip's close button (marking the document modified) or on a view's own request, and the
// window's active view follows the current tab.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPointer>
#include <QToolButton>
#include <memory>

#include "uikit/docview/ChildFrame.h"
#include "uikit/docview/Document.h"
#include "app/mainview/VelmoraTabCtrl.h"
#include "app/mainview/VelmoraView.h"

namespace {

// A minimal view whose only behaviour is counting OnInitialUpdate calls, so the tests can check
// that the tabbed view gives its Chainscope view exactly one initial update and can compare tab
// views by pointer.
class TabView final : public CView {
 public:
  void OnInitialUpdate() override { ++initialUpdates; }
  int initialUpdates = 0;
};

class VelmoraViewTabs : public ::testing::Test {
 protected:
  // The order matters: the frame gets the tabbed view before the document is set and
  // OnInitialUpdate runs. The factory lambda stores the Chainscope view it creates in chainscope_,
  // which is how the tests know which tab view is the Chainscope one. The fixture never deletes
  // view_ itself.
  void SetUp() override {
    frame_ = std::make_unique<CMDIChildFrame>();
    view_ = new CVelmoraView([this] { return chainscope_ = new TabView; });
    frame_->SetView(view_);
    view_->SetDocument(&doc_);
    view_->OnInitialUpdate();
  }
  // The frame is released here while doc_ is still alive, so its views can leave the document
  // before the document goes.
  void TearDown() override { frame_.reset(); }

  // The raw pointer lets tests wrap the chart in a QPointer, which turns null once the tabbed view
  // destroys it.
  TabView* AddChart(const char* title) {
    auto* chart = new TabView;
    view_->AddTabView(chart, QString::fromUtf8(title));
    return chart;
  }
  CVelmoraTabCtrl& Tabs() { return view_->TabCtrl(); }

  CDocument doc_;
  std::unique_ptr<CMDIChildFrame> frame_;
  CVelmoraView* view_ = nullptr;
  TabView* chainscope_ = nullptr;
};

TEST_F(VelmoraViewTabs, TheFirstTabIsTheChainscopeViewOfTheDocumentAndTheWindowsActiveView) {
  ASSERT_EQ(Tabs().count(), 1);
  EXPECT_EQ(Tabs().tabText(0).toStdString(), "Chainscope");
  EXPECT_EQ(Tabs().GetView(0), chainscope_);
  EXPECT_EQ(chainscope_->GetDocument(), &doc_);
  EXPECT_EQ(chainscope_->initialUpdates, 1);
  EXPECT_EQ(frame_->GetActiveView(), chainscope_);
  EXPECT_EQ(Tabs().objectName().toStdString(), "VelmoraTabCtrl");
}

TEST_F(VelmoraViewTabs, TheCloseButtonLeavesTheChainscopeTabAlone) {
  Tabs().CloseButton()->click();
  // With only the Chainscope tab active, the routed close command still counts as handled, yet the
  // tab count stays 1 and the document stays unmodified.
  EXPECT_TRUE(frame_->RouteCommand(ID_TAB_CLOSE)) << "the command is handled, and does nothing";
  EXPECT_EQ(Tabs().count(), 1);
  EXPECT_EQ(Tabs().GetView(0), chainscope_);
  EXPECT_FALSE(doc_.IsModified());
}

TEST_F(VelmoraViewTabs, ClosingAChartTabDestroysItsViewMarksTheDocumentAndActivatesTheNeighbour) {
  QPointer<TabView> chart = AddChart("Option Performance");
  EXPECT_EQ(chart->GetDocument(), &doc_);
  EXPECT_EQ(frame_->GetActiveView(), chart.data());

  // The chart was made active by AddChart, so the command starts at the chart and climbs to the
  // tabbed view, which closes the chart's tab and moves to tab 0.
  EXPECT_TRUE(frame_->RouteCommand(ID_TAB_CLOSE)) << "from the active tab view up to the tabbed view";
  EXPECT_TRUE(chart.isNull());
  EXPECT_EQ(Tabs().count(), 1);
  EXPECT_TRUE(doc_.IsModified());
  EXPECT_EQ(Tabs().currentIndex(), 0);
  EXPECT_EQ(frame_->GetActiveView(), chainscope_);
}

TEST_F(VelmoraViewTabs, TheActiveViewFollowsTheCurrentTab) {
  TabView* first = AddChart("One");
  TabView* second = AddChart("Two");
  EXPECT_EQ(frame_->GetActiveView(), second);
  Tabs().setCurrentIndex(1);
  EXPECT_EQ(frame_->GetActiveView(), first);
  Tabs().setCurrentIndex(0);
  EXPECT_EQ(frame_->GetActiveView(), chainscope_);
}

TEST_F(VelmoraViewTabs, AViewAskingToCloseItsOwnTabIsClosedFromTheEventLoop) {
  AddChart("One");
  QPointer<TabView> closing = AddChart("Two");
  Tabs().setCurrentIndex(1);

  // The close is posted rather than done at once, so a view can ask for its own closing from
  // inside its own code; processEvents below is what runs it.
  view_->PostCloseTabView(closing);
  EXPECT_FALSE(closing.isNull()) << "not while it may still be running";
  QCoreApplication::processEvents();
  EXPECT_TRUE(closing.isNull());
  EXPECT_EQ(Tabs().count(), 2);
  EXPECT_FALSE(doc_.IsModified()) << "only the close button marks the document";

  // A view on the stack belongs to no tab, so CloseTabView must return false and must not touch
  // it.
  TabView stray;
  EXPECT_FALSE(view_->CloseTabView(&stray)) << "a view of no tab";
}

TEST_F(VelmoraViewTabs, AViewGoneBeforeItsPostedCloseRunsIsLeftAlone) {
  QPointer<TabView> chart = AddChart("One");
  view_->PostCloseTabView(chart);
  // The direct close destroys the chart first, so the posted close later finds a null QPointer and
  // must do nothing; one tab, the Chainscope one, remains.
  view_->CloseTabView(chart);
  QCoreApplication::processEvents();
  EXPECT_EQ(Tabs().count(), 1);
}

TEST_F(VelmoraViewTabs, TheWindowClosesWithItsTabs) {
  QPointer<TabView> chart = AddChart("One");
  // Destroying the frame takes the tabbed view and every tab view with it, and leaves the document
  // with no views.
  frame_.reset();
  EXPECT_TRUE(chart.isNull());
  EXPECT_TRUE(doc_.GetViews().empty());
}

}  // namespace
