// The fake data source raising quotes, bars and notifications from its own thread, before and after
// the asset exists, and the life of the instance's clone.

#include <algorithm>
#include <string>
#include <vector>

#include "engine/protocol/EngineEvents.h"
#include "platform/text/Strings.h"
#include "tests/engine/instance/InstanceTestSupport.h"

namespace {

// The kind number under which FieldRecord reads this asset's rows.
constexpr int kAsset = 1;

// Exact string match over the recorded call log, so "AdviseSymbol(IBM, 0)" never matches a logged
// "AdviseSymbol(IBM, 1)".
bool Called(const std::vector<std::string>& vCalls, const std::string& strCall) {
  return std::find(vCalls.begin(), vCalls.end(), strCall) != vCalls.end();
}

// Two bars, newest first, a day (86400 seconds) apart, with the older one priced one lower:
// Bars(t, 50.0) gives a bar at t with all four prices at 50 and a bar at t - 86400 with all four
// at 49. The asset's "Bar Time" is expected to equal tNewest, so the first element is the one that
// counts.
std::vector<tagBAR> Bars(std::int32_t tNewest, double dClose) {
  tagBAR newest{tNewest, dClose, dClose, dClose, dClose, 10};
  tagBAR older{tNewest - 86400, dClose - 1, dClose - 1, dClose - 1, dClose - 1, 20};
  return {newest, older};
}

// Adds nothing; m_pInstance, m_source, Clone(), Deliver and FieldRecord come from InstanceTest.
class DataEventsTest : public InstanceTest {};

TEST_F(DataEventsTest, SelectingASourceClonesItRegistersTheSinkAndConnectsToAllThreeServers) {
  ASSERT_EQ(m_pInstance->SelectDataSource(u"fake"), 1);
  FakeDataVendor* pClone = Clone();
  ASSERT_NE(pClone, nullptr);
  // The expected vector fixes the order: the instance is added as the event object before Connect
  // is called with 7.
  EXPECT_EQ(pClone->Calls(), (std::vector<std::string>{"AddEventObject()", "Connect(7)"}));
  EXPECT_EQ(pClone->Sinks(), std::vector<IDataVendorEvent*>{m_pInstance});

  // A second selection gives the first clone back before it takes a new one.
  const int nFirst = pClone->Id();
  // "Fake" here and "fake" above both select the source, so the name is matched without regard to
  // case; the first clone's log must end with DestroyClone while one clone stays live.
  ASSERT_EQ(m_pInstance->SelectDataSource(u"Fake"), 1);
  EXPECT_EQ(m_source.CallsOf(nFirst).back(), "DestroyClone()");
  EXPECT_EQ(m_source.LiveClones(), 1);

  // With cloning made to fail, the selection answers 0 and the clone from the previous selection
  // is still given back, leaving no live clone.
  m_source.SetCloneFails(true);
  EXPECT_EQ(m_pInstance->SelectDataSource(u"Fake"), 0);
  EXPECT_EQ(m_source.LiveClones(), 0);
}

TEST_F(DataEventsTest, QuotesBeforeTheAssetAreDroppedAndAfterItUpdateIt) {
  ASSERT_EQ(m_pInstance->SelectDataSource(u"Fake"), 1);
  Deliver([](FakeDataVendor& clone) {
    clone.RaiseData(MakeQuote(u"IBM", 90.0));
    clone.RaiseEndData();
  });
  // Setting the asset subscribes it with flag 0.
  ASSERT_EQ(m_pInstance->SetAsset(u"IBM", RES_DAILY, 1, 1.0), 1);
  EXPECT_TRUE(Called(Clone()->Calls(), "AdviseSymbol(IBM, 0)"));
  // The 90.0 quote that arrived before the IBM row existed was not kept for later.
  EXPECT_FALSE(FieldRecord(kAsset, u"IBM", u"Last").IsCurrent()) << "the quote before the asset was kept";

  Deliver([](FakeDataVendor& clone) {
    clone.RaiseData(MakeQuote(u"IBM", 101.5));
    clone.RaiseData(MakeQuote(u"MSFT", 7.0));  // no such row: dropped
    clone.RaiseEndData();
  });
  // After the batch end, the 101.5 quote is the current Last at index 0.
  const CValueRecord record = FieldRecord(kAsset, u"IBM", u"Last");
  ASSERT_TRUE(record.IsCurrent());
  EXPECT_DOUBLE_EQ(record.Values().GetAt(0).DoubleValue(), 101.5);
  // The MSFT quote did not create a row: MSFT still has kind 0.
  EXPECT_EQ(m_pInstance->GetSymbolKind(u"MSFT"), 0);

  // Another asset: the old one is unsubscribed and the new one subscribed.
  ASSERT_EQ(m_pInstance->SetAsset(u"MSFT", RES_DAILY, 1, 1.0), 1);
  // The log spans the clone's whole life, so it holds the earlier IBM subscription as well as the
  // switch.
  const std::vector<std::string> vCalls = Clone()->Calls();
  EXPECT_TRUE(Called(vCalls, "UnadviseSymbol(IBM)"));
  EXPECT_TRUE(Called(vCalls, "AdviseSymbol(MSFT, 0)"));
  // After the switch, IBM is no longer a known symbol.
  EXPECT_EQ(m_pInstance->GetSymbolKind(u"IBM"), 0);
}

TEST_F(DataEventsTest, BarsMergeOnlyIntoTheAssetNamedInAnyCase) {
  ASSERT_EQ(m_pInstance->SelectDataSource(u"Fake"), 1);
  ASSERT_EQ(m_pInstance->SetAsset(u"IBM", RES_DAILY, 1, 1.0), 1);
  struct Case {
    const char16_t* pszSymbol;
    std::int32_t tNewest;
    // VENDOR_NO_TIME means the asset must have no bar time.
    std::int32_t tExpected;  // the asset's newest bar time afterwards
  };
  const Case cases[] = {
      {u"MSFT", 1'700'000'000 - 86400 * 3, VENDOR_NO_TIME},  // another symbol: dropped
      {u"ibm", 1'700'006'400 - 86400 * 2, 1'700'006'400 - 86400 * 2},
      {u"IBM", 1'700'006'400 - 86400, 1'700'006'400 - 86400},
  };
  // The cases share one instance and run in order; each case's newest time is later than the one
  // before, so the IBM cases move the asset's newest bar time forward: first to 1'700'006'400 -
  // 172800, then to 1'700'006'400 - 86400.
  for (const Case& c : cases) {
    SCOPED_TRACE(plat::Utf16ToUtf8(c.pszSymbol));
    Deliver([&c](FakeDataVendor& clone) { clone.RaiseLastBars(c.pszSymbol, Bars(c.tNewest, 50.0)); });
    const CValueRecord record = FieldRecord(kAsset, u"IBM", u"Bar Time");
    if (c.tExpected == VENDOR_NO_TIME) {
      // A dropped batch may leave the field either not current or holding VENDOR_NO_TIME; either
      // passes.
      EXPECT_TRUE(!record.IsCurrent() || record.Values().GetAt(0).IntValue() == VENDOR_NO_TIME);
    } else {
      ASSERT_TRUE(record.IsCurrent());
      EXPECT_EQ(record.Values().GetAt(0).IntValue(), c.tExpected);
    }
  }
}

TEST_F(DataEventsTest, AdviseAgainNotificationsSubscribeWithFlagOneAndLookupRowsAreIgnored) {
  ASSERT_EQ(m_pInstance->SelectDataSource(u"Fake"), 1);
  ASSERT_EQ(m_pInstance->SetAsset(u"IBM", RES_DAILY, 1, 1.0), 1);
  Deliver([](FakeDataVendor& clone) {
    clone.RaiseAdviseAgain(u"IBM");
    clone.RaiseLookupResult(u"IBM", u"http://127.0.0.1/ibm", u"Machines", 1);
  });
  const std::vector<std::string> vCalls = Clone()->Calls();
  // The advise-again notification resubscribes IBM with flag 1 exactly once.
  EXPECT_EQ(std::count(vCalls.begin(), vCalls.end(), "AdviseSymbol(IBM, 1)"), 1);
  // Two Advise calls in all: the flag-0 call from SetAsset and the flag-1 call; the lookup result
  // adds none, and "UnadviseSymbol" does not start with "Advise".
  EXPECT_EQ(std::count_if(vCalls.begin(), vCalls.end(), [](const std::string& s) { return s.starts_with("Advise"); }),
            2);
}

TEST_F(DataEventsTest, AReleasedSourceStaysAliveForACallerThatStillHoldsIt) {
  ASSERT_EQ(m_pInstance->SelectDataSource(u"Fake"), 1);
  std::shared_ptr<IDataVendor> pHeld;
  ASSERT_EQ(m_pInstance->GetDataSource(pHeld), 1);
  ASSERT_EQ(pHeld.get(), Clone());
  // The id is kept because after pHeld.reset() the clone is gone and its log is read through
  // m_source by id.
  const int nClone = Clone()->Id();

  ASSERT_EQ(m_pInstance->ReleaseDataSource(), 1);
  // The clone outlives the release because pHeld still holds it; it is destroyed only when that
  // last holder resets it.
  EXPECT_EQ(m_source.LiveClones(), 1);
  EXPECT_TRUE(Clone()->Sinks().empty()) << "the released clone still calls the instance";
  pHeld->AdviseSymbol(u"IBM", 0);  // still usable
  std::shared_ptr<IDataVendor> pNone;
  // Once released, the instance hands out no source.
  EXPECT_EQ(m_pInstance->GetDataSource(pNone), 0);

  pHeld.reset();
  EXPECT_EQ(m_source.LiveClones(), 0);
  EXPECT_EQ(m_source.CallsOf(nClone).back(), "DestroyClone()");
}

TEST_F(DataEventsTest, OptionEventsWithoutAnAssetOrForAnEmptyBatchChangeNothing) {
  ASSERT_EQ(m_pInstance->SelectDataSource(u"Fake"), 1);
  tagSERIESLIST list;
  list.strSymbol = u"IBM";
  Deliver([&list](FakeDataVendor& clone) {
    clone.RaiseSeriesInfo(list);
    clone.RaiseOptionSymbols({});
  });
  SeriesSelectionMap selection;
  EXPECT_EQ(m_pInstance->GetSeriesSelection(selection), 1);
  // Series info arriving with no asset set adds no selection.
  EXPECT_TRUE(selection.empty());
  // Prefilled so that both clearing and appending would show as a change.
  EngineNameList options{u"untouched"};
  EXPECT_EQ(m_pInstance->GetSymbolList(2, &options, 0, 0, nullptr), 1);
  EXPECT_EQ(options, EngineNameList{u"untouched"}) << "option rows appeared";
}

}  // namespace

namespace {

class PendingSelectionTest : public InstanceTest {};

// A selection made before the asset has a last price waits for the first quote that brings one. A
// new underlying drops it, as it belongs to the old one; the same underlying in another case keeps it.
TEST_F(PendingSelectionTest, WaitsForTheFirstLastPriceOfTheSameUnderlyingOnly) {
  struct Case {
    const char16_t* pszNextAsset;
    bool bApplied;
  };
  // "ibm" is the same underlying as IBM in another case and keeps the selection; MSFT is a new
  // underlying and drops it.
  const Case cases[] = {{u"ibm", true}, {u"MSFT", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(plat::Utf16ToUtf8(c.pszNextAsset));
    // Each pass starts from a fresh instance; the end of the loop body replaces the previous one.
    ASSERT_EQ(m_pInstance->SelectDataSource(u"Fake"), 1);
    ASSERT_EQ(m_pInstance->SetAsset(u"IBM", RES_DAILY, 1, 1.0), 1);
    tagSERIESSELECTION series;
    series.strName = u"IBM 1";
    series.setMonths.insert({2027, 6});
    const SeriesSelectionMap selection{{series.strName, series}};
    ASSERT_EQ(m_pInstance->SetSeriesSelection(&selection), 1);
    SeriesSelectionMap current;
    ASSERT_EQ(m_pInstance->GetSeriesSelection(current), 1);
    // No last price has arrived yet, so the selection is held back rather than applied.
    EXPECT_TRUE(current.empty()) << "applied without a last price";

    // The asset changes before any quote, which decides whether the held selection survives.
    ASSERT_EQ(m_pInstance->SetAsset(c.pszNextAsset, RES_DAILY, 1, 1.0), 1);
    Deliver([&c](FakeDataVendor& clone) {
      // Two quotes: the selection is applied by the first that brings a last price, so the second
      // must not change the outcome.
      clone.RaiseData(MakeQuote(c.pszNextAsset, 10.0));
      clone.RaiseData(MakeQuote(c.pszNextAsset, 11.0));
    });
    ASSERT_EQ(m_pInstance->GetSeriesSelection(current), 1);
    SeriesSelectionMap requested = selection;  // applying it asks the source for the strike list
    requested.begin()->second.nReserved2 = 1;
    EXPECT_EQ(current, c.bApplied ? requested : SeriesSelectionMap{});

    // Start the next case from a fresh instance.
    ASSERT_EQ(m_pInstance->ReleaseDataSource(), 1);
    // Waits for the fake source to go idle before the instance is destroyed.
    m_source.WaitIdle();
    ASSERT_EQ(m_pManager->DestroyInstance(m_pInstance), 1);
    m_pInstance = m_pManager->CreateInstance();
    ASSERT_NE(m_pInstance, nullptr);
    // Gives the new instance the same event queue as the one it replaces.
    m_pInstance->SetEventSink(&m_queue);
  }
}

}  // namespace
