/*
 * Checks MatchDefinition against the normalized catalogue. A table of leg sets lists every
 * strategy name each set matches, and targeted tests cover leg order, negative quantities,
 * quantity operators and relations that name a leg outside the definition. The catalogue is built
 * once for the suite and shared by all its tests through a static pointer.
 */
#include "engine/spreadfinder/DefinitionMatcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "CatalogueHelpers.h"
#include "platform/text/Strings.h"

namespace {

using namespace spreadfinder_test;

// Two distinct expiration values; kFar is the later one, as the calendar row "bought far, sold
// near" relies on.
constexpr std::int32_t kNear = 1000000;
constexpr std::int32_t kFar = 2000000;

// Builds an option leg; isStock keeps its default, so the leg is never treated as the underlying.
CTradeLeg Opt(bool buy, bool put, int quantity, double strike, std::int32_t expiration = kNear) {
  CTradeLeg leg;
  leg.isBuy = buy;
  leg.isPut = put;
  leg.quantity = quantity;
  leg.strike = strike;
  leg.expiration = expiration;
  return leg;
}
CTradeLeg Call(bool buy, int quantity, double strike, std::int32_t expiration = kNear) {
  return Opt(buy, false, quantity, strike, expiration);
}
CTradeLeg Put(bool buy, int quantity, double strike, std::int32_t expiration = kNear) {
  return Opt(buy, true, quantity, strike, expiration);
}
// The expiration is set to an arbitrary value; the fence row shows that the matcher does not
// compare it for stock legs.
CTradeLeg Stock(bool buy, int quantity) {
  CTradeLeg leg;
  leg.isStock = 1;
  leg.isBuy = buy;
  leg.quantity = quantity;
  leg.expiration = 12345;  // never compared
  return leg;
}

class Matcher : public ::testing::Test {
 protected:
  // The catalogue is copied onto the heap once for the whole suite and freed in TearDownTestSuite.
  static void SetUpTestSuite() { s_catalogue = new auto(NormalizedCatalogue()); }
  static void TearDownTestSuite() { delete s_catalogue; }

  // Every catalogue strategy that the legs are, in name order.
  static std::vector<std::string> AllMatches(const std::vector<CTradeLeg>& legs) {
    std::vector<std::string> names;
    // The loop pushes the name that MatchDefinition returns, not the map key, so a wrong returned
    // name would show up in the comparison.
    for (const auto& [name, definition] : *s_catalogue)
      if (const CHashedString* matched = MatchDefinition(legs, definition))
        names.push_back(plat::Utf16ToUtf8(matched->View()));
    return names;
  }
  // map::at throws std::out_of_range for a name the catalogue lacks.
  static const CStrategyDefinition& Definition(const char* name) { return s_catalogue->at(plat::U16(name)); }

  static std::map<std::u16string, CStrategyDefinition>* s_catalogue;
};
std::map<std::u16string, CStrategyDefinition>* Matcher::s_catalogue = nullptr;

struct MatchCase {
  const char* what;
  std::vector<CTradeLeg> legs;
  std::vector<std::string> expected;
};

// An empty expected list means that no catalogue strategy at all accepts the legs; one name means
// that exactly that strategy accepts them.
TEST_F(Matcher, CatalogueMatchTable) {
  const MatchCase cases[] = {
      {"two bought calls", {Call(true, 100, 40), Call(true, 100, 45)}, {}},
      {"bull call spread", {Call(true, 100, 40), Call(false, 100, 45)}, {"Bull Call Spread"}},
      {"bull call spread, legs swapped", {Call(false, 100, 45), Call(true, 100, 40)}, {"Bull Call Spread"}},
      {"bear call spread", {Call(true, 100, 45), Call(false, 100, 40)}, {"Bear Call Spread"}},
      {"ratio 1:2 is not a vertical spread", {Call(true, 100, 40), Call(false, 200, 45)}, {"Call Ratio Spread 1-2"}},
      {"back-spread 1:3", {Call(false, 100, 40), Call(true, 300, 45)}, {"Call Ratio Back-Spread 1-3"}},
      {"calendar: bought far, sold near", {Call(true, 100, 40, kFar), Call(false, 100, 40, kNear)}, {"Calendar Call Long"}},
      {"different expirations are no vertical spread", {Call(true, 100, 40, kFar), Call(false, 100, 45, kNear)}, {}},
      {"covered call", {Stock(true, 100), Call(false, 100, 45)}, {"Covered Call Write"}},
      {"covered call with twice the calls", {Stock(true, 100), Call(false, 200, 45)}, {}},
      {"covered put: the underlying is sold", {Stock(false, 100), Put(false, 100, 45)}, {"Covered Put Write"}},
      {"a bought underlying with a sold put is no covered put", {Stock(true, 100), Put(false, 100, 45)}, {}},
      {"married put", {Put(true, 100, 40), Stock(true, 100)}, {"Married Put"}},
      {"fence: stock expiration never compared", {Stock(true, 100), Call(false, 100, 45), Put(true, 100, 40)}, {"Fence Long"}},
      {"straddle", {Put(true, 100, 40), Call(true, 100, 40)}, {"Straddle Long"}},
      {"strangle: call above put", {Call(true, 100, 45), Put(true, 100, 40)}, {"Strangle Long"}},
      {"call below put is no strangle", {Call(true, 100, 40), Put(true, 100, 45)}, {}},
      {"short strangle", {Call(false, 100, 45), Put(false, 100, 40)}, {"Strangle Short"}},
      {"butterfly on truncated multiples", {Call(true, 1000, 40), Call(false, 2001, 45), Call(true, 1000, 50)}, {"Butterfly Call Long"}},
      {"butterfly out of ratio", {Call(true, 1000, 40), Call(false, 1000, 45), Call(true, 1000, 50)}, {}},
      {"iron butterfly long", {Put(false, 100, 35), Put(true, 100, 40), Call(true, 100, 40), Call(false, 100, 45)}, {"Iron Butterfly Long"}},
      {"wings on four strikes are no iron butterfly", {Put(false, 100, 35), Put(true, 100, 40), Call(true, 100, 42), Call(false, 100, 45)}, {}},
      {"box", {Call(true, 100, 40), Call(false, 100, 45), Put(true, 100, 45), Put(false, 100, 40)}, {"Box Spread"}},
      {"jelly roll",
       {Put(true, 100, 40, kNear), Call(false, 100, 40, kNear), Put(false, 100, 45, kFar), Call(true, 100, 45, kFar)},
       {"Jelly Roll"}},
      {"condor", {Call(true, 100, 35), Call(false, 100, 40), Call(false, 100, 45), Call(true, 100, 50)}, {"Condor Long Call"}},
      {"five legs match nothing",
       {Call(true, 100, 35), Call(false, 100, 40), Call(false, 100, 45), Call(true, 100, 50), Stock(true, 100)}, {}},
      {"no legs match nothing", {}, {}},
      {"a single bought call", {Call(true, 500, 40)}, {"Call Long"}},
  };
  // Each failure carries the row's label so the failing case can be found.
  for (const MatchCase& c : cases) EXPECT_EQ(AllMatches(c.legs), c.expected) << c.what;
}

TEST_F(Matcher, IronButterflyMatchesInEveryOrderOfItsLegs) {
  // Starting from the sorted order, next_permutation visits each of the 4! = 24 leg orders once,
  // and the count confirms that every order was tried.
  std::vector<CTradeLeg> legs = {Put(false, 100, 35), Put(true, 100, 40), Call(true, 100, 40), Call(false, 100, 45)};
  std::vector<int> order = {0, 1, 2, 3};
  int orders = 0;
  do {
    std::vector<CTradeLeg> shuffled;
    for (int i : order) shuffled.push_back(legs[i]);
    EXPECT_NE(MatchDefinition(shuffled, Definition("Iron Butterfly Long")), nullptr);
    ++orders;
  } while (std::next_permutation(order.begin(), order.end()));
  EXPECT_EQ(orders, 24);
}

TEST_F(Matcher, NegativeQuantityOnATestedLegAbandonsTheIdentification) {
  // A negative quantity on a leg whose quantity is tested throws, while the same leg passes once
  // its quantity kind is set to untested.
  EXPECT_THROW(MatchDefinition({Call(true, -100, 40)}, Definition("Call Long")), std::invalid_argument);
  CStrategyDefinition untested = Definition("Call Long");
  untested.legs[0].quantityKind = kQuantityUntested;
  EXPECT_NE(MatchDefinition({Call(true, -100, 40)}, untested), nullptr);
}

TEST_F(Matcher, AbsoluteQuantityAndLegOperators) {
  CStrategyDefinition d = Definition("Bull Call Spread");
  // With kLegGreater on leg 1, the sold quantity must exceed the bought one: 200 against 100
  // matches, but 100 against 100 does not.
  d.legs[1].quantityOp = kLegGreater;  // more calls sold than bought
  EXPECT_NE(MatchDefinition({Call(true, 100, 40), Call(false, 200, 45)}, d), nullptr);
  EXPECT_EQ(MatchDefinition({Call(true, 100, 40), Call(false, 100, 45)}, d), nullptr);
  // Leg 1 becomes an absolute test of at most 300, so a sold quantity of 300 passes and 301 fails.
  d.legs[1] = {0, 0, 0, kQuantityAbsolute, 300, kLegAtMost};
  EXPECT_NE(MatchDefinition({Call(true, 100, 40), Call(false, 300, 45)}, d), nullptr);
  EXPECT_EQ(MatchDefinition({Call(true, 100, 40), Call(false, 301, 45)}, d), nullptr);
}

TEST_F(Matcher, RelationWithALegOutsideTheDefinitionNeverMatches) {
  CStrategyDefinition d = Definition("Bull Call Spread");
  // The relation names leg index 2 of a two-leg definition; the matcher rejects it instead of
  // matching.
  d.strikeRelations.push_back({0, 2, kRelLess});
  EXPECT_EQ(MatchDefinition({Call(true, 100, 40), Call(false, 100, 45)}, d), nullptr);
}

}  // namespace
