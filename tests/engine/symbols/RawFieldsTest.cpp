// Reading a symbol's raw fields by name and by id, and the columns behind other names.

#include <gtest/gtest.h>

#include <cstring>

#include "SymbolFakes.h"
#include "engine/symbols/AssetSymbol.h"
#include "engine/symbols/OptionSymbol.h"
#include "engine/symbols/PositionSymbol.h"
#include "engine/symbols/RawFields.h"
#include "engine/values/ColumnFlags.h"
#include "platform/text/Strings.h"

namespace {

constexpr std::int32_t kMondayMorning = 1797242400;  // 2026-12-14 10:00:00 UTC, a Monday
constexpr std::int32_t kExpiry = 1800000000;

// Id 0 is the "no such field" answer, so a wrong case, a column name, an empty name or a null name
// all give 0. RawFieldName answers null outside the table, for example at 32 and at -1.
TEST(RawFieldTable, NamesAndIdsRoundTrip) {
  EXPECT_EQ(RawFieldId(u"RawBarResolution"), 1);
  EXPECT_EQ(RawFieldId(u"RawLast"), 13);
  EXPECT_EQ(RawFieldId(u"OpenInterest"), 28);
  EXPECT_EQ(RawFieldId(u"RawBidSize"), 31);
  for (int id = 1; id < RAW_FIELD_COUNT; ++id) EXPECT_EQ(RawFieldId(RawFieldName(id)), id) << id;
  EXPECT_EQ(RawFieldId(u"rawlast"), 0) << "names match case-sensitively";
  EXPECT_EQ(RawFieldId(u"Model Price"), 0);
  EXPECT_EQ(RawFieldId(u""), 0);
  EXPECT_EQ(RawFieldId(nullptr), 0);
  EXPECT_EQ(RawFieldName(32), nullptr);
  EXPECT_EQ(RawFieldName(-1), nullptr);
}

// An instance with one asset (bars and a quote book), two options and a position.
class RawFields : public ::testing::Test {
 protected:
  // Only the asset receives a quote, so the options and the position hold no bars and no book. The
  // option fields on the put come from its own construction arguments.
  RawFields()
      : asset(instance.assets.Add<CAssetSymbol>(u"IBM", RES_DAILY, 0, &instance.assets, 0, 1.0)),
        call(instance.options.Add<COptionSymbol>(u"IBM C", RES_DAILY, 0, &instance.options, 0, u"IBM", kExpiry,
                                                 OPTION_TYPE_CALL, 95.0, 100.0)),
        put(instance.options.Add<COptionSymbol>(u"IBM P", RES_DAILY, 0, &instance.options, 0, u"IBM", kExpiry,
                                                OPTION_TYPE_PUT, 105.0, 100.0)),
        position(instance.positions.Add<CPositionSymbol>(u"Pos1", &instance.positions, 0)) {
    tagsFundamentalData quote = QuoteAt(kMondayMorning);
    quote.dwMask = 0xFFF;
    quote.dOpen = 99.0;
    quote.dHigh = 101.0;
    quote.dLow = 98.0;
    quote.dLast = 100.5;
    quote.nVolume = 1200;
    quote.dAsk = 100.75;
    quote.dBid = 100.25;
    quote.nTotalVolume = 50000;
    // Left at zero on purpose: QuoteAndBarFieldsByName expects a zero counter to read as missing.
    quote.nOpenInterest = 0;
    quote.nAskSize = 7;
    quote.nBidSize = 9;
    asset.UpdateData(quote);
  }

  // Int and Double start from -12345, so a failed read shows up as that value next to the reported
  // field name.
  int Int(CSymbol& symbol, const char16_t* name, CRawArgument argument = nullptr) {
    std::int32_t n = -12345;
    EXPECT_TRUE(symbol.GetRaw(name, argument, &n, 0)) << plat::Utf16ToUtf8(name);
    return n;
  }
  double Double(CSymbol& symbol, const char16_t* name) {
    double d = -12345.0;
    EXPECT_TRUE(symbol.GetRaw(name, nullptr, &d, 0)) << plat::Utf16ToUtf8(name);
    return d;
  }
  // Only the yes or no matters here; the zeroed, double-aligned 64 bytes give GetRaw room for the
  // scalar and pointer answers these tests read.
  bool Answers(CSymbol& symbol, const char16_t* name, CRawArgument argument = nullptr) {
    alignas(double) unsigned char out[64] = {};
    return symbol.GetRaw(name, argument, out, 0);
  }

  FakeInstance instance;
  CAssetSymbol& asset;
  COptionSymbol& call;
  COptionSymbol& put;
  CPositionSymbol& position;
};

TEST_F(RawFields, QuoteAndBarFieldsByName) {
  // Every value traces to the fixture quote. The bar time is the quote time less 10 hours, which
  // by the constant's comment is the start of that day. An asset's RawAsset is its own last price.
  // Option, series and position fields answer false on an asset.
  EXPECT_EQ(Int(asset, u"RawBarResolution"), RES_DAILY);
  EXPECT_EQ(Int(asset, u"RawSessionStart"), 9 * 3600);
  EXPECT_EQ(Int(asset, u"RawSessionEnd"), 18 * 3600);
  EXPECT_EQ(Int(asset, u"RawLastBarTime"), kMondayMorning - 10 * 3600);
  EXPECT_EQ(Double(asset, u"RawLast"), 100.5);
  EXPECT_EQ(Int(asset, u"RawVolume"), 1200);
  EXPECT_EQ(Double(asset, u"RawAsk"), 100.75);
  EXPECT_EQ(Double(asset, u"RawBid"), 100.25);
  EXPECT_EQ(Int(asset, u"RawTradeDate"), kMondayMorning);
  EXPECT_EQ(Int(asset, u"RawLastBarsCount"), 1);
  EXPECT_EQ(Int(asset, u"RawTotalVolume"), 50000);
  EXPECT_FALSE(Answers(asset, u"OpenInterest")) << "a zero counter reads as missing";
  EXPECT_EQ(Int(asset, u"RawAskSize"), 7);
  EXPECT_EQ(Int(asset, u"RawBidSize"), 9);
  EXPECT_EQ(Double(asset, u"RawPointValue"), 1.0);
  EXPECT_EQ(Double(asset, u"RawAsset"), 100.5);
  EXPECT_FALSE(Answers(asset, u"RawMinMov"));
  EXPECT_FALSE(Answers(asset, u"RawExpDate"));
  EXPECT_FALSE(Answers(asset, u"RawStrike"));
  EXPECT_FALSE(Answers(asset, u"RawSeriesCount"));
  EXPECT_FALSE(Answers(asset, u"RawPosItems"));
}

// RawOption and RawPosition take a name argument and RawSymbols fills an array of pointers, so
// those ids, and RAW_LAST_BARS, are left out of the byte comparison.
TEST_F(RawFields, TheSameFieldsById) {
  for (int id = 1; id < RAW_FIELD_COUNT; ++id) {
    if (id == RAW_SYMBOLS || id == RAW_LAST_BARS || id == RAW_OPTION || id == RAW_POSITION) continue;
    alignas(double) unsigned char byName[64] = {};
    alignas(double) unsigned char byId[64] = {};
    const bool answeredByName = asset.GetRaw(RawFieldName(id), nullptr, byName, 0);
    EXPECT_EQ(asset.GetRawById(id, byId, nullptr), answeredByName) << id;
    // Both buffers start zeroed, so any differing byte comes from the answers and not from
    // leftovers.
    EXPECT_EQ(std::memcmp(byName, byId, sizeof byName), 0) << id;
  }
  std::int32_t n = 0;
  // Ids 0 and 32 lie just outside the table at either end.
  EXPECT_FALSE(asset.GetRawById(0, &n, nullptr));
  EXPECT_FALSE(asset.GetRawById(32, &n, nullptr));
}

TEST_F(RawFields, WithoutBarsOrQuotesNothingIsThere) {
  EXPECT_FALSE(Answers(call, u"RawLast"));
  EXPECT_FALSE(Answers(call, u"RawVolume"));
  EXPECT_FALSE(Answers(call, u"RawBid"));
  EXPECT_FALSE(Answers(call, u"RawAsk"));
  EXPECT_FALSE(Answers(call, u"RawTradeDate"));
  EXPECT_FALSE(Answers(call, u"RawLastBarTime"));
  EXPECT_FALSE(Answers(call, u"RawTotalVolume"));
  // With no bars the count still answers, as 0, while every value field answers false.
  EXPECT_EQ(Int(call, u"RawLastBarsCount"), 0);
}

TEST_F(RawFields, OptionFields) {
  EXPECT_EQ(Int(call, u"RawExpDate"), kExpiry);
  EXPECT_EQ(Int(call, u"RawOpType"), OPTION_TYPE_CALL);
  EXPECT_EQ(Int(put, u"RawOpType"), OPTION_TYPE_PUT);
  EXPECT_EQ(Double(put, u"RawStrike"), 105.0);
  EXPECT_EQ(Double(put, u"RawPointValue"), 100.0);
  // The put reads its underlying's last price, 100.5, from the asset row of the same instance.
  EXPECT_EQ(Double(put, u"RawAsset"), 100.5) << "the asset's last price";

  // Set after the fixture is built; the series fields still see it, so they are read from the
  // instance when asked.
  instance.monthStarts = {1796000000, 1798000000, 1801000000};
  EXPECT_EQ(Int(put, u"RawSeriesCount"), 3);
  std::int32_t months[3] = {};
  ASSERT_TRUE(put.GetRaw(u"RawSeriesExpirationDate", nullptr, months, 0));
  EXPECT_EQ(months[0], 1796000000);
  EXPECT_EQ(months[2], 1801000000);
}

// RawOption with a name it does not find still answers true, with a null pointer. RawSymbols lists
// the reading symbol's own group, here the two options, in name order: "IBM C" sorts before "IBM
// P".
TEST_F(RawFields, SymbolsOfTheInstance) {
  CSymbol* found = nullptr;
  ASSERT_TRUE(put.GetRaw(u"RawAssetSymbol", nullptr, &found, 0));
  EXPECT_EQ(found, &asset);
  ASSERT_TRUE(asset.GetRaw(u"RawOption", u"IBM P", &found, 0));
  EXPECT_EQ(found, &put);
  ASSERT_TRUE(asset.GetRaw(u"RawOption", u"IBM X", &found, 0));
  EXPECT_EQ(found, nullptr) << "an absent option answers a null pointer";
  ASSERT_TRUE(call.GetRaw(u"RawPosition", u"Pos1", &found, 0));
  EXPECT_EQ(found, &position);

  EXPECT_EQ(Int(put, u"RawSymbolsCount"), 2);
  CSymbol* symbols[2] = {};
  ASSERT_TRUE(put.GetRaw(u"RawSymbols", nullptr, symbols, 0));
  EXPECT_EQ(symbols[0], &call) << "name order";
  EXPECT_EQ(symbols[1], &put);
}

// These symbols belong to a group with no instance. Asset and option fields then answer false,
// while a position still answers its point value but not its asset symbol.
TEST_F(RawFields, AssetAndOptionRowsAnswerOnlyInsideAnInstance) {
  FakeGroup loneAssets(SYMBOL_KIND_ASSET);
  CAssetSymbol lone(u"IBM", RES_DAILY, 0, &loneAssets, 0, 1.0);
  tagsFundamentalData quote = QuoteAt(kMondayMorning);
  lone.UpdateData(WithLast(quote, 10.0));
  EXPECT_FALSE(Answers(lone, u"RawLast"));
  EXPECT_FALSE(Answers(lone, u"RawBarResolution"));

  FakeGroup loneOptions(SYMBOL_KIND_OPTION);
  COptionSymbol loneOption(u"IBM C", RES_DAILY, 0, &loneOptions, 0, u"IBM", kExpiry, OPTION_TYPE_CALL, 95.0, 1.0);
  EXPECT_FALSE(Answers(loneOption, u"RawStrike"));

  FakeGroup lonePositions(SYMBOL_KIND_POSITION);
  CPositionSymbol lonePosition(u"Pos1", &lonePositions, 0);
  EXPECT_TRUE(Answers(lonePosition, u"RawPointValue"));
  EXPECT_FALSE(Answers(lonePosition, u"RawAssetSymbol"));
}

// An option matches any asset name. Within its own kind it matches only its exact, case-sensitive
// name or a null name. An asset does not match the option kind.
TEST_F(RawFields, IsSymbolByKindAndName) {
  EXPECT_TRUE(call.IsSymbol(SYMBOL_KIND_ASSET, u"anything")) << "an asset change reaches every option";
  EXPECT_TRUE(call.IsSymbol(SYMBOL_KIND_OPTION, u"IBM C"));
  EXPECT_TRUE(call.IsSymbol(SYMBOL_KIND_OPTION, nullptr));
  EXPECT_FALSE(call.IsSymbol(SYMBOL_KIND_OPTION, u"IBM P"));
  EXPECT_FALSE(call.IsSymbol(SYMBOL_KIND_OPTION, u"ibm c"));
  EXPECT_TRUE(asset.IsSymbol(SYMBOL_KIND_ASSET, u"IBM"));
  EXPECT_FALSE(asset.IsSymbol(SYMBOL_KIND_OPTION, nullptr));
  EXPECT_TRUE(position.IsSymbol(SYMBOL_KIND_ASSET, nullptr)) << "a change without a name concerns every position";
}

// Column names: the value of a current record, calculated first when stale.
TEST_F(RawFields, ColumnsAnswerTheirCurrentValue) {
  // The put's strike of 105 gives 105 / 10 = 10.5. One calculation after the first read shows the
  // stale record was computed once, on demand.
  const int price = instance.options.AddColumn(std::make_unique<FakeColumn>(
      u"Model Price", [](CSymbol* s, int, CFieldValue& out) {
        double strike = 0.0;
        if (!s->GetRaw(u"RawStrike", nullptr, &strike, 0)) return false;
        out.SetDouble(strike / 10.0);
        return true;
      }));
  // The trailing true gives this column a bool output named "Flag", which the Int read turns into
  // 1 or 0.
  instance.options.AddColumn(std::make_unique<FakeColumn>(
      u"Is Put", [](CSymbol* s, int, CFieldValue& out) {
        std::int32_t type = 0;
        if (!s->GetRaw(u"RawOpType", nullptr, &type, 0)) return false;
        out.SetBool(type == OPTION_TYPE_PUT);
        return true;
      }, true));
  // A null compute makes Calculate fail, so the column stores no value.
  instance.options.AddColumn(std::make_unique<FakeColumn>(u"Never", nullptr));

  EXPECT_EQ(Double(put, u"Model Price"), 10.5);
  EXPECT_EQ(instance.options.Column(price).calculations, 1);
  EXPECT_EQ(Int(put, u"Is Put"), 1);
  EXPECT_EQ(Int(call, u"Is Put"), 0);
  EXPECT_EQ(Int(put, u"Is Put", u"FLAG"), 1) << "output names match ignoring case";
  EXPECT_FALSE(Answers(put, u"Is Put", u"Other")) << "no such output";
  EXPECT_FALSE(Answers(put, u"Never")) << "a failed calculation has no value";
  EXPECT_FALSE(Answers(put, u"No Such Column"));
}

}  // namespace
