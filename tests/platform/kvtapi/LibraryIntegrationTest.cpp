// The data library against a running data manager on loopback: connecting and logging in, status
// through a restart of the server, subscription replay, the answers to each request text, record
// walking, bars, and a message larger than the reader's buffer.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <set>

#include "DalmuxProcess.h"
#include "KvtClient.h"
#include "platform/kvtapi/wire/ByteCodec.h"
#include "platform/kvtapi/wire/MessageLayout.h"
#include "platform/threads/Wait.h"

using dalmux_test::DalmuxProcess;
using dalmux_test::HasType;
using dalmux_test::KvtClient;
using dalmux_test::KvtLibrary;
using dalmux_test::Message;
namespace kvt = plat::kvt;

namespace {

// Upper bound in milliseconds for every status wait and ReadUntil call in these tests.
constexpr int kWait = 10000;

// Starts a fresh data manager before each test; a failed start stops the test in SetUp, so no test
// body runs against a missing server.
class DataManagerFixture : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(server.Start()) << server.Output(); }

  // Opens a client of the given connection type and waits for it to reach the connected status.
  // Data manager connections go to the server's local host name, and every other type goes to the
  // bar address. It uses EXPECT rather than ASSERT because gtest's ASSERT macros only compile in
  // functions returning void, so a failed connect still hands back the client.
  std::unique_ptr<KvtClient> Connect(int type = KVT_CONN_DATA_MANAGER) {
    const auto& o = server.Options();
    auto client = std::make_unique<KvtClient>(type == KVT_CONN_DATA_MANAGER ? server.LocalHost() : server.BarAddress(),
                                              o.user, o.password, type);
    EXPECT_EQ(client->OpenResult(), KVT_OK);
    EXPECT_TRUE(client->WaitStatus(KVT_STATUS_CONNECTED, kWait));
    return client;
  }

  DalmuxProcess server;
};

// Builds a stop condition for ReadUntil that holds once any status message with this subtype and
// symbol has arrived. Both values are captured by copy, so the predicate stays valid after the
// caller's strings are gone.
auto UntilStatus(int subtype, const std::string& symbol) {
  return [subtype, symbol](const std::vector<Message>& all) {
    return std::any_of(all.begin(), all.end(), [&](const Message& m) {
      return m.type == kvt::kMsgStatus && m.subtype == subtype && m.symbol == symbol;
    });
  };
}

// Stop condition that holds once at least count messages of this type for this symbol have
// arrived. For example, a count of 2 waits for the snapshot and one later change.
auto UntilCount(int type, const std::string& symbol, std::size_t count) {
  return [type, symbol, count](const std::vector<Message>& all) {
    return static_cast<std::size_t>(std::count_if(all.begin(), all.end(), [&](const Message& m) {
             return m.type == type && m.symbol == symbol;
           })) >= count;
  };
}

// What a record holds, read only through the library's field cursor.
struct WalkedRecord {
  // Record letter read from the cursor after PrepareRecord; the walking test tells info records
  // from data records by it.
  char letter = 0;
  // Field ids in the order the cursor visited them, so tests can check which field comes first and
  // last.
  std::vector<std::uint16_t> ids;
  std::map<std::uint16_t, std::string> texts;
  std::map<std::uint16_t, std::vector<std::string>> lists;
  std::vector<std::vector<std::uint8_t>> blocks;
};

// Walks one record message through the library's cursor: open a record sized to the payload, load
// the bytes, prepare it, then step field by field. Only the symbol text, the two string-list
// fields and option blocks are copied out; other fields contribute only their id.
WalkedRecord Walk(const Message& m) {
  const auto& lib = KvtLibrary::Get();
  WalkedRecord out;
  KvtRecordHandle record = nullptr;
  EXPECT_EQ(lib.OpenRecord(static_cast<std::int32_t>(m.data.size()), &record), KVT_OK);
  EXPECT_EQ(lib.LoadRecord(record, m.data.data(), static_cast<std::int32_t>(m.data.size())), KVT_OK);
  EXPECT_EQ(lib.PrepareRecord(record, 1, 1), KVT_OK);
  out.letter = lib.FieldChar(record);
  int walked = 0;
  // FirstField and NextField return 0 while the cursor stands on a field. The counter stops the
  // walk after 201 fields, so a cursor that never ends cannot hang the test.
  for (int more = lib.FirstField(record); more == 0 && walked < 201; more = lib.NextField(record), ++walked) {
    const std::uint16_t id = lib.FieldId(record);
    out.ids.push_back(id);
    // Each field gets a buffer 100 bytes larger than its reported size.
    std::vector<char> buffer(static_cast<std::size_t>(lib.FieldSize(record)) + 100);
    const auto size = static_cast<std::int32_t>(buffer.size());
    if (id == kvt::field::kSymbol && lib.FieldText(record, buffer.data(), size)) out.texts[id] = buffer.data();
    if (id == kvt::field::kOptionRoots || id == kvt::field::kFuturesMonths) {
      // The list comes back as an array of C strings ended by a null pointer. A null array ends
      // the loop at once and leaves the list empty.
      for (char** item = lib.FieldStringList(record, buffer.data(), size); item && *item; ++item) out.lists[id].push_back(*item);
    }
    if (id == kvt::field::kOptionBlock) {
      auto* block = static_cast<std::uint8_t*>(lib.FieldBlock(record, buffer.data(), size));
      // Copies exactly FieldSize bytes starting at the returned block pointer.
      if (block) out.blocks.emplace_back(block, block + lib.FieldSize(record));
    }
  }
  // Every record opened by OpenRecord is closed here, whatever the walk found.
  lib.CloseRecord(record);
  return out;
}

}  // namespace

TEST_F(DataManagerFixture, ConnectsLogsInAndSignalsTheReadyMessage) {
  auto client = Connect();
  // The event is set while the ready message waits: the wait returns at once.
  EXPECT_EQ(plat::WaitForSingleObject(client->Event(), kWait), plat::WAIT_OBJECT_0);
  std::vector<Message> messages;
  client->Drain(messages);
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages[0].type, kvt::kMsgReady);
  EXPECT_EQ(messages[0].subtype, 0);
  // A fresh client has connected exactly once; the restart test later expects this counter to
  // reach 2.
  EXPECT_EQ(client->Info(KVT_INFO_CONNECTS), 1);
  EXPECT_EQ(client->Info(KVT_INFO_TYPE), KVT_CONN_DATA_MANAGER);
}

// Connects with a bad password directly instead of through Connect(), since Connect() expects the
// connected status.
TEST_F(DataManagerFixture, WrongPasswordIsRefusedAndRetried) {
  KvtClient client(server.LocalHost(), server.Options().user, "wrong", KVT_CONN_DATA_MANAGER);
  const auto messages = client.ReadUntil([](const std::vector<Message>& all) { return HasType(all, kvt::kMsgError); }, kWait);
  ASSERT_TRUE(HasType(messages, kvt::kMsgError));
  EXPECT_NE(messages.front().Text().find("login refused"), std::string::npos);
  EXPECT_NE(client.Status(), KVT_STATUS_CONNECTED);
  EXPECT_GE(client.Info(KVT_INFO_REFUSED), 1);
  EXPECT_EQ(client.Send("IBM", KVT_KIND_SUBSCRIPTION), KVT_ERR_NOT_CONNECTED);
  // The first occurrence of "wrong" must be the start of the phrase "wrong user name", or both
  // searches return npos. The password, which is also "wrong", therefore cannot show up on its own
  // before that phrase.
  EXPECT_EQ(server.Output().find("wrong"), server.Output().find("wrong user name"))
      << "the password given must never appear in the output";
}

TEST_F(DataManagerFixture, StatusFollowsTheServerAndSubscriptionsAreReplayed) {
  auto client = Connect();
  ASSERT_EQ(client->Send("IBM", KVT_KIND_SUBSCRIPTION), KVT_OK);
  auto first = client->ReadUntil(UntilCount(kvt::kMsgInternationalLong, "IBM", 1), kWait);
  ASSERT_TRUE(HasType(first, kvt::kMsgInternationalLong, "IBM"));

  // Stop returns the server's exit code; 0 means it ended normally on the signal.
  ASSERT_EQ(server.Stop(), 0) << "stops cleanly on SIGTERM";
  std::set<int> seen;
  // Polls for up to about two seconds until the client notices the server is gone. It then samples
  // the status 50 times over about half a second to collect every state it passes through.
  for (int i = 0; i < 200 && client->Status() == KVT_STATUS_CONNECTED; ++i) plat::Sleep(10);
  for (int i = 0; i < 50; ++i) {
    seen.insert(client->Status());
    plat::Sleep(10);
  }
  EXPECT_FALSE(seen.count(KVT_STATUS_CONNECTED));
  EXPECT_TRUE(seen.count(KVT_STATUS_WAIT_RETRY)) << "waits between attempts while the server is away";
  EXPECT_EQ(client->Send("MSFT", KVT_KIND_SUBSCRIPTION), KVT_ERR_NOT_CONNECTED);

  std::vector<Message> ignored;
  // Throws away what was queued before the restart, so only the answers after reconnecting are
  // examined.
  client->Drain(ignored);
  ASSERT_TRUE(server.Start()) << server.Output();
  ASSERT_TRUE(client->WaitStatus(KVT_STATUS_CONNECTED, kWait));
  EXPECT_EQ(client->Info(KVT_INFO_CONNECTS), 2);
  // Nobody subscribed again: the library sent the kept subscription on its own.
  const auto again = client->ReadUntil(UntilCount(kvt::kMsgInternationalLong, "IBM", 1), kWait);
  EXPECT_TRUE(HasType(again, kvt::kMsgReady));
  EXPECT_TRUE(HasType(again, kvt::kMsgInternationalLong, "IBM"));
}

TEST_F(DataManagerFixture, CancelledSubscriptionsStopAndAreNotReplayed) {
  auto client = Connect();
  ASSERT_EQ(client->Send("IBM", KVT_KIND_SUBSCRIPTION), KVT_OK);
  const auto ticks = client->ReadUntil(UntilCount(kvt::kMsgGeneralLong, "IBM", 2), kWait);
  ASSERT_TRUE(HasType(ticks, kvt::kMsgGeneralLong, "IBM")) << "changes follow the snapshot";
  ASSERT_EQ(KvtLibrary::Get().CancelRequest(client->Handle(), "IBM"), KVT_OK);
  EXPECT_EQ(client->Info(KVT_INFO_SUBSCRIPTIONS), 0);
  // Messages already sent before the cancel may still arrive; this first read discards them. Only
  // the following 400 ms must be free of changes.
  client->ReadFor(200);  // what was on its way
  const auto after = client->ReadFor(400);
  EXPECT_FALSE(HasType(after, kvt::kMsgGeneralLong, "IBM"));
}

TEST_F(DataManagerFixture, EachRequestTextIsAnsweredWithItsMessageTypes) {
  auto client = Connect();
  // Clears the ready message and anything else left over from connecting.
  client->ReadFor(100);
  struct Case {
    int kind;
    std::string text;
    std::vector<std::pair<int, int>> expected;  // message type, subtype (-1: any), in order
  } cases[] = {
      {KVT_KIND_COMMAND, "101,59,MUXCOMMAND_DEFAULT,60,22", {}},
      {KVT_KIND_SUBSCRIPTION, "MUXCOMMAND_VM", {}},
      {KVT_KIND_LIST, "IBM", {{kvt::kMsgInternationalLong, -1}, {kvt::kMsgStatus, kvt::kStatusCategoryEnd}}},
      {KVT_KIND_LIST, "XYZ", {{kvt::kMsgStatus, kvt::kStatusCategoryError}, {kvt::kMsgStatus, kvt::kStatusCategoryEnd}}},
      {KVT_KIND_LIST, "MUXCOMMAND_OPT(IBM)", {{kvt::kMsgRecord, -1}}},
      {KVT_KIND_LIST, "101,59,MUXCOMMAND_OPT,13,ES *FO,7,9", {{kvt::kMsgRecord, -1}}},
      // One record of contracts per expiration month (four for MSFT), then the end of the list.
      {KVT_KIND_LIST, "LIST_MSFT *", {{kvt::kMsgRecord, -1}, {kvt::kMsgRecord, -1}, {kvt::kMsgRecord, -1}, {kvt::kMsgRecord, -1},
                                      {kvt::kMsgStatus, kvt::kStatusListEnd}}},
      {KVT_KIND_LIST, "LIST_IBM", {{kvt::kMsgInternationalLong, -1}, {kvt::kMsgStatus, kvt::kStatusListEnd}}},
      {KVT_KIND_LIST, "LIST_IBM * (STRIKE>=low STRIKE<=high)", {{kvt::kMsgError, -1}}},
      {KVT_KIND_COMMAND, "MUXCOMMAND_BOGUS", {{kvt::kMsgError, -1}}},
      {KVT_KIND_SUBSCRIPTION, "NOSUCH", {{kvt::kMsgError, -1}}},
  };
  for (const auto& c : cases) {
    // Drains leftovers from the previous case so they are not counted against this one.
    client->ReadFor(60);
    ASSERT_EQ(client->Send(c.text, c.kind), KVT_OK) << c.text;
    // Follow with a marker list whose end tells that everything before it has arrived.
    ASSERT_EQ(client->Send("LIST_$SPX", KVT_KIND_LIST), KVT_OK);
    auto messages = client->ReadUntil(UntilStatus(kvt::kStatusListEnd, "LIST_$SPX"), kWait);
    std::vector<std::pair<int, int>> got;
    for (const auto& m : messages) {
      // Drops the marker's own messages (both the list name and its member $SPX) and all change
      // messages. What remains is compared in order with the expected type and subtype pairs.
      if (m.symbol == "LIST_$SPX" || m.symbol == "$SPX" || m.type == kvt::kMsgGeneralLong) continue;
      got.emplace_back(m.type, m.subtype);
    }
    // An empty expected list means the request must produce no messages at all before the marker's
    // end.
    ASSERT_EQ(got.size(), c.expected.size()) << c.text;
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].first, c.expected[i].first) << c.text << " #" << i;
      if (c.expected[i].second >= 0) {
        EXPECT_EQ(got[i].second, c.expected[i].second) << c.text << " #" << i;
      }
    }
  }
}

TEST_F(DataManagerFixture, UnknownSymbolCategoryAnswerCarriesTheErrorMark) {
  auto client = Connect();
  ASSERT_EQ(client->Send("XYZ", KVT_KIND_LIST), KVT_OK);
  // Reads until the category end for XYZ arrives; the error status comes before it.
  const auto messages = client->ReadUntil(UntilStatus(kvt::kStatusCategoryEnd, "XYZ"), kWait);
  std::vector<std::string> texts;
  for (const auto& m : messages) {
    if (m.type == kvt::kMsgStatus) {
      // The size check keeps the 32-bit read at the fixed offset inside the payload. The value
      // read there must equal the subtype reported alongside the message.
      ASSERT_GE(m.data.size(), kvt::kStatusSize);
      EXPECT_EQ(kvt::LoadI32(&m.data[312]), m.subtype);
      texts.push_back(m.Text());
    }
  }
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].substr(0, 4), "XYZ{");  // the symbol, then the error mark
  EXPECT_EQ(texts[1], "XYZ");
}

TEST_F(DataManagerFixture, SeriesAndStrikeRecordsWalkFieldByField) {
  auto client = Connect();
  // All five requests go out together, and the last one, LIST_IBM *, is read to its list end. This
  // assumes the answers to the earlier requests arrive before that end.
  ASSERT_EQ(client->Send("MUXCOMMAND_OPT(IBM)", KVT_KIND_LIST), KVT_OK);
  ASSERT_EQ(client->Send("MUXCOMMAND_OPT(SPX)", KVT_KIND_LIST), KVT_OK);
  ASSERT_EQ(client->Send("101,59,MUXCOMMAND_OPT,13,ES *FO,7,9", KVT_KIND_LIST), KVT_OK);
  ASSERT_EQ(client->Send("LIST_IBM * (STRIKE>=140.000000 STRIKE<=160.000000)", KVT_KIND_LIST), KVT_OK);
  ASSERT_EQ(client->Send("LIST_IBM *", KVT_KIND_LIST), KVT_OK);
  auto messages = client->ReadUntil(UntilStatus(kvt::kStatusListEnd, "LIST_IBM *"), kWait);

  std::map<std::string, WalkedRecord> series;
  std::map<std::string, std::vector<kvt::OptionContract>> strikes;
  for (const auto& m : messages) {
    if (m.type != kvt::kMsgRecord) continue;
    // Info records hold series descriptions keyed by their symbol text. Data records hold option
    // blocks, which are decoded and collected under the message symbol that requested them.
    const WalkedRecord r = Walk(m);
    if (r.letter == kvt::kRecordInfo) {
      EXPECT_EQ(r.ids.front(), kvt::field::kSymbol) << "the route text comes first";
      EXPECT_EQ(r.ids.back(), kvt::field::kEnd) << "field 0 ends the series";
      series[r.texts.at(kvt::field::kSymbol)] = r;
    } else {
      ASSERT_EQ(r.letter, kvt::kRecordData);
      for (const auto& block : r.blocks) {
        std::vector<kvt::OptionContract> contracts;
        ASSERT_TRUE(kvt::DecodeOptionBlock(block, contracts));
        strikes[m.symbol].insert(strikes[m.symbol].end(), contracts.begin(), contracts.end());
      }
    }
  }
  const auto& ibmRoots = series.at("MUXCOMMAND_OPT(IBM)").lists.at(kvt::field::kOptionRoots);
  ASSERT_EQ(ibmRoots.size(), 2u);
  EXPECT_EQ(ibmRoots[0].substr(0, 7), "IBM EL ");
  EXPECT_EQ(series.at("MUXCOMMAND_OPT(SPX)").lists.at(kvt::field::kOptionRoots).at(0).substr(0, 4), "SPX ");
  const auto& months = series.at("ES *FO").lists.at(kvt::field::kFuturesMonths);
  ASSERT_EQ(months.size(), 4u);
  // Each month name must be 7 characters with a digit at index 3.
  for (const auto& month : months) EXPECT_TRUE(month.size() == 7 && std::isdigit(static_cast<unsigned char>(month[3]))) << month;

  // The whole series IBM: 6 months of at least the 17 first strikes (more once the price has moved
  // past them), a call and a put each (the root IB of the long-dated months is a series of its own).
  const auto& all = strikes.at("LIST_IBM *");
  // 6 months times 17 strikes times a call and a put gives at least 204 contracts. An even count
  // means calls and puts come in pairs.
  EXPECT_GE(all.size(), 6u * 17 * 2);
  EXPECT_EQ(all.size() % 2, 0u);
  std::set<std::string> symbols;
  for (const auto& c : all) {
    symbols.insert(c.symbol);
    EXPECT_LE(c.symbol.size(), 7u);
    EXPECT_EQ(c.series, "IBM");
    EXPECT_GT(c.expiry, 20000000);
  }
  // The set keeps one copy of each symbol, so equal sizes mean no symbol repeats.
  EXPECT_EQ(symbols.size(), all.size()) << "option symbols are unique";
  const auto& ranged = strikes.at("LIST_IBM * (STRIKE>=140.000000 STRIKE<=160.000000)");
  ASSERT_FALSE(ranged.empty());
  for (const auto& c : ranged) {
    EXPECT_GE(c.strike, 140.0);
    EXPECT_LE(c.strike, 160.0);
  }
}

TEST_F(DataManagerFixture, QuotesAreConsistentAndConvertByTheirPriceCode) {
  auto client = Connect();
  ASSERT_EQ(client->Send("101,59,MUXCOMMAND_OPT,13,ES *FO,7,9", KVT_KIND_LIST), KVT_OK);
  // Waits for the series record only, then takes the first entry of its month list as the nearest
  // month.
  auto messages = client->ReadUntil([](const std::vector<Message>& all) { return HasType(all, kvt::kMsgRecord); }, kWait);
  std::string firstMonth;  // the nearest contract month, as the series answer names it
  for (const auto& m : messages) {
    // Later records overwrite earlier ones, so the month comes from the last record read.
    if (m.type == kvt::kMsgRecord) firstMonth = Walk(m).lists[kvt::field::kFuturesMonths].at(0);
  }
  ASSERT_EQ(firstMonth.size(), 7u);
  const std::string request = "LIST_ES *FO (" + firstMonth + ")";
  ASSERT_EQ(client->Send(request, KVT_KIND_LIST), KVT_OK);
  messages = client->ReadUntil(UntilStatus(kvt::kStatusListEnd, request), kWait);
  int options = 0;
  for (const auto& m : messages) {
    if (m.type != kvt::kMsgInternationalLong) continue;
    // Each option quote is converted with its own price code, not a fixed one. Bid may not exceed
    // ask after conversion.
    const auto q = kvt::DecodeLong(m.data);
    EXPECT_EQ(q.category, 'I') << m.symbol;
    ASSERT_GE(m.symbol.size(), 7u);
    EXPECT_EQ(m.symbol.substr(0, 3), "ES ");
    EXPECT_TRUE(m.symbol[5] == 'C' || m.symbol[5] == 'P') << m.symbol;
    const double bid = KvtLibrary::Get().PriceToDouble(q.bid, q.priceCode);
    const double ask = KvtLibrary::Get().PriceToDouble(q.ask, q.priceCode);
    EXPECT_LE(bid, ask) << m.symbol;
    EXPECT_GE(bid, 0.0);
    ++options;
  }
  EXPECT_GE(options, 17 * 2) << "the first strikes, and more once the price has moved past them";
  EXPECT_EQ(options % 2, 0);

  ASSERT_EQ(client->Send("IBM", KVT_KIND_LIST), KVT_OK);
  messages = client->ReadUntil(UntilStatus(kvt::kStatusCategoryEnd, "IBM"), kWait);
  for (const auto& m : messages) {
    if (m.type != kvt::kMsgInternationalLong || m.symbol != "IBM") continue;
    const auto q = kvt::DecodeLong(m.data);
    EXPECT_EQ(q.category, 'E');
    // The IBM quote must use price code 2; the bars test relies on this when it converts the last
    // price with a fixed code of 2.
    EXPECT_EQ(q.priceCode, 2);
    EXPECT_EQ(q.flags & kvt::quote::kBitsTime, kvt::quote::kBitsTime);
    EXPECT_NEAR(KvtLibrary::Get().PriceToDouble(q.last, q.priceCode), 152.40, 20.0);
    EXPECT_EQ(q.ask - q.bid, 2) << "a cent either side of the last price";
  }
}

TEST_F(DataManagerFixture, TooSmallABufferAnswersTheSizeAndKeepsTheMessage) {
  auto client = Connect();
  // Leftover messages are cleared so the first queued message is the list's quote.
  client->ReadFor(100);
  ASSERT_EQ(client->Send("LIST_IBM", KVT_KIND_LIST), KVT_OK);
  ASSERT_EQ(plat::WaitForSingleObject(client->Event(), kWait), plat::WAIT_OBJECT_0);
  // Gives the rest of the list's answer time to arrive, because the later reads take messages
  // without waiting.
  plat::Sleep(100);
  const auto& lib = KvtLibrary::Get();
  std::int32_t type = -1, subtype = -1;
  char symbol[256];
  std::vector<std::uint8_t> small(10);
  std::int32_t size = static_cast<std::int32_t>(small.size());
  // With a 10-byte buffer the read fails and writes the needed size back into size. The type stays
  // at -1, showing nothing was taken from the queue.
  ASSERT_EQ(lib.ReadMessage(client->Handle(), &type, &subtype, symbol, sizeof symbol, small.data(), &size), KVT_ERR_BUFFER);
  EXPECT_EQ(size, static_cast<std::int32_t>(kvt::kLongMessageSize));
  EXPECT_EQ(type, -1) << "nothing is taken";
  EXPECT_EQ(plat::WaitForSingleObject(client->Event(), 0), plat::WAIT_OBJECT_0) << "the event stays set while it waits";
  // The second read uses a buffer of exactly the size reported, so the same message now fits.
  std::vector<std::uint8_t> big(static_cast<std::size_t>(size));
  ASSERT_EQ(lib.ReadMessage(client->Handle(), &type, &subtype, symbol, sizeof symbol, big.data(), &size), KVT_OK);
  EXPECT_EQ(type, kvt::kMsgInternationalLong);
  EXPECT_STREQ(symbol, "IBM");
  // A short symbol buffer cuts the symbol but keeps it terminated.
  std::int32_t statusSize = 400;
  std::vector<std::uint8_t> data(400);
  char shortSymbol[4];
  // A 4-byte symbol buffer holds 3 characters plus the terminator, so "LIST_IBM" comes back as
  // "LIS".
  ASSERT_EQ(lib.ReadMessage(client->Handle(), &type, &subtype, shortSymbol, sizeof shortSymbol, data.data(), &statusSize), KVT_OK);
  EXPECT_EQ(type, kvt::kMsgStatus);
  EXPECT_STREQ(shortSymbol, "LIS");
  // The quote and the status were the only two messages, so the queue is now empty.
  EXPECT_EQ(lib.ReadMessage(client->Handle(), &type, &subtype, symbol, sizeof symbol, data.data(), &statusSize), KVT_ERR_NO_MESSAGE);
}

TEST_F(DataManagerFixture, BarsComeOverTheirOwnConnectionsAndEndAtTheLivePrice) {
  auto quotes = Connect();
  // Three separate connections: quotes on the data manager, minute bars on the internet type,
  // daily bars on the history type.
  auto intraday = Connect(KVT_CONN_INTERNET);
  auto history = Connect(KVT_CONN_HISTORY);
  const auto& lib = KvtLibrary::Get();
  const std::int32_t now = static_cast<std::int32_t>(std::time(nullptr));
  const std::int32_t later = now + 2 * 86400;  // past the newest bar whatever the local offset
  // Packs 3 into the upper 16 bits and 9 into the lower, giving 196617. Each request gets its own
  // key (key through key + 3), and decoded answers are matched back to their request by the key
  // they carry.
  const std::int32_t key = (3 << 16) | 9;
  ASSERT_EQ(lib.RequestIntradayBars(intraday->Handle(), "IBM", now - 3 * 86400, later, 5, 0, key), KVT_OK);
  ASSERT_EQ(lib.RequestDailyBars(history->Handle(), "IBM", now - 120 * 86400, later, 0, 0, 1, key + 1), KVT_OK);
  // Same window as the daily request but with the fifth argument set to 1. The checks below treat
  // the answer under key + 2 as weekly bars.
  ASSERT_EQ(lib.RequestDailyBars(history->Handle(), "IBM", now - 140 * 86400, later, 1, 0, 1, key + 2), KVT_OK);
  ASSERT_EQ(lib.RequestDailyBars(history->Handle(), "NOSUCH", now - 140 * 86400, later, 1, 0, 1, key + 3), KVT_OK);
  EXPECT_EQ(lib.RequestDailyBars(intraday->Handle(), "IBM", 0, now, 0, 0, 1, key), KVT_ERR_ARGUMENT)
      << "daily bars only go to the history connection";

  const auto minuteMessages = intraday->ReadUntil(UntilCount(kvt::kMsgIntradayBars, "IBM", 1), kWait);
  const auto dayMessages = history->ReadUntil(
      [](const std::vector<Message>& all) { return std::count_if(all.begin(), all.end(), [](const Message& m) { return m.type == kvt::kMsgDailyBars; }) >= 3; },
      kWait);
  ASSERT_EQ(quotes->Send("IBM", KVT_KIND_LIST), KVT_OK);
  const auto quoteMessages = quotes->ReadUntil(UntilStatus(kvt::kStatusCategoryEnd, "IBM"), kWait);
  double last = 0;
  for (const auto& m : quoteMessages) {
    // Uses price code 2, the code the quotes test requires for IBM.
    if (m.type == kvt::kMsgInternationalLong) last = lib.PriceToDouble(kvt::DecodeLong(m.data).last, 2);
  }
  ASSERT_GT(last, 0);

  std::vector<kvt::BarValues> bars;
  std::int32_t gotKey = 0;
  bool complete = false;
  const auto minute = std::find_if(minuteMessages.begin(), minuteMessages.end(), [](const Message& m) { return m.type == kvt::kMsgIntradayBars; });
  ASSERT_NE(minute, minuteMessages.end());
  ASSERT_TRUE(kvt::DecodeIntradayBars(minute->data, bars, gotKey, complete));
  EXPECT_EQ(gotKey, key);
  EXPECT_TRUE(complete);
  // Three days of five-minute bars is 3 × 288 = 864. The test allows 300 fewer, so more than 564
  // must come back.
  ASSERT_GT(bars.size(), 3u * 288 - 300);
  for (std::size_t i = 1; i < bars.size(); ++i) {
    EXPECT_EQ(bars[i].time - bars[i - 1].time, 300) << "five-minute bars, oldest first, no gaps";
    EXPECT_LE(bars[i].low, std::min(bars[i].open, bars[i].close));
    EXPECT_GE(bars[i].high, std::max(bars[i].open, bars[i].close));
  }
  // Allowed distance is 2% of the live price; for example, a last price of 150 allows closes from
  // 147 to 153.
  EXPECT_NEAR(bars.back().close, last, last * 0.02) << "the newest bar closes near the live price";

  std::map<std::int32_t, std::vector<kvt::BarValues>> byKey;
  for (const auto& m : dayMessages) {
    // The same bars vector is reused for each message; byKey stores a copy of it under the key the
    // message carried.
    ASSERT_TRUE(kvt::DecodeDailyBars(m.data, bars, gotKey, complete));
    EXPECT_TRUE(complete);
    byKey[gotKey] = bars;
  }
  const auto& daily = byKey.at(key + 1);
  // A 120-day window must give at least 119 daily bars spaced exactly 86400 seconds apart, so no
  // day is skipped.
  ASSERT_GE(daily.size(), 119u);
  for (std::size_t i = 1; i < daily.size(); ++i) EXPECT_EQ(daily[i].time - daily[i - 1].time, 86400);
  EXPECT_NEAR(daily.back().close, last, last * 0.02);
  const auto& weekly = byKey.at(key + 2);
  // A 140-day window is 20 weeks; at least 19 weekly bars must come back.
  ASSERT_GE(weekly.size(), 19u);
  for (const auto& week : weekly) {
    // Day 0 of Unix time is a Thursday, number 4 when Sunday is 0. So (days % 7 + 4) % 7 gives the
    // weekday, and the added 7 keeps a negative remainder from going below zero. For example, day
    // 4 gives (4 + 7 + 4) % 7 = 1, a Monday.
    EXPECT_EQ(((week.time / 86400) % 7 + 7 + 4) % 7, 1) << "weeks start on Monday";
  }
  // Compared as floats, the newest week must close at the same price as the newest day.
  EXPECT_FLOAT_EQ(static_cast<float>(weekly.back().close), static_cast<float>(daily.back().close));
  // The request for an unknown symbol still gets an answer, decoded as complete, with no bars.
  EXPECT_TRUE(byKey.at(key + 3).empty()) << "an unknown symbol has no bars but still completes";
}
