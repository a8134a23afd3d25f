// The technical columns in the engine's asset group: their inputs kept in the user's registry, new
// inputs restarting them, refused inputs, and quotes counted once per new bar.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <numeric>
#include <vector>

#include "AssetRow.h"
#include "columns/catalogue/ColumnClasses.h"
#include "columns/registry/ColumnPrototypeRegistry.h"
#include "columns/technical/SingleOutputColumns.h"
#include "engine/groups/GroupInstance.h"
#include "engine/groups/IndicatorsGroup.h"
#include "platform/registry/Registry.h"
#include "tests/platform/registry/TempFolder.h"

namespace {

// An instance of one asset group; calculation requests are ignored (the tests read values, which
// calculates what is stale).
class CAssetInstance final : public IGroupInstance {
 public:
  // The group is built with this object as its owner, and only then initialized from the
  // prototypes, so it can already reach the owner's overrides while its columns are being set up.
  explicit CAssetInstance(const CColumnPrototypeRegistry& prototypes) : m_asset(u"Asset", SYMBOL_KIND_ASSET, this) {
    m_asset.Initialize(prototypes);
  }
  CQXIndicatorsGroup& Asset() { return m_asset; }

  // Only the asset kind has a group; every other kind gets null. The const_cast lets a const
  // override hand out the one mutable member group.
  CQXIndicatorsGroup* GetIndicatorsGroup(int nKind) const override {
    return nKind == SYMBOL_KIND_ASSET ? const_cast<CQXIndicatorsGroup*>(&m_asset) : nullptr;
  }
  void NotifySymbolsChanged(int, bool) override {}
  void NotifyColumnsChanged(int) override {}
  void ScheduleCalculate(int) override {}
  // Forwards to GetIndicatorsGroup, so the same asset-only rule applies to both lookups.
  ISymbolGroup* GetGroup(int nKind) const override { return GetIndicatorsGroup(nKind); }
  IDataVendor* GetDataSource() const override { return nullptr; }
  int GetRefreshInterval() const override { return 0; }
  void NotifyValuesChanged(int, const char16_t*, const char16_t*, int) override {}
  std::vector<std::int32_t> GetSeriesMonthStarts() const override { return {}; }

 private:
  CQXIndicatorsGroup m_asset;
};

// A function-local static shared by every instance in the process; the emptiness check keeps
// repeated calls from registering the column classes twice.
const CColumnPrototypeRegistry& Prototypes() {
  static CColumnPrototypeRegistry registry;
  if (registry.IsEmpty()) RegisterColumnClasses(registry);
  return registry;
}

class TechnicalColumnsInAGroup : public ::testing::Test {
 protected:
  void SetUp() override {
    // The registry folder is set before the instance is built, so inputs the group loads and saves
    // go to this test's temporary folder. TearDown destroys the instance before clearing the
    // folder.
    plat::SetRegistryFolder(m_folder.Path());
    instance = std::make_unique<CAssetInstance>(Prototypes());
    // Forty bars, oldest first; MeanOfLastCloses indexes this order.
    bars = SampleBars(40);
    AddAssetWith(*instance, bars);
  }
  void TearDown() override {
    instance.reset();
    plat::SetRegistryFolder({});
  }

  static void AddAssetWith(CAssetInstance& target, const std::vector<tagBAR>& oldestFirst) {
    ASSERT_TRUE(target.Asset().AddAssetSymbol(u"IBM", RES_DAILY, 1, true, false, 0, 1.0));
    // MergeBars is given the bars newest first, so a reversed copy is passed while the fixture's
    // own vector stays oldest first.
    const std::vector<tagBAR> newestFirst(oldestFirst.rbegin(), oldestFirst.rend());
    target.Asset().FindSymbol(u"IBM")->MergeBars(newestFirst.data(), static_cast<int>(newestFirst.size()));
  }

  // EXPECT rather than ASSERT because this helper returns a value; on failure the test goes on and
  // reads whatever the record holds. Only the first output is returned.
  double Value(CAssetInstance& target, const char16_t* pszColumn) {
    CValueRecord record;
    EXPECT_TRUE(target.Asset().GetFieldValue(u"IBM", pszColumn, &record, true, 0));
    EXPECT_TRUE(record.HasFlag(RECORD_FLAG_HAS_VALUE));
    return record.Values().GetAt(0).DoubleValue();
  }
  // n must not exceed bars.size(). For example, with 40 bars and n = 9, indexes 31 to 39 are
  // averaged.
  double MeanOfLastCloses(std::size_t n) const {
    double dSum = 0.0;
    for (std::size_t i = bars.size() - n; i < bars.size(); ++i) dSum += bars[i].dClose;
    return dSum / static_cast<double>(n);
  }
  CFieldValueList MovingAverageInputs() {
    CFieldValueList inputs;
    EXPECT_TRUE(instance->Asset().GetColumnInputs(u"Moving Average", inputs));
    return inputs;
  }
  const CMovingAverageColumn& MovingAverage() {
    int nIndex = instance->Asset().GetColumnIndex(u"Moving Average");
    // The index is not checked, and the cast assumes the column at that index is a
    // CMovingAverageColumn.
    return static_cast<const CMovingAverageColumn&>(*instance->Asset().GetColumn(nIndex, false));
  }

  TempFolder m_folder;
  std::unique_ptr<CAssetInstance> instance;
  std::vector<tagBAR> bars;
};

TEST_F(TechnicalColumnsInAGroup, TheAssetGroupHoldsItsFortyOneColumnsInNameOrder) {
  std::vector<std::u16string> expected = {
      u"Last", u"Bid", u"Ask", u"Volume", u"Open Interest", u"Trade Date", u"Trade Time", u"Asset", u"Ask Size",
      u"Bid Size", u"Moving Average", u"XAverage", u"Bollinger Bands", u"Average True Range", u"True Range",
      u"DMI Minus", u"DMI Plus", u"ADX", u"CCI", u"MACD", u"Momentum", u"Money Flow", u"On Balance Volume",
      u"Price Oscillator", u"Rate of change", u"RSI", u"Accumulation Distribution", u"Stohastic Classic",
      u"Volatility", u"Chaikin Oscillator", u"Stohastic Fast", u"Parabolic", u"Detrended Price Osc", u"TRIX",
      u"Ulcer Index", u"Accumulation Swing Index", u"Keltner Channel", u"Mass Index", u"Ultimate Oscillator",
      u"52 Week High-Low", u"Commodity Selection Index"};
  // The u16string comparison orders by code unit, so uppercase sorts before lowercase. For
  // example, "RSI" ('S' is 0x53) comes before "Rate of change" ('a' is 0x61), and "52 Week
  // High-Low" comes first.
  std::sort(expected.begin(), expected.end());  // code unit by code unit
  CQXIndicatorsGroup::NameList names;
  instance->Asset().GetColumnNames(names, false);
  EXPECT_EQ(names, expected);
}

TEST_F(TechnicalColumnsInAGroup, NewInputsAreSavedForTheUserAndRestartTheColumn) {
  // The default length is 9.
  EXPECT_NEAR(Value(*instance, u"Moving Average"), MeanOfLastCloses(9), 1e-12);
  CFieldValueList inputs = MovingAverageInputs();
  // Input 1 is the length.
  inputs.MutableAt(1)->SetInt(5);
  ASSERT_TRUE(instance->Asset().SetIndicatorInput(u"Moving Average", inputs));
  EXPECT_NEAR(Value(*instance, u"Moving Average"), MeanOfLastCloses(5), 1e-12);
  // The restarted column was fed length + 2 bars: 5 + 2 = 7.
  EXPECT_EQ(MovingAverage().Context().m_iBarCount, 7);

  // Another document's group loads the saved length.
  CAssetInstance other(Prototypes());
  // The second instance reads the same temporary registry folder, so getting the 5-bar mean proves
  // the length was saved.
  AddAssetWith(other, bars);
  EXPECT_NEAR(Value(other, u"Moving Average"), MeanOfLastCloses(5), 1e-12);
}

TEST_F(TechnicalColumnsInAGroup, ALengthTheWindowCannotHoldIsRefusedWhereItIsSet) {
  CFieldValueList inputs = MovingAverageInputs();
  inputs.MutableAt(1)->SetInt(5);
  ASSERT_TRUE(instance->Asset().SetIndicatorInput(u"Moving Average", inputs));
  inputs.MutableAt(1)->SetInt(20000);
  // The result is not checked; the refusal is shown by the shown inputs, the value and a fresh
  // instance, which all keep 5.
  instance->Asset().SetIndicatorInput(u"Moving Average", inputs);
  // Neither shown, nor saved, nor computed with.
  EXPECT_EQ(MovingAverageInputs().GetAt(1).IntValue(), 5);
  EXPECT_NEAR(Value(*instance, u"Moving Average"), MeanOfLastCloses(5), 1e-12);
  CAssetInstance other(Prototypes());
  AddAssetWith(other, bars);
  EXPECT_NEAR(Value(other, u"Moving Average"), MeanOfLastCloses(5), 1e-12);
}

TEST_F(TechnicalColumnsInAGroup, EachNewBarIsFedOnceAndQuotesWithinABarRecomputeIt) {
  Value(*instance, u"Moving Average");
  // 9 + 2 = 11 bars were fed on the first read.
  ASSERT_EQ(MovingAverage().Context().m_iBarCount, 11);
  CSymbol& asset = *instance->Asset().FindSymbol(u"IBM");
  // Three new days, each opening a bar with its own time.
  for (int nDay = 40; nDay < 43; ++nDay) {
    bars.push_back(SampleBars(1, nDay).front());
    tagsFundamentalData quote;
    quote.tTime = bars.back().tTime;
    quote.dOpen = bars.back().dOpen;
    quote.dHigh = bars.back().dHigh;
    quote.dLow = bars.back().dLow;
    quote.dLast = bars.back().dClose;
    quote.nVolume = bars.back().nVolume;
    // The mask lists which quote fields are set; here all of them, as for a bar's opening quote.
    quote.dwMask = FD_TIME | FD_OPEN | FD_HIGH | FD_LOW | FD_LAST | FD_VOLUME;
    asset.UpdateData(quote);
    EXPECT_NEAR(Value(*instance, u"Moving Average"), MeanOfLastCloses(9), 1e-12);
    // A later quote of the same bar moves its close.
    quote.dLast += 1.25;
    // Same tTime with only the last price, so the quote belongs to the bar already open.
    quote.dwMask = FD_LAST;
    // Keeps the reference bars in step so MeanOfLastCloses sees the moved close.
    bars.back().dClose = quote.dLast;
    asset.UpdateData(quote);
    EXPECT_NEAR(Value(*instance, u"Moving Average"), MeanOfLastCloses(9), 1e-12);
  }
  // 11 + 3 = 14. The second quote of each day did not add a bar.
  EXPECT_EQ(MovingAverage().Context().m_iBarCount, 14);
}

}  // namespace
