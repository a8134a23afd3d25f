// The machinery every what-if source shares, driven as the engine drives it on the recording
// engine: which X values become points, which are marked, when the sweep declines to run, and that
// the end always removes the source's key and posts the source to its window.

#include <QObject>

#include "charts/whatif/OptionSources.h"
#include "charts/whatif/PositionSources.h"
#include "charts/whatif/WhatIfSurfaceRow.h"
#include "tests/charts/whatif/RecordedSweep.h"

namespace {

using SourceProtocol = RecordedSweep;

// The real-curve option price sweep most tests use; the title and the column are both "Theoretical
// Value".
std::shared_ptr<COptionAssetSource> PriceSweep(double dStart, double dEnd, double dStep, bool bWhatIf = false) {
  return std::make_shared<COptionAssetSource>("XYZ C100", "Theoretical Value", "Theoretical Value", bWhatIf, dStart,
                                              dEnd, dStep);
}

// Keys are handed out at construction, so two sources never share one; Start posts one
// CalculateContinuous per source, naming the item's kind as a number, the item, the column and
// that key.
TEST_F(SourceProtocol, StartPostsTheItemsCalculationUnderTheSourcesOwnKey) {
  auto pOption = PriceSweep(90.0, 110.0, 5.0);
  auto pPosition = std::make_shared<CPositionDaysSource>("Pos1", "P&L", "Theoretical P&L", false, 1, 30, 1);
  EXPECT_NE(pOption->OwnerKey(), pPosition->OwnerKey());
  script_->log.clear();
  ASSERT_TRUE(pOption->Start(doc_.get(), window_));
  ASSERT_TRUE(pPosition->Start(doc_.get(), window_));
  EXPECT_EQ(script_->log, (std::vector<std::string>{
                              "CalculateContinuous(2, XYZ C100, Theoretical Value" + Key(pOption->OwnerKey()),
                              "CalculateContinuous(3, Pos1, Theoretical P&L" + Key(pPosition->OwnerKey())}));
  // A second Start on a source that already posted fails and posts nothing more, leaving the log
  // at two lines.
  EXPECT_FALSE(pOption->Start(doc_.get(), window_)) << "a source runs once";
  EXPECT_EQ(script_->log.size(), 2u);
}

// Each refusal leaves the source unstarted, so the next Start on the same source is still tried.
TEST_F(SourceProtocol, StartFailsWithoutADocumentEngineOrWindowAndWhenNothingWasPosted) {
  auto pSource = PriceSweep(90.0, 110.0, 5.0);
  EXPECT_FALSE(pSource->Start(nullptr, window_));
  EXPECT_FALSE(pSource->Start(doc_.get(), nullptr));
  // The engine reports that nothing was posted, and Start then fails rather than waiting for a
  // sweep that will never come.
  script_->results["CalculateContinuous"] = 0;
  EXPECT_FALSE(pSource->Start(doc_.get(), window_));
  CVelmoraDoc noEngine(nullptr);
  EXPECT_FALSE(pSource->Start(&noEngine, window_));
  // A source nobody shares cannot be handed to the engine.
  script_->results.clear();
  COptionAssetSource unshared("XYZ C100", "", "Theoretical Value", false, 90.0, 110.0, 5.0);
  script_->log.clear();
  EXPECT_FALSE(unshared.Start(doc_.get(), window_));
  // The refusal comes before any engine call, so nothing is logged.
  EXPECT_TRUE(script_->log.empty());
}

// Traced: the axis yields 105 and 110, then the extra values in the order added, 103 (real) and
// 107 (what-if). The usable 1.5 becomes point 105. The pending record at 110 and the null record
// at 103 become nothing. The last record becomes point 107, and only that extra value is marked,
// with its tag.
TEST_F(SourceProtocol, UsableRecordsBecomePointsAndTaggedExtraValuesAreMarkedWhereStored) {
  auto pSource = PriceSweep(100.0, 110.0, 5.0);
  pSource->Axis().AddValue(103.0, WHATIF_TAG_REAL);
  pSource->Axis().AddValue(107.0, WHATIF_TAG_WHATIF);
  pSource->AddMarker(50.0, 60.0, WHATIF_TAG_REAL);
  Start(pSource);
  const int nKey = pSource->OwnerKey();
  ASSERT_TRUE(sink_->Begin(nKey));  // x 105
  CValueRecord usable = ValueRecord({{u"Theoretical Value", 1.5}});
  EXPECT_TRUE(sink_->OnValue(nKey, &usable, true));  // next: 110
  // A record flagged pending is not usable even though it has a value, so 110 gets no point.
  CValueRecord pending = ValueRecord({{u"Theoretical Value", 9.0}}, RECORD_FLAG_HAS_VALUE | RECORD_FLAG_PENDING);
  EXPECT_TRUE(sink_->OnValue(nKey, &pending, true));  // next: the extra 103
  EXPECT_TRUE(sink_->OnValue(nKey, nullptr, false));  // an unusable extra value is not marked; next: 107
  CValueRecord last = ValueRecord({{u"Theoretical Value", 4.0}});
  // OnValue answers false once the axis has no value left, after storing the last record.
  EXPECT_FALSE(sink_->OnValue(nKey, &last, true)) << "no value left";
  sink_->End(nKey);

  EXPECT_EQ(pSource->GetPointCount(0), 2);
  double x = 0.0, y = 0.0;
  int nTag = -1;
  ASSERT_TRUE(pSource->GetPoint(0, 0, &x, &y));
  EXPECT_EQ(std::make_pair(x, y), std::make_pair(105.0, 1.5));
  ASSERT_TRUE(pSource->GetPoint(0, 1, &x, &y));
  EXPECT_EQ(std::make_pair(x, y), std::make_pair(107.0, 4.0));
  EXPECT_FALSE(pSource->GetPoint(0, 2, &x, &y));
  EXPECT_FALSE(pSource->GetPoint(1, 0, &x, &y)) << "one series only";

  // Markers list the extra values that became points before the fixed markers added with
  // AddMarker.
  EXPECT_EQ(pSource->GetMarkerCount(0), 1);
  ASSERT_TRUE(pSource->GetMarker(0, 0, &x, &y, &nTag));
  EXPECT_EQ(std::make_tuple(x, y, nTag), std::make_tuple(107.0, 4.0, WHATIF_TAG_WHATIF));
  ASSERT_TRUE(pSource->GetMarker(0, 1, &x, &y, &nTag)) << "then the fixed markers";
  EXPECT_EQ(std::make_tuple(x, y, nTag), std::make_tuple(50.0, 60.0, WHATIF_TAG_REAL));
  EXPECT_FALSE(pSource->GetMarker(0, 2, &x, &y, &nTag));
  EXPECT_FALSE(pSource->GetMarker(1, 1, &x, &y, &nTag)) << "fixed markers belong to the first series only";
  EXPECT_FALSE(pSource->GetMarker(1, 0, &x, &y, &nTag));
}

// Each case is a different way for Begin to find nothing to run: a cancel, a zero step, an axis
// whose end lies before its start with no extra values, and a surface row whose reads fail. A
// two-dimensional source, by contrast, begins even with failed reads.
TEST_F(SourceProtocol, WhenBeginDeclinesTheEndStillRemovesTheKeyAndTheViewGetsAnEmptySource) {
  struct Case {
    const char* name;
    std::function<std::shared_ptr<CWhatIfDataSourceBase>()> make;
    std::function<void(RecordedSweep&, CWhatIfDataSourceBase&)> before;
  };
  const auto nothing = [](RecordedSweep&, CWhatIfDataSourceBase&) {};
  const std::vector<Case> cases = {
      {"cancelled before the engine took it", [] { return PriceSweep(90.0, 110.0, 5.0); },
       [](RecordedSweep&, CWhatIfDataSourceBase& source) { source.Cancel(); }},
      {"zero step", [] { return PriceSweep(90.0, 110.0, 0.0); }, nothing},
      {"empty axis", [] { return PriceSweep(110.0, 90.0, 5.0); }, nothing},
      {"surface row whose reads fail",
       [] {
         return std::make_shared<CWhatIfSurfaceRow<EWhatIfField::Days, double>>(
             "Pos1", "P&L", "Theoretical P&L", false, 1, 21, 1, "Model Volatility", 0.3);
       },
       [](RecordedSweep& test, CWhatIfDataSourceBase&) { test.script_->results["GetFieldValue"] = 0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A previous case's failing GetFieldValue would otherwise carry over; the surface row's
    // failure is set in before, after Start has already posted.
    script_->results.clear();
    delivered_.clear();
    std::shared_ptr<CWhatIfDataSourceBase> pSource = c.make();
    Start(pSource);
    // Runs after Start, so the cancel hits a source the engine already holds but has not begun.
    c.before(*this, *pSource);
    const int nKey = pSource->OwnerKey();
    EXPECT_FALSE(sink_->Begin(nKey));
    sink_->End(nKey);
    EXPECT_TRUE(script_->written.empty()) << "nothing was written";
    // End must still release the key with the engine as its last call, even though no value was
    // computed.
    EXPECT_EQ(script_->log.back(), "RemoveOwnerKey(" + std::to_string(nKey) + ")");
    Deliver();
    ASSERT_EQ(delivered_.size(), 1u);
    // The window gets the very source it asked for, under its key, exactly once, with no points.
    EXPECT_EQ(delivered_[0].source, pSource);
    EXPECT_EQ(delivered_[0].nKey, nKey);
    EXPECT_EQ(pSource->GetPointCount(0), 0);
  }
}

// The cancel takes effect at the next OnValue, which answers false and does not store the record
// handed to it; the one earlier point remains.
TEST_F(SourceProtocol, ACancelStopsARunningSweepAtItsNextValue) {
  auto pSource = PriceSweep(90.0, 110.0, 5.0);
  Start(pSource);
  ASSERT_TRUE(sink_->Begin(pSource->OwnerKey()));
  CValueRecord usable = ValueRecord({{u"Theoretical Value", 1.0}});
  EXPECT_TRUE(sink_->OnValue(pSource->OwnerKey(), &usable, true));
  pSource->Cancel();
  EXPECT_FALSE(sink_->OnValue(pSource->OwnerKey(), &usable, true));
  EXPECT_EQ(pSource->GetPointCount(0), 1);
}

TEST_F(SourceProtocol, ARequestTheEngineDroppedLeavesTheEngineAloneReachesTheViewAndGivesItsKeyBackWhenFreed) {
  auto pSource = PriceSweep(90.0, 110.0, 5.0);
  Start(pSource);
  const int nKey = pSource->OwnerKey();
  // End without Begin makes no engine call at all, not even RemoveOwnerKey, yet still posts the
  // empty source to the window.
  sink_->End(nKey);  // an End without a Begin: the instance is going and drops what was queued
  EXPECT_TRUE(script_->log.empty()) << "the instance going down is not called back";
  Deliver();
  ASSERT_EQ(delivered_.size(), 1u);
  EXPECT_EQ(delivered_[0].nKey, nKey);
  EXPECT_EQ(delivered_[0].source->GetPointCount(0), 0);
  // The delivered record holds a shared reference to the source, so it must be cleared before the
  // key can be freed.
  delivered_.clear();
  pSource.reset();
  sink_.reset();
  // The key is released only when the last holders, the test and the engine's sink, have let go.
  EXPECT_FALSE(COwnerKey::IsHeld(nKey));
}

TEST_F(SourceProtocol, ADetachedWindowGetsNothingAndTheSourceGoesWithItsLastHolder) {
  auto pSource = PriceSweep(90.0, 110.0, 5.0);
  Start(pSource);
  const int nKey = pSource->OwnerKey();
  std::weak_ptr<CWhatIfDataSourceBase> watch = pSource;
  // Destroy marks the source let go; resetting the test's pointer leaves the engine's sink as its
  // only holder.
  pSource->Destroy();  // the view lets go before the sweep ran
  pSource.reset();
  window_->Detach();
  EXPECT_FALSE(sink_->Begin(nKey)) << "a source its view let go of computes nothing";
  sink_->End(nKey);
  // The engine's key is removed at End even for a let-go source.
  EXPECT_EQ(script_->log.back(), "RemoveOwnerKey(" + std::to_string(nKey) + ")");
  Deliver();
  EXPECT_TRUE(delivered_.empty());
  // The source still exists through sink_, and its key stays held until it goes.
  EXPECT_TRUE(COwnerKey::IsHeld(nKey));
  sink_.reset();  // the engine's request goes
  EXPECT_TRUE(watch.expired());
  EXPECT_FALSE(COwnerKey::IsHeld(nKey)) << "the key goes back with the source";
}

TEST_F(SourceProtocol, APostWaitingWhenTheViewGoesIsDroppedWithItAndLaterPostsAreRefused) {
  // A separate receiver so the view can be destroyed while the fixture's window stays intact.
  auto pReceiver = std::make_unique<QObject>();
  auto window = CChartWindowHandle::Make(pReceiver.get(), [this](const std::shared_ptr<IChartDataSource>& source,
                                                                 int nKey) { delivered_.push_back({source, nKey}); });
  auto pSource = PriceSweep(90.0, 110.0, 5.0);
  std::weak_ptr<CWhatIfDataSourceBase> watch = pSource;
  // The post is queued with a shared reference to the source, so the source outlives pSource.reset
  // until the queue drops it.
  ASSERT_TRUE(window->PostDataReady(pSource, pSource->OwnerKey()));
  pSource.reset();
  // Destroying the receiver alone detaches the handle and discards the waiting call, releasing the
  // source it held.
  pReceiver.reset();  // the view goes without detaching the handle itself
  EXPECT_FALSE(window->IsAttached());
  Deliver();
  EXPECT_TRUE(delivered_.empty());
  EXPECT_TRUE(watch.expired()) << "the dropped post let go of the source";
  // Once detached, the handle refuses any further post.
  EXPECT_FALSE(window->PostDataReady(PriceSweep(90.0, 110.0, 5.0), 1));
}

// The bool asks for the what-if decoration, which only a what-if source adds. A source without a
// title shows its item instead; so does any series index other than 0, even on a titled source.
TEST_F(SourceProtocol, SeriesTitlesAndWhatIfDecoration) {
  auto pTitled = PriceSweep(90.0, 110.0, 5.0, true);
  auto pUntitled = std::make_shared<COptionDaysSource>("XYZ P95", "", "Delta", true, 1, 30, 1);
  auto pReal = PriceSweep(90.0, 110.0, 5.0, false);
  std::string title;
  EXPECT_EQ(pTitled->GetSeriesTitle(title, 0, true), "Theoretical Value - what if");
  EXPECT_EQ(pTitled->GetSeriesTitle(title, 0, false), "Theoretical Value");
  EXPECT_EQ(pUntitled->GetSeriesTitle(title, 0, true), "XYZ P95 - what if");
  EXPECT_EQ(pTitled->GetSeriesTitle(title, 3, false), "XYZ C100") << "a series without a title shows the item";
  EXPECT_EQ(pReal->GetSeriesTitle(title, 0, true), "Theoretical Value");
  EXPECT_EQ(pReal->GetItemName(title), "XYZ C100");
  EXPECT_EQ(pReal->GetState(), 0);
  EXPECT_EQ(pReal->GetSeriesClass(), 0);
  EXPECT_EQ(pReal->GetColumnCount(), 1);
}

// The column name matches without regard to case: a position's theoretical P&L takes the output
// named "Complex P&L" (125), whether swept in two dimensions or as a surface row. Other columns,
// and an option with the same column, take the first output (-300).
TEST_F(SourceProtocol, APositionsTheoreticalPAndLShowsTheComplexPAndLAndOtherColumnsTheFirstOutput) {
  const CValueRecord pl = ValueRecord({{u"Simple P&L", -300.0}, {u"Complex P&L", 125.0}});
  const struct {
    std::shared_ptr<CWhatIfDataSourceBase> source;
    double expected;
  } kCases[] = {
      {std::make_shared<CPositionAssetSource>("Pos1", "", "theoretical p&l", false, 90.0, 100.0, 10.0), 125.0},
      {std::make_shared<CPositionAssetSource>("Pos1", "", "Position Delta$", false, 90.0, 100.0, 10.0), -300.0},
      {std::make_shared<CWhatIfSurfaceRow<EWhatIfField::Asset, int>>("Pos1", "", "Theoretical P&L", false, 90.0, 100.0,
                                                                    10.0, "Days To Expiration", 30),
       125.0},
      {std::make_shared<COptionAssetSource>("XYZ C100", "", "Theoretical P&L", false, 90.0, 100.0, 10.0), -300.0},
  };
  for (const auto& c : kCases) {
    Start(c.source);
    ASSERT_TRUE(sink_->Begin(c.source->OwnerKey()));
    CValueRecord record = pl;
    sink_->OnValue(c.source->OwnerKey(), &record, true);
    double x = 0.0, y = 0.0;
    ASSERT_TRUE(c.source->GetPoint(0, 0, &x, &y));
    EXPECT_EQ(y, c.expected);
  }
  // An output beyond the record's reads as the shared empty value.
  auto pSource = PriceSweep(90.0, 100.0, 10.0);
  Start(pSource);
  ASSERT_TRUE(sink_->Begin(pSource->OwnerKey()));
  CValueRecord none = ValueRecord({});
  sink_->OnValue(pSource->OwnerKey(), &none, true);
  double x = 0.0, y = 1.0;
  ASSERT_TRUE(pSource->GetPoint(0, 0, &x, &y));
  EXPECT_EQ(y, 0.0);
}

}  // namespace
