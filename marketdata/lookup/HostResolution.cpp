#include "marketdata/lookup/HostResolution.h"

#include <netdb.h>

#include <algorithm>
#include <cstring>
#include <mutex>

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

// "[::1]" is how a URL writes the IPv6 address ::1.
std::string Unbracketed(const std::string& strHost) {
  if (strHost.size() >= 2 && strHost.front() == '[' && strHost.back() == ']') return strHost.substr(1, strHost.size() - 2);
  return strHost;
}

addrinfo StreamHints(int nFlags) {
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = nFlags;
  return hints;
}

}  // namespace

// A question to the resolver: the resolver's background thread reads the name and hints and writes
// the answer here, so all of it stays put until the resolver is done with it.
struct CHostResolution::tagQUESTION {
  std::string strName;
  addrinfo hints = StreamHints(0);
  gaicb request{};

  bool Answered() const { return gai_error(const_cast<gaicb*>(&request)) != EAI_INPROGRESS; }
  void FreeAnswer() {
    if (request.ar_result != nullptr) ::freeaddrinfo(request.ar_result);
    request.ar_result = nullptr;
  }
};

namespace {

// Questions given up while the resolver still worked on them. They are let go once answered; any
// still unanswered when the process ends stay, since the resolver may yet write into them.
std::mutex g_abandonedLock;
std::vector<CHostResolution::tagQUESTION*>* g_pAbandoned = new std::vector<CHostResolution::tagQUESTION*>();

void LetGoOfAnswered() {
  std::lock_guard lock(g_abandonedLock);
  std::erase_if(*g_pAbandoned, [](CHostResolution::tagQUESTION* pQuestion) {
    if (!pQuestion->Answered()) return false;
    pQuestion->FreeAnswer();
    delete pQuestion;
    return true;
  });
}

}  // namespace

CHostResolution::CHostResolution(const std::string& strHost) {
  LetGoOfAnswered();
  const std::string strName = Unbracketed(strHost);
  const addrinfo numeric = StreamHints(AI_NUMERICHOST);
  addrinfo* pFound = nullptr;
  if (::getaddrinfo(strName.c_str(), nullptr, &numeric, &pFound) == 0) {
    m_addresses = Endpoints(pFound);
    ::freeaddrinfo(pFound);
    m_bAddress = true;
    return;
  }
  auto pQuestion = std::make_unique<tagQUESTION>();
  pQuestion->strName = strName;
  pQuestion->request.ar_name = pQuestion->strName.c_str();
  pQuestion->request.ar_request = &pQuestion->hints;
  gaicb* list[] = {&pQuestion->request};
  // Not started (no thread for it): the host counts as one that does not resolve.
  if (::getaddrinfo_a(GAI_NOWAIT, list, 1, nullptr) == 0) m_pQuestion = std::move(pQuestion);
}

CHostResolution::~CHostResolution() {
  if (!m_pQuestion) return;
  if (m_pQuestion->Answered() || gai_cancel(&m_pQuestion->request) != EAI_NOTCANCELED) {
    m_pQuestion->FreeAnswer();
    return;
  }
  std::lock_guard lock(g_abandonedLock);
  g_pAbandoned->push_back(m_pQuestion.release());
}

bool CHostResolution::Done() {
  if (!m_pQuestion) return true;
  if (!m_pQuestion->Answered()) return false;
  if (gai_error(&m_pQuestion->request) == 0) m_addresses = Endpoints(m_pQuestion->request.ar_result);
  m_pQuestion->FreeAnswer();
  m_pQuestion.reset();
  return true;
}
