// Every caller-side operation against a live engine thread, then the same calls once the instance
// is gone: a gone instance answers 0 (AddTrade -1) and leaves the caller's objects as they were.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/positions/Trade.h"
#include "engine/protocol/EngineMessages.h"
#include "tests/engine/instance/InstanceTestSupport.h"

namespace {

// Kind numbers as GetSymbolKind answers them: 1 for the asset's row and 3 for positions.
constexpr int kCalledAsset = 1;
constexpr int kPositions = 3;
// The preset for Outs::text; in the gone pass, text still equal to it shows the call wrote
// nothing.
constexpr std::u16string_view kUntouched = u"untouched";

// What one call left in the caller's objects.
struct Outs {
  // Each field starts empty or at -1, so any write by a call on a gone instance shows as a
  // difference from these starting values.
  CValueRecord record;
  CFieldValueList inputs;
  EngineNameList names;
  std::u16string text{kUntouched};
  SeriesSelectionMap selection;
  std::shared_ptr<IDataVendor> pSource;
  // -1 cannot be mistaken for the RES_DAILY and 1 that a live GetBarResolution writes.
  int nResolution = -1;
  int nInterval = -1;
  // Per-entry outputs of the batch calls GetFieldValues, SetFieldValues and AddPositions.
  std::vector<CValueRecord> records;
  std::vector<int> results;
};

// Pairs read in one round trip: a row's value, a row that is not there, a column that is not there,
// the group's first row, a holding of a position that holds nothing.
const std::vector<tagFIELDVALUEKEY> kPairs = {
    {u"IBM", u"Last"}, {u"XYZ", u"Last"}, {u"IBM", u"Nothing"}, {nullptr, u"Last"}, {u"IBM", u"Pos1"}};

// One call run against the live instance and again against a gone one; name labels the trace and
// also selects the -1 expected from AddTrade in the gone pass.
struct CallCase {
  const char* name;
  std::function<int(const CEngineCalls&, Outs&)> call;
  int nLive;  // the answer of the live instance
  // Left null when only the return value is checked.
  std::function<void(const Outs&)> checkLive = nullptr;
};

// Gives -1.0 for an empty record, so a missing value fails the comparison instead of reading an
// element that is not there.
double FirstDouble(const CValueRecord& record) {
  return record.Values().Size() > 0 ? record.Values().GetAt(0).DoubleValue() : -1.0;
}

// Built fresh for each use, so the map that is set and the map compared on read back hold equal
// values.
SeriesSelectionMap OneSeries() {
  tagSERIESSELECTION series;
  series.strName = u"IBM 1";
  series.nStrikes = 3;
  series.setMonths.insert({2027, 6});
  return {{series.strName, series}};
}

// The cases run in order against one instance and depend on each other: the factor set to 2.0 is
// read back as 200, key 7 is added before reads and writes under it, "Hedge" is added before the
// taken-name and remove cases, and the failed selection precedes the no-source cases. Reordering
// them changes the expected answers.
std::vector<CallCase> Cases() {
  // A typed null record, captured so SetFieldValue gets a null pointer of the record type.
  const CValueRecord* const kNoRecord = nullptr;
  return {
      {"GetAssetName", [](auto& c, Outs& o) { return c.GetAssetName(o.text); }, 1,
       [](const Outs& o) { EXPECT_EQ(o.text, u"IBM"); }},
      {"GetSymbolKind asset", [](auto& c, Outs&) { return c.GetSymbolKind(u"IBM"); }, 1},
      {"GetSymbolKind default position", [](auto& c, Outs&) { return c.GetSymbolKind(u"Pos1"); }, 3},
      {"GetSymbolKind unknown", [](auto& c, Outs&) { return c.GetSymbolKind(u"XYZ"); }, 0},
      {"GetFieldValue", [](auto& c, Outs& o) { return c.GetFieldValue(kCalledAsset, u"IBM", u"Last", &o.record, 1, -1); },
       1, [](const Outs& o) { EXPECT_DOUBLE_EQ(FirstDouble(o.record), 100.0); }},
      {"GetFieldValues: each pair as the single read answers it",
       [](auto& c, Outs& o) { return c.GetFieldValues(kCalledAsset, kPairs, &o.records, &o.results, 0, -1); }, 1,
       [](const Outs& o) {
         // One result per pair: IBM Last is found, the XYZ row and the Nothing column are not, the
         // null symbol reads the group's first row, and Pos1 holds nothing.
         EXPECT_EQ(o.results, (std::vector<int>{1, 0, 0, 1, 0}));
         // Failed pairs still get an entry, so indexes line up with kPairs.
         ASSERT_EQ(o.records.size(), kPairs.size());
         EXPECT_DOUBLE_EQ(FirstDouble(o.records[0]), 100.0);
         EXPECT_DOUBLE_EQ(FirstDouble(o.records[3]), 100.0) << "no symbol: the group's first row";
         // The missing row's record is left empty.
         EXPECT_EQ(o.records[1].Values().Size(), 0);
       }},
      {"GetFieldValues of another kind's row",
       [](auto& c, Outs& o) { return c.GetFieldValues(0, kPairs, &o.records, &o.results, 0, -1); }, 1,
       [](const Outs& o) { EXPECT_EQ(o.results, (std::vector<int>{1, 0, 0, 0, 0})); }},
      {"GetFieldValue kind looked up",
       [](auto& c, Outs& o) { return c.GetFieldValue(0, u"IBM", u"Last", &o.record, 1, -1); }, 1,
       [](const Outs& o) { EXPECT_TRUE(o.record.IsCurrent()); }},
      {"GetFieldValue kind 0 of no row", [](auto& c, Outs& o) { return c.GetFieldValue(0, u"XYZ", u"Last", &o.record, 1, -1); },
       0},
      {"GetFieldValue invalid kind", [](auto& c, Outs& o) { return c.GetFieldValue(4, u"IBM", u"Last", &o.record, 1, -1); },
       0},
      {"GetColumnInputs", [](auto& c, Outs& o) { return c.GetColumnInputs(kCalledAsset, u"Scaled Last", &o.inputs); }, 1,
       [](const Outs& o) {
         // Scaled Last has one input, whose value 1.0 is replaced by 2.0 a few cases later.
         ASSERT_EQ(o.inputs.Size(), 1);
         EXPECT_DOUBLE_EQ(o.inputs.GetAt(0).DoubleValue(), 1.0);
       }},
      {"GetColumnInputs unknown column", [](auto& c, Outs& o) { return c.GetColumnInputs(kCalledAsset, u"Nope", &o.inputs); },
       0},
      {"GetColumnInputs invalid kind", [](auto& c, Outs& o) { return c.GetColumnInputs(-1, u"Last", &o.inputs); }, 0},
      {"GetSymbolList asset", [](auto& c, Outs& o) { return c.GetSymbolList(kCalledAsset, &o.names, 0, 0, nullptr); }, 1,
       [](const Outs& o) { EXPECT_EQ(o.names, EngineNameList{u"IBM"}); }},
      {"GetSymbolList positions", [](auto& c, Outs& o) { return c.GetSymbolList(kPositions, &o.names, 0, 0, nullptr); },
       1, [](const Outs& o) { EXPECT_EQ(o.names, EngineNameList{u"Pos1"}); }},
      {"GetSymbolList invalid kind", [](auto& c, Outs& o) { return c.GetSymbolList(9, &o.names, 0, 0, nullptr); }, 0},
      {"GetColumnNames", [](auto& c, Outs& o) { return c.GetColumnNames(kCalledAsset, &o.names, 0); }, 1,
       [](const Outs& o) { EXPECT_EQ(o.names, (EngineNameList{u"Bar Time", u"Last", u"Scaled Last"})); }},
      {"GetColumnNames invalid kind", [](auto& c, Outs& o) { return c.GetColumnNames(0, &o.names, 0); }, 0},
      {"GetColumnDescription invalid kind",
       [](auto& c, Outs& o) { return c.GetColumnDescription(5, u"Last", &o.text); }, 0},
      {"GetColumnChoices of a plain column",
       [](auto& c, Outs& o) { return c.GetColumnChoices(kCalledAsset, u"Last", &o.names, &o.text); }, 0},
      {"SetIndicatorInput",
       [](auto& c, Outs&) {
         CFieldValueList inputs;
         // With factor 2.0, the next case reads Scaled Last as 100 × 2 = 200.
         inputs.Add(MakeDoubleValue(u"Factor", nullptr, 2.0));
         return c.SetIndicatorInput(kCalledAsset, u"Scaled Last", &inputs);
       },
       1},
      {"scaled by the new input",
       [](auto& c, Outs& o) { return c.GetFieldValue(kCalledAsset, u"IBM", u"Scaled Last", &o.record, 1, -1); }, 1,
       [](const Outs& o) { EXPECT_DOUBLE_EQ(FirstDouble(o.record), 200.0); }},
      {"SetIndicatorInput invalid kind",
       [](auto& c, Outs&) {
         CFieldValueList inputs;
         // Kind 7 is refused with 0 even though the input list is empty.
         return c.SetIndicatorInput(7, u"Scaled Last", &inputs);
       },
       0},
      {"SelectColumnChoice of a plain column",
       [](auto& c, Outs&) { return c.SelectColumnChoice(kCalledAsset, u"Last", u"Other", 0); }, 0},
      {"SetSymbolOwner", [](auto& c, Outs&) { return c.SetSymbolOwner(kCalledAsset, u"IBM", 0); }, 1},
      {"SetSymbolOwner unknown row", [](auto& c, Outs&) { return c.SetSymbolOwner(kCalledAsset, u"XYZ", 0); }, 0},
      {"SetFieldValue invalid kind", [kNoRecord](auto& c, Outs&) { return c.SetFieldValue(0, nullptr, u"Last", kNoRecord, 0); },
       0},
      {"SetActiveSymbols",
       [](auto& c, Outs&) {
         const EngineNameList names{u"IBM"};
         return c.SetActiveSymbols(kCalledAsset, &names);
       },
       1},
      {"SetActiveIndicators",
       [](auto& c, Outs&) {
         const EngineNameList names{u"Last"};
         // Only Last is shown.
         return c.SetActiveIndicators(kCalledAsset, &names);
       },
       1},
      {"SetActiveIndicators invalid kind",
       [](auto& c, Outs&) {
         const EngineNameList names{u"Last"};
         // Kind 4 is refused.
         return c.SetActiveIndicators(4, &names);
       },
       0},
      {"AddOwnerKey", [](auto& c, Outs&) { return c.AddOwnerKey(7); }, 1},
      {"RemoveOwnerKey", [](auto& c, Outs&) { return c.RemoveOwnerKey(7); }, 1},
      {"GetBarResolution", [](auto& c, Outs& o) { return c.GetBarResolution(&o.nResolution, &o.nInterval); }, 1,
       [](const Outs& o) {
         // The resolution and interval given to SetAsset at the start of the test.
         EXPECT_EQ(o.nResolution, RES_DAILY);
         EXPECT_EQ(o.nInterval, 1);
       }},
      {"GetFieldValue under the new key",
       [](auto& c, Outs& o) { return c.GetFieldValue(kCalledAsset, u"IBM", u"Last", &o.record, 1, 7); }, 1,
       [](const Outs& o) { EXPECT_DOUBLE_EQ(FirstDouble(o.record), 100.0); }},
      {"SetFieldValues: each write as the single write answers it",
       [](auto& c, Outs& o) {
         // Writes 120 under owner key 7, which AddOwnerKey added earlier; the two cases that
         // follow read 120 under key 7 and still 100 under key 0.
         CValueRecord last;
         last.Values().Add(MakeDoubleValue(u"Last", nullptr, 120.0));
         const std::vector<tagFIELDVALUEWRITE> writes = {
             {u"IBM", u"Last", &last}, {u"XYZ", u"Last", &last}, {u"IBM", u"Nothing", &last}};
         // All three writes answer 1, including the missing row and the missing column.
         return c.SetFieldValues(kCalledAsset, writes, &o.results, 7);
       },
       1, [](const Outs& o) { EXPECT_EQ(o.results, (std::vector<int>{1, 1, 1})) << "a group answers 1 for any row"; }},
      {"the written value under its key",
       [](auto& c, Outs& o) { return c.GetFieldValue(kCalledAsset, u"IBM", u"Last", &o.record, 0, 7); }, 1,
       [](const Outs& o) { EXPECT_DOUBLE_EQ(FirstDouble(o.record), 120.0); }},
      {"the document's own value unchanged",
       [](auto& c, Outs& o) { return c.GetFieldValue(kCalledAsset, u"IBM", u"Last", &o.record, 0, 0); }, 1,
       [](const Outs& o) { EXPECT_DOUBLE_EQ(FirstDouble(o.record), 100.0); }},
      {"SetFieldValues invalid kind",
       [](auto& c, Outs& o) {
         // A null record under kind 9: the batch itself answers 1 and reports the failure as 0 in
         // its single result entry.
         const std::vector<tagFIELDVALUEWRITE> writes = {{u"IBM", u"Last", nullptr}};
         return c.SetFieldValues(9, writes, &o.results, 7);
       },
       1, [](const Outs& o) { EXPECT_EQ(o.results, std::vector<int>{0}); }},
      {"SetPointValue", [](auto& c, Outs&) { return c.SetPointValue(2.5); }, 1},
      {"point value read back",
       [](auto& c, Outs& o) {
         // Reads the point value by raw message, with LPARAM pointing at a double; 2.5 was set by
         // the previous case.
         double dValue = 0.0;
         const auto nResult = plat::SendMessage(c.GetWindow(), WM_ENGINE_GET_POINT_VALUE, 0,
                                                reinterpret_cast<plat::LPARAM>(&dValue));
         // Written into the record only on success, so the gone pass leaves the record empty.
         if (nResult != 0) o.record.Values().Add(MakeDoubleValue(u"Value", nullptr, dValue));
         return static_cast<int>(nResult);
       },
       1, [](const Outs& o) { EXPECT_DOUBLE_EQ(FirstDouble(o.record), 2.5); }},
      {"bar resolution of the asset",
       [](auto& c, Outs& o) {
         // Each value becomes one character by adding it to '0', which works only for single-digit
         // values; the expected "3" is RES_DAILY and "1" is the interval.
         int nResolution = 0;
         int nInterval = 0;
         const auto nResult = plat::SendMessage(c.GetWindow(), WM_ENGINE_GET_BAR_RESOLUTION,
                                                reinterpret_cast<plat::WPARAM>(&nResolution),
                                                reinterpret_cast<plat::LPARAM>(&nInterval));
         // Names are set only on a nonzero answer, so the gone pass leaves them empty.
         if (nResult != 0) o.names = {std::u16string(1, u'0' + nResolution), std::u16string(1, u'0' + nInterval)};
         return static_cast<int>(nResult);
       },
       1, [](const Outs& o) { EXPECT_EQ(o.names, (EngineNameList{u"3", u"1"})); }},
      {"owner key removed",
       [](auto& c, Outs&) { return static_cast<int>(plat::SendMessage(c.GetWindow(), WM_ENGINE_REMOVE_OWNER_KEY, 7, 0)); },
       1},
      {"unused message numbers get the default",
       [](auto& c, Outs&) {
         // The two answers are summed, and the sum must be 0.
         return static_cast<int>(plat::SendMessage(c.GetWindow(), plat::WM_USER + 24, 1, 2) +
                                 plat::SendMessage(c.GetWindow(), plat::WM_USER + 25, 1, 2));
       },
       0},
      {"AddPosition named", [](auto& c, Outs&) { return c.AddPosition(u"Hedge", 0); }, 1},
      {"AddPosition name taken", [](auto& c, Outs&) { return c.AddPosition(u"Hedge", 0); }, 0},
      {"AddPosition next name", [](auto& c, Outs&) { return c.AddPosition(nullptr, 0); }, 1},
      {"the next name is Pos2", [](auto& c, Outs&) { return c.GetSymbolKind(u"Pos2"); }, 3},
      {"RenamePosition changes nothing", [](auto& c, Outs&) { return c.RenamePosition(u"Hedge", u"Cover"); }, 0},
      {"RemovePosition", [](auto& c, Outs&) { return c.RemovePosition(u"Hedge"); }, 1},
      {"RemovePosition missing", [](auto& c, Outs&) { return c.RemovePosition(u"Hedge"); }, 0},
      {"AddTrade missing position", [](auto& c, Outs&) { return c.AddTrade(u"Nope", nullptr); }, -1},
      {"RemoveTrade missing position", [](auto& c, Outs&) { return c.RemoveTrade(u"Nope", 0); }, 0},
      {"ClosePosition", [](auto& c, Outs&) { return c.ClosePosition(u"Pos1"); }, 1},
      {"ClosePosition missing", [](auto& c, Outs&) { return c.ClosePosition(u"Nope"); }, 0},
      {"GetPositionTrades missing", [](auto& c, Outs&) { return c.GetPositionTrades(u"Nope", nullptr); }, 0},
      {"GetPositionSymbols missing", [](auto& c, Outs& o) { return c.GetPositionSymbols(u"Nope", &o.names); }, 0},
      {"GetHolding missing", [](auto& c, Outs&) { return c.GetHolding(u"Nope", u"IBM", nullptr); }, 0},
      {"SetPositionTrades missing", [](auto& c, Outs&) { return c.SetPositionTrades(u"Nope", nullptr); }, 0},
      {"AddPositions: added with trades, a taken name, trades refused whole, no name",
       [](auto& c, Outs& o) {
         // Both trades are in IBM: buy 10 at 99.5 and sell 4 at 101.0; free holds a single IBM
         // trade at price 0.0.
         const std::vector<tagTRADE> bought = {{10, 99.5, 1, 1'700'000'000, u"IBM"}, {4, 101.0, 0, 1'700'000'100, u"IBM"}};
         const std::vector<tagTRADE> free = {{10, 0.0, 1, 1'700'000'000, u"IBM"}};
         // Expected results in order: Spread is added with its trades, Pos1 is refused as a taken
         // name, Gift is added with its trades refused as a whole, and the nameless entry is
         // refused.
         const std::vector<tagNEWPOSITION> positions = {{u"Spread", 7, &bought, 0},
                                                        {u"Pos1", 7, &bought, 1},
                                                        {u"Gift", 0, &free, 1},
                                                        {nullptr, 0, &bought, 1}};
         return c.AddPositions(positions, &o.results);
       },
       1, [](const Outs& o) {
         EXPECT_EQ(o.results, (std::vector<int>{NEW_POSITION_WITH_TRADES, NEW_POSITION_REFUSED,
                                                NEW_POSITION_WITHOUT_TRADES, NEW_POSITION_REFUSED}));
       }},
      {"an added position's trades",
       [](auto& c, Outs& o) {
         // Turns each trade into text such as "IBM buys 10" and puts that into names for the
         // check.
         std::vector<tagTRADE> trades;
         const int nResult = c.GetPositionTrades(u"Spread", &trades);
         for (const tagTRADE& trade : trades) {
           std::u16string text = trade.strSymbol + (trade.bIsBuy != 0 ? u" buys " : u" sells ");
           // Widens each ASCII digit of the unit count to a UTF-16 character.
           for (const char ch : std::to_string(trade.nUnits)) text += static_cast<char16_t>(ch);
           o.names.push_back(text);
         }
         return nResult;
       },
       1, [](const Outs& o) { EXPECT_EQ(o.names, (EngineNameList{u"IBM buys 10", u"IBM sells 4"})); }},
      {"the taken name keeps its trades",
       [](auto& c, Outs& o) {
         // The refused Pos1 entry must not have given Pos1 the bought trades.
         std::vector<tagTRADE> trades;
         const int nResult = c.GetPositionTrades(u"Pos1", &trades);
         // One placeholder per trade, so an empty list means Pos1 has none.
         o.names.assign(trades.size(), u"trade");
         return nResult;
       },
       1, [](const Outs& o) { EXPECT_TRUE(o.names.empty()); }},
      {"the position whose trades were refused exists", [](auto& c, Outs&) { return c.GetSymbolKind(u"Gift"); }, 3},
      {"SetFormatMode", [](auto& c, Outs&) { return c.SetFormatMode(1); }, 1},
      {"SetSeriesSelection",
       [](auto& c, Outs&) {
         const SeriesSelectionMap selection = OneSeries();
         // The map is local; the call is expected to be done with it once it returns.
         return c.SetSeriesSelection(&selection);
       },
       1},
      {"GetSeriesSelection", [](auto& c, Outs& o) { return c.GetSeriesSelection(o.selection); }, 1,
       [](const Outs& o) {
         // Applying the selection asked the source for the series' strike list.
         SeriesSelectionMap requested = OneSeries();
         // nReserved2 set to 1 is the only difference from the map that was set.
         requested.begin()->second.nReserved2 = 1;
         EXPECT_EQ(o.selection, requested);
       }},
      {"RequestOptionChain", [](auto& c, Outs&) { return c.RequestOptionChain(5, 1'800'000'000); }, 1},
      {"GetDataSource", [](auto& c, Outs& o) { return c.GetDataSource(o.pSource); }, 1,
       [](const Outs& o) { EXPECT_NE(o.pSource, nullptr); }},
      {"SelectDataSource unknown", [](auto& c, Outs&) { return c.SelectDataSource(u"Nope"); }, 0},
      {"no data source after a failed selection", [](auto& c, Outs& o) { return c.GetDataSource(o.pSource); }, 0},
      {"RequestOptionChain without a source", [](auto& c, Outs&) { return c.RequestOptionChain(5, 1); }, 0},
      {"SelectDataSource in another case", [](auto& c, Outs&) { return c.SelectDataSource(u"fAKE"); }, 1},
      {"ReleaseDataSource", [](auto& c, Outs&) { return c.ReleaseDataSource(); }, 1},
      {"SetRefreshInterval", [](auto& c, Outs&) { return c.SetRefreshInterval(0); }, 1},
      {"SetRefreshInterval negative", [](auto& c, Outs&) { return c.SetRefreshInterval(-1); }, 0},
      {"SetAsset", [](auto& c, Outs&) { return c.SetAsset(u"MSFT", RES_DAILY, 1, 1.0); }, 1},
      {"SetAsset with an interval no symbol takes", [](auto& c, Outs&) { return c.SetAsset(u"MSFT", RES_MINUTE, 0, 1.0); },
       0},
  };
}

// Adds nothing to InstanceTest.
class EngineCallsTest : public InstanceTest {};

TEST_F(EngineCallsTest, EveryCallAnswersOnALiveInstanceAndZeroOnceItIsGone) {
  ASSERT_EQ(m_pInstance->SelectDataSource(u"Fake"), 1);
  ASSERT_EQ(m_pInstance->SetAsset(u"IBM", RES_DAILY, 1, 1.0), 1);
  // The 100.0 quote is the value the cases read back, and Scaled Last scales it to 200.
  Deliver([](FakeDataVendor& clone) { clone.RaiseData(MakeQuote(u"IBM", 100.0)); });

  // Built once so both passes run the very same calls.
  const std::vector<CallCase> cases = Cases();
  for (const CallCase& callCase : cases) {
    SCOPED_TRACE(callCase.name);
    Outs outs;
    // The live pass passes the instance itself as the CEngineCalls.
    EXPECT_EQ(callCase.call(*m_pInstance, outs), callCase.nLive);
    if (callCase.checkLive) callCase.checkLive(outs);
  }

  // Built from the window handle before destruction; afterwards its calls reach a handle with no
  // instance behind it.
  const CEngineCalls gone(m_pInstance->GetWindow());
  ASSERT_EQ(m_pManager->DestroyInstance(m_pInstance), 1);
  // Cleared because the instance it pointed at has been destroyed.
  m_pInstance = nullptr;
  for (const CallCase& callCase : cases) {
    SCOPED_TRACE(callCase.name);
    Outs outs;
    // The AddTrade case is picked out by the prefix of its name, so renaming it changes the
    // expected answer.
    EXPECT_EQ(callCase.call(gone, outs), std::string(callCase.name).starts_with("AddTrade") ? -1 : 0);
    // Each check compares an output with the value it started at in Outs.
    EXPECT_EQ(outs.text, kUntouched);
    EXPECT_EQ(outs.record.Values().Size(), 0);
    EXPECT_TRUE(outs.names.empty());
    EXPECT_TRUE(outs.selection.empty());
    EXPECT_EQ(outs.pSource, nullptr);
    EXPECT_EQ(outs.nResolution, -1);
    EXPECT_EQ(outs.nInterval, -1);
    EXPECT_TRUE(outs.records.empty());
    EXPECT_TRUE(outs.results.empty());
  }
}

TEST_F(EngineCallsTest, ContinuousCalculationRunsOnTheEngineThreadAndAlwaysEnds) {
  ASSERT_EQ(m_pInstance->SetAsset(u"IBM", RES_DAILY, 1, 1.0), 1);
  ASSERT_EQ(m_pInstance->SelectDataSource(u"Fake"), 1);
  // The 42.0 quote is the value the single OnValue call reports.
  Deliver([](FakeDataVendor& clone) { clone.RaiseData(MakeQuote(u"IBM", 42.0)); });

  struct Case {
    int nKind;
    const char16_t* pszSymbol;
    const char16_t* pszColumn;
    // Both the answer of CalculateContinuous and the number of Begin and End calls the sink gets.
    int nPosted;
    int nValues;  // OnValue calls
  };
  // In the cases with no such row, column or kind, the request is still posted and only Begin and
  // End reach the sink; a null symbol or column is never posted.
  const Case cases[] = {
      {kCalledAsset, u"IBM", u"Last", 1, 1},     // calculated once (the sink asks for no more)
      {kCalledAsset, u"XYZ", u"Last", 1, 0},     // no such row: Begin and End only
      {kCalledAsset, u"IBM", u"Nope", 1, 0},     // no such column
      {8, u"IBM", u"Last", 1, 0},          // no such kind
      {kCalledAsset, nullptr, u"Last", 0, 0},    // not posted without a name
      {kCalledAsset, u"IBM", nullptr, 0, 0},
  };
  for (const Case& c : cases) {
    auto pSink = std::make_shared<CCountingSink>();
    EXPECT_EQ(m_pInstance->CalculateContinuous(c.nKind, c.pszSymbol, c.pszColumn, pSink, 3), c.nPosted);
    // Drained after each request so the sink's counts are complete before they are checked.
    Flush();
    EXPECT_EQ(pSink->nBegins, c.nPosted);
    EXPECT_EQ(pSink->nValues, c.nValues);
    // Every posted calculation ends, including those that find nothing.
    EXPECT_EQ(pSink->nEnds, c.nPosted);
    if (c.nValues > 0) {
      EXPECT_DOUBLE_EQ(pSink->dLastValue, 42.0);
    }
  }
  // A null sink is refused with 0.
  EXPECT_EQ(m_pInstance->CalculateContinuous(kCalledAsset, u"IBM", u"Last", nullptr, 0), 0);
}

TEST_F(EngineCallsTest, ACalculationRequestCalculatesTheNamedRowOverTheShownColumns) {
  ASSERT_EQ(m_pInstance->SelectDataSource(u"Fake"), 1);
  ASSERT_EQ(m_pInstance->SetAsset(u"IBM", RES_DAILY, 1, 1.0), 1);
  const EngineNameList shown{u"Last"};
  // Only Last is shown, which is why Scaled Last stays uncalculated below.
  ASSERT_EQ(m_pInstance->SetActiveIndicators(kCalledAsset, &shown), 1);
  Deliver([](FakeDataVendor& clone) { clone.RaiseData(MakeQuote(u"IBM", 55.0)); });  // no batch end: nothing scheduled
  // Without a batch end, the quote alone scheduled no calculation.
  ASSERT_FALSE(FieldRecord(kCalledAsset, u"IBM", u"Last", 0).IsCurrent());

  // Allocated here and not freed: the posted message carries it.
  auto* pName = new std::u16string(u"IBM");
  // WPARAM carries the kind and LPARAM the row name.
  ASSERT_TRUE(plat::PostMessage(m_pInstance->GetWindow(), WM_ENGINE_CALCULATE, kCalledAsset, reinterpret_cast<plat::LPARAM>(pName)));
  Flush();
  const CValueRecord last = FieldRecord(kCalledAsset, u"IBM", u"Last", 0);
  ASSERT_TRUE(last.IsCurrent());
  EXPECT_DOUBLE_EQ(last.Values().GetAt(0).DoubleValue(), 55.0);
  // Scaled Last is not among the shown columns, so the request leaves it not current.
  EXPECT_FALSE(FieldRecord(kCalledAsset, u"IBM", u"Scaled Last", 0).IsCurrent()) << "a column not shown was calculated";
}

}  // namespace
