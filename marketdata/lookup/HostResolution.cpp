#include "marketdata/lookup/HostResolution.h"

#include <netdb.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string_view>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

std::vector<plat::TcpEndpoint> Endpoints(const addrinfo* pFound) {
  std::vector<plat::TcpEndpoint> addresses;
  for (const addrinfo* a = pFound; a != nullptr; a = a->ai_next) {
    sockaddr_storage address{};
    std::memcpy(&address, a->ai_addr, std::min<std::size_t>(a->ai_addrlen, sizeof address));
    const auto endpoint = plat::TcpEndpoint::From(address);
    if (endpoint && std::find(addresses.begin(), addresses.end(), *endpoint) == addresses.end()) {
      addresses.push_back(*endpoint);
    }
  }
  return addresses;
}

// The addresses of name, asked of the system's resolver (which may take its time over a name), or
// only read from it when nFlags holds AI_NUMERICHOST; nothing when it does not resolve.
std::vector<plat::TcpEndpoint> Resolve(const std::string& strName, int nFlags) {
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = nFlags;
  addrinfo* pFound = nullptr;
  if (::getaddrinfo(strName.c_str(), nullptr, &hints, &pFound) != 0) return {};
  auto addresses = Endpoints(pFound);
  ::freeaddrinfo(pFound);
  return addresses;
}

// Whether a name means this machine's loopback by its spelling alone: "localhost" and the names
// under it, with or without the final dot, in any case. The resolver need not know them, and a name
// it does not answer would be handed to the proxy.
bool IsLoopbackName(std::string strName) {
  if (strName.size() > 1 && strName.back() == '.') strName.pop_back();
  for (char& c : strName) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  constexpr std::string_view kLocalhost = "localhost";
  return strName == kLocalhost || (strName.size() > kLocalhost.size() && strName.ends_with(kLocalhost) &&
                                   strName[strName.size() - kLocalhost.size() - 1] == '.');
}

std::vector<plat::TcpEndpoint> LoopbackAddresses() {
  std::vector<plat::TcpEndpoint> addresses(2);
  addresses[0].family = AF_INET;
  addresses[0].address = {127, 0, 0, 1};
  addresses[1].family = AF_INET6;
  addresses[1].address[15] = 1;
  return addresses;
}

// "[::1]" is how a URL writes the IPv6 address ::1.
std::string Unbracketed(const std::string& strHost) {
  if (strHost.size() >= 2 && strHost.front() == '[' && strHost.back() == ']') return strHost.substr(1, strHost.size() - 2);
  return strHost;
}

}  // namespace

// A name being resolved, shared by the resolution and the thread that asks the resolver: a
// resolution given up lets go of it, and the thread drops the answer when it comes.
struct CHostResolution::tagQUESTION {
  std::mutex mutex;
  bool bAnswered = false;
  std::vector<plat::TcpEndpoint> addresses;
};

CHostResolution::CHostResolution(const std::string& strHost) {
  const std::string strName = Unbracketed(strHost);
  m_addresses = Resolve(strName, AI_NUMERICHOST);
  m_bAddress = !m_addresses.empty();
  if (m_bAddress) return;
  if (IsLoopbackName(strName)) {
    m_addresses = LoopbackAddresses();
    return;
  }
  auto pQuestion = std::make_shared<tagQUESTION>();
  try {
    std::thread([pQuestion, strName] {
      auto addresses = Resolve(strName, 0);
      std::lock_guard lock(pQuestion->mutex);
      pQuestion->addresses = std::move(addresses);
      pQuestion->bAnswered = true;
    }).detach();
    m_pQuestion = std::move(pQuestion);
  } catch (const std::system_error&) {
    // No thread to ask with: the host counts as one that does not resolve.
  }
}

CHostResolution::~CHostResolution() = default;

bool CHostResolution::Done() {
  if (!m_pQuestion) return true;
  {
    std::lock_guard lock(m_pQuestion->mutex);
    if (!m_pQuestion->bAnswered) return false;
    m_addresses = std::move(m_pQuestion->addresses);
  }
  m_pQuestion.reset();
  return true;
}
