// The rows of the mirror view from an option list, case by case: each row holds the call and the
// put of one expiration and strike, and an option without its partner gets a row of its own.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/chainscope/MirrorRows.h"

namespace {

tagMIRROROPTION Call(const std::string& name, double strike, int expiration = 1) {
  return {name, true, expiration, strike, false};
}
tagMIRROROPTION Put(const std::string& name, double strike, int expiration = 1) {
  return {name, true, expiration, strike, true};
}

struct RowsCase {
  const char* name;
  std::vector<tagMIRROROPTION> options;
  std::vector<std::vector<std::string>> expected;  // call, put, strike text
};

class MirrorRowsCases : public ::testing::TestWithParam<RowsCase> {};

TEST_P(MirrorRowsCases, PairTheCallAndThePutOfOneExpirationAndStrike) {
  const std::vector<tagMIRRORROW> rows = PairMirrorRows(GetParam().options);
  std::vector<std::vector<std::string>> shown;
  for (const tagMIRRORROW& row : rows)
    shown.push_back({row.call, row.put, row.bHasStrike ? std::to_string(static_cast<int>(row.dStrike)) : "-"});
  EXPECT_EQ(shown, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MirrorRowsCases,
    ::testing::Values(
        RowsCase{"WholeChain",
                 {Call("C90", 90), Put("P90", 90), Call("C95", 95), Put("P95", 95)},
                 {{"C90", "P90", "90"}, {"C95", "P95", "95"}}},
        RowsCase{"OneCallHeld", {Call("C100", 100)}, {{"C100", "", "100"}}},
        // Taken two by two the 95 call would sit beside the 100 call.
        RowsCase{"AStrikeWithoutItsPut",
                 {Call("C90", 90), Put("P90", 90), Call("C95", 95), Call("C100", 100), Put("P100", 100)},
                 {{"C90", "P90", "90"}, {"C95", "", "95"}, {"C100", "P100", "100"}}},
        RowsCase{"APutWithoutItsCall", {Put("P95", 95), Call("C100", 100), Put("P100", 100)},
                 {{"", "P95", "95"}, {"C100", "P100", "100"}}},
        RowsCase{"TheSameStrikeInTwoExpirations",
                 {Call("C100a", 100, 1), Call("C100b", 100, 2), Put("P100a", 100, 1), Put("P100b", 100, 2)},
                 {{"C100a", "P100a", "100"}, {"C100b", "P100b", "100"}}},
        RowsCase{"TwoCallsOfOneStrike", {Call("C100a", 100), Call("C100b", 100), Put("P100", 100)},
                 {{"C100a", "P100", "100"}, {"C100b", "", "100"}}},
        RowsCase{"AnOptionTheEngineCannotDescribe", {tagMIRROROPTION{"X", false, 0, 0, false}, Put("P90", 90)},
                 {{"X", "", "-"}, {"", "P90", "90"}}},
        RowsCase{"NoOptions", {}, {}}),
    [](const ::testing::TestParamInfo<RowsCase>& info) { return std::string(info.param.name); });

}  // namespace
