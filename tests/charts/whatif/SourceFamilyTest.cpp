// Each member of the what-if source family, with each mask that changes what it does: the exact
// reads and writes of the first value (Begin) and of the next (OnValue), in order, all under the
// source's own key; and the values the writes carry.

#include <functional>

#include "charts/whatif/OptionSources.h"
#include "charts/whatif/PositionSources.h"
#include "charts/whatif/WhatIfSurfaceRow.h"
#include "tests/charts/whatif/RecordedSweep.h"

namespace {

using SourceFamily = RecordedSweep;

// The kinds the expected log prints as numbers, since Read and Write format nKind with
// std::to_string.
constexpr int A = COLUMN_KIND_ASSET;
constexpr int O = COLUMN_KIND_OPTION;
// Option sources read and write under their own item, while position sources and surface rows
// access every field under the symbol the log prints as kNone, not under the position's name.
const std::string kOption = "XYZ C100";
const std::string kNone = "null";
const std::string kAsset = "Asset";
const std::string kDays = "Days To Expiration";
const std::string kVolatility = "Model Volatility";

// A read or write of the script below, before its key is known, or the question for a position's
// symbols (asked without a key).
struct Access {
  // True for a SetFieldValue, false for a GetFieldValue; Lines prints nFlag only for reads.
  bool bWrite;
  int nKind;
  std::string symbol;
  std::string column;
  int nFlag;
  // Marks a GetPositionSymbols question, for which Lines prints only the symbol and ignores the
  // kind, column, flag and key.
  bool bPositionSymbols = false;
};
// W always carries flag 0, which Lines never prints for a write.
Access R(int nKind, std::string symbol, std::string column, int nFlag) { return {false, nKind, symbol, column, nFlag}; }
Access W(int nKind, std::string symbol, std::string column) { return {true, nKind, symbol, column, 0}; }
// The position's name goes in symbol, where Lines reads it back for the GetPositionSymbols line.
Access Legs(std::string position) { return {false, 0, position, "", 0, true}; }

// One source to build and the log lines it must produce; OnValue's list never holds a read,
// because every read in these cases happens in Begin.
struct FamilyCase {
  const char* name;
  std::function<std::shared_ptr<CWhatIfDataSourceBase>()> make;
  std::vector<Access> begin;    // Begin: the reads, then the first value's writes
  std::vector<Access> onValue;  // the next value's writes
};

// Builds a factory rather than a source, so each run of the case gets a fresh source with a fresh
// key; the [=] capture copies the arguments so the lambda outlives this call. The mask bits decide
// which fixed values are set: price 104.0, days 30, volatility 0.3.
template <class TSource, typename T>
std::function<std::shared_ptr<CWhatIfDataSourceBase>()> Make(std::string item, bool bWhatIf, T start, T end, T step,
                                                             unsigned nMask) {
  return [=] {
    auto pSource = std::make_shared<TSource>(item, "Title", "Column", bWhatIf, start, end, step);
    if (nMask & WHATIF_ASSET) pSource->SetWhatIfAsset(104.0);
    if (nMask & WHATIF_DAYS) pSource->SetWhatIfDays(30);
    if (nMask & WHATIF_VOLATILITY) pSource->SetWhatIfVolatility(0.3);
    return pSource;
  };
}

// Every surface row here is a real curve (bWhatIf false) on "Pos1", with the one fixed field
// zColumn held at z while X is swept.
template <EWhatIfField X, typename TZ>
std::function<std::shared_ptr<CWhatIfDataSourceBase>()> Row(WhatIfValue<X> start, WhatIfValue<X> end,
                                                            WhatIfValue<X> step, std::string zColumn, TZ z) {
  return [=] {
    return std::make_shared<CWhatIfSurfaceRow<X, TZ>>("Pos1", "Title", "Column", false, start, end, step, zColumn, z);
  };
}

std::vector<FamilyCase> FamilyCases() {
  // Every option case opens with these three reads of kOption, each with flag 1, in this order,
  // whatever its field or mask.
  const std::vector<Access> optionReads = {R(O, kOption, kAsset, 1), R(O, kOption, kDays, 1),
                                           R(O, kOption, kVolatility, 1)};
  // Prefixes a case's first-value writes with the option reads, so each option case lists only
  // what differs.
  const auto reads = [&](std::vector<Access> writes) {
    std::vector<Access> all = optionReads;
    all.insert(all.end(), writes.begin(), writes.end());
    return all;
  };
  // A price written for a position goes to both groups, the asset kind first and then the option
  // kind, both under kNone; the pair recurs wherever a position writes a price.
  const Access wPriceAsset = W(A, kNone, kAsset);
  const Access wPriceOption = W(O, kNone, kAsset);
  // Among the option cases, a volatility sweep with a fixed price and days writes all three fields
  // on the first value but only the volatility after that. As a real curve (false), it writes only
  // the volatility. A days sweep writes days and the volatility on every value. Among the position
  // cases, the fixed-days-alone price sweep and the days sweep ask for the position's symbols
  // before reading the volatility with flag 1. A fixed price or volatility leads instead to a
  // plain read.
  return {
      {"option price sweep", Make<COptionAssetSource>(kOption, true, 100.0, 110.0, 5.0, 0),
       reads({W(O, kOption, kAsset)}), {W(O, kOption, kAsset)}},
      {"option price sweep, fixed days and volatility (days first)",
       Make<COptionAssetSource>(kOption, true, 100.0, 110.0, 5.0, WHATIF_VOLATILITY | WHATIF_DAYS),
       reads({W(O, kOption, kAsset), W(O, kOption, kDays), W(O, kOption, kVolatility)}),
       {W(O, kOption, kAsset), W(O, kOption, kDays), W(O, kOption, kVolatility)}},
      {"option price sweep, fixed days alone: the volatility as read holds",
       Make<COptionAssetSource>(kOption, true, 100.0, 110.0, 5.0, WHATIF_DAYS),
       reads({W(O, kOption, kAsset), W(O, kOption, kDays), W(O, kOption, kVolatility)}),
       {W(O, kOption, kAsset), W(O, kOption, kDays), W(O, kOption, kVolatility)}},
      {"option volatility sweep, fixed price and days: written once",
       Make<COptionVolatilitySource>(kOption, true, 0.2, 0.4, 0.1, WHATIF_ASSET | WHATIF_DAYS),
       reads({W(O, kOption, kAsset), W(O, kOption, kDays), W(O, kOption, kVolatility)}), {W(O, kOption, kVolatility)}},
      {"option volatility sweep of a real curve: the fixed values stay out",
       Make<COptionVolatilitySource>(kOption, false, 0.2, 0.4, 0.1, WHATIF_ASSET | WHATIF_DAYS),
       reads({W(O, kOption, kVolatility)}), {W(O, kOption, kVolatility)}},
      {"option days sweep, fixed price and volatility",
       Make<COptionDaysSource>(kOption, true, 10, 20, 5, WHATIF_ASSET | WHATIF_VOLATILITY),
       reads({W(O, kOption, kAsset), W(O, kOption, kDays), W(O, kOption, kVolatility)}),
       {W(O, kOption, kDays), W(O, kOption, kVolatility)}},
      {"option days sweep, its own field fixed too: the volatility as read holds",
       Make<COptionDaysSource>(kOption, true, 10, 20, 5, WHATIF_DAYS),
       reads({W(O, kOption, kDays), W(O, kOption, kVolatility)}), {W(O, kOption, kDays), W(O, kOption, kVolatility)}},
      {"position price sweep", Make<CPositionAssetSource>("Pos1", true, 100.0, 110.0, 5.0, 0),
       {R(A, kNone, kAsset, 0), wPriceAsset, wPriceOption}, {wPriceAsset, wPriceOption}},
      {"position price sweep, fixed days and volatility",
       Make<CPositionAssetSource>("Pos1", true, 100.0, 110.0, 5.0, WHATIF_DAYS | WHATIF_VOLATILITY),
       {R(A, kNone, kAsset, 0), R(O, kNone, kDays, 0), R(O, kNone, kVolatility, 0), wPriceAsset, wPriceOption,
        W(O, kNone, kDays), W(O, kNone, kVolatility)},
       {wPriceAsset, wPriceOption, W(O, kNone, kDays), W(O, kNone, kVolatility)}},
      {"position price sweep, fixed days alone: each leg's volatility held (no legs known: the group's first)",
       Make<CPositionAssetSource>("Pos1", true, 100.0, 110.0, 5.0, WHATIF_DAYS),
       {R(A, kNone, kAsset, 0), R(O, kNone, kDays, 0), Legs("Pos1"), R(O, kNone, kVolatility, 1), wPriceAsset,
        wPriceOption, W(O, kNone, kDays), W(O, kNone, kVolatility)},
       {wPriceAsset, wPriceOption, W(O, kNone, kDays), W(O, kNone, kVolatility)}},
      {"position days sweep: each leg's volatility held (no legs known: the group's first)",
       Make<CPositionDaysSource>("Pos1", true, 10, 20, 5, 0),
       {R(O, kNone, kDays, 1), Legs("Pos1"), R(O, kNone, kVolatility, 1), W(O, kNone, kDays),
        W(O, kNone, kVolatility)},
       {W(O, kNone, kDays), W(O, kNone, kVolatility)}},
      {"position days sweep, fixed price and volatility",
       Make<CPositionDaysSource>("Pos1", true, 10, 20, 5, WHATIF_ASSET | WHATIF_VOLATILITY),
       {R(A, kNone, kAsset, 1), R(O, kNone, kDays, 1), R(O, kNone, kVolatility, 1), wPriceAsset, wPriceOption,
        W(O, kNone, kDays), W(O, kNone, kVolatility)},
       {wPriceAsset, wPriceOption, W(O, kNone, kDays), W(O, kNone, kVolatility)}},
      {"position volatility sweep", Make<CPositionVolatilitySource>("Pos1", true, 0.2, 0.4, 0.1, 0),
       {R(O, kNone, kVolatility, 0), W(O, kNone, kVolatility)}, {W(O, kNone, kVolatility)}},
      {"position volatility sweep, fixed price and days",
       Make<CPositionVolatilitySource>("Pos1", true, 0.2, 0.4, 0.1, WHATIF_ASSET | WHATIF_DAYS),
       {R(O, kNone, kAsset, 0), R(O, kNone, kDays, 0), R(O, kNone, kVolatility, 0), wPriceAsset, wPriceOption,
        W(O, kNone, kDays), W(O, kNone, kVolatility)},
       {wPriceAsset, wPriceOption, W(O, kNone, kDays), W(O, kNone, kVolatility)}},
      {"surface row along volatility at fixed days: days first",
       Row<EWhatIfField::Volatility>(0.1, 0.3, 0.1, kDays, 30),
       {Legs("Pos1"), R(O, kNone, kVolatility, 1), R(O, kNone, kDays, 1), W(O, kNone, kDays), W(O, kNone, kVolatility)},
       {W(O, kNone, kDays), W(O, kNone, kVolatility)}},
      {"surface row along days at a fixed price: the price reaches the asset group first, the volatility last",
       Row<EWhatIfField::Days>(1, 21, 1, kAsset, 104.0),
       {Legs("Pos1"), R(O, kNone, kDays, 1), R(O, kNone, kAsset, 1), R(O, kNone, kVolatility, 1), wPriceAsset,
        wPriceOption, W(O, kNone, kDays), W(O, kNone, kVolatility)},
       {wPriceAsset, wPriceOption, W(O, kNone, kDays), W(O, kNone, kVolatility)}},
      {"surface row along the price at fixed days: the volatility held",
       Row<EWhatIfField::Asset>(90.0, 110.0, 1.0, kDays, 30),
       {Legs("Pos1"), R(O, kNone, kAsset, 1), R(O, kNone, kDays, 1), R(O, kNone, kVolatility, 1), wPriceAsset,
        wPriceOption, W(O, kNone, kDays), W(O, kNone, kVolatility)},
       {wPriceAsset, wPriceOption, W(O, kNone, kDays), W(O, kNone, kVolatility)}},
      {"surface row along the price at a fixed volatility",
       Row<EWhatIfField::Asset>(90.0, 110.0, 1.0, kVolatility, 0.3),
       {Legs("Pos1"), R(O, kNone, kAsset, 1), R(O, kNone, kVolatility, 1), wPriceAsset, wPriceOption,
        W(O, kNone, kVolatility)},
       {wPriceAsset, wPriceOption, W(O, kNone, kVolatility)}},
  };
}

// Renders the expected accesses as the recording engine logs them, stamping every read and write
// with nKey; a position-symbols question is logged without a key.
std::vector<std::string> Lines(const std::vector<Access>& accesses, int nKey) {
  std::vector<std::string> lines;
  for (const Access& a : accesses) {
    if (a.bPositionSymbols) {
      lines.push_back("GetPositionSymbols(" + a.symbol + ")");
      continue;
    }
    lines.push_back(a.bWrite ? RecordedSweep::Write(a.nKind, a.symbol, a.column, nKey)
                             : RecordedSweep::Read(a.nKind, a.symbol, a.column, a.nFlag, nKey));
  }
  return lines;
}

// Every case shares the one fixture, so Start clears the engine's log and written records each
// time, and nothing from the previous case leaks into the comparison.
TEST_F(SourceFamily, EachMemberReadsAndWritesExactlyAsItsFieldAndMaskSayUnderItsOwnKey) {
  for (const FamilyCase& c : FamilyCases()) {
    SCOPED_TRACE(c.name);
    std::shared_ptr<CWhatIfDataSourceBase> pSource = c.make();
    Start(pSource);
    // The key is taken from the source itself, so the expectations check that each access uses the
    // same key the source was built with.
    const int nKey = pSource->OwnerKey();
    // Begin takes the first axis value and must report that one exists; its whole log, reads and
    // first writes, is checked before the next value.
    ASSERT_TRUE(sink_->Begin(nKey));
    EXPECT_EQ(script_->log, Lines(c.begin, nKey));
    script_->log.clear();
    // The record's output name matches no column here, so the point stored is irrelevant; this
    // step only drives OnValue to the second axis value and its writes.
    CValueRecord record = ValueRecord({{u"Value", 1.0}});
    // Every axis here has at least two stepped values (100 to 110 by 5 gives 105 and 110), so
    // OnValue still has a value to move to and answers true.
    EXPECT_TRUE(sink_->OnValue(nKey, &record, true));
    EXPECT_EQ(script_->log, Lines(c.onValue, nKey));
  }
}

// The first output of each record written, in order.
std::vector<double> WrittenValues(const std::vector<CValueRecord>& written) {
  // Takes output 0 of each record, so for the writes here each entry is the single value written.
  std::vector<double> values;
  for (const CValueRecord& record : written) values.push_back(record.Values().GetAt(0).DoubleValue());
  return values;
}

// Traced: the price axis 100 to 110 by 5 yields 105, then 110. Each value writes price, days 30
// and volatility 0.3, giving six values across Begin and one OnValue.
TEST_F(SourceFamily, TheWritesCarryTheAxisValueAndTheFixedValues) {
  auto pPrice = std::make_shared<COptionAssetSource>(kOption, "", "Theoretical Value", true, 100.0, 110.0, 5.0);
  pPrice->SetWhatIfDays(30);
  pPrice->SetWhatIfVolatility(0.3);
  Start(pPrice);
  ASSERT_TRUE(sink_->Begin(pPrice->OwnerKey()));
  CValueRecord record = ValueRecord({{u"Value", 1.0}});
  sink_->OnValue(pPrice->OwnerKey(), &record, true);
  EXPECT_EQ(WrittenValues(script_->written), (std::vector<double>{105.0, 30.0, 0.3, 110.0, 30.0, 0.3}));

  // At fixed days alone the volatility as read follows the days at every price.
  auto pAtDays = std::make_shared<CPositionAssetSource>("Pos1", "", "Theoretical P&L", true, 100.0, 110.0, 5.0);
  // With only days fixed, the volatility written is the 0.25 that SetUp makes every read answer,
  // re-sent after each price; the price appears twice because it goes to both groups.
  pAtDays->SetWhatIfDays(30);
  Start(pAtDays);
  ASSERT_TRUE(sink_->Begin(pAtDays->OwnerKey()));
  sink_->OnValue(pAtDays->OwnerKey(), &record, true);
  EXPECT_EQ(WrittenValues(script_->written), (std::vector<double>{105.0, 105.0, 30.0, 0.25, 110.0, 110.0, 30.0, 0.25}));

  // The price sweep's own fixed value is overwritten by every axis value.
  auto pDays = std::make_shared<CPositionDaysSource>("Pos1", "", "Theoretical P&L", true, 10, 20, 5);
  // The days axis 10 to 20 by 5 starts at 15, so the fixed 99 never reaches a write; the fixed
  // price 104 does, to both groups.
  pDays->SetWhatIfDays(99);
  pDays->SetWhatIfAsset(104.0);
  Start(pDays);
  ASSERT_TRUE(sink_->Begin(pDays->OwnerKey()));
  // Price to both groups, the days, and the volatility as read.
  EXPECT_EQ(WrittenValues(script_->written), (std::vector<double>{104.0, 104.0, 15.0, 0.25}));

  // A days row from 1 to 21 with the volatility held at 0.3.
  auto pRow = std::make_shared<CWhatIfSurfaceRow<EWhatIfField::Days, double>>("Pos1", "", "Theoretical P&L", false, 1,
                                                                              21, 1, kVolatility, 0.3);
  // The fixed Z value is kept as given at construction, and a row reports itself as a surface
  // series.
  EXPECT_EQ(pRow->ZValue().GetValue(), 0.3);
  EXPECT_EQ(pRow->GetSeriesClass(), CHART_SERIES_SURFACE);
  Start(pRow);
  ASSERT_TRUE(sink_->Begin(pRow->OwnerKey()));
  // The first stepped day is 2, one step after the start of 1, followed by the fixed volatility;
  // nothing else is written on Begin.
  EXPECT_EQ(WrittenValues(script_->written), (std::vector<double>{2.0, 0.3}));
}

// Every GetFieldValue fails from the start, including the reads Begin makes.
TEST_F(SourceFamily, AFieldWhoseReadFailedIsNotWrittenAndTheSweepGoesOn) {
  script_->results["GetFieldValue"] = 0;
  auto pSource = std::make_shared<COptionAssetSource>(kOption, "", "Theoretical Value", true, 100.0, 110.0, 5.0);
  pSource->SetWhatIfVolatility(0.3);
  Start(pSource);
  // With its reads failed, the price sweep still begins, yet writes nothing: not the axis price
  // and not the fixed volatility.
  ASSERT_TRUE(sink_->Begin(pSource->OwnerKey())) << "a 2D source never fails on its reads";
  EXPECT_TRUE(script_->written.empty());
  CValueRecord record = ValueRecord({{u"Value", 1.0}});
  EXPECT_TRUE(sink_->OnValue(pSource->OwnerKey(), &record, true));
  // The sweep carries on regardless: the record handed to OnValue still becomes the first point.
  EXPECT_EQ(pSource->GetPointCount(0), 1);
}

}  // namespace
