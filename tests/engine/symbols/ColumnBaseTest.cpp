// The shared column calculation on real symbols: a column's result lands in the symbol's record,
// and a column that stores on every symbol reaches the whole group.

#include <gtest/gtest.h>

#include "SymbolFakes.h"
#include "columns/base/IndicatorColumnBase.h"
#include "engine/symbols/AssetSymbol.h"
#include "engine/symbols/OptionSymbol.h"
#include "platform/text/Strings.h"

namespace {

// The spread of the quote book, failing without both sides.
class SpreadColumn : public CIndicatorColumnBase {
 public:
  // Spread applies to asset symbols; its name, id, flag and single output come from Describe.
  SpreadColumn() : CIndicatorColumnBase(COLUMN_KIND_ASSET, &Describe) {}
  IIndicatorColumn* CreateInstance() const override { return NewColumnInstance<SpreadColumn>(); }

 protected:
  // Returning false when either side is missing is what lets COLUMN_FLAG_CLEAR_ON_FAIL act; the
  // difference goes into output 0, the only output Describe adds.
  bool Compute(CSymbol* pSymbol, int nOwnerKey, CValueRecord* pResult) override {
    double ask = 0.0, bid = 0.0;
    if (!pSymbol->GetRaw(u"RawAsk", nullptr, &ask, nOwnerKey) || !pSymbol->GetRaw(u"RawBid", nullptr, &bid, nOwnerKey)) {
      return false;
    }
    pResult->Values().MutableAt(0)->SetDouble(ask - bid);
    return true;
  }

 private:
  static void Describe(CColumnDescriber& describer) {
    describer.Identify(u"Spread", 9001, COLUMN_FLAG_CLEAR_ON_FAIL);
    describer.AddOutput(MakeDoubleValue(u"Spread", nullptr, 0.0));
  }
};

// The number of options in the chain, stored on every option at once.
class ChainSizeColumn : public CIndicatorColumnBase {
 public:
  ChainSizeColumn() : CIndicatorColumnBase(COLUMN_KIND_OPTION, &Describe) {}
  IIndicatorColumn* CreateInstance() const override { return NewColumnInstance<ChainSizeColumn>(); }

 protected:
  // Fails when the raw symbol count cannot be read; otherwise the count becomes the column's
  // single integer output.
  bool Compute(CSymbol* pSymbol, int nOwnerKey, CValueRecord* pResult) override {
    std::int32_t count = 0;
    if (!pSymbol->GetRaw(u"RawSymbolsCount", nullptr, &count, nOwnerKey)) return false;
    pResult->Values().MutableAt(0)->SetInt(count);
    return true;
  }

 private:
  static void Describe(CColumnDescriber& describer) {
    describer.Identify(u"Chain Size", 9002, COLUMN_FLAG_ALL_SYMBOLS);
    describer.AddOutput(MakeIntValue(u"Options", nullptr, 0));
  }
};

// The first calculation fails for lack of quotes and marks the record failed. Listing the column
// as a dependant of RawAsk lets the later quote mark it for calculation again. Reading the column
// by name through GetRaw then computes 10.5 − 10.25 = 0.25 and announces it once.
TEST(ColumnBaseOnSymbols, AResultLandsInTheSymbolsRecordAndIsAnnounced) {
  FakeInstance instance;
  const int spread = instance.assets.AddColumn(u"Spread", std::make_unique<SpreadColumn>(), COLUMN_FLAG_CLEAR_ON_FAIL);
  CAssetSymbol& asset = instance.assets.Add<CAssetSymbol>(u"IBM", RES_DAILY, 0, &instance.assets, 0, 1.0);

  EXPECT_FALSE(asset.CalculateIfStale(spread, 0)) << "no quote book yet";
  EXPECT_TRUE(asset.GetValueRecord(spread, false, 0, true)->HasFlag(RECORD_FLAG_FAILED));

  // The quote book arrives; the column depends on it, so its failed record is marked again.
  instance.assets.dependants[u"RawAsk"] = {spread};
  tagsFundamentalData quote;
  quote.dwMask = FD_ASK | FD_BID;
  quote.dAsk = 10.5;
  quote.dBid = 10.25;
  asset.UpdateData(quote);
  EXPECT_TRUE(asset.GetValueRecord(spread, false, 0, true)->NeedsCalculation());
  // Notices raised by the update are cleared, so that only the one from the calculation is
  // counted.
  instance.notices.clear();

  double value = 0.0;
  ASSERT_TRUE(asset.GetRaw(u"Spread", nullptr, &value, 0));
  EXPECT_EQ(value, 0.25);
  ASSERT_EQ(instance.notices.size(), 1u);
  EXPECT_EQ(instance.notices[0].column, u"Spread");
}

TEST(ColumnBaseOnSymbols, AnAllSymbolsColumnStoresOnEveryRow) {
  FakeInstance instance;
  // Three options share one underlying; calculating on the middle one alone is enough for every
  // row to hold a current count of 3.
  const int size = instance.options.AddColumn(u"Chain Size", std::make_unique<ChainSizeColumn>(), COLUMN_FLAG_ALL_SYMBOLS);
  for (const char16_t* name : {u"IBM C", u"IBM P", u"IBM Q"}) {
    instance.options.Add<COptionSymbol>(name, RES_DAILY, 0, &instance.options, 0, u"IBM", 0, OPTION_TYPE_CALL, 1.0, 1.0);
  }
  CSymbol* first = instance.options.FindSymbol(u"IBM P");
  ASSERT_TRUE(first->CalculateIfStale(size, 0));
  std::vector<CSymbol*> rows;
  instance.options.GetSymbols(rows);
  for (CSymbol* row : rows) {
    const CValueRecord* record = row->GetValueRecord(size, false, 0, true);
    EXPECT_TRUE(record->IsCurrent()) << plat::Utf16ToUtf8(row->GetName());
    EXPECT_EQ(record->Values().GetAt(0).IntValue(), 3);
  }
}

}  // namespace
