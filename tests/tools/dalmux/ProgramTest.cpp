// dalmux.exe as a program: its presence marker, start-up refusals, shutdown on a signal, the lookup
// page over HTTP, and bad input from raw connections, which never stops it serving its other clients.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <thread>

#include "DalmuxProcess.h"
#include "KvtClient.h"
#include "RawClient.h"
#include "platform/kvtapi/wire/Endpoints.h"
#include "platform/kvtapi/wire/Frame.h"
#include "platform/kvtapi/wire/MessageLayout.h"
#include "platform/kvtapi/wire/Payloads.h"
#include "platform/files/PresenceMarker.h"
#include "tests/support/ForeignUser.h"
#include "tests/support/LoopbackPort.h"
#include "tests/support/TemporaryRuntimeScope.h"
#include "tests/support/UnprivilegedScope.h"
#include "tools/dalmux/Settings.h"

using dalmux_test::DalmuxOptions;
using dalmux_test::DalmuxProcess;
using dalmux_test::HasType;
using dalmux_test::KvtClient;
using dalmux_test::Message;
using dalmux_test::RawClient;
using dalmux_test::HasFrame;
using dalmux_test::ExpectStillServing;
namespace kvt = plat::kvt;

TEST(DalmuxProgram, HoldsItsPresenceMarkerWhileRunning) {
  DalmuxProcess server;
  const std::string title = dalmux::MarkerTitle(server.Instance());
  const std::string scope = kvt::DataManagerKey(server.Instance(), {});
  EXPECT_FALSE(plat::FindWindow(title, scope));
  ASSERT_TRUE(server.Start()) << server.Output();
  EXPECT_TRUE(plat::FindWindow(title, scope));
  EXPECT_EQ(server.Stop(), 0);
  EXPECT_FALSE(plat::FindWindow(title, scope));
  EXPECT_EQ(dalmux::MarkerTitle("default"), "Brisklane DataManager");
}

TEST(DalmuxProgram, RefusesToStartWithoutCredentialsOrTwice) {
  DalmuxOptions noCredentials;
  noCredentials.writeCredentials = false;
  DalmuxProcess bare(noCredentials);
  EXPECT_EQ(bare.RunToEnd(), 2);
  EXPECT_NE(bare.Output().find("InternetPassword"), std::string::npos);

  DalmuxProcess first;
  ASSERT_TRUE(first.Start()) << first.Output();
  DalmuxOptions same;
  same.extraArguments = {"--instance", first.Instance()};
  DalmuxProcess second(same);
  EXPECT_EQ(second.RunToEnd(), 3);
  EXPECT_NE(second.Output().find("already runs"), std::string::npos);

  DalmuxOptions badTick;
  badTick.extraArguments = {"--tick-ms", "0"};
  DalmuxProcess third(badTick);
  EXPECT_EQ(third.RunToEnd(), 2);
  DalmuxOptions remote;
  remote.extraArguments = {"--bars", "192.0.2.1:7000"};
  DalmuxProcess fourth(remote);
  EXPECT_EQ(fourth.RunToEnd(), 4) << "answers only on loopback";
}

// A program that gives up on a data manager still starting (it closes, or a test ends) stops it with
// SIGTERM: at whatever moment of its start-up that comes, the data manager leaves neither its presence
// marker nor its socket behind in the private folder.
TEST(DalmuxProgram, AStopRequestedWhileItStartsLeavesNoFilesBehind) {
  TemporaryRuntimeScope runtime;
  // Whether the data manager holds its presence marker yet, waiting at most two seconds for it: the
  // moment between taking it and serving is the one that used to leave it behind.
  const auto markerTaken = [&] {
    for (int waited = 0; waited < 10000; ++waited) {
      std::error_code error;
      for (const auto& entry : std::filesystem::directory_iterator(runtime.OwnFolder(), error)) {
        if (entry.path().filename().string().rfind("window-", 0) == 0) return true;
      }
      ::usleep(200);
    }
    return false;
  };
  constexpr int kAtItsMarker = -1;
  for (const int delayUs : {kAtItsMarker, 0, 500, 1000, 2000, 3000, 5000, 10000, 30000}) {
    for (int attempt = 0; attempt < 3; ++attempt) {
      DalmuxProcess server;
      ASSERT_TRUE(server.Launch());
      if (delayUs == kAtItsMarker) ASSERT_TRUE(markerTaken());
      else ::usleep(static_cast<useconds_t>(delayUs));
      server.Stop();
      std::string left;
      std::error_code error;
      for (const auto& entry : std::filesystem::directory_iterator(runtime.OwnFolder(), error)) {
        left += entry.path().filename().string() + " ";
      }
      EXPECT_EQ(left, "") << "stopped " << delayUs << " us after its start";
    }
  }
}

namespace {

std::string ReadLog(const std::filesystem::path& log) {
  std::ifstream in(log);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string ThisUsersName() {
  const passwd* entry = ::getpwuid(::geteuid());
  return entry ? entry->pw_name : "";
}

}  // namespace

// A data manager started by the program has no standard error to show: why it did not start, or why
// one of its services is out, is in its log beside its settings file, a file of the user's own that
// stays within its cap. A bar service port already taken (here by this user's other data manager)
// leaves that service out, and the data manager serves on its local socket all the same.
TEST(DalmuxProgram, SaysInItsLogWhyItDidNotStartOrWhichServiceIsOut) {
  DalmuxProcess first;
  ASSERT_TRUE(first.Start()) << first.Output();
  const struct Case {
    const char* what;
    std::vector<std::string> arguments;
    int exitCode;  // -1: it starts
    std::string said;
  } cases[] = {
      {"a bar service port already taken", {"--bars", first.BarAddress()}, -1,
       "dalmux: the bar service is out: cannot listen on " + first.BarAddress() +
           ": Address already in use; the port is held by user " + ThisUsersName() + " (uid " +
           std::to_string(::geteuid()) + ")"},
      {"a bar service address that is not loopback", {"--bars", "192.0.2.1:7000"}, 4, "192.0.2.1"},
  };
  for (const Case& c : cases) {
    for (const bool bNearlyFull : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (bNearlyFull ? ", a log nearly at its cap, open to others" : ", no log yet"));
      DalmuxOptions options;
      options.extraArguments = c.arguments;
      DalmuxProcess second(options);
      const std::filesystem::path log = std::filesystem::path(second.Folder()) / "dalmux.log";
      const std::size_t kCap = 1u << 20;
      if (bNearlyFull) {
        std::ofstream(log) << std::string(kCap - 10, 'x');
        ASSERT_EQ(::chmod(log.c_str(), 0644), 0);
      }
      if (c.exitCode >= 0) {
        EXPECT_EQ(second.RunToEnd(), c.exitCode);
      } else {
        ASSERT_TRUE(second.Start()) << second.Output();
        EXPECT_EQ(second.BarPort(), 0) << "the port of a service that is out";
        ExpectStillServing(second);
      }
      const std::string text = ReadLog(log);
      EXPECT_NE(text.find(c.said), std::string::npos) << text;
      EXPECT_LE(text.size(), kCap);
      struct stat status {};
      ASSERT_EQ(::stat(log.c_str(), &status), 0);
      EXPECT_EQ(status.st_mode & 07777, 0600u);
    }
  }
  ExpectStillServing(first);
}

// Another user opened the data manager's log for reading while it was readable by others and holds
// every lock that descriptor can take: the data manager logs each line all the same, and its service
// never waits for the log.
TEST(DalmuxProgram, AnotherUserHoldingItsLogOpenNeitherLosesALineNorSlowsItsService) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to open the log as the user nobody";
  DalmuxProcess server;
  ASSERT_EQ(::chmod(server.Folder().c_str(), 0755), 0);
  const std::filesystem::path log = std::filesystem::path(server.Folder()) / "dalmux.log";
  std::ofstream{log};
  ASSERT_EQ(::chmod(log.c_str(), 0644), 0);
  foreignuser::ForeignFileLocks reader({log.string()});
  ASSERT_TRUE(reader.Ready());

  ASSERT_TRUE(server.Start()) << server.Output();
  ExpectStillServing(server);
  const auto stopping = std::chrono::steady_clock::now();
  EXPECT_EQ(server.Stop(), 0);
  const auto stop = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - stopping);
  EXPECT_LT(stop.count(), 1000) << "the stop waited for the log";
  const std::string text = ReadLog(log);
  EXPECT_NE(text.find("dalmux ready instance=" + server.Instance()), std::string::npos) << text;
  EXPECT_NE(text.find("dalmux: stopped"), std::string::npos) << text;
}

// Another local user may take the bar service's or the lookup page's loopback port before the data
// manager starts, listening there or only bound to it. Only that service is out: the data manager
// serves its quotes on the local socket all the same, and its log names the service, the address and
// the user who holds it.
TEST(DalmuxProgram, APortAnotherUserHoldsLeavesOnlyItsServiceOut) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to take the port as the user nobody";
  TemporaryRuntimeScope runtime;
  const struct Case {
    const char* what;
    const char* option;
    const char* service;
    foreignuser::ForeignName::Kind holds;
  } cases[] = {
      {"listens on the lookup page's port", "--lookup", "the lookup page", foreignuser::ForeignName::kTcpListener},
      {"listens on the bar service's port", "--bars", "the bar service", foreignuser::ForeignName::kTcpListener},
      {"is bound to the bar service's port", "--bars", "the bar service", foreignuser::ForeignName::kTcpBound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string address = "127.0.0.1:" + std::to_string(FreeLoopbackPort());
    foreignuser::ForeignListener foreign({}, {{c.holds, address}});
    ASSERT_TRUE(foreign.Ready());
    DalmuxOptions options;
    options.extraArguments = {c.option, address};
    DalmuxProcess server(options);
    ASSERT_TRUE(server.Start()) << server.Output();
    EXPECT_EQ(std::string(c.option) == "--bars" ? server.BarPort() : server.LookupPort(), 0);
    EXPECT_NE(std::string(c.option) == "--bars" ? server.LookupPort() : server.BarPort(), 0) << "the other port";
    ExpectStillServing(server);
    const std::string said = "dalmux: " + std::string(c.service) + " is out: cannot listen on " + address +
                             ": Address already in use; the port is held by user nobody (uid 65534)";
    EXPECT_NE(server.Output().find(said), std::string::npos) << server.Output();
    const std::string log = ReadLog(std::filesystem::path(server.Folder()) / "dalmux.log");
    EXPECT_NE(log.find(said), std::string::npos) << log;
    EXPECT_EQ(foreign.Counts().second, 0) << "bytes the other user received";
    EXPECT_EQ(server.Stop(), 0);
  }
}

// A program may hold the bar service's or the lookup page's port for a moment while the data manager
// starts: that service is out at first, and taken up within a few seconds of the port coming free,
// which the log says, whatever the market's tick; the other service serves throughout.
TEST(DalmuxProgram, AServiceOutAtItsStartIsTakenUpOnceItsPortIsFree) {
  TemporaryRuntimeScope runtime;
  const struct Case {
    const char* option;
    const char* service;
    int tickMs;
  } cases[] = {{"--bars", "the bar service", 50},
               {"--lookup", "the lookup page", 50},
               {"--bars", "the bar service", 20000},
               {"--lookup", "the lookup page", 20000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.service) + ", a tick of " + std::to_string(c.tickMs) + " ms");
    const bool bars = std::string(c.option) == "--bars";
    LoopbackListener held;
    ASSERT_NE(held.Port(), 0);
    const std::string address = "127.0.0.1:" + std::to_string(held.Port());
    DalmuxOptions options;
    options.tickMs = c.tickMs;
    options.extraArguments = {c.option, address};
    DalmuxProcess server(options);
    ASSERT_TRUE(server.Start()) << server.Output();
    ASSERT_EQ(bars ? server.BarPort() : server.LookupPort(), 0) << "the service is out while its port is held";
    EXPECT_NE(bars ? server.LookupPort() : server.BarPort(), 0) << "the other service";
    held.LetGo();
    const auto letGo = std::chrono::steady_clock::now();
    // A bar login answered with a welcome, or a lookup answered with a page.
    const auto served = [&] {
      auto client = RawClient::Tcp(held.Port());
      if (!client.Connected()) return false;
      if (bars) {
        client.LogIn(options, kvt::kConnHistory);
        const auto answer = client.FirstFrame(1000);
        return answer && answer->type == kvt::FrameType::Welcome;
      }
      client.SendLookup("CompName=business&REQUESTTYPE=POST");
      return client.Receive(1000).rfind("HTTP/1.0 200", 0) == 0;
    };
    bool servedAgain = false;
    while (!servedAgain && std::chrono::steady_clock::now() - letGo < std::chrono::seconds(10)) {
      servedAgain = served();
      if (!servedAgain) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - letGo).count();
    ASSERT_TRUE(servedAgain) << server.Output();
    EXPECT_LT(seconds, 4.0) << "taken up so long after its port came free";
    const std::string said = "dalmux: " + std::string(c.service) + " is served again on " + address;
    EXPECT_NE(ReadLog(std::filesystem::path(server.Folder()) / "dalmux.log").find(said), std::string::npos)
        << server.Output();
    if (c.tickMs < 1000) ExpectStillServing(server);  // its quotes come with the ticks
    EXPECT_EQ(server.Stop(), 0);
  }
}

// Only this user's processes reach the data manager's folder; should another user's process get to the
// socket all the same, its connection is closed before anything is read or sent.
TEST(DalmuxProgram, ClosesConnectionsOfAnotherUserUnread) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to connect as the user nobody";
  TemporaryRuntimeScope runtime;
  DalmuxProcess server;
  ASSERT_TRUE(server.Start()) << server.Output();
  const std::string path = kvt::DataManagerSocketPath(kvt::DataManagerKey(server.Instance(), {}));
  ASSERT_EQ(std::filesystem::path(path).parent_path(), runtime.OwnFolder());
  // Opened to everyone for the moment, as a careless user might.
  ASSERT_EQ(::chmod(runtime.OwnFolder().c_str(), 0711), 0);
  ASSERT_EQ(::chmod(path.c_str(), 0777), 0);
  std::string answer;
  bool closed = false;
  {
    UnprivilegedScope nobody;
    auto foreign = RawClient::AtPath(path);
    ASSERT_TRUE(foreign.Connected());
    foreign.LogIn(server.Options());
    answer = foreign.Receive(2000, &closed);
  }
  ASSERT_EQ(::chmod(runtime.OwnFolder().c_str(), 0700), 0);
  EXPECT_TRUE(closed);
  EXPECT_EQ(answer.size(), 0u) << "the other user's login was answered";
  EXPECT_NE(server.Output().find("another user"), std::string::npos);
  ExpectStillServing(server);
}

// Another user's connections, on whichever port, never count against this user's: however many that
// user holds open without logging in (opening again those that are closed), every login of this user
// on the local socket, the bar service and the lookup page is served.
TEST(DalmuxProgram, AnotherUsersIdleConnectionsNeverKeepThisUserOut) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to connect as the user nobody";
  TemporaryRuntimeScope runtime;
  DalmuxOptions options;
  options.extraArguments = {"--login-timeout-ms", "60000"};  // idle connections are not timed out meanwhile
  DalmuxProcess server(options);
  ASSERT_TRUE(server.Start()) << server.Output();
  const std::string path = kvt::DataManagerSocketPath(kvt::DataManagerKey(server.Instance(), {}));
  // Opened to everyone for the moment, as a careless user might, so the other user reaches every port.
  ASSERT_EQ(::chmod(runtime.OwnFolder().c_str(), 0711), 0);
  ASSERT_EQ(::chmod(path.c_str(), 0777), 0);
  constexpr int kHeld = 200;
  constexpr int kTries = 20;
  const std::string lookupAddress = "127.0.0.1:" + std::to_string(server.LookupPort());
  foreignuser::ForeignConnections foreign({path, server.BarAddress(), lookupAddress}, kHeld);
  ASSERT_TRUE(foreign.Ready());
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (foreign.Counts().first < 3 * kHeld && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_GE(foreign.Counts().first, 3 * kHeld) << "connections the other user made";

  const std::string body = "CompName=business&REQUESTTYPE=POST";
  int local = 0, bars = 0, pages = 0;
  for (int i = 0; i < kTries; ++i) {
    auto localClient = RawClient::AtPath(path);
    localClient.LogIn(options);
    const auto localAnswer = localClient.FirstFrame(10000);
    local += localAnswer && localAnswer->type == kvt::FrameType::Welcome ? 1 : 0;
    auto barClient = RawClient::Tcp(server.BarPort());
    barClient.LogIn(options, kvt::kConnInternet);
    const auto barAnswer = barClient.FirstFrame(10000);
    bars += barAnswer && barAnswer->type == kvt::FrameType::Welcome ? 1 : 0;
    auto pageClient = RawClient::Tcp(server.LookupPort());
    pageClient.SendLookup(body);
    pages += pageClient.Receive(10000).rfind("HTTP/1.0 200", 0) == 0 ? 1 : 0;
  }
  ASSERT_EQ(::chmod(runtime.OwnFolder().c_str(), 0700), 0);
  EXPECT_EQ(local, kTries) << "logins served on the local socket";
  EXPECT_EQ(bars, kTries) << "logins served on the bar service";
  EXPECT_EQ(pages, kTries) << "lookups served on the lookup page";
  // Every one of the other user's connections reached the data manager, which closed it.
  const auto closedBy = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (foreign.Counts().second < 3 * kHeld && std::chrono::steady_clock::now() < closedBy) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_GE(foreign.Counts().second, 3 * kHeld) << "the other user's connections the data manager closed";
  EXPECT_NE(server.Output().find("another user"), std::string::npos);
  ExpectStillServing(server);
}

TEST(DalmuxProgram, LoginRulesAndPasswordSecrecy) {
  DalmuxProcess server;
  ASSERT_TRUE(server.Start()) << server.Output();
  const auto& o = server.Options();

  auto early = RawClient::Local(server.Instance());
  ASSERT_TRUE(early.Connected());
  early.SendFrame(kvt::FrameType::Request, kvt::Encode(kvt::TextPayload{1, "IBM"}));
  bool closed = false;
  EXPECT_TRUE(HasFrame(early.Frames(1000, &closed), kvt::FrameType::Refused, kvt::ErrorCode::NotLoggedIn));
  EXPECT_TRUE(closed) << "a request before the login ends the connection";

  auto wrong = RawClient::Local(server.Instance());
  wrong.SendFrame(kvt::FrameType::Hello, kvt::Encode(kvt::HelloPayload{1, o.user, "guess-" + o.password}));
  EXPECT_TRUE(HasFrame(wrong.Frames(1000), kvt::FrameType::Refused, kvt::ErrorCode::BadLogin));

  auto wrongType = RawClient::Tcp(server.BarPort());
  wrongType.LogIn(o, kvt::kConnDataManager);
  EXPECT_TRUE(HasFrame(wrongType.Frames(1000), kvt::FrameType::Refused, kvt::ErrorCode::WrongConnection));

  auto good = RawClient::Tcp(server.BarPort());
  good.LogIn(o, kvt::kConnHistory);
  const auto frames = good.Frames(500);
  ASSERT_FALSE(frames.empty());
  EXPECT_EQ(frames[0].type, kvt::FrameType::Welcome);

  server.Stop();
  EXPECT_EQ(server.Output().find(o.password), std::string::npos) << "the password is never printed";
}

TEST(DalmuxProgram, OverLongTextsGetAClearErrorAndTheConnectionStays) {
  DalmuxProcess server;
  ASSERT_TRUE(server.Start()) << server.Output();
  auto raw = RawClient::Local(server.Instance());
  raw.LogIn(server.Options());
  raw.Frames(300);
  raw.SendFrame(kvt::FrameType::Request, kvt::Encode(kvt::TextPayload{1, std::string(300, 'A')}));
  bool closed = false;
  EXPECT_TRUE(HasFrame(raw.Frames(500, &closed), kvt::FrameType::Error, kvt::ErrorCode::TextTooLong));
  EXPECT_FALSE(closed);
  auto bars = RawClient::Tcp(server.BarPort());
  bars.LogIn(server.Options(), kvt::kConnHistory);
  bars.Frames(300);
  bars.SendFrame(kvt::FrameType::DailyBars, kvt::Encode(kvt::BarRequestPayload{std::string(1000, 'B'), 0, 100, 0, 1}));
  EXPECT_TRUE(HasFrame(bars.Frames(500), kvt::FrameType::Error, kvt::ErrorCode::TextTooLong));
  bars.SendFrame(kvt::FrameType::IntradayBars, kvt::Encode(kvt::BarRequestPayload{"IBM", 0, 100, 5, 1}));
  EXPECT_TRUE(HasFrame(bars.Frames(500), kvt::FrameType::Error, kvt::ErrorCode::WrongConnection));
  // The same connection still answers a sound request.
  raw.SendFrame(kvt::FrameType::Request, kvt::Encode(kvt::TextPayload{3, "IBM"}));
  bool answered = false;
  for (const auto& f : raw.Frames(1000)) {
    kvt::MessagePayload m;
    answered |= f.type == kvt::FrameType::Message && kvt::Decode(f.payload, m) && m.symbol == "IBM";
  }
  EXPECT_TRUE(answered);
}

TEST(DalmuxProgram, RandomAndTruncatedFramesNeverStopTheServer) {
  DalmuxProcess server;
  ASSERT_TRUE(server.Start()) << server.Output();
  std::mt19937 rng(1234);
  std::vector<std::uint8_t> login;
  kvt::AppendFrame(login, kvt::FrameType::Hello,
                   kvt::Encode(kvt::HelloPayload{1, server.Options().user, server.Options().password}));
  std::vector<std::uint8_t> request;
  kvt::AppendFrame(request, kvt::FrameType::Request, kvt::Encode(kvt::TextPayload{3, "MUXCOMMAND_OPT(IBM)"}));
  for (int round = 0; round < 120; ++round) {
    auto raw = (round % 3 == 2) ? RawClient::Tcp(server.BarPort()) : RawClient::Local(server.Instance());
    ASSERT_TRUE(raw.Connected()) << "round " << round;
    std::vector<std::uint8_t> bytes;
    switch (round % 4) {
      case 0:  // random bytes
        bytes.resize(rng() % 512);
        for (auto& b : bytes) b = static_cast<std::uint8_t>(rng());
        break;
      case 1:  // a valid login followed by a frame cut short
        bytes = login;
        bytes.insert(bytes.end(), request.begin(), request.begin() + static_cast<long>(rng() % request.size()));
        break;
      case 2: {  // a valid header with a payload of random bytes
        std::vector<std::uint8_t> payload(rng() % 64);
        for (auto& b : payload) b = static_cast<std::uint8_t>(rng());
        bytes = login;
        kvt::AppendFrame(bytes, static_cast<kvt::FrameType>(1 + rng() % 5), payload);
        break;
      }
      case 3:  // a valid frame with single bytes flipped
        bytes = login;
        bytes.insert(bytes.end(), request.begin(), request.end());
        for (int flips = 0; flips < 3; ++flips) bytes[login.size() + rng() % request.size()] ^= static_cast<std::uint8_t>(1 + rng() % 255);
        break;
    }
    raw.Send(bytes);
    if (round % 10 == 0) raw.Receive(50);  // sometimes wait for the answer, mostly hang up at once
  }
  ExpectStillServing(server);
  EXPECT_EQ(server.Stop(), 0);
}

TEST(DalmuxProgram, ConnectionsThatNeverLogInAreClosed) {
  DalmuxOptions options;
  options.tickMs = 20;
  options.extraArguments = {"--login-timeout-ms", "200"};
  DalmuxProcess server(options);
  ASSERT_TRUE(server.Start()) << server.Output();
  auto silent = RawClient::Local(server.Instance());
  auto silentHttp = RawClient::Tcp(server.LookupPort());
  auto loggedIn = RawClient::Local(server.Instance());
  loggedIn.LogIn(server.Options());
  bool closed = false, httpClosed = false, loggedInClosed = false;
  silent.Receive(3000, &closed);
  silentHttp.Receive(3000, &httpClosed);
  loggedIn.Receive(300, &loggedInClosed);
  EXPECT_TRUE(closed);
  EXPECT_TRUE(httpClosed);
  EXPECT_FALSE(loggedInClosed);
}

TEST(DalmuxProgram, LookupPageOverHttp) {
  DalmuxProcess server;
  ASSERT_TRUE(server.Start()) << server.Output();
  const std::string body = "CompName=business&REQUESTTYPE=POST";
  auto http = RawClient::Tcp(server.LookupPort());
  http.SendLookup(body);
  bool closed = false;
  const std::string page = http.Receive(3000, &closed);
  EXPECT_TRUE(closed) << "one request per connection";
  EXPECT_EQ(page.rfind("HTTP/1.0 200", 0), 0u);
  EXPECT_NE(page.find("<TD COLSPAN=15%> <FONT SIZE=2 COLOR=BLUE><A HREF=\"http://127.0.0.1:" +
                      std::to_string(server.LookupPort()) + "/quote?symbol=IBM\">IBM</A>"),
            std::string::npos)
      << "rows link to the absolute address of their page";
  EXPECT_NE(page.find("<TD COLSPAN=30%><FONT SIZE=2 COLOR=BLUE>International Business Machines Corp<"), std::string::npos);

  auto bad = RawClient::Tcp(server.LookupPort());
  bad.Send(std::string(20000, 'x'));
  EXPECT_EQ(bad.Receive(3000).rfind("HTTP/1.0 400", 0), 0u);
  ExpectStillServing(server);
}
