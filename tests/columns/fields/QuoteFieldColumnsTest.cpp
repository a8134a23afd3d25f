/*
 * Tests the quote field columns in two ways. First each class is checked on its own against a
 * table of its expected name, kind, id, flags, output, dependency and help text, along with how
 * the catalogue registers the classes. Then columns are checked on rows of a CFieldRows instance
 * holding one asset and options of it: quotes are merged, a batch is ended, and each column's
 * record is read back. The row tests cover copying each field, failure on an absent field, change
 * flags against the row's own previous value, the hidden OpType, and the asset price reaching the
 * options' Asset column.
 */
#include "columns/fields/QuoteFieldColumns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "columns/descriptions/ColumnDescriptions.h"
#include "columns/fields/QuoteFieldCatalogue.h"
#include "columns/registry/ColumnPrototypeRegistry.h"
#include "engine/symbols/Symbol.h"
#include "tests/columns/fields/FieldRows.h"

namespace {

using Names = std::vector<std::u16string>;

// ---- The classes as the column catalogue lists them ----

struct ClassRow {
  // Builds a fresh instance of the row's class, so each row's checks work on their own object.
  std::function<std::unique_ptr<CIndicatorColumnBase>()> make;
  int kind;
  int id;
  const char16_t* name;
  unsigned flags;
  int type;
  int format;
  int dependencyKind;
  const char16_t* dependency;  // null: none
  std::u16string description;
};

// Returns a factory for TColumn, so classes of different types can sit in one vector of rows.
template <class TColumn>
std::function<std::unique_ptr<CIndicatorColumnBase>()> Maker() {
  return [] { return std::make_unique<TColumn>(); };
}

// Short aliases keep each table row to one or two lines.
constexpr int A = COLUMN_KIND_ASSET;
constexpr int O = COLUMN_KIND_OPTION;
constexpr int I = FIELD_TYPE_INT;
constexpr int D = FIELD_TYPE_DOUBLE;
constexpr int S = FIELD_TYPE_STRING;

// The help texts, as the user reads them.
constexpr const char16_t* kLastText =
    u"The closing price of the current bar. The value is displayed in dark green if the current bar\u2019s close "
    u"is greater than the previous bar\u2019s close. The value is displayed in red if the current bar\u2019s close "
    u"is less than the previous bar\u2019s close";
constexpr const char16_t* kBidText =
    u"The highest price a prospective buyer is prepared to pay at a particular time for a trading unit of a given "
    u"symbol.";
// The asset Ask column uses this text as it stands; the option Ask expects it with one trailing
// blank.
constexpr const char16_t* kAskText =
    u"Price at which a security, futures, or other financial instrument is offered for sale.";
constexpr const char16_t* kVolumeText =
    u"Volume for current session, or the daily volume if data compression is set to daily. ";
constexpr const char16_t* kOpenInterestText = u"The number of contracts outstanding";
constexpr const char16_t* kTradeDateText = u"Date of the last trade.";
constexpr const char16_t* kTradeTimeText = u"Time of the last trade.";
constexpr const char16_t* kAssetText = u"Displays option`s underlying asset";
constexpr const char16_t* kAskSizeText =
    u"The number of trading units a prospective seller is prepared to sell for a symbol.";
constexpr const char16_t* kBidSizeText =
    u"The number of trading units a prospective buyer is prepared to purchase for a symbol.";

// Lists ten asset and fifteen option classes. Trade Date and Trade Time of each kind depend on the
// same raw field and differ only by display format. Ask Size and Bid Size hold doubles on the
// asset side but ints on the option side.
std::vector<ClassRow> Classes() {
  return {
      {Maker<CAssetLastColumn>(), A, 0, u"Last", 0, D, 0, A, u"RawLast", kLastText},
      {Maker<CAssetBidColumn>(), A, 1, u"Bid", 0, D, 0, A, u"RawBid", kBidText},
      {Maker<CAssetAskColumn>(), A, 2, u"Ask", 0, D, 0, A, u"RawAsk", kAskText},
      {Maker<CAssetVolumeColumn>(), A, 3, u"Volume", 0, I, 0, A, u"RawTotalVolume", kVolumeText},
      {Maker<CAssetOpenInterestColumn>(), A, 4, u"Open Interest", 0, I, 0, A, u"OpenInterest", kOpenInterestText},
      {Maker<CAssetTradeDateColumn>(), A, 5, u"Trade Date", 0, I, DISPLAY_FORMAT_DATE, A, u"RawTradeDate",
       kTradeDateText},
      {Maker<CAssetTradeTimeColumn>(), A, 6, u"Trade Time", 0, I, DISPLAY_FORMAT_TIME, A, u"RawTradeDate",
       kTradeTimeText},
      {Maker<CAssetAssetColumn>(), A, 38, u"Asset", 0, D, 0, A, u"RawAsset", kAssetText},
      {Maker<CAssetAskSizeColumn>(), A, 39, u"Ask Size", 0, D, 0, A, u"RawAskSize", kAskSizeText},
      {Maker<CAssetBidSizeColumn>(), A, 40, u"Bid Size", 0, D, 0, A, u"RawBidSize", kBidSizeText},
      {Maker<CSymbolColumn>(), O, 1, u"Symbol", 0, S, 0, 0, nullptr, u""},
      {Maker<COptionLastColumn>(), O, 2, u"Last", 0, D, 0, O, u"RawLast", kLastText},
      {Maker<COptionBidColumn>(), O, 3, u"Bid", 0, D, 0, O, u"RawBid", kBidText},
      {Maker<COptionAskColumn>(), O, 4, u"Ask", 0, D, 0, O, u"RawAsk", std::u16string(kAskText) + u" "},
      {Maker<COptionVolumeColumn>(), O, 5, u"Volume", 0, I, 0, O, u"RawTotalVolume", kVolumeText},
      {Maker<COptionOpenInterestColumn>(), O, 6, u"Open Interest", 0, I, 0, O, u"OpenInterest", kOpenInterestText},
      {Maker<COptionTradeDateColumn>(), O, 14, u"Trade Date", 0, I, DISPLAY_FORMAT_DATE, O, u"RawTradeDate",
       kTradeDateText},
      {Maker<COptionTradeTimeColumn>(), O, 15, u"Trade Time", 0, I, DISPLAY_FORMAT_TIME, O, u"RawTradeDate",
       kTradeTimeText},
      {Maker<CStrikeColumn>(), O, 20, u"Strike", 0, D, 0, O, u"RawStrike",
       u"The strike price of the option contract. Represents the fixed price factor of the option contract."},
      {Maker<CExpirationDateColumn>(), O, 21, u"Expiration Date", 0, I, DISPLAY_FORMAT_DATE, O, u"RawExpDate",
       u"Date option contract expires."},
      {Maker<COpTypeColumn>(), O, 22, u"OpType", COLUMN_FLAG_HIDDEN, I, 0, O, u"RawOpType", u"Option type (put/call)."},
      {Maker<COptionTypeColumn>(), O, 23, u"Option Type", 0, S, 0, O, u"OpType", u"Displays Option Type: Call or Put"},
      // The underlying's price changes on the asset row only, so the option rows follow the asset's.
      {Maker<COptionAssetColumn>(), O, 38, u"Asset", 0, D, 0, A, u"RawAsset", kAssetText},
      {Maker<COptionAskSizeColumn>(), O, 39, u"Ask Size", 0, I, 0, O, u"RawAskSize", kAskSizeText},
      {Maker<COptionBidSizeColumn>(), O, 40, u"Bid Size", 0, I, 0, O, u"RawBidSize", kBidSizeText},
  };
}

TEST(QuoteFieldClasses, EachDeclaresItsNameKindFlagsOutputAndDependency) {
  const std::vector<ClassRow> rows = Classes();
  // The count catches a row dropped from the table, which the loop alone would not notice.
  ASSERT_EQ(rows.size(), 25u);
  for (const ClassRow& row : rows) {
    // Narrows the name one char at a time into a std::string for the trace, which works because
    // the table's names are plain ASCII.
    SCOPED_TRACE(std::string(row.name, row.name + std::char_traits<char16_t>::length(row.name)));
    const std::unique_ptr<CIndicatorColumnBase> column = row.make();
    EXPECT_EQ(std::u16string(column->GetName()), row.name);
    EXPECT_EQ(column->GetKind(), row.kind);
    EXPECT_EQ(column->GetId(), row.id);
    EXPECT_EQ(column->GetFlags(), row.flags);
    EXPECT_TRUE(column->GetInputs()->IsEmpty());

    // The description is the text for the class's own kind and id; "Symbol" has none.
    EXPECT_EQ(column->GetDescription(), LookupColumnDescription(row.kind, row.id));
    EXPECT_EQ(std::u16string(column->GetDescription()), row.description);

    // One output, named as the column, starting at 0 or the empty text without a value.
    const CValueRecord& outputs = *column->GetOutputs();
    ASSERT_EQ(outputs.Values().Size(), 1);
    const CFieldValue& output = outputs.Values().GetAt(0);
    EXPECT_EQ(std::u16string(output.Name()), row.name);
    EXPECT_EQ(std::u16string(output.Description()), std::u16string(column->GetDescription()));
    EXPECT_EQ(output.Type(), row.type);
    EXPECT_EQ(output.Format(), row.format);
    EXPECT_EQ(output.Flags(), 0u);
    EXPECT_EQ(output.IntValue(), 0);
    EXPECT_EQ(output.DoubleValue(), 0.0);
    EXPECT_TRUE(output.Text().empty());
    EXPECT_EQ(outputs.Flags(), 0u);
    EXPECT_EQ(outputs.NewBarCount(), 0);

    // At most one dependency; past the end nothing is written.
    int nKind = -7;
    const char16_t* pszName = u"untouched";
    if (row.dependency != nullptr) {
      ASSERT_TRUE(column->GetDependency(0, &nKind, &pszName));
      EXPECT_EQ(nKind, row.dependencyKind);
      EXPECT_EQ(std::u16string(pszName), row.dependency);
      // Resets the sentinels before the out-of-range query, so a write there would show.
      nKind = -7;
      pszName = u"untouched";
      EXPECT_FALSE(column->GetDependency(1, &nKind, &pszName));
    } else {
      EXPECT_FALSE(column->GetDependency(0, &nKind, &pszName));
    }
    EXPECT_EQ(nKind, -7);
    EXPECT_EQ(std::u16string(pszName), u"untouched");

    // The base defaults: no aggregate, no choices.
    CValueRecord out;
    EXPECT_FALSE(column->Aggregate(nullptr, &out, 0));
    EXPECT_EQ(column->GetChoices(), nullptr);
    EXPECT_EQ(column->GetCurrentChoice(), nullptr);
    EXPECT_FALSE(column->SelectChoice(u"Call"));

    // A clone is a new object of the same class.
    const std::unique_ptr<IIndicatorColumn> clone(column->CreateInstance());
    ASSERT_NE(clone, nullptr);
    // typeid on a dereferenced polymorphic object gives its dynamic type, so the clone must be of
    // the exact derived class.
    EXPECT_EQ(typeid(*clone), typeid(*column));
    EXPECT_NE(clone.get(), column.get());
  }
}

TEST(QuoteFieldClasses, TheCatalogueRegistersTenAssetAndFifteenOptionClasses) {
  CColumnPrototypeRegistry registry;
  RegisterQuoteFieldColumns(registry);
  // Collects the names of the prototypes registered under one kind, in the order the registry
  // gives them.
  const auto namesOf = [&registry](int nKind) {
    std::vector<IIndicatorColumn*> prototypes;
    registry.GetPrototypes(nKind, prototypes);
    Names names;
    for (IIndicatorColumn* pPrototype : prototypes) {
      names.emplace_back(static_cast<CIndicatorColumnBase*>(pPrototype)->GetName());
    }
    return names;
  };
  Names expectedAsset, expectedOptions;
  // Only the expected lists are sorted, not namesOf's answers, so this expects the registry to
  // return its prototypes in name order.
  for (const ClassRow& row : Classes()) (row.kind == A ? expectedAsset : expectedOptions).emplace_back(row.name);
  std::sort(expectedAsset.begin(), expectedAsset.end());
  std::sort(expectedOptions.begin(), expectedOptions.end());
  EXPECT_EQ(namesOf(A), expectedAsset);
  EXPECT_EQ(namesOf(O), expectedOptions);
  // The quote fields register no class of the position kind.
  EXPECT_FALSE(registry.HasKind(COLUMN_KIND_POSITION));
}

// ---- On rows of an engine instance ----

constexpr std::int32_t kQuoteTime = 1781179200;   // 2026-06-11 12:00:00 UTC
constexpr std::int32_t kExpiration = 1784246400;  // 2026-07-17 00:00:00 UTC

class QuoteFieldRows : public ::testing::Test {
 protected:
  // Adds one asset and two options of it, with option types 0 and 1 and the same expiration. The
  // fixture has already activated every column.
  void SetUp() override {
    rows.AddAsset(u"IBM");
    rows.AddOption(u"IBM 2607C105", 0, 105.5, kExpiration);
    rows.AddOption(u"IBM 2607P95", 1, 95.0, kExpiration);
  }

  // The first output of a row's record of the column, calculated when stale.
  CFieldValue Value(CQXIndicatorsGroup& group, const char16_t* pszSymbol, const char16_t* pszColumn) {
    return rows.Calculated(group, pszSymbol, pszColumn).Values().GetAt(0);
  }

  CFieldRows rows;
};

QuoteFields FullQuote(double dLast) {
  QuoteFields quote;
  quote.time = kQuoteTime;
  quote.last = dLast;
  quote.bid = dLast - 0.25;
  quote.ask = dLast + 0.25;
  quote.totalVolume = 1200;
  quote.openInterest = 5400;
  quote.askSize = 300;
  quote.bidSize = 700;
  quote.present = FD_TIME | FD_LAST | FD_BID | FD_ASK | FD_TOTAL_VOLUME | FD_OPEN_INTEREST | FD_ASK_SIZE | FD_BID_SIZE;
  return quote;
}

// Only the last price is marked present, so every other field counts as absent in this quote.
QuoteFields LastOnly(double dLast) {
  QuoteFields quote;
  quote.last = dLast;
  quote.present = FD_LAST;
  return quote;
}

TEST_F(QuoteFieldRows, EveryColumnShowsItsFieldOfTheQuote) {
  rows.Quote(u"IBM", FullQuote(101.5));
  rows.Quote(u"IBM 2607P95", FullQuote(2.5));
  rows.EndOfBatch();

  struct Case {
    bool options;
    const char16_t* column;
    int type;
    double number;  // ints compared as numbers
  };
  // Option Asset shows the asset's 101.5 rather than the option's own 2.5. OpType shows 1, the
  // put's option type, and Strike shows 95.0 from the put's definition rather than from any quote.
  const Case cases[] = {
      {false, u"Last", D, 101.5},        {false, u"Bid", D, 101.25},          {false, u"Ask", D, 101.75},
      {false, u"Volume", I, 1200},       {false, u"Open Interest", I, 5400},  {false, u"Trade Date", I, kQuoteTime},
      {false, u"Trade Time", I, kQuoteTime}, {false, u"Asset", D, 101.5},     {false, u"Ask Size", D, 300.0},
      {false, u"Bid Size", D, 700.0},    {true, u"Last", D, 2.5},             {true, u"Bid", D, 2.25},
      {true, u"Ask", D, 2.75},           {true, u"Volume", I, 1200},          {true, u"Open Interest", I, 5400},
      {true, u"Trade Date", I, kQuoteTime}, {true, u"Trade Time", I, kQuoteTime}, {true, u"Strike", D, 95.0},
      {true, u"Expiration Date", I, kExpiration}, {true, u"OpType", I, 1},    {true, u"Asset", D, 101.5},
      {true, u"Ask Size", I, 300},       {true, u"Bid Size", I, 700},
  };
  for (const Case& c : cases) {
    CQXIndicatorsGroup& group = c.options ? rows.Options() : rows.Asset();
    const char16_t* pszSymbol = c.options ? u"IBM 2607P95" : u"IBM";
    // Record reads without calculating, so each of these values must already have been calculated
    // by EndOfBatch.
    const CValueRecord record = rows.Record(group, pszSymbol, c.column);
    SCOPED_TRACE(std::string(c.options ? "option " : "asset ") +
                 std::string(c.column, c.column + std::char_traits<char16_t>::length(c.column)));
    EXPECT_TRUE(record.IsCurrent());
    EXPECT_FALSE(record.HasFlag(RECORD_FLAG_FAILED));
    const CFieldValue& value = record.Values().GetAt(0);
    ASSERT_EQ(value.Type(), c.type);
    EXPECT_TRUE(value.HasFlag(FIELD_FLAG_HAS_VALUE));
    if (c.type == I) {
      EXPECT_EQ(value.IntValue(), static_cast<int>(c.number));
    } else {
      EXPECT_DOUBLE_EQ(value.DoubleValue(), c.number);
    }
  }
  // These reads go through Value, which calculates a stale record first; the call row received no
  // quote in this batch.
  EXPECT_EQ(Value(rows.Options(), u"IBM 2607P95", u"Symbol").Text(), u"IBM 2607P95");
  EXPECT_EQ(Value(rows.Options(), u"IBM 2607P95", u"Option Type").Text(), u"Put");
  EXPECT_EQ(Value(rows.Options(), u"IBM 2607C105", u"Strike").DoubleValue(), 105.5);
}

TEST_F(QuoteFieldRows, OptionTypeIsCallForZeroAndPutForAnyOtherType) {
  // An option of type 7 shows that any nonzero type reads as Put, while OpType keeps the raw
  // number.
  rows.AddOption(u"IBM 2607X1", 7, 100.0, kExpiration);
  EXPECT_EQ(Value(rows.Options(), u"IBM 2607C105", u"Option Type").Text(), u"Call");
  EXPECT_EQ(Value(rows.Options(), u"IBM 2607P95", u"Option Type").Text(), u"Put");
  EXPECT_EQ(Value(rows.Options(), u"IBM 2607X1", u"Option Type").Text(), u"Put");
  EXPECT_EQ(Value(rows.Options(), u"IBM 2607X1", u"OpType").IntValue(), 7);
}

TEST_F(QuoteFieldRows, SymbolShowsTheRowsNameBeforeAnyQuote) {
  // Symbol needs no quote, because its value comes from the row's name alone.
  const CValueRecord record = rows.Calculated(rows.Options(), u"IBM 2607C105", u"Symbol");
  EXPECT_TRUE(record.IsCurrent());
  EXPECT_FALSE(record.HasFlag(RECORD_FLAG_FAILED));
  EXPECT_EQ(record.Values().GetAt(0).Text(), u"IBM 2607C105");
}

TEST_F(QuoteFieldRows, AFieldThatIsNotThereFailsAndKeepsWhatTheRowShowed) {
  QuoteFields quote = FullQuote(101.5);
  rows.Quote(u"IBM", quote);
  rows.EndOfBatch();
  // The later checks rely on 1200 being stored, so the test stops here if the first batch did not
  // set it.
  ASSERT_EQ(Value(rows.Asset(), u"IBM", u"Volume").IntValue(), 1200);

  // A day's volume of 0 counts as no volume: the previous figure stays, marked failed.
  quote.totalVolume = 0;
  quote.present = FD_TOTAL_VOLUME;
  rows.Quote(u"IBM", quote);
  rows.EndOfBatch();
  CValueRecord volume = rows.Record(rows.Asset(), u"IBM", u"Volume");
  EXPECT_TRUE(volume.HasFlag(RECORD_FLAG_FAILED));
  EXPECT_TRUE(volume.HasFlag(RECORD_FLAG_HAS_VALUE));
  EXPECT_EQ(volume.Values().GetAt(0).IntValue(), 1200);

  // The same mask with a nonzero volume succeeds and clears the failure.
  quote.totalVolume = 1500;
  rows.Quote(u"IBM", quote);
  rows.EndOfBatch();
  volume = rows.Record(rows.Asset(), u"IBM", u"Volume");
  EXPECT_TRUE(volume.IsCurrent());
  EXPECT_FALSE(volume.HasFlag(RECORD_FLAG_FAILED));
  EXPECT_EQ(volume.Values().GetAt(0).IntValue(), 1500);

  // A row that never had the field has no value, only the failure.
  const CValueRecord bid = rows.Calculated(rows.Options(), u"IBM 2607C105", u"Bid");
  EXPECT_TRUE(bid.HasFlag(RECORD_FLAG_FAILED));
  EXPECT_FALSE(bid.HasFlag(RECORD_FLAG_HAS_VALUE));
  EXPECT_FALSE(bid.Values().GetAt(0).HasFlag(FIELD_FLAG_HAS_VALUE));
}

TEST_F(QuoteFieldRows, ChangeFlagsCompareEachRowWithItsOwnPreviousValue) {
  // The two options get different lasts, to show that each row is compared only with its own
  // history.
  rows.Quote(u"IBM 2607C105", LastOnly(5.0));
  rows.Quote(u"IBM 2607P95", LastOnly(3.0));
  rows.EndOfBatch();
  // The first value of a row is compared with nothing, whatever other rows hold.
  for (const char16_t* pszOption : {u"IBM 2607C105", u"IBM 2607P95"}) {
    EXPECT_EQ(Value(rows.Options(), pszOption, u"Last").Flags(), FIELD_FLAG_HAS_VALUE);
  }

  rows.Quote(u"IBM 2607C105", LastOnly(4.0));  // down from 5
  rows.Quote(u"IBM 2607P95", LastOnly(3.5));   // up from 3, though below the other row
  rows.EndOfBatch();
  // Going from 5 to 4 gives compared and went-down. Going from 3 to 3.5 gives compared alone,
  // because a rise is shown by went-down being absent. The other row's 4 plays no part.
  EXPECT_EQ(Value(rows.Options(), u"IBM 2607C105", u"Last").Flags(),
            FIELD_FLAG_HAS_VALUE | FIELD_FLAG_COMPARED | FIELD_FLAG_WENT_DOWN);
  EXPECT_EQ(Value(rows.Options(), u"IBM 2607P95", u"Last").Flags(), FIELD_FLAG_HAS_VALUE | FIELD_FLAG_COMPARED);

  // A history whose newest close is the same last: calculated again, reported unchanged.
  tagBAR bar;
  bar.tTime = kQuoteTime;
  bar.dOpen = bar.dHigh = bar.dLow = bar.dClose = 3.5;
  rows.Options().FindSymbol(u"IBM 2607P95")->MergeBars(&bar, 1);
  // Merging bars marks the Last record pending without any quote, so the next EndOfBatch
  // recalculates it.
  ASSERT_TRUE(rows.Record(rows.Options(), u"IBM 2607P95", u"Last").HasFlag(RECORD_FLAG_PENDING));
  rows.EndOfBatch();
  EXPECT_EQ(Value(rows.Options(), u"IBM 2607P95", u"Last").Flags(),
            FIELD_FLAG_HAS_VALUE | FIELD_FLAG_COMPARED | FIELD_FLAG_UNCHANGED);
}

TEST_F(QuoteFieldRows, TradeDateAndTradeTimeHoldTheSameSecondsFormattedApart) {
  rows.Quote(u"IBM 2607C105", FullQuote(5.0));
  rows.EndOfBatch();
  const CFieldValue date = Value(rows.Options(), u"IBM 2607C105", u"Trade Date");
  const CFieldValue time = Value(rows.Options(), u"IBM 2607C105", u"Trade Time");
  EXPECT_EQ(date.IntValue(), kQuoteTime);
  EXPECT_EQ(time.IntValue(), kQuoteTime);
  EXPECT_EQ(date.Format(), DISPLAY_FORMAT_DATE);
  EXPECT_EQ(time.Format(), DISPLAY_FORMAT_TIME);
}

TEST_F(QuoteFieldRows, OpTypeIsLeftOutOfTheReportedNamesButReadableByName) {
  CQXIndicatorsGroup::NameList names;
  // The hidden OpType is missing from the names this call reports. All other columns appear in the
  // order their classes are listed.
  rows.Options().GetColumnNames(names, true);
  EXPECT_EQ(names, (Names{u"Symbol", u"Last", u"Bid", u"Ask", u"Volume", u"Open Interest", u"Trade Date",
                          u"Trade Time", u"Strike", u"Expiration Date", u"Option Type", u"Asset", u"Ask Size",
                          u"Bid Size"}));
  names.clear();
  rows.Asset().GetColumnNames(names, true);
  EXPECT_EQ(names, (Names{u"Last", u"Bid", u"Ask", u"Volume", u"Open Interest", u"Trade Date", u"Trade Time",
                          u"Asset", u"Ask Size", u"Bid Size"}));

  // A hidden column can still be calculated and read by name.
  const CValueRecord opType = rows.Calculated(rows.Options(), u"IBM 2607P95", u"OpType");
  EXPECT_TRUE(opType.IsCurrent());
  EXPECT_EQ(opType.Values().GetAt(0).IntValue(), 1);
  int nType = -1;
  // Reads the raw OpType straight off the call's symbol, which gives 0.
  EXPECT_TRUE(rows.Options().FindSymbol(u"IBM 2607C105")->GetRaw(u"OpType", nullptr, &nType, OWN_OWNER_KEY));
  EXPECT_EQ(nType, 0);
}

TEST_F(QuoteFieldRows, EveryMoveOfTheAssetsPriceReachesTheOptionsAssetColumn) {
  rows.Quote(u"IBM", LastOnly(100.0));
  rows.EndOfBatch();
  for (const char16_t* pszOption : {u"IBM 2607C105", u"IBM 2607P95"}) {
    EXPECT_EQ(rows.Record(rows.Options(), pszOption, u"Asset").Values().GetAt(0).DoubleValue(), 100.0);
  }

  // The asset's quote alone marks every option's "Asset" stale and the next pass shows the new price.
  rows.Quote(u"IBM", LastOnly(101.5));
  for (const char16_t* pszOption : {u"IBM 2607C105", u"IBM 2607P95"}) {
    EXPECT_TRUE(rows.Record(rows.Options(), pszOption, u"Asset").HasFlag(RECORD_FLAG_PENDING));
  }
  rows.EndOfBatch();
  const double dAssetLast = rows.Record(rows.Asset(), u"IBM", u"Last").Values().GetAt(0).DoubleValue();
  EXPECT_EQ(dAssetLast, 101.5);
  for (const char16_t* pszOption : {u"IBM 2607C105", u"IBM 2607P95"}) {
    const CValueRecord asset = rows.Record(rows.Options(), pszOption, u"Asset");
    EXPECT_TRUE(asset.IsCurrent());
    EXPECT_EQ(asset.Values().GetAt(0).DoubleValue(), dAssetLast);
    // Going from 100 to 101.5 is a rise, so went-down stays clear.
    EXPECT_FALSE(asset.Values().GetAt(0).HasFlag(FIELD_FLAG_WENT_DOWN));
  }

  // A fall to 99, compared with 101.5, sets went-down on the options' Asset value.
  rows.Quote(u"IBM", LastOnly(99.0));
  rows.EndOfBatch();
  const CValueRecord asset = rows.Record(rows.Options(), u"IBM 2607P95", u"Asset");
  EXPECT_EQ(asset.Values().GetAt(0).DoubleValue(), 99.0);
  EXPECT_TRUE(asset.Values().GetAt(0).HasFlag(FIELD_FLAG_WENT_DOWN));

  // An option's own quote leaves its "Asset" alone.
  rows.Quote(u"IBM 2607P95", LastOnly(4.0));
  // The record is read without calculating and before any batch ends, so IsCurrent shows the
  // option's own quote did not mark Asset pending.
  EXPECT_TRUE(rows.Record(rows.Options(), u"IBM 2607P95", u"Asset").IsCurrent());
}

}  // namespace
