#include "tests/marketdata/lookup/ScriptedHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>

namespace lookuptest {

namespace {

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

std::size_t AnnouncedLength(const std::string& head) {
  const std::string lower = Lower(head);
  const auto at = lower.find("\r\ncontent-length:");
  return at == std::string::npos ? 0 : std::stoul(lower.substr(at + 17));
}

}  // namespace

bool ReceivedRequest::HasHeader(const std::string& strLine) const {
  return Lower(head + "\r\n").find("\r\n" + Lower(strLine) + "\r\n") != std::string::npos;
}

std::string HttpResponse(int nStatus, const std::string& strBody, bool bWithLength) {
  std::string response = "HTTP/1.1 " + std::to_string(nStatus) + (nStatus == 200 ? " OK" : " Error") +
                         "\r\nContent-Type: text/html\r\nConnection: close\r\n";
  if (bWithLength) response += "Content-Length: " + std::to_string(strBody.size()) + "\r\n";
  return response + "\r\n" + strBody;
}

int ListenOnLoopback(int& nPort) { return ListenOn("127.0.0.1", nPort); }

int ListenOn(const std::string& strAddress, int& nPort) {
  sockaddr_storage address{};
  auto* pV4 = reinterpret_cast<sockaddr_in*>(&address);
  auto* pV6 = reinterpret_cast<sockaddr_in6*>(&address);
  socklen_t nLength = 0;
  if (::inet_pton(AF_INET, strAddress.c_str(), &pV4->sin_addr) == 1) {
    pV4->sin_family = AF_INET;
    nLength = sizeof *pV4;
  } else if (::inet_pton(AF_INET6, strAddress.c_str(), &pV6->sin6_addr) == 1) {
    pV6->sin6_family = AF_INET6;
    nLength = sizeof *pV6;
  }
  nPort = 0;
  const int fd = ::socket(address.ss_family == AF_INET6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (nLength != 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), nLength) == 0 && ::listen(fd, 16) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &nLength) == 0) {
    nPort = ntohs(address.ss_family == AF_INET6 ? pV6->sin6_port : pV4->sin_port);
  }
  return fd;
}

ScriptedHttpServer::ScriptedHttpServer(std::vector<Script> scripts)
    : m_scripts(std::move(scripts)), m_listener(ListenOnLoopback(m_nPort)) {
  m_acceptor = std::thread([this] { Accept(); });
}

ScriptedHttpServer::ScriptedHttpServer(std::vector<Script> scripts, std::string strAddress)
    : m_scripts(std::move(scripts)), m_strAddress(std::move(strAddress)), m_listener(ListenOn(m_strAddress, m_nPort)) {
  m_acceptor = std::thread([this] { Accept(); });
}

ScriptedHttpServer::~ScriptedHttpServer() {
  m_bStop = true;
  m_cv.notify_all();
  ::shutdown(m_listener, SHUT_RDWR);
  m_acceptor.join();
  {
    std::lock_guard lock(m_mutex);
    for (int fd : m_connections) ::shutdown(fd, SHUT_RDWR);
  }
  for (auto& thread : m_threads) thread.join();
  ::close(m_listener);
}

std::string ScriptedHttpServer::Url(const std::string& strPath) const {
  const bool bV6 = m_strAddress.find(':') != std::string::npos;
  return "http://" + (bV6 ? "[" + m_strAddress + "]" : m_strAddress) + ":" + std::to_string(m_nPort) + strPath;
}

std::vector<ReceivedRequest> ScriptedHttpServer::Requests() const {
  std::lock_guard lock(m_mutex);
  return m_requests;
}

bool ScriptedHttpServer::WaitSent(int nSteps) const {
  std::unique_lock lock(m_mutex);
  return m_cv.wait_for(lock, std::chrono::seconds(10), [&] { return m_nStepsSent >= nSteps; });
}

bool ScriptedHttpServer::Pause(int nMs) {
  std::unique_lock lock(m_mutex);
  return !m_cv.wait_for(lock, std::chrono::milliseconds(nMs), [this] { return m_bStop.load(); });
}

void ScriptedHttpServer::Accept() {
  std::size_t nConnection = 0;
  while (!m_bStop) {
    pollfd pfd{m_listener, POLLIN, 0};
    if (::poll(&pfd, 1, 50) <= 0) continue;
    const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    const Script& script = m_scripts[std::min(nConnection++, m_scripts.size() - 1)];
    std::lock_guard lock(m_mutex);
    m_connections.push_back(fd);
    m_threads.emplace_back([this, fd, &script] { Serve(fd, script); });
  }
}

void ScriptedHttpServer::Serve(int fd, const Script& script) {
  std::string bytes;
  char buffer[4096];
  std::size_t nHeadEnd = std::string::npos;
  while (!m_bStop) {
    nHeadEnd = bytes.find("\r\n\r\n");
    if (nHeadEnd != std::string::npos && bytes.size() >= nHeadEnd + 4 + AnnouncedLength(bytes.substr(0, nHeadEnd))) break;
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  if (nHeadEnd != std::string::npos) {
    std::lock_guard lock(m_mutex);
    m_requests.push_back({bytes.substr(0, nHeadEnd), bytes.substr(nHeadEnd + 4)});
  }
  for (const ScriptStep& step : script) {
    if (!step.bytes.empty()) ::send(fd, step.bytes.data(), step.bytes.size(), MSG_NOSIGNAL);
    {
      std::lock_guard lock(m_mutex);
      ++m_nStepsSent;
    }
    m_cv.notify_all();
    if (step.nPauseMs > 0 && !Pause(step.nPauseMs)) break;
  }
  std::lock_guard lock(m_mutex);
  ::shutdown(fd, SHUT_RDWR);
  ::close(fd);
  std::erase(m_connections, fd);
}

}  // namespace lookuptest
