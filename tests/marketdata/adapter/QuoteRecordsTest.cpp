// The quote layout read from golden bytes, and the option block, option root, futures contract and
// futures option texts of the series records.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "marketdata/adapter/LongQuote.h"
#include "marketdata/adapter/SeriesRecords.h"
#include "platform/text/Strings.h"

using namespace korvane;

namespace {

// Bytes written by hand at their documented offsets.
class GoldenBytes {
 public:
  // Zero-fills all nSize bytes, so any offset never written reads as zero; each writer below goes
  // through at(), which throws std::out_of_range for an offset past the end.
  explicit GoldenBytes(std::size_t nSize) : m_vBytes(nSize, 0) {}
  // Writes the low byte first whatever the host's byte order: for 15240 (0x3B88), nOffset gets
  // 0x88, the next byte 0x3B, and the upper two stay 0. Returns *this so writes chain.
  GoldenBytes& Int32(std::size_t nOffset, std::uint32_t dwValue) {
    for (int i = 0; i < 4; ++i) m_vBytes.at(nOffset + i) = static_cast<unsigned char>(dwValue >> (8 * i));
    return *this;
  }
  GoldenBytes& Byte(std::size_t nOffset, unsigned char nValue) {
    m_vBytes.at(nOffset) = nValue;
    return *this;
  }
  // Copies the characters without their terminating null, so a text as long as its slot fills it
  // with no terminator; shorter texts end on the zero-fill.
  GoldenBytes& Text(std::size_t nOffset, const char* szText) {
    std::memcpy(&m_vBytes.at(nOffset), szText, std::strlen(szText));
    return *this;
  }
  // Copies the host's in-memory representation of the double, unlike Int32, which fixes the byte
  // order itself.
  GoldenBytes& Double(std::size_t nOffset, double dValue) {
    // The at() call on the last byte is made only for its bounds check, so the memcpy that follows
    // stays inside the vector.
    m_vBytes.at(nOffset + sizeof dValue - 1);  // in range
    std::memcpy(&m_vBytes[nOffset], &dValue, sizeof dValue);
    return *this;
  }
  const unsigned char* Data() const { return m_vBytes.data(); }
  std::size_t Size() const { return m_vBytes.size(); }

 private:
  std::vector<unsigned char> m_vBytes;
};

// Prices in cents for code 2; the code is recorded so the test sees which one was used.
struct CentsConverter {
  // Stays -1 until the first call, so a test can tell a converter that was never called from one
  // called with any code.
  int nLastCode = -1;
  // Code 2 divides by 100, so 15240 becomes 152.40; any other code returns the packed integer
  // unchanged as a double. The first test passes it by std::ref so that nLastCode stays visible
  // afterwards; a copy passed by value would record into itself.
  double operator()(std::int32_t nPacked, unsigned char nCode) {
    nLastCode = nCode;
    return nCode == 2 ? nPacked / 100.0 : nPacked;
  }
};

// 10:30:05 on 19 March 2004, with every field present.
GoldenBytes FullQuote() {
  GoldenBytes bytes(202);
  // The flag word sits at offset 0. Prices in cents follow at 8 to 28, counts at 48 to 64, price
  // code 2 at 84 and category 'E' at 86. Seconds, minutes, hours, day and month sit at 87 to 91,
  // then a two-byte little-endian year at 92 and 93, written as 2004 & 0xFF = 212 and 2004 >> 8 =
  // 7.
  bytes.Int32(0, 0xFC3E03F0u)  // bits 31-26, 21-17, 9-4
      .Int32(8, 15240).Int32(12, 15235).Int32(16, 15245).Int32(20, 15500).Int32(24, 15010).Int32(28, 15100)
      .Int32(48, 300).Int32(52, 120000).Int32(56, 4567).Int32(60, 12).Int32(64, 34)
      .Byte(84, 2).Byte(86, 'E')
      .Byte(87, 5).Byte(88, 30).Byte(89, 10).Byte(90, 19).Byte(91, 3).Byte(92, 2004 & 0xFF).Byte(93, 2004 >> 8);
  return bytes;
}

}  // namespace

// All twelve flagged fields are set, so each must come back scaled by the cents converter and the
// mask must be full.
TEST(LongQuote, EveryPresentFieldIsReadAtItsOffset) {
  const GoldenBytes bytes = FullQuote();
  const CLongQuote quote(bytes.Data(), bytes.Size());
  CentsConverter cents;
  const tagsFundamentalData data = quote.ToFundamentalData(u"IBM", std::ref(cents));
  EXPECT_EQ(data.dwMask, 0xFFFu);
  EXPECT_EQ(data.strSymbol, u"IBM");
  EXPECT_DOUBLE_EQ(data.dLast, 152.40);
  EXPECT_DOUBLE_EQ(data.dBid, 152.35);
  EXPECT_DOUBLE_EQ(data.dAsk, 152.45);
  EXPECT_DOUBLE_EQ(data.dHigh, 155.00);
  EXPECT_DOUBLE_EQ(data.dLow, 150.10);
  EXPECT_DOUBLE_EQ(data.dOpen, 151.00);
  EXPECT_EQ(data.nVolume, 300);
  EXPECT_EQ(data.nTotalVolume, 120000);
  EXPECT_EQ(data.nOpenInterest, 4567);
  EXPECT_EQ(data.nBidSize, 12);
  EXPECT_EQ(data.nAskSize, 34);
  // 10 * 3600 + 30 * 60 + 5 = 37805 seconds after midnight of 19 March 2004, matching the hour,
  // minute and second bytes 10, 30 and 5.
  EXPECT_EQ(data.tTime, 1079654400 + 10 * 3600 + 30 * 60 + 5);
  EXPECT_EQ(cents.nLastCode, 2);
  EXPECT_EQ(quote.Category(), 'E');
}

// Each case rewrites only the flag word of one full record, so every field's bytes are always
// present and only the flags decide what is reported. The time needs all six bits 4 to 9 (0x3F <<
// 4). Bits 4 to 8, or bits 5 to 10 (which lack bit 4), report nothing. Fields whose bit is clear
// come back as zero, and the time as -1.
TEST(LongQuote, EachFlagBitFillsOneFieldAndMaskBit) {
  struct Case {
    std::uint32_t dwFlags;
    std::uint32_t dwMask;
  } const aCases[] = {
      {1u << 31, FD_LAST}, {1u << 30, FD_BID}, {1u << 29, FD_ASK}, {1u << 28, FD_HIGH}, {1u << 27, FD_LOW},
      {1u << 26, FD_OPEN}, {1u << 21, FD_VOLUME}, {1u << 20, FD_TOTAL_VOLUME}, {1u << 19, FD_OPEN_INTEREST},
      {1u << 18, FD_BID_SIZE}, {1u << 17, FD_ASK_SIZE}, {0x3Fu << 4, FD_TIME},
      {0x1Fu << 4, 0},           // five of the six time bits: no time
      {0x3Fu << 5, 0},
      {0x0000000Fu | 1u << 16 | 1u << 25, 0},  // bits that name no field
      {0, 0},
  };
  GoldenBytes bytes = FullQuote();
  for (const auto& c : aCases) {
    bytes.Int32(0, c.dwFlags);
    // A temporary converter is enough here because the code it records is never checked.
    const tagsFundamentalData data = CLongQuote(bytes.Data(), bytes.Size()).ToFundamentalData(u"X", CentsConverter{});
    EXPECT_EQ(data.dwMask, c.dwMask) << std::hex << c.dwFlags;
    if (!(c.dwMask & FD_TIME)) {
      EXPECT_EQ(data.tTime, -1) << std::hex << c.dwFlags;
    }
    if (!(c.dwMask & FD_LAST)) {
      EXPECT_EQ(data.dLast, 0.0);
    }
    if (!(c.dwMask & FD_VOLUME)) {
      EXPECT_EQ(data.nVolume, 0);
    }
  }
}

// The size given to the constructor, not the buffer's length, bounds the read. FullQuote writes
// nothing past offset 93, so with 128 bytes all twelve fields still read as in the full record.
TEST(LongQuote, TheShortLayoutReadsItsTailAsZero) {
  const GoldenBytes full = FullQuote();
  // Only the first 128 bytes arrive; bytes beyond them never count.
  const CLongQuote quote(full.Data(), CLongQuote::GENERAL_SIZE);
  const tagsFundamentalData data = quote.ToFundamentalData(u"IBM", CentsConverter{});
  EXPECT_EQ(data.dwMask, 0xFFFu);
  EXPECT_DOUBLE_EQ(data.dLast, 152.40);
  EXPECT_EQ(data.nAskSize, 34);
}

TEST(LongQuote, TimeBytesThatFormNoDateGiveNoTime) {
  GoldenBytes bytes = FullQuote();
  // Every flag bit stays set, yet FD_TIME must drop out of the mask because the date bytes do not
  // form a valid date.
  bytes.Byte(91, 13);  // month 13
  EXPECT_EQ(CLongQuote(bytes.Data(), bytes.Size()).ToFundamentalData(u"X", CentsConverter{}).dwMask & FD_TIME, 0u);
}

// Builds a quote through setters instead of bytes. Only the LAST bit is given besides the time, so
// the mask holds just FD_LAST and FD_TIME, and SetPriceCode(2) makes 15240 read as 152.40.
TEST(LongQuote, FieldsSetOneByOneReadBackWithTheirBits) {
  CLongQuote quote;
  quote.SetInt32(CLongQuote::LAST, CLongQuote::BIT_LAST, 15240);
  quote.SetPriceCode(2);
  quote.SetTime(1079654400 + 37805);
  quote.SetCategory('A');
  const tagsFundamentalData data = quote.ToFundamentalData(u"$SPX", CentsConverter{});
  EXPECT_EQ(data.dwMask, static_cast<std::uint32_t>(FD_LAST | FD_TIME));
  EXPECT_DOUBLE_EQ(data.dLast, 152.40);
  EXPECT_EQ(data.tTime, 1079654400 + 37805);
  EXPECT_EQ(quote.Category(), 'A');
}

TEST(SeriesRecords, OptionBlockContractsAreReadFromTheirSlots) {
  // Header: count 3 at offset 4; contracts from 64, 232 bytes apart.
  GoldenBytes block(64 + 3 * 232);
  block.Int32(4, 3);
  // Within each 232-byte slot, the symbol sits at +0, the series at +8, the put/call letter at
  // +16, a YYYYMMDD expiry at +36 and the strike as a double at +48. The slots begin at 64, 296
  // and 528.
  block.Text(64 + 0, "IBMAC").Text(64 + 8, "IBM").Text(64 + 16, "C").Text(64 + 36, "20260417").Double(64 + 48, 150.0);
  block.Text(296 + 0, "IBMMC").Text(296 + 8, "IBM").Text(296 + 16, "P").Text(296 + 36, "20260417").Double(296 + 48, 155.5);
  // A symbol filling its whole slot, without terminator, and a date that is none.
  block.Text(528 + 0, "ABCDEFGH").Text(528 + 8, "ROOT").Text(528 + 16, "X").Text(528 + 36, "20261399");
  const auto vOptions = ReadOptionBlock(block.Data(), block.Size());
  ASSERT_EQ(vOptions.size(), 3u);
  EXPECT_EQ(vOptions[0].strSymbol, u"IBMAC");
  EXPECT_EQ(vOptions[0].strSeries, u"IBM");
  // "C" gives 0, while both "P" and the unexpected "X" give 1.
  EXPECT_EQ(vOptions[0].nPut, 0);
  EXPECT_EQ(vOptions[0].tExpiration, 1776384000);  // 17 April 2026
  EXPECT_FLOAT_EQ(vOptions[0].fStrike, 150.0f);
  EXPECT_EQ(vOptions[1].nPut, 1);
  EXPECT_FLOAT_EQ(vOptions[1].fStrike, 155.5f);
  EXPECT_EQ(vOptions[2].strSymbol, u"ABCDEFGH");
  EXPECT_EQ(vOptions[2].nPut, 1);
  // Month 13 forms no date, so the expiration is -1 while the rest of the contract is still read.
  EXPECT_EQ(vOptions[2].tExpiration, -1);
}

// The reader takes the smaller of the claimed count and the number of whole 232-byte slots after
// the 64-byte header. For example, 64 + 2 * 232 bytes holds 2 slots, so a claim of 3 reads 2, and
// one byte less leaves 1 whole slot. A count with its top bit set, or a block shorter than its
// header, reads none.
TEST(SeriesRecords, AnOptionBlockNeverReadsPastItsEnd) {
  struct Case {
    std::size_t nSize;
    std::uint32_t nCount;
    std::size_t nRead;
  } const aCases[] = {
      {64 + 2 * 232, 3, 2},       // claims more than it holds
      {64 + 2 * 232 - 1, 2, 1},   // the last contract is cut
      {64 + 232, 0xFFFFFFFFu, 0},  // a negative count
      {63, 1, 0},                  // shorter than its header
      {64, 0, 0},
  };
  for (const auto& c : aCases) {
    // The buffer has at least 8 bytes so that the count at offsets 4 to 7 can always be written,
    // while only c.nSize bytes are handed to the reader.
    GoldenBytes block(std::max<std::size_t>(c.nSize, 8));
    block.Int32(4, c.nCount);
    EXPECT_EQ(ReadOptionBlock(block.Data(), c.nSize).size(), c.nRead) << c.nSize << " " << c.nCount;
  }
}

TEST(SeriesRecords, OptionRootTexts) {
  // The fields, separated by spaces or commas, are a name, a marker ("EL" gives 1, "EU" gives 0),
  // two values, a count, then YYYYMM months that fill a set.
  const auto ibm = ParseOptionRootText("IBM EL 5 100 3 202604 202605,202607");
  ASSERT_TRUE(ibm.has_value());
  EXPECT_EQ(ibm->strName, u"IBM");
  EXPECT_EQ(ibm->nElMarker, 1);
  EXPECT_FLOAT_EQ(ibm->fFirstValue, 5.0f);
  EXPECT_FLOAT_EQ(ibm->fSecondValue, 100.0f);
  EXPECT_EQ(ibm->setMonths, (std::set<tagEXPIRYMONTH>{{2026, 4}, {2026, 5}, {2026, 7}}));
  EXPECT_EQ(ibm->nStrikes, 0);

  // The count is not enforced: 5 is claimed, but only the 2 months present are kept.
  const auto spx = ParseOptionRootText("SPX,EU,25.5,100,5,202606,202609");  // fewer months than counted
  ASSERT_TRUE(spx.has_value());
  EXPECT_EQ(spx->nElMarker, 0);
  EXPECT_FLOAT_EQ(spx->fFirstValue, 25.5f);
  EXPECT_EQ(spx->setMonths.size(), 2u);

  const auto bare = ParseOptionRootText("VIB");
  ASSERT_TRUE(bare.has_value());
  EXPECT_TRUE(bare->setMonths.empty());
  EXPECT_FALSE(ParseOptionRootText(" , ").has_value());
  // Month 13 and a four-digit month text are each dropped, without rejecting the rest of the text.
  EXPECT_EQ(ParseOptionRootText("IBM EL 5 100 2 202613 2026")->setMonths.size(), 0u) << "no month 13, no short month";
}

// Only an upper-case three-letter month name followed by four digits parses. The name becomes the
// root, a space, the month letter and the year's last digit, so MAR2004 becomes "ES H4" and
// JAN2030 becomes "ES F0"; the selection holds just that month.
TEST(SeriesRecords, FuturesContractTextsBecomeContractSelections) {
  struct Case {
    const char* szText;
    const char16_t* szName;  // null: skipped
    std::uint16_t wYear, wMonth;
  } const aCases[] = {
      {"MAR2004", u"ES H4", 2004, 3},
      {"DEC2027", u"ES Z7", 2027, 12},
      {"JAN2030", u"ES F0", 2030, 1},
      {"Mar2004", nullptr, 0, 0},
      {"XYZ2004", nullptr, 0, 0},
      {"MAR", nullptr, 0, 0},
      {"MAR20x4", nullptr, 0, 0},
  };
  for (const auto& c : aCases) {
    const auto selection = ParseFuturesContractText(u"ES", c.szText);
    if (c.szName == nullptr) {
      EXPECT_FALSE(selection.has_value()) << c.szText;
      continue;
    }
    ASSERT_TRUE(selection.has_value()) << c.szText;
    EXPECT_EQ(selection->strName, c.szName);
    EXPECT_EQ(selection->setMonths, (std::set<tagEXPIRYMONTH>{{c.wYear, c.wMonth}}));
  }
}

// The underlying is taken from inside MUXCOMMAND_OPT(...) or from before a text that ends exactly
// in " *FO". A trailing space, a plain contract, an empty root, a strike-list text and an empty
// text all give none.
TEST(SeriesRecords, TheUnderlyingOfAnInfoRecordComesFromItsRequestText) {
  struct Case {
    const char* szRequest;
    const char* szSymbol;  // null: none
  } const aCases[] = {
      {"MUXCOMMAND_OPT(IBM)", "IBM"}, {"MUXCOMMAND_OPT(SPX)", "SPX"}, {"ES *FO", "ES"},
      {"ES *FO ", nullptr},           {"ES H4", nullptr},             {" *FO", nullptr},
      {"LIST_IBM *", nullptr},        {"", nullptr},
  };
  for (const auto& c : aCases) {
    const auto symbol = SeriesListSymbolOf(c.szRequest);
    if (c.szSymbol == nullptr) {
      EXPECT_FALSE(symbol.has_value()) << c.szRequest;
    } else {
      EXPECT_EQ(symbol.value_or("<none>"), c.szSymbol);
    }
  }
}

// FuturesSeriesOf keeps the root, space, month letter and year digit, and needs the space.
// ParseFuturesOption keeps only the root as the series, reads C as 0 and P as 1, takes the strike
// from the rest, and expires at midnight of the third Friday of the contract month. That month is
// in the year the digit names: H4 in 2004 gives 19 March 2004, and Z7 in 2026 gives December 2027.
TEST(SeriesRecords, FuturesOptionSymbols) {
  EXPECT_EQ(FuturesSeriesOf("ES H4C1150").value_or(""), "ES H4");
  EXPECT_FALSE(FuturesSeriesOf("ESH4C1150").has_value());
  EXPECT_FALSE(FuturesSeriesOf("ES H").has_value());

  const auto call = ParseFuturesOption("ES H4C1150", 2004);
  ASSERT_TRUE(call.has_value());
  EXPECT_EQ(call->strSymbol, u"ES H4C1150");
  EXPECT_EQ(call->strSeries, u"ES");
  EXPECT_EQ(call->nPut, 0);
  EXPECT_FLOAT_EQ(call->fStrike, 1150.0f);
  EXPECT_EQ(call->tExpiration, 1079654400);  // 19 March 2004

  const auto put = ParseFuturesOption("ES Z7P5212.5", 2026);
  ASSERT_TRUE(put.has_value());
  EXPECT_EQ(put->nPut, 1);
  EXPECT_FLOAT_EQ(put->fStrike, 5212.5f);
  EXPECT_EQ(put->tExpiration, 1829001600);  // 17 December 2027

  EXPECT_FALSE(ParseFuturesOption("ES A4C1150", 2004).has_value());
  EXPECT_FALSE(ParseFuturesOption("ES H4", 2004).has_value());
}
