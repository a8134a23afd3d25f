// The data manager's messages read by the data thread: the ready message, quotes in both layouts,
// data records with quotes and option blocks, and strike lists with their ends, over the fake data
// library with an open data manager connection.

#include <gtest/gtest.h>

#include <cstring>

#include "marketdata/adapter/KorvaneDV.h"
#include "marketdata/adapter/VendorTime.h"
#include "platform/kvtapi/wire/RecordCodec.h"
#include "platform/text/Strings.h"
#include "tests/marketdata/adapter/AdapterFixture.h"

using adaptertest::CallsSince;
using adaptertest::Client;
using adaptertest::CountCalls;
using adaptertest::Drain;
using adaptertest::Mark;
using adaptertest::PushBatch;
using adaptertest::QuoteBytes;
using adaptertest::RecordingSink;
using adaptertest::StatusBytes;

namespace {

// Registered with Google Test, which owns the environment and runs it before any test here; the
// pointer is kept only so that the registration runs while static objects are set up.
const auto* const g_pEnvironment =
    testing::AddGlobalTestEnvironment(new adaptertest::AdapterEnvironment(1, adaptertest::OpenDataManager));

// One option contract as the tests write it into a hand-made block; its strings go into fixed
// slots with no terminator.
struct Contract {
  const char* szSymbol;
  const char* szSeries;
  const char* szType;
  const char* szExpiry;
  double dStrike;
};

// An option block laid out by hand: count at 4, contracts from 64, 232 bytes each.
std::vector<std::uint8_t> OptionBlock(const std::vector<Contract>& vContracts) {
  // Zero-filled, so each string's unused tail and each unwritten field stay zero; two contracts
  // give 64 + 464 = 528 bytes.
  std::vector<std::uint8_t> vBlock(64 + 232 * vContracts.size(), 0);
  // Only the low byte of the contract count is written.
  vBlock[4] = static_cast<std::uint8_t>(vContracts.size());
  for (std::size_t i = 0; i < vContracts.size(); ++i) {
    // Start of contract i; for example, i = 1 starts at offset 296.
    std::uint8_t* p = &vBlock[64 + 232 * i];
    // Symbol, series and type take slots of 8, 8 and 20 bytes (offsets 0, 8 and 16), so each
    // string must fit its slot or it runs into the next field.
    std::memcpy(p, vContracts[i].szSymbol, std::strlen(vContracts[i].szSymbol));
    std::memcpy(p + 8, vContracts[i].szSeries, std::strlen(vContracts[i].szSeries));
    std::memcpy(p + 16, vContracts[i].szType, std::strlen(vContracts[i].szType));
    // Exactly eight bytes are copied, so szExpiry must hold at least eight characters, as
    // "20260417" does.
    std::memcpy(p + 36, vContracts[i].szExpiry, 8);
    // The strike goes in as the raw double, in host byte order.
    std::memcpy(p + 48, &vContracts[i].dStrike, 8);
  }
  return vBlock;
}

// The block travels as field 167 of a 'B' record, which is the form these tests push as message 28
// under a LIST_ key.
std::vector<unsigned char> StrikeRecord(const std::vector<Contract>& vContracts) {
  plat::kvt::RecordBuilder record('B');
  record.Block(167, OptionBlock(vContracts));
  return record.Bytes();
}

// Top bit of the presence mask given to QuoteBytes; on its own it yields a quote whose mask is
// FD_LAST only, and adding 1u << 21 yields FD_LAST | FD_VOLUME.
constexpr std::uint32_t kLastOnly = 1u << 31;

}  // namespace

// Two ready messages arrive in one batch, yet exactly two start commands follow, so the second
// adds nothing.
TEST(DataManagerMessages, TheReadyMessageSendsTheStartCommandsOnce) {
  // Mark notes the fake library's call count so that CallsSince reports only the calls made after
  // it.
  const std::size_t nMark = Mark();
  ASSERT_TRUE(PushBatch({{0, 0, "", {}}, {0, 1, "", {}}}));
  EXPECT_EQ(CallsSince(nMark), (std::vector<std::string>{"SendRequest 0 101,59,MUXCOMMAND_DEFAULT,60,22",
                                                         "SendRequest 1 MUXCOMMAND_VM"}));
}

TEST(DataManagerMessages, QuotesInBothLayoutsReachTheSubscribersAndShortOrEmptyOnesNobody) {
  Client client;
  client->AdviseSymbol(u"IBM", 0);
  ASSERT_TRUE(Drain(*client.pDV));
  // A type 19 quote is cut to 128 bytes, and one copy is a byte shorter; a type 23 quote is cut to
  // 201 bytes. Only the 128-byte type 19 quote still delivers.
  std::vector<unsigned char> vGeneral = QuoteBytes('E', kLastOnly | 1u << 21);
  vGeneral.resize(128);
  std::vector<unsigned char> vShort = QuoteBytes('E', kLastOnly);
  vShort.resize(201);
  std::vector<unsigned char> vShortGeneral = vGeneral;
  vShortGeneral.resize(127);
  // Of these eight messages only the first two reach the subscriber. The rest are too short, have
  // an empty mask, name an unsubscribed symbol, carry an unhandled message number, or are a
  // status.
  ASSERT_TRUE(PushBatch({
      {23, 0, "IBM", QuoteBytes('E', kLastOnly)},
      {19, 0, "IBM", vGeneral},
      {23, 0, "IBM", vShort},
      {19, 0, "IBM", vShortGeneral},
      {23, 0, "IBM", QuoteBytes('E', 0)},  // nothing present
      {23, 0, "IBMX", QuoteBytes('E', kLastOnly)},
      {42, 0, "IBM", QuoteBytes('E', kLastOnly)},
      {29, 4, "IBM", std::vector<unsigned char>(315)},
  }));
  const auto vQuotes = client.sink.Quotes();
  ASSERT_EQ(vQuotes.size(), 2u);
  EXPECT_EQ(vQuotes[0].dwMask, static_cast<std::uint32_t>(FD_LAST));
  EXPECT_DOUBLE_EQ(vQuotes[0].dLast, 152.40);
  EXPECT_EQ(vQuotes[1].dwMask, static_cast<std::uint32_t>(FD_LAST | FD_VOLUME));
  EXPECT_EQ(vQuotes[1].nVolume, 300);
  EXPECT_EQ(client.sink.Count("EndData"), 1) << "one batch, one end";
  // Unsubscribing and draining leaves no subscription behind for later tests, which share the
  // environment in this process.
  client->UnadviseSymbol(u"IBM");
  ASSERT_TRUE(Drain(*client.pDV));
}

TEST(DataRecords, AQuoteRecordIsConvertedWithItsOwnPriceCode) {
  Client client;
  client->AdviseSymbol(u"MSFT", 0);
  ASSERT_TRUE(Drain(*client.pDV));
  plat::kvt::RecordBuilder record('G');
  // Field 36 starts with price code 3, so the 41510 in field 19 becomes 41.510. Field 99 adds
  // nothing to the mask, and the time passes through unchanged as epoch seconds.
  record.Text(13, "MSFT").Long(19, 41510).Chars(36, "\x03" "AB").Long(99, 7).Time(16, 1079654400 + 37800).Chars(1, "E");
  ASSERT_TRUE(PushBatch({{28, 0, "MSFT", record.Bytes()}}));
  const auto vQuotes = client.sink.Quotes();
  ASSERT_EQ(vQuotes.size(), 1u);
  EXPECT_EQ(vQuotes[0].dwMask, static_cast<std::uint32_t>(FD_LAST | FD_TIME));
  EXPECT_DOUBLE_EQ(vQuotes[0].dLast, 41.510);  // code 3: thousandths
  EXPECT_EQ(vQuotes[0].tTime, 1079654400 + 37800);
  client->UnadviseSymbol(u"MSFT");
  ASSERT_TRUE(Drain(*client.pDV));
}

// A record with an unhandled letter and a five-byte malformed 'B' record are each opened and
// closed exactly once and deliver nothing.
TEST(DataRecords, RecordsOfOtherLettersAndMalformedOnesAreOpenedAndClosedWithoutEffect) {
  Client client;
  plat::kvt::RecordBuilder other('Q');
  other.Text(13, "IBM").Long(19, 100);
  const std::size_t nMark = Mark();
  ASSERT_TRUE(PushBatch({{28, 0, "IBM", other.Bytes()}, {28, 0, "IBM", {'B', 1, 9, 0, 1}}}));
  EXPECT_EQ(CallsSince(nMark), (std::vector<std::string>{"OpenRecord", "CloseRecord", "OpenRecord", "CloseRecord"}));
  EXPECT_EQ(client.sink.Count("Data"), 0);
}

TEST(StrikeLists, ContractsAreDeliveredToTheAskerWhenTheListEnds) {
  Client asker, bystander;
  const std::size_t nMark = Mark();
  // With no strike range the request ends in "*"; a range adds bounds printed with six decimals.
  asker->GetOptionStrikes(u"IBM", 0, 0);
  asker->GetOptionStrikes(u"IBM", 80, 90);
  ASSERT_TRUE(Drain(*asker.pDV));
  EXPECT_EQ(CallsSince(nMark), (std::vector<std::string>{
                                   "SendRequest 3 LIST_IBM *",
                                   "SendRequest 3 LIST_IBM * (STRIKE>=80.000000 STRIKE<=90.000000)"}));
  // Both records are keyed "LIST_IBM *" and so gather into one list. The status message with 4 is
  // what delivers it, and only to the asker.
  ASSERT_TRUE(PushBatch({
      {28, 0, "LIST_IBM *", StrikeRecord({{"IBMAC", "IBM", "C", "20260417", 150}, {"IBMMC", "IBM", "P", "20260417", 150}})},
      {28, 0, "LIST_IBM *", StrikeRecord({{"IBMBC", "IBM", "C", "20260515", 155}})},
      {29, 0, "LIST_IBM *", StatusBytes("LIST_IBM *", 4)},
  }));
  const auto vLists = asker.sink.OptionLists();
  ASSERT_EQ(vLists.size(), 1u);
  ASSERT_EQ(vLists[0].size(), 3u);
  // The eight-digit expiry becomes epoch seconds on a whole-day boundary (1776384000 = 20560 ×
  // 86400), and the strike becomes a float.
  EXPECT_EQ(vLists[0][0], (tagOPTIONSYMBOL{u"IBMAC", u"IBM", 1776384000, 150.0f, 0}));
  // Type "P" sets nPut to 1; "C" leaves it 0.
  EXPECT_EQ(vLists[0][1].nPut, 1);
  EXPECT_EQ(vLists[0][2].strSymbol, u"IBMBC");
  EXPECT_EQ(bystander.sink.Count("OptionSymbols"), 0);
  EXPECT_EQ(asker.sink.Count("Data"), 0) << "a record without quote fields delivers no quote";
}

TEST(StrikeLists, AnEmptyListEndsTheRequestWithAnEmptyDelivery) {
  Client asker;
  asker->GetOptionStrikes(u"NOPE", 0, 0);
  ASSERT_TRUE(Drain(*asker.pDV));
  // A status with no records before it still answers, with an empty list.
  ASSERT_TRUE(PushBatch({{29, 0, "LIST_NOPE *", StatusBytes("LIST_NOPE *", 4)}}));
  const auto vLists = asker.sink.OptionLists();
  ASSERT_EQ(vLists.size(), 1u);
  EXPECT_TRUE(vLists[0].empty());
  // Answered once: a second end reaches nobody.
  ASSERT_TRUE(PushBatch({{29, 0, "LIST_NOPE *", StatusBytes("LIST_NOPE *", 10)}}));
  EXPECT_EQ(asker.sink.Count("OptionSymbols"), 1);
}

TEST(StrikeLists, TwoListsAnsweredAtTheSameTimeKeepTheirOwnContracts) {
  Client ibm, msq;
  ibm->GetOptionStrikes(u"IBM", 0, 0);
  msq->GetOptionStrikes(u"MSQ", 0, 0);
  ASSERT_TRUE(Drain(*msq.pDV));
  // The records are interleaved, but each contract goes to the list of its own key, and each list
  // is delivered at its own status.
  ASSERT_TRUE(PushBatch({
      {28, 0, "LIST_IBM *", StrikeRecord({{"IBMAC", "IBM", "C", "20260417", 150}})},
      {28, 0, "LIST_MSQ *", StrikeRecord({{"MSQAA", "MSQ", "C", "20260417", 400}, {"MSQMA", "MSQ", "P", "20260417", 400}})},
      {29, 0, "LIST_MSQ *", StatusBytes("LIST_MSQ *", 4)},
      {28, 0, "LIST_IBM *", StrikeRecord({{"IBMMC", "IBM", "P", "20260417", 150}})},
      {29, 0, "LIST_IBM *", StatusBytes("LIST_IBM *", 4)},
  }));
  const auto vIbm = ibm.sink.OptionLists();
  const auto vMsq = msq.sink.OptionLists();
  ASSERT_EQ(vIbm.size(), 1u);
  ASSERT_EQ(vMsq.size(), 1u);
  ASSERT_EQ(vIbm[0].size(), 2u);
  EXPECT_EQ(vIbm[0][0].strSymbol, u"IBMAC");
  EXPECT_EQ(vIbm[0][1].strSymbol, u"IBMMC");
  ASSERT_EQ(vMsq[0].size(), 2u);
  EXPECT_EQ(vMsq[0][0].strSeries, u"MSQ");
  EXPECT_EQ(vMsq[0][1].strSeries, u"MSQ");
}

TEST(StrikeLists, TheSeriesOfAnIndexKeepsItsMark) {
  Client client;
  client->RequestOptions(u"$SPX");
  ASSERT_TRUE(Drain(*client.pDV));
  // $SPX is first requested and quoted, so a strike list asked as SPX reports its series as
  // "$SPX".
  ASSERT_TRUE(PushBatch({{23, 0, "$SPX", QuoteBytes('A', kLastOnly)}}));
  client->GetOptionStrikes(u"SPX", 0, 0);
  ASSERT_TRUE(Drain(*client.pDV));
  ASSERT_TRUE(PushBatch({
      {28, 0, "LIST_SPX *", StrikeRecord({{"SPXAA", "SPX", "C", "20260619", 5200}})},
      {29, 0, "LIST_SPX *", StatusBytes("LIST_SPX *", 4)},
  }));
  const auto vLists = client.sink.OptionLists();
  ASSERT_EQ(vLists.size(), 1u);
  ASSERT_EQ(vLists[0].size(), 1u);
  EXPECT_EQ(vLists[0][0].strSeries, u"$SPX");
}

TEST(StrikeLists, FuturesOptionsAreCollectedFromQuotesThenAskedAgainForTheirSubscribers) {
  // A contract of next year, named by its last digit.
  const int nYear = CurrentUtcYear() + 1;
  // The contract name carries only nYear % 10, so the test keeps working as the years pass.
  const std::string strDigit = std::to_string(nYear % 10);
  // The month letter H becomes MAR in the request, followed by the full year.
  const std::string strSeries = "ES H" + strDigit;
  const std::string strRequest = "LIST_ES *FO (MAR" + std::to_string(nYear) + ")";
  const std::string strCall = strSeries + "C5200", strPut = strSeries + "P5212.5";
  Client asker, subscriber;
  subscriber->AdviseSymbol(plat::U16(strCall).c_str(), 0);
  ASSERT_TRUE(Drain(*subscriber.pDV));
  const std::size_t nMark = Mark();
  asker->GetOptionStrikes(plat::U16(strSeries).c_str(), 0, 0);
  ASSERT_TRUE(Drain(*asker.pDV));
  EXPECT_EQ(CallsSince(nMark), (std::vector<std::string>{"SendRequest 3 " + strRequest}));

  // Before the status arrives, quotes of the requested series are collected as list entries
  // instead of being delivered. The "ES M" contract belongs to another series and is left out.
  ASSERT_TRUE(PushBatch({
      {23, 0, strCall, QuoteBytes('I', kLastOnly)},
      {23, 0, strPut, QuoteBytes('I', kLastOnly)},
      {23, 0, "ES M" + strDigit + "C5200", QuoteBytes('I', kLastOnly)},  // another series: not collected
      {29, 0, strRequest, StatusBytes(strRequest, 4)},
  }));
  const auto vLists = asker.sink.OptionLists();
  ASSERT_EQ(vLists.size(), 1u);
  ASSERT_EQ(vLists[0].size(), 2u);
  // Expiry is the third Friday of the series' month. The strike is read from the text after C or P
  // in the symbol, so "P5212.5" gives 5212.5 with nPut 1.
  const std::int32_t tThirdFriday = ThirdFridayOf(nYear, 3);
  EXPECT_EQ(vLists[0][0], (tagOPTIONSYMBOL{plat::U16(strCall), u"ES", tThirdFriday, 5200.0f, 0}));
  EXPECT_EQ(vLists[0][1], (tagOPTIONSYMBOL{plat::U16(strPut), u"ES", tThirdFriday, 5212.5f, 1}));
  EXPECT_EQ(subscriber.sink.Count("Data"), 0) << "a collected quote was also delivered";
  // After the list is delivered, the request is sent once more so that the collected contracts'
  // subscribers get their quotes.
  EXPECT_EQ(CountCalls("SendRequest 3 " + strRequest, nMark), 2) << "the list is asked again once";

  // The answer to the second asking goes to the options' subscribers.
  ASSERT_TRUE(PushBatch({
      {23, 0, strCall, QuoteBytes('I', kLastOnly)},
      {29, 0, strRequest, StatusBytes(strRequest, 4)},
  }));
  // This second answer goes to the subscribers and sends no third request.
  EXPECT_EQ(subscriber.sink.Count("Data"), 1);
  EXPECT_EQ(asker.sink.Count("OptionSymbols"), 1);
  EXPECT_EQ(CountCalls("SendRequest 3 " + strRequest, nMark), 2);
  subscriber->UnadviseSymbol(plat::U16(strCall).c_str());
  ASSERT_TRUE(Drain(*subscriber.pDV));
}

TEST(StrikeLists, AFuturesSeriesWithoutAMonthSendsNothing) {
  Client asker;
  const std::size_t nMark = Mark();
  // The letter A names no month to the adapter, so no request is sent at all.
  asker->GetOptionStrikes(u"ES A7", 0, 0);
  ASSERT_TRUE(Drain(*asker.pDV));
  EXPECT_TRUE(CallsSince(nMark).empty());
}
