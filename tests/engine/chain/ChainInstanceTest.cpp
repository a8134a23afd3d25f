// The option chain of a running engine instance, fed by a fake data source from its own thread:
// the request, the series list reduced to the nearest month, the strike lists, the option rows with
// their subscriptions, and what an asset change leaves of the definitions.

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "columns/base/ColumnKinds.h"
#include "engine/chain/SeriesSelection.h"
#include "platform/text/Strings.h"
#include "tests/engine/instance/InstanceTestSupport.h"

namespace {

constexpr std::int32_t kDec2027 = 1'829'001'600;  // 2027-12-17 00:00 UTC
constexpr std::int32_t kMar2028 = 1'836'864'000;  // 2028-03-17 00:00 UTC
constexpr int kHorizon = 1'800'000'000;

// A call and a put per strike, named "<root>C<strike>" and "<root>P<strike>".
std::vector<tagOPTIONSYMBOL> Strikes(const std::string& strRoot, const char16_t* pszSeriesText, std::int32_t tExpiration,
                                     std::initializer_list<int> strikes) {
  std::vector<tagOPTIONSYMBOL> vDefinitions;
  for (int nStrike : strikes) {
    for (int nPut : {0, 1}) {
      tagOPTIONSYMBOL definition;
      definition.strSymbol = plat::U16(strRoot + (nPut != 0 ? "P" : "C") + std::to_string(nStrike));
      definition.strSeries = pszSeriesText;
      definition.tExpiration = tExpiration;
      definition.fStrike = static_cast<float>(nStrike);
      definition.nPut = nPut;
      vDefinitions.push_back(definition);
    }
  }
  return vDefinitions;
}

tagSERIESSELECTION Series(const char16_t* pszRoot, std::initializer_list<tagEXPIRYMONTH> months) {
  tagSERIESSELECTION series;
  series.strName = pszRoot;
  series.setMonths = months;
  return series;
}

class ChainInstanceTest : public InstanceTest {
 protected:
  void SetUp() override {
    InstanceTest::SetUp();
    ASSERT_EQ(m_pInstance->SelectDataSource(u"Fake"), 1);
    SetAssetWithPrice(u"ES", 1500.0);
  }

  void SetAssetWithPrice(const char16_t* pszAsset, double dLast) {
    ASSERT_EQ(m_pInstance->SetAsset(pszAsset, RES_DAILY, 1, 50.0), 1);
    Deliver([&](FakeDataVendor& clone) { clone.RaiseData(MakeQuote(pszAsset, dLast)); });
  }

  void RaiseDefinitions(std::vector<tagOPTIONSYMBOL> vDefinitions) {
    Deliver([&](FakeDataVendor& clone) { clone.RaiseOptionSymbols(std::move(vDefinitions)); });
  }

  std::vector<std::string> Rows() const {
    EngineNameList names;
    EXPECT_EQ(m_pInstance->GetSymbolList(COLUMN_KIND_OPTION, &names, 0, 0, nullptr), 1);
    std::vector<std::string> vRows;
    for (const std::u16string& strName : names) vRows.push_back(plat::Utf16ToUtf8(strName));
    std::sort(vRows.begin(), vRows.end());
    return vRows;
  }

  SeriesSelectionMap Selection() const {
    SeriesSelectionMap selection;
    EXPECT_EQ(m_pInstance->GetSeriesSelection(selection), 1);
    return selection;
  }

  // The clone's calls from now on are those after the mark.
  void MarkCalls() { m_nMark = Clone()->Calls().size(); }
  std::vector<std::string> CallsSinceMark(const std::string& strOperation) const {
    const std::vector<std::string> vCalls = Clone()->Calls();
    std::vector<std::string> vMatching;
    for (std::size_t i = m_nMark; i < vCalls.size(); ++i) {
      if (vCalls[i].rfind(strOperation + "(", 0) == 0) vMatching.push_back(vCalls[i]);
    }
    std::sort(vMatching.begin(), vMatching.end());
    return vMatching;
  }

  std::size_t m_nMark = 0;
};

using Names = std::vector<std::string>;

// The whole road: the request, a series list of two months of which only the nearest stays, one
// strike list request per series, rows as each series' definitions arrive (one that is late does
// not hold back the other), and a new selection that keeps rows chosen again without subscribing
// them again while the others are unsubscribed and removed.
TEST_F(ChainInstanceTest, RequestSeriesStrikeListsAndRowsAroundTheLastPrice) {
  MarkCalls();
  ASSERT_EQ(m_pInstance->RequestOptionChain(1, kHorizon), 1);
  EXPECT_EQ(CallsSinceMark("RequestOptions"), Names{"RequestOptions(ES)"});

  tagSERIESLIST list;
  list.strSymbol = u"ES";
  list.Add(Series(u"E Z7", {{2027, 12}, {2028, 3}}));
  list.Add(Series(u"ES H8", {{2028, 3}}));
  list.Add(Series(u"ES Z7", {{2027, 12}}));
  Deliver([&list](FakeDataVendor& clone) { clone.RaiseSeriesInfo(list); });

  const SeriesSelectionMap selection = Selection();
  ASSERT_EQ(selection.size(), 2u) << "only the series of the nearest month stay";
  for (const char16_t* pszRoot : {u"E Z7", u"ES Z7"}) {
    SCOPED_TRACE(plat::Utf16ToUtf8(pszRoot));
    const tagSERIESSELECTION& series = selection.at(pszRoot);
    EXPECT_EQ(series.setMonths, (std::set<tagEXPIRYMONTH>{{2027, 12}}));
    EXPECT_EQ(series.nReserved1, SERIES_SELECTED);
    EXPECT_EQ(series.nStrikes, 1);
    EXPECT_EQ(StrikeListState(series), STRIKES_REQUESTED);
  }
  EXPECT_EQ(CallsSinceMark("GetOptionStrikes"), (Names{"GetOptionStrikes(E Z7, 0, 0)", "GetOptionStrikes(ES Z7, 0, 0)"}));
  EXPECT_TRUE(Rows().empty());

  // "ES Z7" arrives first; "E Z7", first in root order, is still missing.
  MarkCalls();
  RaiseDefinitions(Strikes("ES Z7", u"ES", kDec2027, {1400, 1450, 1500, 1550, 1600}));
  const Names firstRows = {"ES Z7C1450", "ES Z7C1500", "ES Z7P1450", "ES Z7P1500"};
  EXPECT_EQ(Rows(), firstRows);
  EXPECT_EQ(CallsSinceMark("AdviseSymbol"), (Names{"AdviseSymbol(ES Z7C1450, 0)", "AdviseSymbol(ES Z7C1500, 0)",
                                                   "AdviseSymbol(ES Z7P1450, 0)", "AdviseSymbol(ES Z7P1500, 0)"}));
  EXPECT_TRUE(CallsSinceMark("GetOptionStrikes").empty()) << "a strike list requested twice";
  EXPECT_EQ(StrikeListState(Selection().at(u"ES Z7")), STRIKES_RECEIVED);
  EXPECT_EQ(StrikeListState(Selection().at(u"E Z7")), STRIKES_REQUESTED);

  // "E Z7" offers the strike 1500 too and wins it for December.
  RaiseDefinitions(Strikes("E Z7", u"E", kDec2027, {1500, 1550}));
  EXPECT_EQ(StrikeListState(Selection().at(u"E Z7")), STRIKES_RECEIVED);
  Names rows = Rows();
  EXPECT_TRUE(std::count(rows.begin(), rows.end(), "E Z7C1500") == 1 && std::count(rows.begin(), rows.end(), "E Z7P1500") == 1)
      << "the first root's 1500s were not added";

  // Applying the selection again drops what is no longer chosen and keeps the rest as it is.
  MarkCalls();
  const SeriesSelectionMap again = Selection();
  ASSERT_EQ(m_pInstance->SetSeriesSelection(&again), 1);
  EXPECT_EQ(Rows(), (Names{"E Z7C1500", "E Z7P1500", "ES Z7C1450", "ES Z7P1450"}));
  EXPECT_TRUE(CallsSinceMark("AdviseSymbol").empty()) << "rows kept were subscribed again";
  EXPECT_EQ(CallsSinceMark("UnadviseSymbol"), (Names{"UnadviseSymbol(ES Z7C1500)", "UnadviseSymbol(ES Z7P1500)"}));
}

// Definitions that arrive before the asset has a price wait with the whole selection for it; a
// series list of another underlying is ignored, and an empty one for the same underlying keeps the
// selection.
TEST_F(ChainInstanceTest, DefinitionsWaitForThePriceAndForeignSeriesListsAreIgnored) {
  ASSERT_EQ(m_pInstance->SetAsset(u"ES", RES_DAILY, 1, 50.0), 1);  // the same asset again, without a price now
  tagSERIESSELECTION series = Series(u"ES Z7", {{2027, 12}});
  series.nStrikes = 1;  // as the user set it; no request reduces this list
  tagSERIESLIST list;
  list.strSymbol = u"ES";
  list.Add(series);
  Deliver([&list](FakeDataVendor& clone) { clone.RaiseSeriesInfo(list); });
  ASSERT_EQ(Selection().size(), 1u) << "the series list is taken over at once";

  RaiseDefinitions(Strikes("ES Z7", u"ES", kDec2027, {1500}));
  SetStrikeListState(series, STRIKES_RECEIVED);
  EXPECT_TRUE(Rows().empty());
  Deliver([](FakeDataVendor& clone) { clone.RaiseData(MakeQuote(u"ES", 1490.0)); });
  EXPECT_EQ(Rows(), (Names{"ES Z7C1500", "ES Z7P1500"}));
  EXPECT_EQ(Selection(), (SeriesSelectionMap{{u"ES Z7", series}}));

  tagSERIESLIST foreign;
  foreign.strSymbol = u"NQ";
  foreign.Add(Series(u"NQ Z7", {{2027, 12}}));
  tagSERIESLIST empty;
  empty.strSymbol = u"ES";
  Deliver([&](FakeDataVendor& clone) {
    clone.RaiseSeriesInfo(foreign);
    clone.RaiseSeriesInfo(empty);
  });
  EXPECT_EQ(Selection(), (SeriesSelectionMap{{u"ES Z7", series}}));
  EXPECT_EQ(Rows(), (Names{"ES Z7C1500", "ES Z7P1500"}));
}

// The definitions belong to the underlying they were asked for: the same name in another case keeps
// them, another underlying starts without them.
TEST_F(ChainInstanceTest, DefinitionsSurviveOnlyAnAssetChangeToTheSameName) {
  struct Case {
    const char16_t* pszNextAsset;
    Names rows;
  };
  const Case cases[] = {{u"es", {"ES Z7C1500", "ES Z7P1500"}}, {u"NQ", {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(plat::Utf16ToUtf8(c.pszNextAsset));
    SetAssetWithPrice(u"ES", 1500.0);
    tagSERIESSELECTION series = Series(u"ES Z7", {{2027, 12}, {2028, 3}});
    series.nStrikes = 1;
    const SeriesSelectionMap selection{{series.strName, series}};
    ASSERT_EQ(m_pInstance->SetSeriesSelection(&selection), 1);
    std::vector<tagOPTIONSYMBOL> vDefinitions = Strikes("ES Z7", u"ES", kDec2027, {1500});
    for (const tagOPTIONSYMBOL& march : Strikes("ES H8", u"ES", kMar2028, {1500})) vDefinitions.push_back(march);
    RaiseDefinitions(vDefinitions);
    ASSERT_EQ(Rows(), (Names{"ES Z7C1500", "ES Z7P1500"})) << "March has no definitions of the series' root";
    const SeriesSelectionMap received = Selection();

    SetAssetWithPrice(c.pszNextAsset, 1500.0);
    EXPECT_TRUE(Rows().empty()) << "option rows kept across the asset change";
    MarkCalls();
    ASSERT_EQ(m_pInstance->SetSeriesSelection(&received), 1);
    EXPECT_EQ(Rows(), c.rows);
    EXPECT_TRUE(CallsSinceMark("GetOptionStrikes").empty()) << "a received strike list is not asked again";
  }
}

}  // namespace
