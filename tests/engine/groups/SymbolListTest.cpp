// The symbol lists the grids show: preset orders, sort columns, direction, the put/call filter and
// the owner key, rows without values; and the sort rule itself, which must be a strict weak ordering
// for sorting to be defined.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/groups/SymbolSortLess.h"
#include "tests/engine/groups/GroupTestSupport.h"

namespace {

using Names = std::vector<std::u16string>;

// The filter value is shifted into its own bit field, apart from the ascending bit and the preset
// number in the low bits that the cases OR in.
constexpr int kCalls = SYMBOL_LIST_ONLY_CALLS << SYMBOL_LIST_FILTER_SHIFT;
constexpr int kPuts = SYMBOL_LIST_ONLY_PUTS << SYMBOL_LIST_FILTER_SHIFT;
constexpr int kUp = SYMBOL_LIST_ASCENDING;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct tagOPTIONROW {
  const char16_t* name;
  int type;  // 0 call, 1 put
  double strike;
  std::int32_t expiration;
  // A zero last means no quote at all. The NaN row below is quoted, but with NaN, so both end up
  // as rows without a value.
  double last;  // 0: no quote
  double bid;
};

constexpr tagOPTIONROW kRows[] = {
    {u"X C100 Mar", 0, 100, 2000, 5.0, 0.0}, {u"X C100 Jan", 0, 100, 1000, 7.0, 0.0},
    {u"X P100 Jan", 1, 100, 1000, 3.0, 2.0}, {u"X P090 Jan", 1, 90, 1000, 0.0, 0.0},
    {u"X P110 Mar", 1, 110, 2000, 3.0, 1.0}, {u"X C090 Mar", 0, 90, 2000, kNaN, 0.0},
};

struct tagLISTCASE {
  const char* what;
  int flags;
  const char16_t* sortColumns;
  int ownerKey;
  Names expected;
};

// Six options of owner key 0 and one of key 7.
class SymbolList : public ::testing::Test {
 protected:
  // Only rows with a nonzero last are quoted; NaN compares unequal to 0, so X C090 Mar is quoted
  // with NaN.
  SymbolList() {
    for (const tagOPTIONROW& row : kRows) {
      engine.Options().AddOptionSymbol(row.name, 3, 1, u"X", row.expiration, row.type, true, false, 0, 100.0,
                                       row.strike);
      if (row.last != 0.0) Quote(*engine.Options().FindSymbol(row.name), row.last, row.bid);
    }
    // The owner-key argument, 7, puts this row apart from the six X rows under key 0.
    engine.Options().AddOptionSymbol(u"Y C100 Jan", 3, 1, u"Y", 1000, 0, true, false, 7, 100.0, 100.0);
  }

  CTempRegistry registry;
  CTestInstance engine;
};

// A plain table rather than parameterised tests: the checked build must not hand containers to
// GoogleTest's own registry of parameterised suites.
const tagLISTCASE kListCases[] = {
    {"puts ascending by type, strike and expiration",
     kPuts | kUp | 1,
     nullptr,
     0,
     {u"X P090 Jan", u"X P100 Jan", u"X P110 Mar"}},
    {"calls descending by strike, type and expiration",
     kCalls | 5,
     nullptr,
     0,
     {u"X C100 Mar", u"X C100 Jan", u"X C090 Mar"}},
    {"a filter of another value keeps all; descending by expiration, type and strike",
     (3 << 16) | 3,
     nullptr,
     0,
     {u"X P110 Mar", u"X C100 Mar", u"X C090 Mar", u"X P100 Jan", u"X P090 Jan", u"X C100 Jan"}},
    {"last ascending, rows without a value last",
     kUp,
     u"Last",
     0,
     {u"X P100 Jan", u"X P110 Mar", u"X C100 Mar", u"X C100 Jan", u"X C090 Mar", u"X P090 Jan"}},
    {"last descending, rows without a value still last, ties by name",
     0,
     u"Last",
     0,
     {u"X C100 Jan", u"X C100 Mar", u"X P100 Jan", u"X P110 Mar", u"X C090 Mar", u"X P090 Jan"}},
    {"last then bid",
     kUp,
     u"Last|Bid",
     0,
     {u"X P110 Mar", u"X P100 Jan", u"X C100 Mar", u"X C100 Jan", u"X C090 Mar", u"X P090 Jan"}},
    {"an empty piece ends the sort columns",
     kUp,
     u"Last||Bid",
     0,
     {u"X P100 Jan", u"X P110 Mar", u"X C100 Mar", u"X C100 Jan", u"X C090 Mar", u"X P090 Jan"}},
    {"a leading empty piece leaves no sort columns",
     0,
     u"|Last",
     0,
     {u"X C090 Mar", u"X C100 Jan", u"X C100 Mar", u"X P090 Jan", u"X P100 Jan", u"X P110 Mar"}},
    {"a trailing bar ends the list after the last name",
     0,
     u"Last|",
     0,
     {u"X C100 Jan", u"X C100 Mar", u"X P100 Jan", u"X P110 Mar", u"X C090 Mar", u"X P090 Jan"}},
    {"names of no column are left out",
     kUp,
     u"No Such Column|Last",
     0,
     {u"X P100 Jan", u"X P110 Mar", u"X C100 Mar", u"X C100 Jan", u"X C090 Mar", u"X P090 Jan"}},
    {"a preset before the named columns",
     kUp | 6,
     u"Last",
     0,
     {u"X P090 Jan", u"X C090 Mar", u"X C100 Jan", u"X P100 Jan", u"X C100 Mar", u"X P110 Mar"}},
    {"no sort columns: name order in either direction",
     7,
     u"",
     0,
     {u"X C090 Mar", u"X C100 Jan", u"X C100 Mar", u"X P090 Jan", u"X P100 Jan", u"X P110 Mar"}},
    {"only the rows of the owner key", kUp | 1, nullptr, 7, {u"Y C100 Jan"}},
    {"an owner key without rows", kUp | 1, nullptr, 3, {}},
};

TEST_F(SymbolList, ListsTheRowsInOrder) {
  for (const tagLISTCASE& listCase : kListCases) {
    SCOPED_TRACE(listCase.what);
    Names names{u"kept"};
    // The list starts with "kept" to show that GetSymbolList appends after existing names, and
    // each case returns 1. In "last then bid", for example, X P100 Jan and X P110 Mar both have a
    // last of 3, and the bids of 1 versus 2 put P110 first.
    EXPECT_EQ(engine.Options().GetSymbolList(names, listCase.flags, listCase.ownerKey, listCase.sortColumns), 1);
    Names expected{u"kept"};
    expected.insert(expected.end(), listCase.expected.begin(), listCase.expected.end());
    EXPECT_EQ(names, expected);
  }
}

// SPX and NDX both come back even though the flags ask for puts only. The order matches Last
// ascending (100 before 200), which is also the order the rows were added.
TEST(SymbolListOfTheAsset, IgnoresPresetsAndFilters) {
  CTempRegistry registry;
  CTestInstance engine;
  engine.Asset().AddAssetSymbol(u"SPX", 3, 1, true, false, 0, 1.0);
  engine.Asset().AddAssetSymbol(u"NDX", 3, 1, true, false, 0, 1.0);
  Quote(*engine.Asset().FindSymbol(u"SPX"), 100.0);
  Quote(*engine.Asset().FindSymbol(u"NDX"), 200.0);
  Names names;
  engine.Asset().GetSymbolList(names, kPuts | kUp | 1, 0, u"Last");
  EXPECT_EQ(names, (Names{u"SPX", u"NDX"}));
}

// The sort rule over values of every kind a record can give: it must order them as a strict weak
// ordering, in both directions.
TEST(SymbolSortRule, IsAStrictWeakOrdering) {
  std::vector<CFieldValue> values;
  // The values mix duplicates (1.0 twice), a NaN, an int equal to no double, a string, the unknown
  // value and a bool, so every pairing of kinds is compared.
  for (double d : {1.0, -2.0, 1.0, kNaN, 0.0}) values.push_back(MakeDoubleValue(u"v", nullptr, d));
  for (int n : {3, -1, 3}) values.push_back(MakeIntValue(u"v", nullptr, n));
  CFieldValue text(u"v", nullptr, FIELD_TYPE_STRING, 0);
  text.SetString(u"b");
  values.push_back(text);
  values.push_back(g_UnknownReturn);
  values.push_back(MakeBoolValue(u"v", nullptr, true));

  std::vector<tagSYMBOLSORTROW> rows;
  for (std::size_t i = 0; i < values.size(); ++i) {
    for (std::size_t j = 0; j < 2; ++j) {
      tagSYMBOLSORTROW row;
      row.strName = std::u16string(1, static_cast<char16_t>(u'a' + i)) + (j ? u"2" : u"1");
      // Each value gives two rows: one keyed (v, v) and one keyed (v, next value), wrapping from
      // the last value back to the first, so second keys break or keep first-key ties.
      row.vKeys = {values[i], values[(i + j) % values.size()]};
      rows.push_back(row);
    }
  }
  for (bool bAscending : {true, false}) {
    const CSymbolSortLess less(bAscending);
    for (const auto& a : rows) {
      // Irreflexivity, then asymmetry, totality and transitivity below, over 22 rows, checked in
      // both directions.
      EXPECT_FALSE(less(a, a));
      for (const auto& b : rows) {
        if (less(a, b)) {
          EXPECT_FALSE(less(b, a));
        }
        // Names are unique, so the order is total.
        if (&a != &b) {
          EXPECT_TRUE(less(a, b) || less(b, a));
        }
        for (const auto& c : rows) {
          if (less(a, b) && less(b, c)) {
            EXPECT_TRUE(less(a, c));
          }
        }
      }
    }
  }
}

TEST(SymbolSortRule, PutsRowsWithoutAValueLastInEitherDirection) {
  tagSYMBOLSORTROW valued{nullptr, u"b", {MakeDoubleValue(u"v", nullptr, 5.0)}};
  tagSYMBOLSORTROW missing{nullptr, u"a", {g_UnknownReturn}};
  tagSYMBOLSORTROW notANumber{nullptr, u"c", {MakeDoubleValue(u"v", nullptr, kNaN)}};
  for (bool bAscending : {true, false}) {
    const CSymbolSortLess less(bAscending);
    // In both directions a real value sorts before a missing one or a NaN. Between the two rows
    // without a value, the name decides: "a" comes before "c".
    EXPECT_TRUE(less(valued, missing));
    EXPECT_TRUE(less(valued, notANumber));
    EXPECT_TRUE(less(missing, notANumber));  // both without a value: by name
  }
}

}  // namespace
