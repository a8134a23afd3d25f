// The HTTP request engine against a scripted server on loopback: what the sink gets for good pages,
// failures, cancellations and a stop, on which thread, and exactly once per request.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "marketdata/lookup/HttpRequestEngine.h"
#include "platform/threads/Event.h"
#include "tests/marketdata/lookup/ScriptedHttpServer.h"
#include "tests/support/ForeignUser.h"
#include "tests/support/LoopbackPort.h"
#include "tests/support/ScopedEnvironment.h"

using namespace lookuptest;
using namespace std::chrono_literals;

namespace {

struct SinkCall {
  std::string bytes;
  std::uint64_t nOwner = 0;
  tagREQUESTEND end;
  plat::ThreadId idThread = 0;
};

class RecordingSink final : public IHttpRequestSink {
 public:
  void OnRequestDone(int bCompleted, const char* pBuffer, std::size_t nBytes, std::uint64_t nOwner,
                     const tagREQUESTEND& end) override {
    EXPECT_EQ(bCompleted, 1);
    std::lock_guard lock(m_mutex);
    m_calls.push_back({std::string(pBuffer, nBytes), nOwner, end, plat::GetCurrentThreadId()});
    m_cv.notify_all();
  }
  // Waits (bounded) until nCount calls arrived; then a short while for a stray extra call.
  std::vector<SinkCall> WaitCalls(std::size_t nCount, std::chrono::milliseconds limit = 10s) {
    std::unique_lock lock(m_mutex);
    m_cv.wait_for(lock, limit, [&] { return m_calls.size() >= nCount; });
    m_cv.wait_for(lock, 150ms, [&] { return m_calls.size() > nCount; });
    return m_calls;
  }
  std::vector<SinkCall> Calls() {
    std::lock_guard lock(m_mutex);
    return m_calls;
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_cv;
  std::vector<SinkCall> m_calls;
};

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

constexpr char kAgent[] = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1)";

// An engine with its worker running and its internet handle open, with short time-outs.
struct RunningEngine {
  explicit RunningEngine(tagHTTPENGINEOPTIONS options = Shortened()) : engine(options) {
    EXPECT_EQ(engine.StartWorker(), 1);
    EXPECT_EQ(engine.OpenInternet(kAgent, CHttpRequestEngine::INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0), 1);
  }
  static tagHTTPENGINEOPTIONS Shortened() {
    tagHTTPENGINEOPTIONS options;
    options.connectTimeout = 2s;
    options.idleTimeout = 400ms;
    options.totalTimeout = 8s;
    options.nMaxResponseBytes = 64 * 1024;
    return options;
  }
  std::uint64_t Post(const std::string& strUrl, std::uint64_t nOwner, const std::string& strBody = "a=1") {
    return engine.StartRequest(strUrl.c_str(), nullptr, nullptr, &sink, nOwner, 0, "POST", "http://ref.example/",
                               "Content-Type: application/x-www-form-urlencoded\n", strBody.data(), strBody.size());
  }
  bool WaitNoHandles() {
    for (int i = 0; i < 500 && engine.OpenHandleCount() != 0; ++i) std::this_thread::sleep_for(10ms);
    return engine.OpenHandleCount() == 0;
  }
  RecordingSink sink;
  CHttpRequestEngine engine;
};

std::string Page(std::size_t nBytes) {
  std::string page;
  while (page.size() < nBytes) page += "<TR><TD>row " + std::to_string(page.size()) + "</TD></TR>\n";
  page.resize(nBytes);
  return page;
}

}  // namespace

TEST(HttpRequestEngine, APostCarriesTheCallersTextsAndNoExpectHeader) {
  ScriptedHttpServer server({{{HttpResponse(200, "<HTML>ok</HTML>")}}});
  RunningEngine running;
  const std::string strBody = "CompName=AT%26T&REQUESTTYPE=POST";
  ASSERT_NE(running.Post(server.Url("/zvr/kvt_trading/Default.asp?source=zvr/kvt_trading"), 7, strBody), 0u);
  const auto calls = running.sink.WaitCalls(1);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].end.eEnd, enumRequestEnd::Done);
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].head.rfind("POST /zvr/kvt_trading/Default.asp?source=zvr/kvt_trading HTTP/1.1\r\n", 0), 0u)
      << requests[0].head;
  EXPECT_TRUE(requests[0].HasHeader("Content-Type: application/x-www-form-urlencoded")) << requests[0].head;
  EXPECT_TRUE(requests[0].HasHeader("Referer: http://ref.example/")) << requests[0].head;
  EXPECT_TRUE(requests[0].HasHeader(std::string("User-Agent: ") + kAgent)) << requests[0].head;
  EXPECT_EQ(Lower(requests[0].head).find("expect:"), std::string::npos) << requests[0].head;
  EXPECT_EQ(requests[0].body, strBody);
}

// One request per row: what the server does, and what the sink must get.
struct OutcomeCase {
  const char* name;
  Script script;
  enumRequestEnd eEnd;
  long nStatus;
  std::string bytes;          // exactly what the sink gets
  const char* reasonPart;     // found in the failure reason ("" when done)
};

TEST(HttpRequestEngine, EachAnswerReachesTheSinkOnceOnTheWorker) {
  const std::string page = Page(20000);
  const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 100\r\nConnection: close\r\n\r\n";
  const std::vector<OutcomeCase> cases = {
      {"page with its length", {{HttpResponse(200, page)}}, enumRequestEnd::Done, 200, page, ""},
      {"page without a length, in pieces",
       {{HttpResponse(200, page.substr(0, 9000), false), 50}, {page.substr(9000)}},
       enumRequestEnd::Done, 200, page, ""},
      {"server error", {{HttpResponse(500, "<HTML>broken</HTML>")}}, enumRequestEnd::Failed, 500, "<HTML>broken</HTML>",
       "500"},
      {"shorter than its length", {{head + page.substr(0, 40)}}, enumRequestEnd::Failed, 200, page.substr(0, 40), ""},
      {"stalls after a part", {{head + page.substr(0, 30), 3000}}, enumRequestEnd::Failed, 200, page.substr(0, 30),
       "no answer"},
      {"larger than the cap, no length", {{HttpResponse(200, Page(100000), false)}}, enumRequestEnd::Failed, 200,
       Page(100000).substr(0, 64 * 1024), "larger than 65536"},
      {"a redirect is not followed",
       {{"HTTP/1.1 302 Found\r\nLocation: http://127.0.0.1:1/elsewhere\r\nContent-Length: 0\r\n\r\n"}},
       enumRequestEnd::Failed, 302, "", "302"},
      {"announces more than the cap", {{HttpResponse(200, Page(100000))}}, enumRequestEnd::Failed, 200, "",
       "larger than 65536"},
  };
  for (const OutcomeCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedHttpServer server({c.script});
    RunningEngine running;
    ASSERT_NE(running.Post(server.Url(), 42), 0u);
    const auto tStart = std::chrono::steady_clock::now();
    const auto calls = running.sink.WaitCalls(1);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_LT(std::chrono::steady_clock::now() - tStart, 2500ms) << "a stall waits for the idle time-out only";
    EXPECT_EQ(calls[0].end.eEnd, c.eEnd);
    EXPECT_EQ(calls[0].end.nHttpStatus, c.nStatus);
    EXPECT_EQ(calls[0].bytes.size(), c.bytes.size());
    EXPECT_TRUE(calls[0].bytes == c.bytes);
    EXPECT_EQ(calls[0].nOwner, 42u);
    EXPECT_EQ(calls[0].idThread, running.engine.WorkerThreadId());
    if (c.eEnd == enumRequestEnd::Done) {
      EXPECT_TRUE(calls[0].end.strReason.empty());
    } else {
      EXPECT_FALSE(calls[0].end.strReason.empty());
      EXPECT_NE(calls[0].end.strReason.find(c.reasonPart), std::string::npos) << calls[0].end.strReason;
    }
    EXPECT_TRUE(running.WaitNoHandles());
  }
}

TEST(HttpRequestEngine, ARefusedConnectionFails) {
  int nPort = 0;
  {
    ScriptedHttpServer closed({{{""}}});
    nPort = closed.Port();
  }
  RunningEngine running;
  ASSERT_NE(running.Post("http://127.0.0.1:" + std::to_string(nPort) + "/page", 3), 0u);
  const auto calls = running.sink.WaitCalls(1);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].end.eEnd, enumRequestEnd::Failed);
  EXPECT_TRUE(calls[0].bytes.empty());
  EXPECT_FALSE(calls[0].end.strReason.empty());
}

TEST(HttpRequestEngine, AnAnswerThatTricklesPastTheTotalTimeFails) {
  Script trickle{{"HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n"}};
  for (int i = 0; i < 40; ++i) trickle.push_back({"x", 100});
  ScriptedHttpServer server({trickle});
  tagHTTPENGINEOPTIONS options = RunningEngine::Shortened();
  options.totalTimeout = 1s;
  RunningEngine running(options);
  const auto tStart = std::chrono::steady_clock::now();
  ASSERT_NE(running.Post(server.Url(), 1), 0u);
  const auto calls = running.sink.WaitCalls(1);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_LT(std::chrono::steady_clock::now() - tStart, 3s);
  EXPECT_EQ(calls[0].end.eEnd, enumRequestEnd::Failed);
  EXPECT_FALSE(calls[0].bytes.empty());
  EXPECT_LT(calls[0].bytes.size(), 40u);
  EXPECT_FALSE(calls[0].end.strReason.empty());
}

// Any local user may listen on the data manager's loopback port while it does not run: such a
// listener gets not one byte of what the user looks up, and the lookup fails saying why.
TEST(HttpRequestEngine, AnotherUsersListenerOnALoopbackPortGetsNoRequest) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the other user's listener as the user nobody";
  const int nPort = FreeLoopbackPort();
  ASSERT_NE(nPort, 0);
  const std::string strAddress = "127.0.0.1:" + std::to_string(nPort);
  foreignuser::ForeignListener foreign({}, {{foreignuser::ForeignName::kTcpListener, strAddress}});
  ASSERT_TRUE(foreign.Ready());
  RunningEngine running;
  ASSERT_NE(running.Post("http://" + strAddress + "/page", 4, "CompName=secret"), 0u);
  const auto calls = running.sink.WaitCalls(1);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].end.eEnd, enumRequestEnd::Failed);
  EXPECT_TRUE(calls[0].bytes.empty());
  EXPECT_NE(calls[0].end.strReason.find("another user"), std::string::npos) << calls[0].end.strReason;
  for (int i = 0; i < 200 && foreign.Counts().first < 1; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(foreign.Counts(), (std::pair<long, long>{1, 0})) << "connections and bytes the other user received";
  EXPECT_TRUE(running.WaitNoHandles());
}

TEST(HttpRequestEngine, ALoopbackHostIsNeverReachedThroughTheEnvironmentsProxy) {
  int nDeadPort = 0;
  {
    ScriptedHttpServer closed({{{""}}});
    nDeadPort = closed.Port();
  }
  ScriptedHttpServer server({{{HttpResponse(200, "direct")}}});
  const std::string strProxy = "http://127.0.0.1:" + std::to_string(nDeadPort);
  ::setenv("http_proxy", strProxy.c_str(), 1);
  ::setenv("HTTP_PROXY", strProxy.c_str(), 1);
  {
    RunningEngine running;
    ASSERT_NE(running.Post(server.Url(), 1), 0u);
    const auto calls = running.sink.WaitCalls(1);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].end.eEnd, enumRequestEnd::Done) << calls[0].end.strReason;
    EXPECT_EQ(calls[0].bytes, "direct");
  }
  ::unsetenv("http_proxy");
  ::unsetenv("HTTP_PROXY");
}

// A host elsewhere (an address reserved for documentation, never reached here) goes through the
// proxy, however the proxy is named and whichever kind it is.
constexpr char kElsewhere[] = "http://192.0.2.1/page";

// Proxies on a loopback port in their spellings and kinds, with the login the proxy asks for.
std::vector<std::string> LoopbackProxies(int nPort) {
  std::vector<std::string> proxies;
  for (const char* szScheme : {"http", "socks5", "socks5h", "socks4"}) {
    for (const char* szHost : {"127.0.0.1", "localhost", "0.0.0.0"}) {
      proxies.push_back(std::string(szScheme) + "://alice:secret@" + szHost + ":" + std::to_string(nPort));
    }
  }
  return proxies;
}

// Another user listening on the loopback port of the user's proxy (the user's usual one, not running)
// gets a connection and not one byte: neither a SOCKS greeting nor the proxy's login, nor the request.
// The proxy comes from the environment or is given to the engine.
TEST(HttpRequestEngine, AProxyOfAnotherUserOnLoopbackGetsNoByte) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the other user's proxy as the user nobody";
  const int nPort = FreeLoopbackPort();
  ASSERT_NE(nPort, 0);
  foreignuser::ForeignListener foreign({}, {{foreignuser::ForeignName::kTcpListener, "127.0.0.1:" + std::to_string(nPort)}});
  ASSERT_TRUE(foreign.Ready());
  for (const std::string& strProxy : LoopbackProxies(nPort)) {
    for (const bool bFromEnvironment : {true, false}) {
      SCOPED_TRACE(strProxy + (bFromEnvironment ? " from all_proxy" : " given to the engine"));
      const auto before = foreign.Counts();
      ScopedEnvironment proxy("all_proxy", bFromEnvironment ? strProxy : "");
      RunningEngine running;
      if (!bFromEnvironment) {
        ASSERT_EQ(running.engine.OpenInternet(kAgent, CHttpRequestEngine::INTERNET_OPEN_TYPE_PROXY, strProxy.c_str(),
                                              nullptr, 0),
                  1);
      }
      ASSERT_NE(running.Post(kElsewhere, 5, "CompName=secret"), 0u);
      const auto calls = running.sink.WaitCalls(1);
      ASSERT_EQ(calls.size(), 1u);
      EXPECT_EQ(calls[0].end.eEnd, enumRequestEnd::Failed);
      EXPECT_NE(calls[0].end.strReason.find("another user"), std::string::npos) << calls[0].end.strReason;
      for (int i = 0; i < 200 && foreign.Counts().first == before.first; ++i) std::this_thread::sleep_for(10ms);
      EXPECT_EQ(foreign.Counts(), (std::pair<long, long>{before.first + 1, before.second}))
          << "connections and bytes the other user received";
    }
  }
}

// A request for the host elsewhere, from an engine that takes its proxy from the environment, is
// done with the answer given.
void ExpectAnsweredThroughTheProxy(const std::string& strAnswer) {
  RunningEngine running;
  ASSERT_NE(running.Post(kElsewhere, 6), 0u);
  const auto calls = running.sink.WaitCalls(1);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].end.eEnd, enumRequestEnd::Done) << calls[0].end.strReason;
  EXPECT_EQ(calls[0].bytes, strAnswer);
}

// This user's own proxy on loopback, however it is named, carries a request for a host elsewhere.
TEST(HttpRequestEngine, AProxyOfThisUserOnLoopbackCarriesARequestForAHostElsewhere) {
  ScriptedHttpServer proxy({{{HttpResponse(200, "through the proxy")}}});
  for (const char* szHost : {"127.0.0.1", "localhost", "0.0.0.0"}) {
    const std::string strProxy = std::string("http://") + szHost + ":" + std::to_string(proxy.Port());
    SCOPED_TRACE(strProxy);
    ScopedEnvironment variable("http_proxy", strProxy);
    ExpectAnsweredThroughTheProxy("through the proxy");
  }
  const auto requests = proxy.Requests();
  ASSERT_EQ(requests.size(), 3u);
  for (const auto& request : requests) EXPECT_EQ(request.head.rfind("POST http://192.0.2.1/page HTTP/1.1\r\n", 0), 0u);
}

// A SOCKS 5 proxy of this user on loopback for one connection: it asks for a login, lets the
// connection through to wherever it is asked, and answers the request itself. What it was sent
// before the request (the greeting, the login and the connect request) is kept.
class OwnSocksProxy {
 public:
  explicit OwnSocksProxy(std::string answer) : m_answer(std::move(answer)), m_listener(ListenOnLoopback(m_nPort)) {
    m_thread = std::thread([this] { Serve(); });
  }
  ~OwnSocksProxy() {
    ::shutdown(m_listener, SHUT_RDWR);
    if (m_thread.joinable()) m_thread.join();
    ::close(m_listener);
  }
  int Port() const { return m_nPort; }
  // What arrived before the request, once the proxy is done with its connection.
  const std::string& Handshake() {
    if (m_thread.joinable()) m_thread.join();
    return m_handshake;
  }

 private:
  void Serve() {
    const int fd = ::accept(m_listener, nullptr, nullptr);
    if (fd < 0) return;
    const timeval limit{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    const bool bOk = Take(fd, 2) && Take(fd, static_cast<unsigned char>(m_handshake[1])) && Send(fd, "\x05\x02") &&
                     Take(fd, 2) && Take(fd, static_cast<unsigned char>(m_handshake.back()) + 1) &&
                     Take(fd, static_cast<unsigned char>(m_handshake.back())) && Send(fd, std::string("\x01\x00", 2)) &&
                     Take(fd, 4) && Take(fd, m_handshake.back() == 1 ? 6 : 18) &&
                     Send(fd, std::string("\x05\x00\x00\x01\x00\x00\x00\x00\x00\x00", 10));
    char buffer[4096];
    if (bOk && ::recv(fd, buffer, sizeof buffer, 0) > 0) Send(fd, m_answer);
    ::close(fd);
  }
  bool Take(int fd, std::size_t nBytes) {
    while (nBytes > 0) {
      char c = 0;
      if (::recv(fd, &c, 1, 0) != 1) return false;
      m_handshake += c;
      --nBytes;
    }
    return true;
  }
  static bool Send(int fd, const std::string& bytes) {
    return ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
  }

  std::string m_answer;
  std::string m_handshake;
  int m_nPort = 0;  // before the listener, which sets it
  int m_listener = -1;
  std::thread m_thread;
};

// This user's own SOCKS proxy on loopback gets its login and carries a request for a host elsewhere.
TEST(HttpRequestEngine, ASocksProxyOfThisUserOnLoopbackGetsItsLoginAndCarriesTheRequest) {
  OwnSocksProxy proxy(HttpResponse(200, "through the SOCKS proxy"));
  ScopedEnvironment variable("all_proxy", "socks5://alice:secret@localhost:" + std::to_string(proxy.Port()));
  ExpectAnsweredThroughTheProxy("through the SOCKS proxy");
  // Login "alice"/"secret", then a connection to 192.0.2.1 port 80.
  const std::string login = std::string("\x01\x05", 2) + "alice\x06secret";
  const std::string target = std::string("\x05\x01\x00\x01\xc0\x00\x02\x01\x00\x50", 10);
  EXPECT_NE(proxy.Handshake().find(login + target), std::string::npos);
}

TEST(HttpRequestEngine, ACancelCallsTheSinkOnTheCancellingThreadWithTheBytesSoFar) {
  const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 100\r\nConnection: close\r\n\r\n";
  ScriptedHttpServer server({{{head + "0123456789", 5000}, {std::string(90, 'x')}}});
  tagHTTPENGINEOPTIONS options = RunningEngine::Shortened();
  options.idleTimeout = 10s;
  RunningEngine running(options);
  const std::uint64_t nRequest = running.Post(server.Url(), 9);
  ASSERT_NE(nRequest, 0u);
  ASSERT_TRUE(server.WaitSent(1));
  std::this_thread::sleep_for(500ms);  // the worker reads what was sent
  ASSERT_TRUE(running.sink.Calls().empty());
  EXPECT_EQ(running.engine.CancelRequest(nRequest), 1);
  const auto calls = running.sink.Calls();
  ASSERT_EQ(calls.size(), 1u) << "called before CancelRequest returned";
  EXPECT_EQ(calls[0].end.eEnd, enumRequestEnd::Cancelled);
  EXPECT_EQ(calls[0].idThread, plat::GetCurrentThreadId());
  EXPECT_EQ(calls[0].bytes, "0123456789");
  EXPECT_EQ(running.engine.CancelRequest(nRequest), 0) << "a second cancel finds nothing";
  EXPECT_TRUE(running.WaitNoHandles());
  EXPECT_EQ(running.sink.WaitCalls(2, 300ms).size(), 1u);
}

TEST(HttpRequestEngine, ACancelBeforeTheServerAnsweredGivesNoBytes) {
  ScriptedHttpServer server({{{"", 5000}}});
  RunningEngine running;
  const std::uint64_t nRequest = running.Post(server.Url(), 9);
  EXPECT_EQ(running.engine.CancelRequest(nRequest), 1);
  const auto calls = running.sink.WaitCalls(1, 300ms);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].end.eEnd, enumRequestEnd::Cancelled);
  EXPECT_TRUE(calls[0].bytes.empty());
  EXPECT_TRUE(running.WaitNoHandles());
}

TEST(HttpRequestEngine, StoppingMidRequestCallsTheSinkOnceAndReturns) {
  ScriptedHttpServer server({{{"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nabc", 5000}}});
  RunningEngine running;
  ASSERT_NE(running.Post(server.Url(), 5), 0u);
  ASSERT_NE(running.Post(server.Url(), 6), 0u);
  ASSERT_TRUE(server.WaitSent(2));
  const auto tStart = std::chrono::steady_clock::now();
  running.engine.StopEngine(5000);
  EXPECT_LT(std::chrono::steady_clock::now() - tStart, 2s);
  EXPECT_EQ(running.engine.OpenHandleCount(), 0);
  EXPECT_EQ(running.engine.WorkerThreadId(), 0u);
  const auto calls = running.sink.WaitCalls(2, 300ms);
  ASSERT_EQ(calls.size(), 2u);
  std::map<std::uint64_t, int> owners;
  for (const auto& call : calls) {
    ++owners[call.nOwner];
    EXPECT_EQ(call.end.eEnd, enumRequestEnd::Cancelled);
  }
  EXPECT_EQ(owners, (std::map<std::uint64_t, int>{{5, 1}, {6, 1}}));
  EXPECT_EQ(running.Post(server.Url(), 7), 0u) << "a stopped engine starts nothing";
}

TEST(HttpRequestEngine, TwoRequestsProgressTogether) {
  // The first connection answers late; the second at once, and must not wait behind the first.
  ScriptedHttpServer server({{{"", 1500}, {HttpResponse(200, "slow")}}, {{HttpResponse(200, "fast")}}});
  tagHTTPENGINEOPTIONS options = RunningEngine::Shortened();
  options.idleTimeout = 5s;
  RunningEngine running(options);
  ASSERT_NE(running.Post(server.Url(), 1), 0u);
  ASSERT_TRUE(server.WaitSent(1));  // the slow one is connected and its request read
  ASSERT_NE(running.Post(server.Url(), 2), 0u);
  const auto calls = running.sink.WaitCalls(2);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].nOwner, 2u);
  EXPECT_EQ(calls[0].bytes, "fast");
  EXPECT_EQ(calls[1].nOwner, 1u);
  EXPECT_EQ(calls[1].bytes, "slow");
}

TEST(HttpRequestEngine, OnlyAbsoluteHttpUrlsWithAnOwnerStart) {
  RunningEngine running;
  for (const char* szUrl : {"https://127.0.0.1:1/x", "file:///etc/passwd", "ftp://127.0.0.1/x", "/relative", "", "http://"}) {
    EXPECT_EQ(running.Post(szUrl, 1), 0u) << szUrl;
  }
  EXPECT_EQ(running.Post("http://127.0.0.1:1/x", 0), 0u) << "no owner";
  CHttpRequestEngine closed;
  RecordingSink sink;
  EXPECT_EQ(closed.StartRequest("http://127.0.0.1:1/x", nullptr, nullptr, &sink, 1, 0, "GET", nullptr, nullptr, nullptr, 0),
            0u)
      << "no worker and no internet handle";
  EXPECT_EQ(running.sink.WaitCalls(1, 100ms).size(), 0u);
}

TEST(HttpRequestEngine, RequestNumbersAreNeverReused) {
  ScriptedHttpServer server({{{HttpResponse(200, "x")}}});
  RunningEngine running;
  std::vector<std::uint64_t> numbers;
  for (int i = 0; i < 4; ++i) {
    numbers.push_back(running.Post(server.Url(), 1));
    running.sink.WaitCalls(numbers.size());
  }
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    EXPECT_NE(numbers[i], 0u);
    for (std::size_t j = 0; j < i; ++j) EXPECT_NE(numbers[i], numbers[j]);
  }
}

// The worker is held where a transfer has just ended, a cancel takes the request out of the running
// ones in that gap and is held before it closes it, and the worker goes on first. Exactly one of them
// ends the request (the cancel, which took it first), its context is let go once, and the next two
// requests each end exactly once with their own page.
TEST(HttpRequestEngine, ACancelRacingTheEndOfATransferEndsTheRequestOnce) {
  ScriptedHttpServer server({{{HttpResponse(200, "page")}}});
  constexpr unsigned kLimitMs = 10000;
  struct Gates {
    std::atomic<std::uint64_t> nHeld{0};
    plat::Event workerHeld{true, false}, releaseWorker{true, false}, workerDone{true, false};
    plat::Event cancelHeld{true, false}, releaseCancel{true, false};
  } gates;
  tagHTTPENGINEOPTIONS options = RunningEngine::Shortened();
  options.seam = [&gates](enumEngineSeam point, std::uint64_t nRequest) {
    std::uint64_t nNone = 0;
    switch (point) {
      case enumEngineSeam::TransferEnded:
        if (!gates.nHeld.compare_exchange_strong(nNone, nRequest)) return;  // only the first
        gates.workerHeld.Set();
        gates.releaseWorker.Wait(kLimitMs);
        return;
      case enumEngineSeam::CancelTaken:
        if (nRequest != gates.nHeld.load()) return;
        gates.cancelHeld.Set();
        gates.releaseCancel.Wait(kLimitMs);
        return;
      case enumEngineSeam::TransferRemoved:
        if (nRequest == gates.nHeld.load()) gates.workerDone.Set();
        return;
    }
  };
  RunningEngine running(options);
  const std::uint64_t nFirst = running.Post(server.Url(), 1);
  ASSERT_NE(nFirst, 0u);
  ASSERT_TRUE(gates.workerHeld.Wait(kLimitMs));
  EXPECT_EQ(gates.nHeld.load(), nFirst);

  int nCancelled = -1;
  std::thread canceller([&] { nCancelled = running.engine.CancelRequest(nFirst); });
  EXPECT_TRUE(gates.cancelHeld.Wait(kLimitMs));
  gates.releaseWorker.Set();
  EXPECT_TRUE(gates.workerDone.Wait(kLimitMs));
  gates.releaseCancel.Set();
  canceller.join();
  EXPECT_EQ(nCancelled, 1);

  ASSERT_NE(running.Post(server.Url(), 2), 0u);
  ASSERT_NE(running.Post(server.Url(), 3), 0u);
  running.sink.WaitCalls(3);
  EXPECT_TRUE(running.WaitNoHandles());
  running.engine.StopEngine(5000);  // whatever was still to come has come now

  std::map<std::uint64_t, std::vector<std::string>> ends;
  for (const SinkCall& call : running.sink.Calls()) {
    ends[call.nOwner].push_back(call.end.eEnd == enumRequestEnd::Done ? "done " + call.bytes
                                : call.end.eEnd == enumRequestEnd::Cancelled ? "cancelled" : "failed");
  }
  EXPECT_EQ(ends, (std::map<std::uint64_t, std::vector<std::string>>{
                      {1, {"cancelled"}}, {2, {"done page"}}, {3, {"done page"}}}));
}
