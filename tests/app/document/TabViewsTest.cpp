// The document's tab views, with a minimal test view registered under a tab kind: a view that
// refuses its initialisation is destroyed and gets no tab; one that accepts becomes the last tab with
// its title, the window's active view (both views told, naming each other) and marks the document
// modified; saved states are read before the initialisation and flagged as restored, also when they
// fail to load; closing the chart tabs keeps the Chainscope.

#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QPointer>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "uikit/docview/ChildFrame.h"
#include "app/document/TabKindTable.h"
#include "app/document/VelmoraDoc.h"
#include "app/mainview/VelmoraTabCtrl.h"
#include "app/mainview/VelmoraView.h"
#include "tests/app/document/DocumentTestApp.h"

namespace {

// Records one OnActivateView call. The defaulted == lets a whole vector of them be compared at
// once.
struct Activation {
  bool bActivate;
  CView* pActivate;
  CView* pDeactive;
  bool operator==(const Activation&) const = default;
};

// What the test tab views do, and what happened to them.
struct TabViewScript {
  // Global because the document, not the test, builds the views from the registered runtime class,
  // so the test can steer them only through this. `live` counts constructions minus destructions.
  bool accept = true;
  std::string title;  // empty: keep the preset title
  int live = 0;
};
TabViewScript g_script;

class ActivationView : public CView {
 public:
  void OnActivateView(bool bActivate, CView* pActivate, CView* pDeactive) override {
    activations.push_back({bActivate, pActivate, pDeactive});
  }
  std::vector<Activation> activations;
};

class TestTabView : public ActivationView {
 public:
  TestTabView() { ++g_script.live; }
  ~TestTabView() override { --g_script.live; }

  void OnInitialUpdate() override { events.push_back("initial update"); }
  // On load, "state" is logged before the read. A view whose stored state is cut short still shows
  // "state" followed by "init", and it keeps an empty state.
  bool SerializeState(CArchive& ar) override {
    if (ar.IsStoring()) {
      ar << state;
      return true;
    }
    events.push_back("state");
    ar >> state;
    return true;
  }
  // `seen` is copied before the title is replaced, so a test can see the preset title the document
  // offered ("Untitled").
  bool OnTabViewInit(tagTABVIEWINIT& init) override {
    events.push_back("init");
    seen = init;
    if (!g_script.title.empty()) init.strTitle = g_script.title;
    return g_script.accept;
  }

  std::vector<std::string> events;
  std::string state;
  tagTABVIEWINIT seen;
};

// A separate derived class, so the table can show that a derived class gets its own kind (8)
// rather than its base's.
class SpreadfinderTestView final : public TestTabView {};

class TabViews : public ::testing::Test {
 protected:
  // g_script is reset for every test. The view is given a factory that makes the Chainscope and
  // keeps it in chainscope_. After that come the frame, the document and the initial update, which
  // leaves tab 0 in place.
  void SetUp() override {
    g_script = TabViewScript{};
    frame_ = std::make_unique<CMDIChildFrame>();
    view_ = new CVelmoraView([this] { return chainscope_ = new ActivationView; });
    frame_->SetView(view_);
    view_->SetDocument(&doc_);
    view_->OnInitialUpdate();
  }
  // The frame is destroyed here, before any fixture member goes, so the document and the kind
  // registrations still exist while it is torn down.
  void TearDown() override { frame_.reset(); }

  CVelmoraTabCtrl& Tabs() { return view_->TabCtrl(); }
  // Returns null when the view refuses its initialisation or the kind's row makes no view.
  TestTabView* Chart(CView* pSource = nullptr) {
    return dynamic_cast<TestTabView*>(doc_.InsertChart(pSource, TAB_KIND_OPTION_PERFORMANCE));
  }
  static std::unique_ptr<CMemFile> StateFile(const std::function<void(CArchive&)>& write) {
    auto file = std::make_unique<CMemFile>();
    CArchive ar(*file, CArchive::store);
    write(ar);
    return file;  // left at its end, as a file just written is
  }

  DocumentTestApp app_;
  // The registrations last for the whole fixture, so every test can insert option-performance
  // charts and Spreadfinder tabs.
  CTabKindRegistration chartKind_{TAB_KIND_OPTION_PERFORMANCE, CRuntimeClass::Of<TestTabView>("TestTabView")};
  CTabKindRegistration spreadfinderKind_{TAB_KIND_SPREADFINDER,
                                         CRuntimeClass::Of<SpreadfinderTestView>("SpreadfinderTestView")};
  // Built with no engine provider. These tests use only the document's views and tabs.
  CVelmoraDoc doc_{nullptr, std::make_unique<StillTimer>()};
  std::unique_ptr<CMDIChildFrame> frame_;
  CVelmoraView* view_ = nullptr;
  ActivationView* chainscope_ = nullptr;
};

TEST_F(TabViews, TheKindTableHasSixKindsAndOnlyRegisteredOnesMakeViews) {
  for (int kind : {1, 2, 4, 5, 7, 8}) EXPECT_TRUE(CTabKindTable::Instance().Register(kind, {})) << kind;
  // Register returns true for the six kinds 1, 2, 4, 5, 7 and 8, and false for 0, 3, 6 and 9.
  // Registering an empty class empties the row, which is why the next lines register the fixture's
  // classes again.
  for (int kind : {0, 3, 6, 9}) EXPECT_FALSE(CTabKindTable::Instance().Register(kind, {})) << kind;
  // The rows emptied above belong to the registrations of this fixture: fill them again.
  CTabKindTable::Instance().Register(TAB_KIND_OPTION_PERFORMANCE, CRuntimeClass::Of<TestTabView>("TestTabView"));
  CTabKindTable::Instance().Register(TAB_KIND_SPREADFINDER,
                                     CRuntimeClass::Of<SpreadfinderTestView>("SpreadfinderTestView"));

  const CRuntimeClass* pChart = CVelmoraDoc::GetTabViewClass(TAB_KIND_OPTION_PERFORMANCE);
  ASSERT_NE(pChart, nullptr);
  EXPECT_EQ(pChart->ClassName(), "TestTabView");
  // The option-performance kind is 1 here, and the Spreadfinder kind checked below is 8.
  EXPECT_EQ(CVelmoraDoc::GetTabViewKind(pChart), 1);
  EXPECT_EQ(CVelmoraDoc::GetTabViewClass(TAB_KIND_OPTION_CHAIN), nullptr) << "an empty row";
  EXPECT_EQ(CVelmoraDoc::GetTabViewClass(3), nullptr);
  EXPECT_EQ(CVelmoraDoc::GetTabViewKind(nullptr), 0);

  // An empty row (option chain) and an unknown kind (3) both return null. No tab is added, and the
  // document stays unmodified.
  EXPECT_EQ(doc_.InsertChart(nullptr, TAB_KIND_OPTION_CHAIN), nullptr);
  EXPECT_EQ(doc_.InsertChart(nullptr, 3), nullptr);
  EXPECT_EQ(Tabs().count(), 1);
  EXPECT_FALSE(doc_.IsModified());

  TestTabView chart;
  SpreadfinderTestView spreadfinder;
  EXPECT_EQ(CTabKindTable::Instance().ClassOfView(&chart), pChart);
  EXPECT_EQ(CVelmoraDoc::GetTabViewKind(CTabKindTable::Instance().ClassOfView(&spreadfinder)), 8)
      << "a derived class is not its base's kind";
}

TEST_F(TabViews, AViewThatRefusesItsInitialisationIsDestroyedAndGetsNoTab) {
  g_script.accept = false;
  // With the view refusing, live drops back to 0, no tab is made, and the Chainscope stays the
  // active view.
  EXPECT_EQ(Chart(chainscope_), nullptr);
  EXPECT_EQ(g_script.live, 0) << "the view is gone";
  EXPECT_EQ(Tabs().count(), 1);
  EXPECT_EQ(doc_.GetViews().size(), 2u) << "the main view and the Chainscope only";
  EXPECT_FALSE(doc_.IsModified());
  EXPECT_EQ(frame_->GetActiveView(), chainscope_);
}

TEST_F(TabViews, AnAcceptedViewIsTheLastTabWithItsTitleActiveAndTheDocumentModified) {
  g_script.title = "Option Performance";
  TestTabView* first = Chart(chainscope_);
  ASSERT_NE(first, nullptr);
  // A new view gets its initial update before "init". A restored view, tested below, gets "state"
  // before "init" and no initial update.
  EXPECT_EQ(first->events, (std::vector<std::string>{"initial update", "init"}));
  EXPECT_EQ(first->seen.pSourceView, chainscope_);
  EXPECT_EQ(first->seen.strTitle, "Untitled") << "the preset title";
  EXPECT_FALSE(first->seen.bRestored);
  EXPECT_EQ(first->GetDocument(), &doc_);
  EXPECT_TRUE(doc_.IsModified());

  g_script.title.clear();
  TestTabView* second = Chart(first);
  ASSERT_NE(second, nullptr);
  ASSERT_EQ(Tabs().count(), 3);
  EXPECT_EQ(Tabs().GetView(1), first);
  EXPECT_EQ(Tabs().GetView(2), second);
  EXPECT_EQ(Tabs().tabText(1).toStdString(), "Option Performance");
  EXPECT_EQ(Tabs().tabText(2).toStdString(), "Untitled");
  EXPECT_EQ(Tabs().currentIndex(), 2);
  EXPECT_EQ(frame_->GetActiveView(), second);
  // Each change of active view tells both sides. The view left behind gets false, naming the new
  // view and itself. The Chainscope's last notice comes from the first insertion.
  EXPECT_EQ(first->activations.back(), (Activation{false, second, first})) << "told it is left, and for whom";
  EXPECT_EQ(second->activations, (std::vector<Activation>{{true, second, first}}));
  EXPECT_EQ(chainscope_->activations.back(), (Activation{false, first, chainscope_}));

  doc_.SetViewTabText(first, "Renamed");
  EXPECT_EQ(Tabs().tabText(1).toStdString(), "Renamed");
  EXPECT_EQ(doc_.GetTabCtrl(), &Tabs());
}

TEST_F(TabViews, TheSpreadfinderTabHasNoSourceView) {
  auto* view = dynamic_cast<SpreadfinderTestView*>(doc_.InsertSpreadfinder());
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->seen.pSourceView, nullptr);
  EXPECT_EQ(Tabs().GetView(1), view);
}

TEST_F(TabViews, RestoredViewsReadTheirStateBeforeTheirInitialisationAndAreFlaggedRestored) {
  const CRuntimeClass* pChart = CVelmoraDoc::GetTabViewClass(TAB_KIND_OPTION_PERFORMANCE);
  // Three states are queued for the same class. The second holds a byte and an int32 where a
  // string is read, so its read comes up short.
  doc_.AddPendingTabState(pChart, StateFile([](CArchive& ar) { ar << std::string("saved state"); }));
  doc_.AddPendingTabState(pChart, StateFile([](CArchive& ar) { ar << std::uint8_t{40} << std::int32_t{7}; }));
  doc_.AddPendingTabState(pChart, StateFile([](CArchive& ar) { ar << std::string("third"); }));
  EXPECT_EQ(doc_.GetPendingTabStates().size(), 3u);

  // Consumes the pending list and restores the states in the order they were added, as tabs 1 to
  // 3.
  doc_.RestoreTabViews();
  EXPECT_TRUE(doc_.GetPendingTabStates().empty());
  ASSERT_EQ(Tabs().count(), 4);
  const std::string states[] = {"saved state", "", "third"};
  for (int i = 1; i <= 3; ++i) {
    auto* view = dynamic_cast<TestTabView*>(Tabs().GetView(i));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->events, (std::vector<std::string>{"state", "init"})) << "no initial update before the window's";
    EXPECT_TRUE(view->seen.bRestored);
    EXPECT_EQ(view->seen.pSourceView, nullptr);
    EXPECT_EQ(view->state, states[i - 1]) << "a state cut short is dropped, the view stays";
  }
}

TEST_F(TabViews, ClosingTheChartTabsKeepsOnlyTheChainscope) {
  // QPointer becomes null when its object is deleted, which shows that closing destroyed the
  // views.
  QPointer<TestTabView> first = Chart();
  QPointer<TestTabView> second = Chart();
  doc_.SetModifiedFlag(false);
  doc_.CloseChartTabs();
  EXPECT_EQ(Tabs().count(), 1);
  EXPECT_EQ(Tabs().GetView(0), chainscope_);
  EXPECT_TRUE(first.isNull());
  EXPECT_TRUE(second.isNull());
  EXPECT_TRUE(doc_.IsModified());
  EXPECT_EQ(frame_->GetActiveView(), chainscope_);

  doc_.SetModifiedFlag(false);
  // With only the Chainscope left, a second close changes nothing and does not mark the document
  // modified.
  doc_.CloseChartTabs();
  EXPECT_FALSE(doc_.IsModified()) << "nothing to close";
}

TEST_F(TabViews, ClosingOneTabCanHandItsViewBack) {
  TestTabView* chart = Chart();
  doc_.SetModifiedFlag(false);
  // Passing false detaches the view: it has no parent and stays alive, so the test deletes it
  // itself. Passing true, below, destroys it.
  doc_.CloseTabView(chart, false);
  EXPECT_EQ(Tabs().count(), 1);
  EXPECT_EQ(g_script.live, 1) << "handed back, not destroyed";
  EXPECT_EQ(chart->parentWidget(), nullptr);
  EXPECT_TRUE(doc_.IsModified());
  delete chart;

  QPointer<TestTabView> other = Chart();
  doc_.CloseTabView(other, true);
  EXPECT_TRUE(other.isNull());
}

TEST(ActivationNotice, AClickOrFocusInAViewMakesItTheWindowsActiveView) {
  CMDIChildFrame frame;
  auto* outer = new ActivationView;
  auto* left = new ActivationView;
  auto* right = new ActivationView;
  auto* layout = new QHBoxLayout(outer);
  layout->addWidget(left);
  layout->addWidget(right);
  frame.SetView(outer);
  frame.resize(400, 300);
  frame.show();
  frame.activateWindow();
  // The frame must be the active window before clicks and focus changes are acted on. Until then
  // the frame's own view, outer, is the active one.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
  EXPECT_EQ(frame.GetActiveView(), outer);

  // A click inside a child view makes that view active. Both the old and the new view are told,
  // each naming the other.
  QTest::mouseClick(right, Qt::LeftButton, {}, right->rect().center());
  EXPECT_EQ(frame.GetActiveView(), right);
  EXPECT_EQ(outer->activations.back(), (Activation{false, right, outer}));
  EXPECT_EQ(right->activations.back(), (Activation{true, right, outer}));

  left->setFocus();
  EXPECT_EQ(frame.GetActiveView(), left);
  EXPECT_EQ(right->activations.back(), (Activation{false, left, right}));
  EXPECT_EQ(left->activations.back(), (Activation{true, left, right}));
}

TEST(TabViewsWithoutAWindow, ADocumentWithoutItsMainViewMakesNoTabs) {
  // There is no fixture here, so the kind is registered locally. The document has no main view, so
  // there is no tab control.
  DocumentTestApp app;
  CTabKindRegistration kind(TAB_KIND_OPTION_PERFORMANCE, CRuntimeClass::Of<TestTabView>("TestTabView"));
  CVelmoraDoc doc(nullptr, std::make_unique<StillTimer>());
  EXPECT_EQ(doc.GetTabCtrl(), nullptr);
  // Every tab operation is a no-op: no chart, no section view, and closing leaves the document
  // unmodified.
  EXPECT_EQ(doc.InsertChart(nullptr, TAB_KIND_OPTION_PERFORMANCE), nullptr);
  EXPECT_EQ(doc.GetSectionView(1), nullptr);
  doc.CloseChartTabs();
  EXPECT_FALSE(doc.IsModified());
}

}  // namespace
