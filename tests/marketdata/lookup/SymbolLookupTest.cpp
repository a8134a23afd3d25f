// The symbol lookup against a scripted search page on loopback: what is posted, the rows and the one
// end row that reach the sink, failures, cancellation, and what starts nothing.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "marketdata/lookup/KorvaneSymbolLookup.h"
#include "marketdata/lookup/LookupPageParser.h"
#include "tests/marketdata/lookup/LookupRowSink.h"
#include "tests/marketdata/lookup/ScriptedHttpServer.h"
#include "tests/support/ForeignUser.h"
#include "tests/support/LoopbackPort.h"
#include "tests/support/ScopedEnvironment.h"

using namespace lookuptest;
using namespace std::chrono_literals;

namespace {

std::string Row(const std::string& symbol, const std::string& name) {
  return "<TR>" + std::string(korvane::LOOKUP_ROW_MARKER) + "<A HREF=\"http://h/quote?symbol=" + symbol + "\">" + symbol +
         "</A></FONT></TD>" + std::string(korvane::LOOKUP_NAME_MARKER) + name + "</FONT></TD></TR>\n";
}

const std::string kPage = "<HTML><TABLE>" + Row("ATT", "AT&amp;T Inc") + Row("T", "Telephone") + "</TABLE></HTML>";

struct RunningLookup {
  RunningLookup() : lookup(Options()) { EXPECT_TRUE(lookup.StartEngine()); }
  static tagHTTPENGINEOPTIONS Options() {
    tagHTTPENGINEOPTIONS options;
    options.idleTimeout = 2s;
    return options;
  }
  long Start(const ScriptedHttpServer& server, const char16_t* szText = u"AT&T Inc") {
    return lookup.LookupSymbol(szText, sink, "127.0.0.1:" + std::to_string(server.Port()));
  }
  CKorvaneSymbolLookup lookup;
  std::shared_ptr<LookupRowSink> sink = std::make_shared<LookupRowSink>();
};

}  // namespace

TEST(SymbolLookup, ThePageIsPostedAndItsRowsThenTheEndRowArrive) {
  ScriptedHttpServer server({{{HttpResponse(200, kPage)}}});
  RunningLookup running;
  const long nId = running.Start(server);
  ASSERT_NE(nId, 0);
  const auto rows = running.sink->WaitEnds(1);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].symbol, "ATT");
  EXPECT_EQ(rows[0].description, "AT&T Inc");
  EXPECT_EQ(rows[0].link, "http://h/quote?symbol=ATT");
  EXPECT_EQ(rows[1].symbol, "T");
  EXPECT_TRUE(rows[2].bEnd);
  EXPECT_EQ(rows[2].description, "-") << "a lookup that worked ends without a reason";
  for (const auto& row : rows) EXPECT_EQ(row.nId, nId);

  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  const std::string strUrl =
      "http://127.0.0.1:" + std::to_string(server.Port()) + "/zvr/kvt_trading/Default.asp?source=zvr/kvt_trading";
  EXPECT_EQ(requests[0].head.rfind("POST /zvr/kvt_trading/Default.asp?source=zvr/kvt_trading HTTP/1.1\r\n", 0), 0u);
  EXPECT_TRUE(requests[0].HasHeader("Referer: " + strUrl)) << requests[0].head;
  EXPECT_TRUE(requests[0].HasHeader("Content-Type: application/x-www-form-urlencoded")) << requests[0].head;
  EXPECT_TRUE(requests[0].HasHeader("User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1)"));
  EXPECT_EQ(requests[0].body, "CompName=AT%26T+Inc&REQUESTTYPE=POST");
}

TEST(SymbolLookup, AFailedLookupEndsWithItsReasonAfterTheRowsItGot) {
  const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n";
  struct Case {
    const char* name;
    Script script;
    std::vector<std::string> symbols;
    const char* reasonPart;
  };
  const std::vector<Case> cases = {
      {"server error: the body is not read", {{HttpResponse(500, kPage)}}, {}, "500"},
      {"truncated: the rows received count", {{head + kPage}}, {"ATT", "T"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedHttpServer server({c.script});
    RunningLookup running;
    const long nId = running.Start(server);
    ASSERT_NE(nId, 0);
    const auto rows = running.sink->WaitEnds(1);
    ASSERT_EQ(rows.size(), c.symbols.size() + 1);
    for (std::size_t i = 0; i < c.symbols.size(); ++i) EXPECT_EQ(rows[i].symbol, c.symbols[i]);
    EXPECT_TRUE(rows.back().bEnd);
    EXPECT_EQ(rows.back().symbol, "-");
    EXPECT_EQ(rows.back().link, "-");
    EXPECT_NE(rows.back().description, "-");
    EXPECT_NE(rows.back().description.find(c.reasonPart), std::string::npos) << rows.back().description;
  }
}

TEST(SymbolLookup, ACancelDeliversTheEndRowOnTheCancellingThreadAndASecondCancelFindsNothing) {
  ScriptedHttpServer server({{{"", 5000}}});
  RunningLookup running;
  const long nId = running.Start(server);
  ASSERT_NE(nId, 0);
  EXPECT_EQ(running.lookup.CancelLookupSymbol(nId), 1);
  const auto rows = running.sink->WaitEnds(1, 0ms);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_TRUE(rows[0].bEnd);
  EXPECT_EQ(rows[0].description, "-") << "a cancelled lookup did not fail";
  EXPECT_EQ(rows[0].idThread, plat::GetCurrentThreadId());
  EXPECT_EQ(running.lookup.CancelLookupSymbol(nId), 0);
  EXPECT_EQ(running.lookup.CancelLookupSymbol(nId + 1000), 0);
}

TEST(SymbolLookup, NothingStartsWithoutATextAHostAndAPortOrAnEngine) {
  ScriptedHttpServer server({{{HttpResponse(200, kPage)}}});
  RunningLookup running;
  EXPECT_EQ(running.Start(server, u""), 0);
  EXPECT_EQ(running.Start(server, nullptr), 0);
  for (const char* szAddress : {"", "127.0.0.1", "127.0.0.1:", ":8080", "127.0.0.1:0", "127.0.0.1:65536",
                                "127.0.0.1:80x", "127.0.0.1:-1", "h/x:80", "user@h:80", "h?x:80", "h#x:80", "h x:80"}) {
    EXPECT_EQ(running.lookup.LookupSymbol(u"IBM", running.sink, szAddress), 0) << szAddress;
    EXPECT_EQ(CKorvaneSymbolLookup::SearchUrl(szAddress), "") << szAddress;
  }
  EXPECT_EQ(CKorvaneSymbolLookup::SearchUrl("127.0.0.1:8080"),
            "http://127.0.0.1:8080/zvr/kvt_trading/Default.asp?source=zvr/kvt_trading");
  EXPECT_EQ(CKorvaneSymbolLookup::SearchUrl("[::1]:9"), "http://[::1]:9/zvr/kvt_trading/Default.asp?source=zvr/kvt_trading");
  running.lookup.StopEngine();
  EXPECT_EQ(running.Start(server), 0) << "a stopped engine";
  EXPECT_EQ(server.Requests().size(), 0u);
}

TEST(SymbolLookup, IdsAreNeverZeroNorReusedAndEachLookupEndsOnce) {
  ScriptedHttpServer server({{{HttpResponse(200, kPage)}}});
  RunningLookup running;
  std::vector<long> ids;
  for (int i = 0; i < 3; ++i) ids.push_back(running.Start(server));
  const std::vector<DeliveredRow> rows = running.sink->WaitEnds(3);
  for (std::size_t i = 0; i < ids.size(); ++i) {
    EXPECT_NE(ids[i], 0);
    for (std::size_t j = 0; j < i; ++j) EXPECT_NE(ids[i], ids[j]);
    EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [&](const auto& r) { return r.bEnd && r.nId == ids[i]; }), 1);
    EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [&](const auto& r) { return r.nId == ids[i]; }), 3);
  }
}

TEST(SymbolLookup, TheLookupKeepsItsSinkAliveUntilItEnds) {
  ScriptedHttpServer server({{{"", 300}, {HttpResponse(200, kPage)}}});
  RunningLookup running;
  std::weak_ptr<LookupRowSink> watch = running.sink;
  ASSERT_NE(running.Start(server), 0);
  running.sink.reset();  // its owner lets go mid-lookup
  EXPECT_FALSE(watch.expired());
  for (int i = 0; i < 500 && !watch.expired(); ++i) std::this_thread::sleep_for(10ms);
  EXPECT_TRUE(watch.expired()) << "dropped once the lookup ended";
}

TEST(SymbolLookup, StoppingTheEngineEndsTheRunningLookups) {
  ScriptedHttpServer server({{{"", 5000}}});
  RunningLookup running;
  const long nId = running.Start(server);
  ASSERT_NE(nId, 0);
  ASSERT_TRUE(server.WaitSent(1));
  running.lookup.StopEngine();
  const auto rows = running.sink->WaitEnds(1, 0ms);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_TRUE(rows[0].bEnd);
  EXPECT_EQ(rows[0].nId, nId);
  EXPECT_EQ(running.lookup.CancelLookupSymbol(nId), 0);
}

TEST(SymbolLookup, CancellingTheLookupsOfOneSinkLeavesTheOthersRunning) {
  ScriptedHttpServer server({{{"", 400}, {HttpResponse(200, kPage)}}});
  RunningLookup running;
  auto other = std::make_shared<LookupRowSink>();
  const long nMine = running.Start(server);
  const long nOther = running.lookup.LookupSymbol(u"AT&T", other, "127.0.0.1:" + std::to_string(server.Port()));
  ASSERT_NE(nMine, 0);
  ASSERT_NE(nOther, 0);
  running.lookup.CancelLookupsOf(running.sink.get());
  const auto mine = running.sink->WaitEnds(1, 0ms);
  ASSERT_EQ(mine.size(), 1u);
  EXPECT_EQ(mine[0].nId, nMine);
  const auto others = other->WaitEnds(1);
  ASSERT_EQ(others.size(), 3u) << "the other sink's lookup read its page";
  EXPECT_EQ(others[2].nId, nOther);
}

namespace {

// A spelling of the data manager's host in "LookupAddress"; an empty one stands for this machine's
// own name, which is known only when the test runs.
struct HostSpelling {
  const char* label;
  const char* host;
};

// The user's usual proxy as the environment names it, with its login.
struct ProxyVariable {
  const char* label;
  const char* name;
  const char* scheme;
};

std::string ThisMachinesName() {
  char szName[256] = {};
  return ::gethostname(szName, sizeof szName - 1) == 0 ? szName : "";
}

// Whether every address host resolves to is a loopback one.
bool ResolvesToLoopbackOnly(const std::string& host) {
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (host.empty() || ::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0) return false;
  bool loopback = found != nullptr;
  for (addrinfo* a = found; a != nullptr; a = a->ai_next) {
    const auto* in4 = reinterpret_cast<const sockaddr_in*>(a->ai_addr);
    const auto* in6 = reinterpret_cast<const sockaddr_in6*>(a->ai_addr);
    loopback = loopback && (a->ai_family == AF_INET ? (ntohl(in4->sin_addr.s_addr) >> 24) == 127
                                                    : IN6_IS_ADDR_LOOPBACK(&in6->sin6_addr));
  }
  ::freeaddrinfo(found);
  return loopback;
}

void PrintTo(const HostSpelling& spelling, std::ostream* pOut) { *pOut << spelling.label; }
void PrintTo(const ProxyVariable& variable, std::ostream* pOut) { *pOut << variable.name << "=" << variable.scheme; }

class LoopbackLookupBesideAProxy : public ::testing::TestWithParam<std::tuple<HostSpelling, ProxyVariable>> {};

}  // namespace

// The user's proxy (a SOCKS or HTTP one, with its login) is configured on a loopback port where it
// does not run, and another user listens there. A lookup of this user's own data manager, whatever
// the spelling of its loopback host, goes straight to it: it succeeds, and the proxy's port gets no
// connection and so neither the proxy's login nor the text looked up. Without root nobody listens on
// the proxy's port, and the lookup must still succeed.
TEST_P(LoopbackLookupBesideAProxy, TheDataManagerIsReachedDirectlyAndTheProxysPortGetsNothing) {
  const auto& [spelling, variable] = GetParam();
  const std::string host = *spelling.host != '\0' ? spelling.host : ThisMachinesName();
  if (*spelling.host == '\0' && !ResolvesToLoopbackOnly(host)) {
    GTEST_SKIP() << "this machine's name '" << host << "' does not resolve to loopback addresses only";
  }
  const int nProxyPort = FreeLoopbackPort();
  ASSERT_NE(nProxyPort, 0);
  const std::string proxyAddress = "127.0.0.1:" + std::to_string(nProxyPort);
  std::optional<foreignuser::ForeignListener> foreign;
  if (::geteuid() == 0) {
    foreign.emplace(std::vector<std::string>{}, std::vector<foreignuser::ForeignName>{
                                                    {foreignuser::ForeignName::kTcpListener, proxyAddress}});
    ASSERT_TRUE(foreign->Ready());
  }
  ScopedEnvironment proxy(variable.name, std::string(variable.scheme) + "://alice:secret@" + proxyAddress);

  ScriptedHttpServer server({{{HttpResponse(200, kPage)}}});
  RunningLookup running;
  const std::string lookupAddress = host + ":" + std::to_string(server.Port());
  ASSERT_NE(running.lookup.LookupSymbol(u"AT&T Inc", running.sink, lookupAddress), 0) << lookupAddress;
  const auto rows = running.sink->WaitEnds(1);
  ASSERT_EQ(rows.size(), 3u) << (rows.empty() ? "" : rows.back().description);
  EXPECT_EQ(rows[0].symbol, "ATT");
  EXPECT_EQ(rows[2].description, "-");
  EXPECT_EQ(server.Requests().size(), 1u);
  if (foreign) {
    EXPECT_EQ(foreign->Counts(), (std::pair<long, long>{0, 0})) << "connections and bytes the proxy's port got";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Spellings, LoopbackLookupBesideAProxy,
    ::testing::Combine(::testing::Values(HostSpelling{"ThisMachinesName", ""}, HostSpelling{"Localhost", "localhost"},
                                         HostSpelling{"LocalhostWithItsDot", "localhost."},
                                         HostSpelling{"UnderLocalhost", "data.manager.localhost"},
                                         HostSpelling{"UnderLocalhostInCapitals", "DATA.LOCALHOST."},
                                         HostSpelling{"Loopback", "127.0.0.1"}, HostSpelling{"AnyAddress", "0.0.0.0"},
                                         HostSpelling{"MappedLoopback", "[::ffff:127.0.0.1]"}),
                       ::testing::Values(ProxyVariable{"AllProxySocks5", "all_proxy", "socks5"},
                                         ProxyVariable{"AllProxySocks5h", "ALL_PROXY", "socks5h"},
                                         ProxyVariable{"HttpProxy", "http_proxy", "http"})),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).label) + "_" + std::get<1>(info.param).label;
    });

namespace {

// This machine's addresses other than loopback that a listener can be bound to (IPv6 ones in
// brackets, link-local ones left out, as they need a scope), from its interfaces that are up.
std::vector<std::string> ThisMachinesOtherAddresses() {
  std::vector<std::string> found;
  ifaddrs* pList = nullptr;
  if (::getifaddrs(&pList) != 0) return found;
  for (const ifaddrs* p = pList; p != nullptr; p = p->ifa_next) {
    if (p->ifa_addr == nullptr || (p->ifa_flags & IFF_UP) == 0 || (p->ifa_flags & IFF_LOOPBACK) != 0) continue;
    char szText[INET6_ADDRSTRLEN] = {};
    if (p->ifa_addr->sa_family == AF_INET) {
      ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(p->ifa_addr)->sin_addr, szText, sizeof szText);
    } else if (p->ifa_addr->sa_family == AF_INET6) {
      const auto& in6 = reinterpret_cast<const sockaddr_in6*>(p->ifa_addr)->sin6_addr;
      if (IN6_IS_ADDR_LINKLOCAL(&in6)) continue;
      ::inet_ntop(AF_INET6, &in6, szText, sizeof szText);
    } else {
      continue;
    }
    int nPort = 0;
    const int fd = ListenOn(szText, nPort);
    if (fd >= 0) ::close(fd);
    if (nPort == 0) continue;
    const std::string strAddress = szText;
    found.push_back(strAddress.find(':') != std::string::npos ? "[" + strAddress + "]" : strAddress);
  }
  ::freeifaddrs(pList);
  return found;
}

std::string Unbracketed(const std::string& strAddress) {
  return strAddress.front() == '[' ? strAddress.substr(1, strAddress.size() - 2) : strAddress;
}

}  // namespace

// This machine's network address is this machine as much as loopback is: a lookup there is never
// handed to the user's proxy (none, or one the environment names), and goes only to a listener of
// this user. Another user listening there on the port looked up gets a connection and not one byte,
// and the lookup ends saying who listens; this user's own data manager listening there answers. (Only
// this machine's own addresses are used.)
TEST(SymbolLookup, ThisMachinesNetworkAddressIsReachedDirectlyAndOnlyWhenThisUserListens) {
  const std::vector<std::string> addresses = ThisMachinesOtherAddresses();
  if (addresses.empty()) GTEST_SKIP() << "this machine has no address but loopback that a listener can take";
  int nDeadPort = 0;
  {
    ScriptedHttpServer closed({{{""}}});
    nDeadPort = closed.Port();
  }
  for (const std::string& strProxy : {std::string(), "socks5://alice:secret@127.0.0.1:" + std::to_string(nDeadPort)}) {
    ScopedEnvironment proxy("all_proxy", strProxy);
    for (const std::string& strAddress : addresses) {
      SCOPED_TRACE(strAddress + (strProxy.empty() ? " without a proxy" : " beside the proxy " + strProxy));
      {
        ScriptedHttpServer own({{{HttpResponse(200, kPage)}}}, Unbracketed(strAddress));
        ASSERT_NE(own.Port(), 0);
        RunningLookup running;
        ASSERT_NE(running.lookup.LookupSymbol(u"AT&T Inc", running.sink, strAddress + ":" + std::to_string(own.Port())), 0);
        const auto rows = running.sink->WaitEnds(1);
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(rows.size(), 3u) << rows.back().description;
        EXPECT_EQ(rows.front().symbol, "ATT");
        EXPECT_EQ(rows.back().description, "-");
        EXPECT_EQ(own.Requests().size(), 1u);
      }
      if (::geteuid() != 0) {
        std::cout << "[ skipped  ] another user's listener on " << strAddress << ": needs root to act as nobody\n";
        continue;
      }
      int nPort = 0;
      ::close(ListenOn(Unbracketed(strAddress), nPort));
      ASSERT_NE(nPort, 0);
      const std::string strWhere = strAddress + ":" + std::to_string(nPort);
      foreignuser::ForeignListener foreign({}, {{foreignuser::ForeignName::kTcpListener, strWhere}});
      ASSERT_TRUE(foreign.Ready());
      RunningLookup running;
      ASSERT_NE(running.lookup.LookupSymbol(u"secret company", running.sink, strWhere), 0);
      const auto rows = running.sink->WaitEnds(1);
      ASSERT_EQ(rows.size(), 1u);
      EXPECT_NE(rows[0].description.find("another user (uid 65534) listens on " + strWhere), std::string::npos)
          << rows[0].description;
      for (int i = 0; i < 200 && foreign.Counts().first < 1; ++i) std::this_thread::sleep_for(10ms);
      EXPECT_EQ(foreign.Counts(), (std::pair<long, long>{1, 0})) << "connections and bytes the other user received";
    }
  }
}
