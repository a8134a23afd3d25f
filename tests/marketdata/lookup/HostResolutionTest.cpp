// The addresses of a lookup's host: written addresses at once, names from the system's resolver in
// the background, and resolutions given up before their answer came.

#include <gtest/gtest.h>
#include <netdb.h>
#include <netinet/in.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "marketdata/lookup/HostResolution.h"

using namespace std::chrono_literals;

namespace {

plat::TcpEndpoint V4(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) {
  plat::TcpEndpoint endpoint;
  endpoint.family = AF_INET;
  endpoint.address[0] = a, endpoint.address[1] = b, endpoint.address[2] = c, endpoint.address[3] = d;
  return endpoint;
}

plat::TcpEndpoint V6Loopback() {
  plat::TcpEndpoint endpoint;
  endpoint.family = AF_INET6;
  endpoint.address[15] = 1;
  return endpoint;
}

// This machine's own name, which the system's resolver answers from this machine alone where the
// machine's hosts file names it (a bare root made for a build may not): empty where the resolver,
// asked directly, finds no address for it.
std::string ThisMachinesResolvableName() {
  char szName[256] = {};
  if (::gethostname(szName, sizeof szName - 1) != 0) return "";
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* pFound = nullptr;
  if (::getaddrinfo(szName, nullptr, &hints, &pFound) != 0) return "";
  ::freeaddrinfo(pFound);
  return szName;
}

bool WaitDone(CHostResolution& resolution) {
  // A hang guard of half a minute: a resolver asked over the network may take seconds.
  for (int i = 0; i < 6000 && !resolution.Done(); ++i) std::this_thread::sleep_for(5ms);
  return resolution.Done();
}

}  // namespace

TEST(HostResolution, AWrittenAddressIsKnownAtOnceInTheFormTheKernelFilesIt) {
  struct Case {
    const char* host;
    plat::TcpEndpoint address;
  };
  for (const Case& c : {Case{"127.0.0.1", V4(127, 0, 0, 1)}, Case{"0.0.0.0", V4(0, 0, 0, 0)},
                        Case{"[::1]", V6Loopback()}, Case{"[::ffff:127.0.0.1]", V4(127, 0, 0, 1)},
                        Case{"[::ffff:7f00:2]", V4(127, 0, 0, 2)}, Case{"192.0.2.1", V4(192, 0, 2, 1)}}) {
    SCOPED_TRACE(c.host);
    CHostResolution resolution(c.host);
    EXPECT_TRUE(resolution.IsAddress());
    ASSERT_TRUE(resolution.Done());
    ASSERT_EQ(resolution.Addresses().size(), 1u);
    EXPECT_EQ(resolution.Addresses()[0], c.address);
  }
}

TEST(HostResolution, ANameIsResolvedInTheBackground) {
  const std::string name = ThisMachinesResolvableName();
  if (name.empty()) GTEST_SKIP() << "the system's resolver knows no address for this machine's name here";
  CHostResolution resolution(name);
  EXPECT_FALSE(resolution.IsAddress());
  ASSERT_TRUE(WaitDone(resolution));
  EXPECT_FALSE(resolution.Addresses().empty()) << name;

  CHostResolution nowhere("no-such-host.invalid");
  ASSERT_TRUE(WaitDone(nowhere));
  EXPECT_TRUE(nowhere.Addresses().empty());
}

// Resolutions dropped while the resolver works on them, some answered and read, most not: their
// answers are dropped when they come (AddressSanitizer sees any touch of freed memory or leak), and
// later ones still resolve.
TEST(HostResolution, ResolutionsGivenUpBeforeTheirAnswerLeaveLaterOnesWorking) {
  const std::string name = ThisMachinesResolvableName();
  if (name.empty()) GTEST_SKIP() << "the system's resolver knows no address for this machine's name here";
  for (int nRound = 0; nRound < 5; ++nRound) {
    std::vector<std::unique_ptr<CHostResolution>> resolutions;
    for (int i = 0; i < 40; ++i) resolutions.push_back(std::make_unique<CHostResolution>(name));
    for (std::size_t i = 0; i < resolutions.size(); i += 3) resolutions[i]->Done();
    std::this_thread::sleep_for(std::chrono::milliseconds(nRound));
  }
  CHostResolution resolution(name);
  ASSERT_TRUE(WaitDone(resolution));
  EXPECT_FALSE(resolution.Addresses().empty());
}

// "localhost" and the names under it are loopback by their spelling, in any case and with or without
// the final dot: known at once, never asked of the resolver (which may not know them, and would then
// leave the request to the proxy), and never a written address.
TEST(HostResolution, LocalhostAndTheNamesUnderItAreLoopbackAtOnce) {
  for (const char* szHost : {"localhost", "localhost.", "LocalHost", "data.localhost", "a.b.LOCALHOST."}) {
    SCOPED_TRACE(szHost);
    CHostResolution resolution(szHost);
    EXPECT_FALSE(resolution.IsAddress());
    ASSERT_TRUE(resolution.Done()) << "asked of the resolver";
    EXPECT_EQ(resolution.Addresses(), (std::vector<plat::TcpEndpoint>{V4(127, 0, 0, 1), V6Loopback()}));
  }
}
