// History requests over the fake data library with open server connections: the windows asked and
// stepped back, the bars delivered newest first to the object that asked, the connection chosen for
// intraday bars, and requests whose window's answer was lost with its connection.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>
#include <sstream>
#include <thread>

#include "marketdata/adapter/BarMessages.h"
#include "marketdata/adapter/KorvaneDV.h"
#include "tests/marketdata/adapter/AdapterFixture.h"

using adaptertest::Client;
using adaptertest::RecordingSink;

namespace {

// Runs bar requests through Client objects over the fake library, then checks two things: the
// request lines the fake logs, and the bar lists the client's sink records. A test reads the
// fake's call log past a mark with WaitForRequest. It builds a reply laid out by DailyMessage or
// IntradayMessage, pushes the reply on a connection with FakePushMessage, and waits on the sink.
// The global environment opens the three connections once for the program. TearDown puts back
// every result and status a test may change, so the tests do not depend on their order. kDay is
// one day in seconds.
constexpr std::int32_t kDay = 86400;

// Before any test runs, the environment opens the two internet slots and the history slot at a
// local address. Each Open must return KVT_OK, or every later test's wait times out.
const auto* const g_pEnvironment = testing::AddGlobalTestEnvironment(new adaptertest::AdapterEnvironment(1, [] {
  auto& connection = CKorvaneConnection::Instance();
  for (auto eSlot : {CONN_INTERNET, CONN_INTERNET2, CONN_HISTORY}) {
    EXPECT_EQ(connection.Open(eSlot, "127.0.0.1:9", "trader", "secret"), KVT_OK);
  }
}));

// Every test leaves the fake as it found it: connected, once logged in, nothing refused.
class History : public testing::Test {
 protected:
  // Resets the three request ordinals to KVT_OK and the three connection types to connected with 1
  // as the last argument. That is the state every test expects to start from, whatever the
  // previous test refused or dropped.
  void TearDown() override {
    for (int nOrdinal : {KVT_ORD_REQUEST_DAILY_BARS, KVT_ORD_REQUEST_INTRADAY_BARS, KVT_ORD_CLASSIFY_SYMBOL}) {
      adaptertest::FakeSetResult(nOrdinal, KVT_OK);
    }
    for (int nType : {KVT_CONN_INTERNET, KVT_CONN_INTERNET2, KVT_CONN_HISTORY}) {
      adaptertest::FakeSetStatus(nType, KVT_STATUS_CONNECTED, 1);
    }
  }
  // Size of the fake's call log when the fixture is built, before the test body, so
  // CallsSince(m_nMark) sees only this test's calls. Tests that loop take a fresh mark per round
  // instead.
  std::size_t m_nMark = adaptertest::FakeCalls().size();
};

// A bar request the fake logged: its words after the call's name, as numbers where they are.
struct LoggedRequest {
  // Filled only for RequestIntradayBars lines, whose first word is the connection type; daily
  // lines leave it 0.
  int nType = 0;  // intraday: the connection's library type
  std::string strSymbol;
  std::int32_t tFrom = 0, tTo = 0;
  int nFlag = 0;  // minutes or the weekly flag
  // The request key; answers must carry it back, and the first test compares it with MakeBarKey of
  // the vendor id and 1.
  std::int32_t nKey = 0;
};

// Polls up to 6000 times, 10 ms apart (about a minute), for the nNth line since nFrom that names
// strCall. It returns nullopt on timeout, so callers ASSERT_TRUE before dereferencing.
std::optional<LoggedRequest> WaitForRequest(const std::string& strCall, std::size_t nFrom, int nNth = 1) {
  for (int nTry = 0; nTry < 6000; ++nTry) {
    int nSeen = 0;
    for (const auto& strLine : adaptertest::CallsSince(nFrom)) {
      // A prefix test: the added space keeps a longer call name from matching. Because of
      // short-circuiting, nSeen counts only matching lines, and earlier matches are skipped until
      // the nNth.
      if (strLine.rfind(strCall + " ", 0) != 0 || ++nSeen < nNth) continue;
      // The substring keeps the space after the name, which the first >> skips.
      std::istringstream in(strLine.substr(strCall.size()));
      LoggedRequest request;
      // Intraday lines carry the connection type before the symbol, so it is read first to keep
      // the later fields aligned.
      if (strCall == "RequestIntradayBars") in >> request.nType;
      in >> request.strSymbol >> request.tFrom >> request.tTo >> request.nFlag >> request.nKey;
      return request;
    }
    // Rescans the whole log each try, since lines may arrive from other threads between tries.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return std::nullopt;
}

// Daily bars one day apart ending the day before tEnd, oldest first, closes counting up from dFirst.
std::vector<tagBAR> DailyBars(std::int32_t tEnd, int nCount, double dFirst) {
  std::vector<tagBAR> vBars;
  for (int i = 0; i < nCount; ++i) {
    const double dClose = dFirst + i;
    vBars.push_back(tagBAR{tEnd - (nCount - i) * kDay, dClose, dClose + 1, dClose - 1, dClose, 100 + i});
  }
  return vBars;
}

// Lays out a daily reply: a 100-byte zeroed header with the bar count at 12, the complete flag at
// 72 and the key at 76. Then come 24-byte records, each a 4-byte time, four floats and a 4-byte
// volume. 40 bars make 100 + 960 = 1060 bytes.
std::vector<unsigned char> DailyMessage(const std::vector<tagBAR>& vBars, std::int32_t nKey, bool bComplete) {
  std::vector<unsigned char> vData(100 + 24 * vBars.size(), 0);
  // Copies raw bytes in the host's byte order into a buffer already sized for every offset
  // written.
  auto put = [&vData](std::size_t nAt, const void* p, std::size_t n) { std::memcpy(&vData[nAt], p, n); };
  const auto nCount = static_cast<std::int32_t>(vBars.size());
  const std::int32_t nComplete = bComplete ? 1 : 0;
  put(12, &nCount, 4);
  put(72, &nComplete, 4);
  put(76, &nKey, 4);
  for (std::size_t i = 0; i < vBars.size(); ++i) {
    // Prices narrow to float, in the order high, low, open, close. The small whole numbers the
    // tests use survive this exactly, so expected doubles compare equal.
    const float af[4] = {static_cast<float>(vBars[i].dHigh), static_cast<float>(vBars[i].dLow),
                         static_cast<float>(vBars[i].dOpen), static_cast<float>(vBars[i].dClose)};
    put(100 + 24 * i, &vBars[i].tTime, 4);
    put(104 + 24 * i, af, 16);
    put(120 + 24 * i, &vBars[i].nVolume, 4);
  }
  return vData;
}

// Lays out an intraday reply: a 328-byte header with the key at 304, the complete flag at 312 and
// the count at 316. Then come 56-byte records: time at +0, four doubles for open, high, low and
// close at +16 to +40, and volume at +48. The bytes between stay zero.
std::vector<unsigned char> IntradayMessage(const std::vector<tagBAR>& vBars, std::int32_t nKey, bool bComplete) {
  std::vector<unsigned char> vData(328 + 56 * vBars.size(), 0);
  auto put = [&vData](std::size_t nAt, const void* p, std::size_t n) { std::memcpy(&vData[nAt], p, n); };
  const auto nCount = static_cast<std::int32_t>(vBars.size());
  const std::int32_t nComplete = bComplete ? 1 : 0;
  put(304, &nKey, 4);
  put(312, &nComplete, 4);
  put(316, &nCount, 4);
  for (std::size_t i = 0; i < vBars.size(); ++i) {
    const std::size_t at = 328 + 56 * i;
    put(at, &vBars[i].tTime, 4);
    put(at + 16, &vBars[i].dOpen, 8);
    put(at + 24, &vBars[i].dHigh, 8);
    put(at + 32, &vBars[i].dLow, 8);
    put(at + 40, &vBars[i].dClose, 8);
    put(at + 48, &vBars[i].nVolume, 4);
  }
  return vData;
}

// Strictly greater checks both the order and that no time appears twice.
void ExpectNewestFirstWithoutRepeats(const std::vector<tagBAR>& vBars) {
  for (std::size_t i = 1; i < vBars.size(); ++i) EXPECT_GT(vBars[i - 1].tTime, vBars[i].tTime) << "at " << i;
}

}  // namespace

// 60 daily bars ask a window of 120 days, two per bar. The first answer holds only 40 bars, so the
// request steps back one window with the same key. The 20 newest of the second answer complete the
// count.
TEST_F(History, SixtyDailyBarsStepBackOnceAndArriveNewestFirst) {
  Client client;
  ASSERT_GT(client->RequestLastBars(u"IBM", RES_DAILY, 0, 60), 0);
  const auto first = WaitForRequest("RequestDailyBars", m_nMark);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->strSymbol, "IBM");
  EXPECT_EQ(first->tTo - first->tFrom, 120 * kDay) << "two days per bar wanted";
  EXPECT_EQ(first->nFlag, 0) << "daily, not weekly";
  EXPECT_EQ(first->nKey, korvane::MakeBarKey(client->GetVendorId(), 1));

  // 40 bars complete the first window: the 120 days before it are asked.
  ASSERT_EQ(adaptertest::FakePushMessage(KVT_CONN_HISTORY, 3, 0, "IBM", DailyMessage(DailyBars(first->tTo, 40, 200), first->nKey, true)), 0);
  const auto second = WaitForRequest("RequestDailyBars", m_nMark, 2);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->tTo, first->tFrom);
  EXPECT_EQ(second->tFrom, first->tFrom - 120 * kDay);
  EXPECT_EQ(second->nKey, first->nKey);
  // Until the count is reached, the partial 40 bars must stay with the request.
  EXPECT_EQ(client.sink.Count("LastBars"), 0) << "nothing before the count is reached";

  // The older window brings 40 more; the 20 newest of them complete the 60.
  ASSERT_EQ(adaptertest::FakePushMessage(KVT_CONN_HISTORY, 3, 0, "IBM", DailyMessage(DailyBars(first->tFrom, 40, 100), first->nKey, true)), 0);
  ASSERT_TRUE(client.sink.WaitFor("LastBars", 1));
  const auto vLists = client.sink.BarLists();
  ASSERT_EQ(vLists[0].size(), 60u);
  // Newest first: index 0 is close 239, index 39 the oldest of the first window (200), index 40
  // the newest of the older one (139), index 59 close 120.
  EXPECT_EQ(vLists[0][0], (tagBAR{first->tTo - kDay, 239, 240, 238, 239, 139})) << "the newest bar first";
  EXPECT_DOUBLE_EQ(vLists[0][39].dClose, 200);
  EXPECT_DOUBLE_EQ(vLists[0][40].dClose, 139) << "then the newest of the older window";
  EXPECT_DOUBLE_EQ(vLists[0][59].dClose, 120);
  ExpectNewestFirstWithoutRepeats(vLists[0]);
  // The sink must be called on the adapter's data thread, not on the thread the fake pushed from.
  EXPECT_EQ(client.sink.Events()[0].idThread, CKorvaneDV::DataThreadId());
}

// 10 weekly bars ask 140 days (14 per bar), with flag 1 where daily asks 0.
TEST_F(History, WeeklyBarsAskFourteenDaysPerBar) {
  Client client;
  ASSERT_GT(client->RequestLastBars(u"MSFT", RES_WEEKLY, 0, 10), 0);
  const auto first = WaitForRequest("RequestDailyBars", m_nMark);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->tTo - first->tFrom, 140 * kDay);
  EXPECT_EQ(first->nFlag, 1);
}

// Intraday bars of a time range over the connection the library picks; the second window ends where
// the first began, and a server that repeats the bar at that border still delivers it once.
TEST_F(History, AnIntradayRangeNeverDeliversABarTwice) {
  // Round 1 classifies the symbol as 1, which must use KVT_CONN_INTERNET; round 0 must use
  // KVT_CONN_INTERNET2. Each round takes its own mark because m_nMark predates both.
  for (const int nClassify : {1, 0}) {
    SCOPED_TRACE(nClassify);
    const std::size_t nMark = adaptertest::FakeCalls().size();
    adaptertest::FakeSetResult(KVT_ORD_CLASSIFY_SYMBOL, nClassify);
    Client client;
    const std::int32_t tTo = 1765792800;
    const std::int32_t tFrom = tTo - 5 * kDay;
    ASSERT_GT(client->RequestLastBars(u"IBM", RES_MINUTE, 30, tFrom, tTo), 0);
    const auto first = WaitForRequest("RequestIntradayBars", nMark);
    ASSERT_TRUE(first);
    const int nType = nClassify != 0 ? KVT_CONN_INTERNET : KVT_CONN_INTERNET2;
    EXPECT_EQ(first->nType, nType);
    // Of the 5-day range, the first request covers only the newest 3 days, ending at tTo.
    EXPECT_EQ(first->tFrom, tTo - 3 * kDay);
    EXPECT_EQ(first->tTo, tTo);
    EXPECT_EQ(first->nFlag, 30);

    std::vector<tagBAR> vRecent, vOlder;
    // vRecent holds half-day bars from tTo - 3 days up to but not including tTo: 6 bars. vOlder
    // runs from tFrom through first->tFrom inclusive: 5 bars, the last repeating vRecent's first
    // time.
    for (std::int32_t t = first->tFrom; t < tTo; t += kDay / 2) vRecent.push_back(tagBAR{t, 1, 2, 0.5, 1.5, 10});
    for (std::int32_t t = tFrom; t <= first->tFrom; t += kDay / 2) vOlder.push_back(tagBAR{t, 1, 2, 0.5, 1.5, 10});
    ASSERT_EQ(adaptertest::FakePushMessage(nType, 7, 0, "IBM", IntradayMessage(vRecent, first->nKey, true)), 0);
    const auto second = WaitForRequest("RequestIntradayBars", nMark, 2);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->tFrom, tFrom);
    EXPECT_EQ(second->tTo, first->tFrom);
    ASSERT_EQ(adaptertest::FakePushMessage(nType, 7, 0, "IBM", IntradayMessage(vOlder, first->nKey, true)), 0);

    // Two deliveries: the 6-bar first window right away, then the whole range of 6 + 5 - 1 = 10
    // bars, with the border bar kept once.
    ASSERT_TRUE(client.sink.WaitFor("LastBars", 2));
    const auto vLists = client.sink.BarLists();
    EXPECT_EQ(vLists[0].size(), vRecent.size()) << "the first window as soon as it arrived";
    ASSERT_EQ(vLists[1].size(), vRecent.size() + vOlder.size() - 1);
    EXPECT_EQ(vLists[1].front().tTime, vRecent.back().tTime);
    EXPECT_EQ(vLists[1].back().tTime, tFrom);
    ExpectNewestFirstWithoutRepeats(vLists[1]);
  }
}

// A window whose answer was lost with its login (the connection dropped and came back, or logged in
// again) is asked again on the new login; the bars that did arrive are not taken twice. While the
// connection is away the request waits. A window that cannot be asked again ends the request with
// the bars that arrived.
TEST_F(History, AWindowLostWithItsLoginIsAskedAgainOnTheNextOne) {
  // Each case leaves a window half answered and then changes the login. The first two must end
  // with all 60 bars; when asking again is refused, the request ends with the 10 that arrived.
  const struct {
    const char* what;
    int nStatusMeanwhile;  // 0: logged in again at once
    bool bRefused;
    std::size_t nDelivered;
  } cases[] = {
      {"connection away, then back", KVT_STATUS_WAIT_RETRY, false, 60},
      {"connection logged in again", 0, false, 60},
      {"asking again refused", 0, true, 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::size_t nMark = adaptertest::FakeCalls().size();
    Client client;
    ASSERT_GT(client->RequestLastBars(u"IBM", RES_DAILY, 0, 60), 0);
    const auto first = WaitForRequest("RequestDailyBars", nMark);
    ASSERT_TRUE(first);
    // 60 bars fit one 120-day window; only the newest 10 are sent first, marked not complete, so
    // the window stays open.
    const auto vAll = DailyBars(first->tTo, 60, 50);
    const std::vector<tagBAR> vNewest(vAll.end() - 10, vAll.end());
    ASSERT_EQ(adaptertest::FakePushMessage(KVT_CONN_HISTORY, 3, 0, "IBM", DailyMessage(vNewest, first->nKey, false)), 0);
    // Gives the data thread time to take the 10 bars before the login changes.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (c.nStatusMeanwhile != 0) {
      // Sets the connection away for 1.2 s, during which neither a delivery nor a second
      // RequestDailyBars may appear.
      ASSERT_EQ(adaptertest::FakeSetStatus(KVT_CONN_HISTORY, c.nStatusMeanwhile, 1), 0);
      std::this_thread::sleep_for(std::chrono::milliseconds(1200));
      EXPECT_EQ(client.sink.Count("LastBars"), 0) << "the request waits while the connection is away";
      const auto vCalls = adaptertest::CallsSince(nMark);
      EXPECT_EQ(std::count_if(vCalls.begin(), vCalls.end(), [](const std::string& strLine) { return strLine.rfind("RequestDailyBars ", 0) == 0; }), 1)
          << "nothing is asked while the connection is away";
    }
    // The refusal is set before the new login, so the window's second asking fails.
    if (c.bRefused) adaptertest::FakeSetResult(KVT_ORD_REQUEST_DAILY_BARS, KVT_ERR_NOT_CONNECTED);
    // Connected with 2 where TearDown uses 1: the adapter treats this as a new login and asks the
    // lost window again.
    ASSERT_EQ(adaptertest::FakeSetStatus(KVT_CONN_HISTORY, KVT_STATUS_CONNECTED, 2), 0);
    if (!c.bRefused) {
      const auto again = WaitForRequest("RequestDailyBars", nMark, 2);
      ASSERT_TRUE(again);
      EXPECT_EQ(again->tFrom, first->tFrom);
      EXPECT_EQ(again->tTo, first->tTo);
      EXPECT_EQ(again->nKey, first->nKey);
      // Sends all 60, including the 10 already taken; the delivery must still hold 60 without
      // repeats.
      ASSERT_EQ(adaptertest::FakePushMessage(KVT_CONN_HISTORY, 3, 0, "IBM", DailyMessage(vAll, again->nKey, true)), 0);
    }
    ASSERT_TRUE(client.sink.WaitFor("LastBars", 1));
    const auto vDelivered = client.sink.BarLists()[0];
    EXPECT_EQ(vDelivered.size(), c.nDelivered);
    EXPECT_EQ(vDelivered.front().tTime, vAll.back().tTime);
    ExpectNewestFirstWithoutRepeats(vDelivered);
    // Restores within the loop, since the next round uses the same fake and TearDown runs only
    // after the whole test.
    adaptertest::FakeSetResult(KVT_ORD_REQUEST_DAILY_BARS, KVT_OK);
    adaptertest::FakeSetStatus(KVT_CONN_HISTORY, KVT_STATUS_CONNECTED, 1);
    // The request is over: a late answer delivers nothing more.
    ASSERT_EQ(adaptertest::FakePushMessage(KVT_CONN_HISTORY, 3, 0, "IBM", DailyMessage(vAll, first->nKey, true)), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(client.sink.Count("LastBars"), 1);
  }
}

// A history service that is out, refuses, or never answers its login holds nothing else up: the
// request waits aside, the requests after it run at once (a quote subscription among them, in the
// program), and its window is asked once the connection is connected.
TEST_F(History, AFirstWindowWaitsAsideWhileItsConnectionIsNotConnected) {
  // The history connection is set to trying before the client asks, so the first window has no
  // connection to go to.
  ASSERT_EQ(adaptertest::FakeSetStatus(KVT_CONN_HISTORY, KVT_STATUS_TRY_CONNECT, 1), 0);
  Client client;
  ASSERT_GT(client->RequestLastBars(u"IBM", RES_DAILY, 0, 5), 0);
  // Each of three rounds queues a body after the bar request. The body must run within 300 ms
  // (waiting at most 3 s), showing the waiting request does not block the queue.
  for (int nRound = 0; nRound < 3; ++nRound) {
    auto pRan = std::make_shared<adaptertest::Signal>();
    ASSERT_GT(adaptertest::QueueBody(*client.pDV, [pRan](CKorvaneDV&) { pRan->Set(); }), 0);
    const auto tQueued = std::chrono::steady_clock::now();
    while (!pRan->IsSet() && std::chrono::steady_clock::now() - tQueued < std::chrono::seconds(3)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(pRan->IsSet()) << "a request queued after the bars waited for the history connection";
    EXPECT_LT(std::chrono::steady_clock::now() - tQueued, std::chrono::milliseconds(300));
  }
  const auto vCalls = adaptertest::CallsSince(m_nMark);
  EXPECT_EQ(std::count_if(vCalls.begin(), vCalls.end(), [](const std::string& strLine) { return strLine.rfind("RequestDailyBars ", 0) == 0; }), 0)
      << "a window asked of a connection not there";

  // Once connected, the waiting window is asked: 5 bars at two days each, a 10-day span.
  ASSERT_EQ(adaptertest::FakeSetStatus(KVT_CONN_HISTORY, KVT_STATUS_CONNECTED, 1), 0);
  const auto first = WaitForRequest("RequestDailyBars", m_nMark);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->tTo - first->tFrom, 5 * 2 * kDay);
  ASSERT_EQ(adaptertest::FakePushMessage(KVT_CONN_HISTORY, 3, 0, "IBM", DailyMessage(DailyBars(first->tTo, 5, 1), first->nKey, true)), 0);
  ASSERT_TRUE(client.sink.WaitFor("LastBars", 1));
  EXPECT_EQ(client.sink.BarLists()[0].size(), 5u);
}

TEST_F(History, AStepBackTheLibraryRefusesEndsTheRequest) {
  Client client;
  ASSERT_GT(client->RequestLastBars(u"IBM", RES_DAILY, 0, 60), 0);
  const auto first = WaitForRequest("RequestDailyBars", m_nMark);
  ASSERT_TRUE(first);
  // Refuses only the step back: the first window was already asked, and 25 of 60 bars then end the
  // request.
  adaptertest::FakeSetResult(KVT_ORD_REQUEST_DAILY_BARS, KVT_ERR_NOT_CONNECTED);
  ASSERT_EQ(adaptertest::FakePushMessage(KVT_CONN_HISTORY, 3, 0, "IBM", DailyMessage(DailyBars(first->tTo, 25, 50), first->nKey, true)), 0);
  ASSERT_TRUE(client.sink.WaitFor("LastBars", 1));
  EXPECT_EQ(client.sink.BarLists()[0].size(), 25u);
}

// gone asks first and is destroyed before either answer arrives. The distinct keys must route
// asking's answer to asking alone, and other, which never asked, gets nothing.
TEST_F(History, AnswersReachOnlyTheObjectThatAsked) {
  Client asking, other, gone;
  ASSERT_GT(gone->RequestLastBars(u"IBM", RES_DAILY, 0, 5), 0);
  const auto goneRequest = WaitForRequest("RequestDailyBars", m_nMark);
  ASSERT_TRUE(goneRequest);
  ASSERT_GT(asking->RequestLastBars(u"IBM", RES_DAILY, 0, 5), 0);
  const auto askingRequest = WaitForRequest("RequestDailyBars", m_nMark, 2);
  ASSERT_TRUE(askingRequest);
  EXPECT_NE(goneRequest->nKey, askingRequest->nKey);
  gone.Destroy();
  ASSERT_EQ(adaptertest::FakePushMessage(KVT_CONN_HISTORY, 3, 0, "IBM", DailyMessage(DailyBars(goneRequest->tTo, 5, 1), goneRequest->nKey, true)), 0);
  ASSERT_EQ(adaptertest::FakePushMessage(KVT_CONN_HISTORY, 3, 0, "IBM", DailyMessage(DailyBars(askingRequest->tTo, 5, 1), askingRequest->nKey, true)), 0);
  ASSERT_TRUE(asking.sink.WaitFor("LastBars", 1));
  EXPECT_EQ(asking.sink.BarLists()[0].size(), 5u);
  EXPECT_EQ(other.sink.Count("LastBars"), 0);
}

TEST_F(History, NothingIsAskedForAnUnknownResolutionOrNoBars) {
  Client client;
  // Resolution 5 and a count of 0 still return request numbers. Drain waits for both to run, and
  // then no call naming Bars may be in the log.
  EXPECT_GT(client->RequestLastBars(u"IBM", static_cast<enumResolution>(5), 0, 60), 0);
  EXPECT_GT(client->RequestLastBars(u"IBM", RES_DAILY, 0, 0), 0);
  ASSERT_TRUE(adaptertest::Drain(*client.pDV));
  for (const auto& strLine : adaptertest::CallsSince(m_nMark)) EXPECT_EQ(strLine.find("Bars"), std::string::npos) << strLine;
}
