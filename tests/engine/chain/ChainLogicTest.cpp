// The option-chain choice without an engine: roots, the nearest month, the strikes around the price,
// the merging of series per month and the strike-list requests.

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/chain/ChainPlan.h"
#include "engine/chain/OptionDefinitions.h"
#include "engine/chain/OptionRoot.h"
#include "engine/chain/SeriesSelection.h"
#include "platform/text/Strings.h"

namespace {

// Any consistent, ordered key will do for the choice; the instance supplies local midnight.
std::int32_t MonthNumber(int nYear, int nMonth) { return nYear * 12 + nMonth; }

tagOPTIONSYMBOL Definition(const char16_t* pszSymbol, float fStrike, int nPut, const char16_t* pszSeries = u"ES") {
  tagOPTIONSYMBOL definition;
  definition.strSymbol = pszSymbol;
  definition.strSeries = pszSeries;
  definition.fStrike = fStrike;
  definition.nPut = nPut;
  return definition;
}

// A call and a put at each strike, named "<strike>C" and "<strike>P".
OptionDefinitionSet CallsAndPuts(std::initializer_list<int> strikes) {
  OptionDefinitionSet chain;
  for (int nStrike : strikes) {
    for (int nPut : {0, 1}) {
      const std::u16string strName = plat::U16(std::to_string(nStrike) + (nPut != 0 ? "P" : "C"));
      chain.insert(Definition(strName.c_str(), static_cast<float>(nStrike), nPut));
    }
  }
  return chain;
}

std::vector<std::string> SortedNames(const std::vector<tagOPTIONSYMBOL>& vDefinitions) {
  std::vector<std::string> vNames;
  for (const tagOPTIONSYMBOL& definition : vDefinitions) vNames.push_back(plat::Utf16ToUtf8(definition.strSymbol));
  std::sort(vNames.begin(), vNames.end());
  return vNames;
}

tagSERIESSELECTION Series(const char16_t* pszRoot, std::initializer_list<tagEXPIRYMONTH> months, int nStrikes = 0,
                          int nState = STRIKES_NONE) {
  tagSERIESSELECTION series;
  series.strName = pszRoot;
  series.setMonths = months;
  series.nStrikes = nStrikes;
  SetStrikeListState(series, nState);
  return series;
}

SeriesSelectionMap MapOf(std::initializer_list<tagSERIESSELECTION> series) {
  SeriesSelectionMap map;
  for (const tagSERIESSELECTION& one : series) map.emplace(one.strName, one);
  return map;
}

TEST(OptionRootTest, RootIsTheTextBeforeTheSpacePlusTwoCharactersWhenThreeFollow) {
  struct Case {
    const char16_t* pszSymbol;
    std::optional<std::u16string> root;
  };
  const Case cases[] = {
      {u"IBM AB", u"IBM"},           // two characters after the space
      {u"IBM ABC", u"IBM AB"},       // three
      {u"ES Z7C1500", u"ES Z7"},     // a futures option: month letter and year digit belong to the root
      {u"IBM A", u"IBM"},
      {u"IBM ", u"IBM"},
      {u"A B C D", u"A B "},         // only the first space counts
      {u"IBMAB", std::nullopt},      // no space: no root
      {u"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(plat::Utf16ToUtf8(c.pszSymbol));
    std::u16string strRoot = u"untouched";
    EXPECT_EQ(OptionRootOf(c.pszSymbol, strRoot), c.root.has_value());
    EXPECT_EQ(strRoot, c.root.value_or(u"untouched"));
  }
}

TEST(OptionRootTest, AnUnderlyingOwnsWhatItsNameBeginsWithIgnoringCase) {
  EXPECT_TRUE(IsOfUnderlying(u"IBM", u"ibm"));
  EXPECT_TRUE(IsOfUnderlying(u"ESZ7", u"Es"));
  EXPECT_FALSE(IsOfUnderlying(u"ES", u"ESZ"));
  EXPECT_FALSE(IsOfUnderlying(u"MSFT", u"IBM"));
}

TEST(NearestMonthTest, KeepsTheEarliestMonthYearFirstAndDropsSeriesWithoutIt) {
  tagSERIESSELECTION marked = Series(u"A", {{2027, 6}, {2027, 9}});
  marked.nElMarker = 1;
  marked.fFirstValue = 2.5f;
  SeriesSelectionMap map = MapOf({marked, Series(u"B", {{2027, 7}, {2027, 9}}), Series(u"C", {{2027, 6}}),
                                  Series(u"D", {})});
  KeepNearestMonth(map, 7);

  tagSERIESSELECTION expectedA = marked;
  expectedA.setMonths = {{2027, 6}};
  expectedA.nReserved1 = SERIES_SELECTED;
  expectedA.nStrikes = 7;
  tagSERIESSELECTION expectedC = Series(u"C", {{2027, 6}}, 7);
  expectedC.nReserved1 = SERIES_SELECTED;
  EXPECT_EQ(map, MapOf({expectedA, expectedC}));

  // December of one year comes before January of the next, whatever the month numbers say.
  SeriesSelectionMap turn = MapOf({Series(u"A", {{2028, 1}}), Series(u"B", {{2027, 12}, {2028, 1}})});
  KeepNearestMonth(turn, 2);
  ASSERT_EQ(turn.size(), 1u);
  EXPECT_EQ(turn.begin()->first, u"B");
  EXPECT_EQ(turn.begin()->second.setMonths, (std::set<tagEXPIRYMONTH>{{2027, 12}}));

  SeriesSelectionMap none = MapOf({Series(u"A", {})});
  KeepNearestMonth(none, 2);
  EXPECT_TRUE(none.empty());
}

TEST(ChooseAroundPriceTest, TakesNCallsAndNPutsOnEachSideNearestFirst) {
  struct Case {
    const char* name;
    double dLast;
    std::int32_t nStrikes;
    std::vector<std::string> expected;
  };
  const std::vector<std::string> all = {"40C", "40P", "45C", "45P", "50C", "50P", "55C", "55P", "60C", "60P"};
  const Case cases[] = {
      {"price on a strike: it opens the up side", 50.0, 2, {"40C", "40P", "45C", "45P", "50C", "50P", "55C", "55P"}},
      {"price between strikes", 52.0, 1, {"50C", "50P", "55C", "55P"}},
      {"price above every strike: only the down side", 70.0, 2, {"55C", "55P", "60C", "60P"}},
      {"price below every strike: only the up side", 10.0, 1, {"40C", "40P"}},
      {"zero strikes", 50.0, 0, {}},
      {"all strikes", 50.0, SERIES_ALL_STRIKES, all},
      {"a negative count takes everything", 50.0, -1, all},
      {"the most negative count takes everything", 50.0, INT_MIN, all},
  };
  const OptionDefinitionSet chain = CallsAndPuts({40, 45, 50, 55, 60});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SortedNames(ChooseAroundPrice(chain, c.nStrikes, c.dLast)), c.expected);
  }
  EXPECT_TRUE(ChooseAroundPrice({}, 3, 50.0).empty());
}

// Calls and puts are counted apart, and the two sides move outwards together: the up side stops as
// soon as its counts are used up even while the down side goes on.
TEST(ChooseAroundPriceTest, CountsCallsAndPutsApartOnBothSides) {
  const OptionDefinitionSet chain = {Definition(u"40C", 40, 0), Definition(u"45P", 45, 1), Definition(u"50C", 50, 0),
                                     Definition(u"50P", 50, 1), Definition(u"55C", 55, 0), Definition(u"60P", 60, 1)};
  std::vector<std::string> vOrder;
  for (const tagOPTIONSYMBOL& definition : ChooseAroundPrice(chain, 1, 50.0)) {
    vOrder.push_back(plat::Utf16ToUtf8(definition.strSymbol));
  }
  EXPECT_EQ(vOrder, (std::vector<std::string>{"50C", "45P", "50P", "40C"}));
}

// A strike is kept at single precision and compared with the price widened to double: 50.1f lies
// just below the price 50.1, so it belongs to the down side; the price equal to the float opens the
// up side with it.
TEST(ChooseAroundPriceTest, ASinglePrecisionStrikeIsComparedWidened) {
  const OptionDefinitionSet chain = {Definition(u"45C", 45.0f, 0), Definition(u"50.1C", 50.1f, 0),
                                     Definition(u"55C", 55.0f, 0)};
  EXPECT_LT(static_cast<double>(50.1f), 50.1);
  EXPECT_EQ(SortedNames(ChooseAroundPrice(chain, 1, 50.1)), (std::vector<std::string>{"50.1C", "55C"}));
  EXPECT_EQ(SortedNames(ChooseAroundPrice(chain, 1, static_cast<double>(50.1f))),
            (std::vector<std::string>{"45C", "50.1C"}));
}

TEST(ExpirationMonthTest, TheMonthIsTheExpirationsCalendarMonthInUtc) {
  // West of Greenwich, midnight UTC of July 1 is still June 30 on the wall clock.
  const char* pszOldZone = std::getenv("TZ");
  const std::string strOldZone = pszOldZone != nullptr ? pszOldZone : "";
  setenv("TZ", "EST5EDT,M3.2.0,M11.1.0", 1);
  tzset();
  EXPECT_EQ(ExpirationMonthStart(1'814'400'000, &MonthNumber), MonthNumber(2027, 7));  // 2027-07-01 00:00 UTC
  EXPECT_EQ(ExpirationMonthStart(1'813'276'800, &MonthNumber), MonthNumber(2027, 6));  // 2027-06-18
  EXPECT_EQ(ExpirationMonthStart(1'829'001'600, &MonthNumber), MonthNumber(2027, 12));  // 2027-12-17
  if (pszOldZone != nullptr) {
    setenv("TZ", strOldZone.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

TEST(FileDefinitionsTest, FilesByRootAndMonthAndMarksTheSeriesReceived) {
  SeriesSelectionMap series = MapOf({Series(u"ES Z7", {{2027, 12}}, 2, STRIKES_REQUESTED),
                                     Series(u"ES H8", {{2028, 3}}, 2, STRIKES_REQUESTED)});
  tagOPTIONSYMBOL call = Definition(u"ES Z7C1500", 1500, 0);
  call.tExpiration = 1'829'001'600;  // 2027-12-17
  tagOPTIONSYMBOL sameStrikeAndType = call;
  sameStrikeAndType.strSymbol = u"ES Z7C1500 again";  // the first one stored stays
  tagOPTIONSYMBOL otherRoot = Definition(u"ES M8C1500", 1500, 0);
  otherRoot.tExpiration = 1'813'276'800;
  const std::vector<tagOPTIONSYMBOL> batch = {
      call,
      sameStrikeAndType,
      otherRoot,                                          // no such series: filed all the same
      Definition(u"ESC1500", 1500, 0),                    // no space: no root
      Definition(u"NQ Z7C9000", 9000, 0, u"NQ"),          // another underlying
  };
  OptionDefinitionMap definitions;
  EXPECT_EQ(FileOptionDefinitions(u"es", batch, series, definitions, &MonthNumber), 3);

  ASSERT_EQ(definitions.size(), 2u);
  const auto itZ7 = definitions.find({u"ES Z7", MonthNumber(2027, 12)});
  ASSERT_NE(itZ7, definitions.end());
  ASSERT_EQ(itZ7->second.size(), 1u);
  EXPECT_EQ(itZ7->second.begin()->strSymbol, u"ES Z7C1500");
  EXPECT_EQ(definitions.count({u"ES M8", MonthNumber(2027, 6)}), 1u);
  EXPECT_EQ(StrikeListState(series.at(u"ES Z7")), STRIKES_RECEIVED);
  EXPECT_EQ(StrikeListState(series.at(u"ES H8")), STRIKES_REQUESTED);
}

class PlanTest : public ::testing::Test {
 protected:
  // Definitions of one root for one month, from a chain of calls and puts.
  void File(const char16_t* pszRoot, tagEXPIRYMONTH month, const OptionDefinitionSet& chain) {
    OptionDefinitionSet& set = m_definitions[{pszRoot, MonthNumber(month.wYear, month.wMonth)}];
    for (tagOPTIONSYMBOL definition : chain) {
      definition.strSymbol = std::u16string(pszRoot) + u" " + definition.strSymbol;
      set.insert(definition);
    }
  }
  tagCHAINPLAN Plan(double dLast, bool bCanRequestStrikes = true) {
    return PlanOptionChain(m_series, m_definitions, dLast, bCanRequestStrikes, &MonthNumber);
  }

  SeriesSelectionMap m_series;
  OptionDefinitionMap m_definitions;
};

// Series in root order: for a strike and type that two series offer in one month, the first wins,
// and the month's strikes count is the first contributing series'.
TEST_F(PlanTest, TheFirstRootWinsAStrikeAndTypeAndGivesTheMonthItsCount) {
  m_series = MapOf({Series(u"AA", {{2027, 6}}, 1), Series(u"BB", {{2027, 6}}, 3)});
  File(u"AA", {2027, 6}, CallsAndPuts({50}));
  File(u"BB", {2027, 6}, CallsAndPuts({45, 50, 55, 60}));
  EXPECT_EQ(SortedNames(Plan(50.0).vChosen), (std::vector<std::string>{"AA 50C", "AA 50P", "BB 45C", "BB 45P"}));
}

TEST_F(PlanTest, EachMonthIsChosenOnItsOwnInMonthOrder) {
  m_series = MapOf({Series(u"AA", {{2027, 9}, {2027, 6}}, 1)});
  File(u"AA", {2027, 9}, CallsAndPuts({90}));
  File(u"AA", {2027, 6}, CallsAndPuts({60}));
  std::vector<std::u16string> vOrder;
  for (const tagOPTIONSYMBOL& definition : Plan(70.0).vChosen) vOrder.push_back(definition.strSymbol);
  // Below the price the down side meets the put of a strike before its call.
  EXPECT_EQ(vOrder, (std::vector<std::u16string>{u"AA 60P", u"AA 60C", u"AA 90C", u"AA 90P"}));
}

// A missing strike list is requested once, only when none was requested yet, and the series whose
// definitions are there are chosen meanwhile.
TEST_F(PlanTest, MissingStrikeListsAreRequestedOnceAndTheRestIsBuiltMeanwhile) {
  m_series = MapOf({Series(u"AA", {{2027, 6}}, 1, STRIKES_NONE), Series(u"BB", {{2027, 6}}, 1, STRIKES_NONE),
                    Series(u"CC", {{2027, 6}}, 1, STRIKES_REQUESTED), Series(u"DD", {{2027, 6}}, 1, STRIKES_RECEIVED),
                    Series(u"EE", {{2027, 6}, {2027, 9}}, 1, STRIKES_NONE)});
  File(u"BB", {2027, 6}, CallsAndPuts({50}));

  const tagCHAINPLAN first = Plan(50.0);
  EXPECT_EQ(first.vStrikeRequests, (std::vector<std::u16string>{u"AA", u"EE"}));
  EXPECT_EQ(SortedNames(first.vChosen), (std::vector<std::string>{"BB 50C", "BB 50P"}));
  EXPECT_EQ(StrikeListState(m_series.at(u"AA")), STRIKES_REQUESTED);
  EXPECT_EQ(StrikeListState(m_series.at(u"BB")), STRIKES_NONE) << "a series with definitions needs no request";
  EXPECT_EQ(StrikeListState(m_series.at(u"DD")), STRIKES_RECEIVED);

  EXPECT_TRUE(Plan(50.0).vStrikeRequests.empty()) << "requested again";

  SeriesSelectionMap untouched = MapOf({Series(u"AA", {{2027, 6}})});
  m_series = untouched;
  EXPECT_TRUE(Plan(50.0, false).vStrikeRequests.empty());
  EXPECT_EQ(m_series, untouched) << "marked requested without a source that serves strike lists";
}

}  // namespace
