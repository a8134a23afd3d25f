// The data manager as another local user (nobody) meets it while this user (root) works with it: what
// that user sends never reaches a login, and what that user floods the ports with never keeps this
// user's own connections out, through the real data manager, data library and lookup client.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "DalmuxProcess.h"
#include "KvtClient.h"
#include "RawClient.h"
#include "marketdata/lookup/HttpRequestEngine.h"
#include "platform/kvtapi/wire/Endpoints.h"
#include "platform/kvtapi/wire/Frame.h"
#include "platform/kvtapi/wire/Payloads.h"
#include "tests/support/ForeignUser.h"
#include "tests/support/LoopbackPort.h"
#include "tests/support/TemporaryRuntimeScope.h"

using dalmux_test::DalmuxOptions;
using dalmux_test::DalmuxProcess;
using dalmux_test::KvtClient;
using dalmux_test::RawClient;
namespace kvt = plat::kvt;

namespace {

using Clock = std::chrono::steady_clock;

std::size_t Occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

std::string LoginBytes(const DalmuxOptions& options, const std::string& password) {
  std::vector<std::uint8_t> bytes;
  kvt::AppendFrame(bytes, kvt::FrameType::Hello,
                   kvt::Encode(kvt::HelloPayload{static_cast<std::uint8_t>(kvt::kConnHistory), options.user, password}));
  return {bytes.begin(), bytes.end()};
}

}  // namespace

// Another user binds sockets beside the data manager's lookup listener (both with SO_REUSEADDR, none
// of them listening) while it does not run; once it runs, each of them connects from the lookup
// listener's own address to the bar service, sends a login and closes at once. A closed far end is
// no socket of anyone the data manager could know: every such connection is closed unread, so no
// guess at the password is ever checked and the log stays quiet.
TEST(DalmuxAnotherUser, ConnectionsClosedBesideItsOwnListenerAreClosedUnread) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to connect as the user nobody";
  TemporaryRuntimeScope runtime;
  constexpr int kGuesses = 40;
  const int barPort = FreeLoopbackPort(), lookupPort = FreeLoopbackPort();
  ASSERT_TRUE(barPort != 0 && lookupPort != 0 && barPort != lookupPort);
  const std::string bars = "127.0.0.1:" + std::to_string(barPort);
  const std::string lookup = "127.0.0.1:" + std::to_string(lookupPort);
  DalmuxOptions options;
  options.extraArguments = {"--bars", bars, "--lookup", lookup};
  foreignuser::ForeignBoundClients guesses(lookup, kGuesses, bars, LoginBytes(options, "guess-" + options.password));
  ASSERT_TRUE(guesses.Ready());

  DalmuxProcess server(options);
  ASSERT_TRUE(server.Start()) << server.Output();
  ASSERT_EQ(server.LookupPort(), lookupPort) << "the data manager listens beside the other user's sockets";
  const auto [made, sent] = guesses.Go();
  EXPECT_EQ(made, kGuesses) << "connections the other user made";
  EXPECT_GT(sent, 0);
  // The bar service takes connections in order: once a login of this user made after them is
  // answered, every one of them has been taken, and is closed or would have been read by now.
  auto own = RawClient::Tcp(server.BarPort());
  own.LogIn(options, kvt::kConnHistory);
  const auto answer = own.FirstFrame(10000);
  ASSERT_TRUE(answer && answer->type == kvt::FrameType::Welcome);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(Occurrences(server.Output(), "refused a login"), 0u) << server.Output();
  dalmux_test::ExpectStillServing(server);
}

namespace {

// The lookup client's answer to one request.
class LookupSink final : public IHttpRequestSink {
 public:
  void OnRequestDone(int, const char* pBuffer, std::size_t nBytes, std::uint64_t, const tagREQUESTEND& end) override {
    std::lock_guard lock(mutex_);
    page_.assign(pBuffer, nBytes);
    status_ = end.nHttpStatus;
    done_ = true;
    changed_.notify_all();
  }
  // Whether a page of the market's names came within the time given.
  bool WaitPage(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, limit, [&] { return done_; });
    return done_ && status_ == 200 && page_.find("International Business Machines") != std::string::npos;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string page_;
  long status_ = 0;
  bool done_ = false;
};

struct Times {
  std::vector<double> ms;
  int failed = 0;
  void Add(bool ok, Clock::time_point start) {
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    failed += ok ? 0 : 1;
  }
  double Median() const {
    std::vector<double> sorted = ms;
    std::sort(sorted.begin(), sorted.end());
    return sorted.empty() ? 0.0 : sorted[sorted.size() / 2];
  }
  std::string Text() const {
    std::vector<double> sorted = ms;
    std::sort(sorted.begin(), sorted.end());
    if (sorted.empty()) return "none";
    return "median " + std::to_string(sorted[sorted.size() / 2]) + " ms, slowest " + std::to_string(sorted.back()) +
           " ms, failed " + std::to_string(failed) + " of " + std::to_string(sorted.size());
  }
};

// Opens a library connection and waits until it is logged in; true only when no attempt was given
// up on on the way (a refused or failed attempt waits before the next).
bool ConnectsAtOnce(const std::string& host, const DalmuxOptions& options, int type, std::chrono::milliseconds limit) {
  KvtClient client(host, options.user, options.password, type);
  if (client.OpenResult() != KVT_OK) return false;
  const auto until = Clock::now() + limit;
  for (;;) {
    const int status = client.Status();
    if (status == KVT_STATUS_CONNECTED) return true;
    if (status == KVT_STATUS_WAIT_RETRY || Clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
}

// Six processes of another user flooding the bar and lookup ports in one way, until it goes.
class Flood {
 public:
  Flood(const DalmuxProcess& server, foreignuser::ForeignFlood::Way way) {
    const std::vector<std::string> targets{server.BarAddress(), "127.0.0.1:" + std::to_string(server.LookupPort())};
    for (int i = 0; i < 6; ++i) processes_.push_back(std::make_unique<foreignuser::ForeignFlood>(targets, way));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the flood at full strength
  }
  bool Ready() const {
    return std::all_of(processes_.begin(), processes_.end(), [](const auto& p) { return p->Ready(); });
  }
  // The connections made so far, and those given up on.
  std::pair<long, long> Counts() const {
    std::pair<long, long> sum{0, 0};
    for (const auto& process : processes_) {
      const auto [made, failed] = process->Counts();
      sum.first += std::max(0L, made);
      sum.second += std::max(0L, failed);
    }
    return sum;
  }

 private:
  std::vector<std::unique_ptr<foreignuser::ForeignFlood>> processes_;
};

constexpr int kRounds = 15;
constexpr auto kLimit = std::chrono::milliseconds(5000);
// The rounds stop early past this, so that a test of a data manager that keeps this user out fails in
// a minute rather than running out its time.
constexpr auto kRoundsBudget = std::chrono::seconds(60);

// This user's connections through the data library and the lookup client, kRounds of each kind.
struct ThisUsersConnections {
  Times local, bars, history, lookups;

  ThisUsersConnections(const DalmuxProcess& server, CHttpRequestEngine& engine) {
    const DalmuxOptions& options = server.Options();
    const std::string url = "http://127.0.0.1:" + std::to_string(server.LookupPort()) +
                            "/zvr/kvt_trading/Default.asp?source=zvr/kvt_trading";
    const std::string body = "CompName=business&REQUESTTYPE=POST";
    const auto begun = Clock::now();
    for (int round = 0; round < kRounds && Clock::now() - begun < kRoundsBudget; ++round) {
      auto start = Clock::now();
      local.Add(ConnectsAtOnce(server.LocalHost(), options, KVT_CONN_DATA_MANAGER, kLimit), start);
      start = Clock::now();
      bars.Add(ConnectsAtOnce(server.BarAddress(), options, KVT_CONN_INTERNET, kLimit), start);
      start = Clock::now();
      history.Add(ConnectsAtOnce(server.BarAddress(), options, KVT_CONN_HISTORY, kLimit), start);
      LookupSink sink;
      start = Clock::now();
      const auto request = engine.StartRequest(url.c_str(), nullptr, nullptr, &sink, 1, 0, "POST", nullptr,
                                               "Content-Type: application/x-www-form-urlencoded\n", body.data(),
                                               body.size());
      const bool served = request != 0 && sink.WaitPage(kLimit);
      lookups.Add(served, start);
      if (request != 0) engine.CancelRequest(request);  // one that did not end is done with before its sink goes
    }
  }
  std::string Text() const {
    return "  local socket " + local.Text() + "\n  bar service " + bars.Text() + "\n  history service " +
           history.Text() + "\n  lookups " + lookups.Text() + "\n";
  }
  // Every round run, and every connection in it made at its first attempt.
  void ExpectAllServed() const {
    EXPECT_EQ(local.ms.size(), static_cast<std::size_t>(kRounds)) << "rounds run within the time given";
    EXPECT_EQ(local.failed, 0) << "logins on the local socket: " << local.Text();
    EXPECT_EQ(bars.failed, 0) << "logins on the bar service: " << bars.Text();
    EXPECT_EQ(history.failed, 0) << "logins on the history service: " << history.Text();
    EXPECT_EQ(lookups.failed, 0) << "lookups: " << lookups.Text();
  }
};

struct LookupClient {
  CHttpRequestEngine engine;
  LookupClient() {
    EXPECT_EQ(engine.StartWorker(), 1);
    EXPECT_EQ(engine.OpenInternet("Mozilla/4.0", CHttpRequestEngine::INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0), 1);
  }
};

}  // namespace

// Another user floods the bar and lookup ports with six processes, one way and then the other:
// connections opened and never read, or connections made and reset at once, each process with a few
// handshakes under way. This user's logins on the local socket, the bar service and the history
// service, through the data library, and lookups through the lookup client, are each served on the
// first attempt.
TEST(DalmuxAnotherUser, FloodsOfAnotherUserNeverKeepThisUsersConnectionsOut) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to connect as the user nobody";
  TemporaryRuntimeScope runtime;
  DalmuxOptions options;
  DalmuxProcess server(options);
  ASSERT_TRUE(server.Start()) << server.Output();
  LookupClient lookup;

  for (const auto way : {foreignuser::ForeignFlood::kConnectAndReset, foreignuser::ForeignFlood::kHoldUnread}) {
    const char* name = way == foreignuser::ForeignFlood::kHoldUnread ? "held unread" : "reset at once";
    SCOPED_TRACE(name);
    const Flood flood(server, way);
    ASSERT_TRUE(flood.Ready());
    const ThisUsersConnections mine(server, lookup.engine);
    const auto [made, failed] = flood.Counts();
    std::cout << "under a flood of connections " << name << " (" << made << " made, " << failed << " given up):\n"
              << mine.Text();
    EXPECT_GT(made, 200) << "the other user's connections";
    mine.ExpectAllServed();
  }
  dalmux_test::ExpectStillServing(server);
}

// Another user begins handshakes on the bar and lookup ports as fast as six processes can, never
// waiting for them, so that the TCP listeners' queues are as full as that user can make them and the
// data manager always has another of them to take. It takes a bounded number per turn, so this user's
// logins on the local socket are served on the first attempt all the same; and its TCP listeners shed
// the other user's handshakes fast enough, and the data library tries again soon enough, that this
// user's logins on the bar and history services and its lookups are too, in well under a second at
// the median.
TEST(DalmuxAnotherUser, HandshakeFloodsOfAnotherUserNeverKeepThisUsersConnectionsOut) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to connect as the user nobody";
  TemporaryRuntimeScope runtime;
  DalmuxOptions options;
  DalmuxProcess server(options);
  ASSERT_TRUE(server.Start()) << server.Output();
  LookupClient lookup;
  const Flood flood(server, foreignuser::ForeignFlood::kHandshakesOnly);
  ASSERT_TRUE(flood.Ready());
  const ThisUsersConnections mine(server, lookup.engine);
  std::cout << "under a flood of handshakes (" << flood.Counts().first << " begun):\n" << mine.Text();
  mine.ExpectAllServed();
  for (const Times* times : {&mine.bars, &mine.history, &mine.lookups}) {
    EXPECT_LT(times->Median(), 1000.0) << mine.Text();
  }
}
