#include "tools/dalmux/Server.h"

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/timerfd.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/kvtapi/wire/Endpoints.h"
#include "platform/kvtapi/wire/Payloads.h"
#include "platform/sockets/LoopbackPortHolder.h"
#include "tools/dalmux/Calendar.h"

namespace dalmux {

namespace kvt = plat::kvt;

namespace {

// A client that asks for more while this much of its output is still unsent is not reading: it is
// dropped. So one client makes the server hold at most this and one answer (quote batches are
// skipped for a client far behind).
constexpr std::size_t kOutputLimit = kvt::kFrameHeaderSize + kvt::kMaxFramePayload + (4u << 20);

// Connections the kernel holds for each listener until they are taken, and handshakes it holds under
// way: as many as it allows (net.core.somaxconn caps this), so that another user's flood of handshakes
// fills them as late as it can, since a full queue drops every new handshake, this user's too.
constexpr int kListenQueue = 65535;
// A TCP connection reaches the listener's queue once its first bytes arrive (this user's clients send
// their login or request at once), or after this many seconds without any: handshakes another user
// begins and never sends on cost the data manager nothing, however many come.
constexpr int kDeferAcceptSeconds = 1;

void Watch(int epoll, int fd, std::uint32_t events) {
  epoll_event event{};
  event.events = events;
  event.data.fd = fd;
  ::epoll_ctl(epoll, EPOLL_CTL_ADD, fd, &event);
}

void Rewatch(int epoll, int fd, std::uint32_t events) {
  epoll_event event{};
  event.events = events;
  event.data.fd = fd;
  ::epoll_ctl(epoll, EPOLL_CTL_MOD, fd, &event);
}

std::uint16_t BoundPort(int fd) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  if (address.ss_family == AF_INET) return ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port);
  return ntohs(reinterpret_cast<sockaddr_in6*>(&address)->sin6_port);
}

// Compares without stopping at the first difference, so the time taken does not tell how much matched.
bool SecretEquals(const std::string& a, const std::string& b) {
  unsigned char difference = a.size() == b.size() ? 0 : 1;
  for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
    const unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
    const unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
    difference |= static_cast<unsigned char>(x ^ y);
  }
  return difference == 0;
}

// Closes with a reset, as closing with unread bytes does: nothing of the connection is kept waiting
// out its end here.
void CloseAtOnce(int fd) {
  const linger abort{1, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
  ::close(fd);
}

// Says which service is out, where, why and, when the port is taken, who holds it.
void SayServiceOut(const char* service, const std::string& where, const sockaddr_storage& address, int reason) {
  std::string holder;
  if (reason == EADDRINUSE) {
    const auto endpoint = plat::TcpEndpoint::From(address);
    const auto owner = endpoint ? plat::LoopbackPortHolder(*endpoint) : std::nullopt;
    holder = owner ? "; the port is held by " + plat::UserText(*owner) : "; who holds the port cannot be learned";
  }
  std::fprintf(stderr,
               "dalmux: %s is out: cannot listen on %s: %s%s; the other services are served, and the port is tried "
               "again until it is free\n",
               service, where.c_str(), std::strerror(reason), holder.c_str());
}

}  // namespace

Server::Server(const Settings& settings, Market& market) : settings_(settings), market_(market), service_(market) {}

Server::~Server() {
  if (!localSocketPath_.empty()) ::unlink(localSocketPath_.c_str());
}

bool Server::Listen(Kind kind, std::string& error) {
  if (kind == Kind::Local) {
    kvt::FileDescriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    const std::string path = kvt::DataManagerSocketPath(DataManagerKeyOf(settings_));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() + 1 > sizeof address.sun_path) {
      error = "no private folder for the local socket of instance '" + settings_.instance + "'";
      return false;
    }
    std::memcpy(address.sun_path, path.data(), path.size());
    // Only the holder of this instance's presence marker gets here: a socket file left in the place is
    // a dead data manager's.
    ::unlink(path.c_str());
    if (!fd.Valid() || ::bind(fd.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd.Get(), kListenQueue) != 0) {
      error = "cannot listen on the local socket of instance '" + settings_.instance + "': " + std::strerror(errno);
      return false;
    }
    localSocketPath_ = path;
    localListener_ = std::move(fd);
    Watch(epoll_.Get(), localListener_.Get(), EPOLLIN);
    return true;
  }
  const std::string& text = AddressText(kind);
  kvt::HostPort parsed;
  // A port of 0 asks for a free port; resolve with a stand-in port to check the host is loopback.
  if (!kvt::ParseHostPort(text, parsed)) {
    error = "address '" + text + "' is not host:port";
    return false;
  }
  const std::string probe = (parsed.host.find(':') != std::string::npos ? "[" + parsed.host + "]" : parsed.host) + ":1";
  kvt::TcpTarget& target = kind == Kind::Bars ? barAddress_ : lookupAddress_;
  if (!kvt::ResolveLoopback(probe, target, error)) return false;
  target.port = parsed.port;
  if (target.address.ss_family == AF_INET) {
    reinterpret_cast<sockaddr_in*>(&target.address)->sin_port = htons(parsed.port);
  } else {
    reinterpret_cast<sockaddr_in6*>(&target.address)->sin6_port = htons(parsed.port);
  }
  const int reason = TakePort(kind);
  if (reason != 0) {
    // Any local user may take a loopback port: only this service is out, the others serve on, and the
    // port is tried again every kPortRetry, whatever the market's tick.
    SayServiceOut(ServiceName(kind), text, target.address, reason);
    ArmPortRetry(true);
  }
  return true;
}

int Server::TakePort(Kind kind) {
  const kvt::TcpTarget& target = kind == Kind::Bars ? barAddress_ : lookupAddress_;
  kvt::FileDescriptor fd(::socket(target.address.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!fd.Valid()) return errno;
  const int one = 1;
  ::setsockopt(fd.Get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  ::setsockopt(fd.Get(), IPPROTO_TCP, TCP_DEFER_ACCEPT, &kDeferAcceptSeconds, sizeof kDeferAcceptSeconds);
  if (::bind(fd.Get(), reinterpret_cast<const sockaddr*>(&target.address), target.length) != 0 ||
      ::listen(fd.Get(), kListenQueue) != 0) {
    return errno;
  }
  (kind == Kind::Bars ? barPort_ : lookupPort_) = BoundPort(fd.Get());
  if (kind == Kind::Lookup) {
    const bool v6 = target.host.find(':') != std::string::npos;
    lookupOrigin_ = "http://" + (v6 ? "[" + target.host + "]" : target.host) + ":" + std::to_string(lookupPort_);
  }
  Watch(epoll_.Get(), fd.Get(), acceptPaused_ ? 0u : static_cast<std::uint32_t>(EPOLLIN));
  (kind == Kind::Bars ? barListener_ : lookupListener_) = std::move(fd);
  return 0;
}

void Server::TakeUpServicesOut() {
  bool stillOut = false;
  for (const Kind kind : {Kind::Bars, Kind::Lookup}) {
    if ((kind == Kind::Bars ? barListener_ : lookupListener_).Valid()) continue;
    if (TakePort(kind) == 0) {
      std::fprintf(stderr, "dalmux: %s is served again on %s\n", ServiceName(kind), AddressText(kind).c_str());
    } else {
      stillOut = true;
    }
  }
  if (!stillOut) ArmPortRetry(false);
}

void Server::ArmPortRetry(bool on) {
  itimerspec interval{};
  if (on) {
    interval.it_interval.tv_sec = kPortRetry.count();
    interval.it_value = interval.it_interval;
  }
  ::timerfd_settime(portRetryTimer_.Get(), 0, &interval, nullptr);
}

const std::string& Server::AddressText(Kind kind) const {
  return kind == Kind::Bars ? settings_.barAddress : settings_.lookupAddress;
}

const char* Server::ServiceName(Kind kind) { return kind == Kind::Bars ? "the bar service" : "the lookup page"; }

sigset_t HoldStopRequests() {
  sigset_t mask;
  sigemptyset(&mask);
  sigaddset(&mask, SIGINT);
  sigaddset(&mask, SIGTERM);
  sigaddset(&mask, SIGHUP);
  ::sigprocmask(SIG_BLOCK, &mask, nullptr);
  return mask;
}

bool Server::Open(std::string& error) {
  epoll_ = kvt::FileDescriptor(::epoll_create1(EPOLL_CLOEXEC));
  const sigset_t mask = HoldStopRequests();
  std::signal(SIGPIPE, SIG_IGN);
  signals_ = kvt::FileDescriptor(::signalfd(-1, &mask, SFD_NONBLOCK | SFD_CLOEXEC));
  timer_ = kvt::FileDescriptor(::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC));
  portRetryTimer_ = kvt::FileDescriptor(::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC));
  if (!epoll_.Valid() || !signals_.Valid() || !timer_.Valid() || !portRetryTimer_.Valid()) {
    error = std::string("cannot create the event loop: ") + std::strerror(errno);
    return false;
  }
  itimerspec interval{};
  interval.it_interval.tv_sec = settings_.tickMs / 1000;
  interval.it_interval.tv_nsec = static_cast<long>(settings_.tickMs % 1000) * 1000000L;
  interval.it_value = interval.it_interval;
  ::timerfd_settime(timer_.Get(), 0, &interval, nullptr);
  Watch(epoll_.Get(), signals_.Get(), EPOLLIN);
  Watch(epoll_.Get(), timer_.Get(), EPOLLIN);
  Watch(epoll_.Get(), portRetryTimer_.Get(), EPOLLIN);
  return Listen(Kind::Local, error) && Listen(Kind::Bars, error) && Listen(Kind::Lookup, error);
}

bool Server::Run(std::string& error) {
  epoll_event events[64];
  for (;;) {
    const int n = ::epoll_wait(epoll_.Get(), events, 64, -1);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = std::string("waiting for events failed: ") + std::strerror(errno);
      return false;
    }
    for (int i = 0; i < n; ++i) {
      const int fd = events[i].data.fd;
      if (fd == signals_.Get()) return true;
      if (fd == timer_.Get()) {
        std::uint64_t expirations = 0;
        [[maybe_unused]] auto got = ::read(fd, &expirations, sizeof expirations);
        service_.Tick(LocalNow());
        DropIdle();
        ResumeAccepting();
        continue;
      }
      if (fd == portRetryTimer_.Get()) {
        std::uint64_t expirations = 0;
        [[maybe_unused]] auto got = ::read(fd, &expirations, sizeof expirations);
        TakeUpServicesOut();
        continue;
      }
      if (fd == localListener_.Get()) { Accept(fd, Kind::Local); continue; }
      if (fd == barListener_.Get()) { Accept(fd, Kind::Bars); continue; }
      if (fd == lookupListener_.Get()) { Accept(fd, Kind::Lookup); continue; }
      auto it = clients_.find(fd);
      if (it == clients_.end()) continue;
      Client& client = *it->second;
      if (events[i].events & EPOLLOUT) Flush(client);
      if (!clients_.count(fd) || !(events[i].events & (EPOLLIN | EPOLLHUP | EPOLLERR))) continue;
      if (client.peerDone) {
        Flush(client);  // a peer that hung up completely: the send fails and the client closes
      } else {
        OnReadable(client);
      }
    }
    FlushAll();
  }
}

void Server::Accept(int listener, Kind kind) {
  // A bounded number per wake-up: connections that keep coming on one port (another user may make
  // them as fast as the machine allows) wait for the next turn, after the other listeners and the
  // clients have had theirs.
  for (int taken = 0; taken < kAcceptsPerTurn; ++taken) {
    const int fd = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) PauseAccepting();
      return;
    }
    // Every port serves this user's processes only: another user's connection is closed unread, and
    // so never counts among the connections waiting to log in. Any local user can reach a loopback
    // port; who connected is asked of the kernel, and a client's end that is no open socket of this
    // user (one already closed included) is another user's. Said before the close, so that whoever
    // sees the connection end finds it said.
    if (!kvt::ClientIsSameUser(fd)) {
      if (!foreignWarned_) {
        std::fprintf(stderr, "dalmux: closing a connection from a process of another user\n");
        foreignWarned_ = true;
      }
      CloseAtOnce(fd);
      continue;
    }
    if (pendingLogins_ >= kMaxPendingLogins) {
      ::close(fd);
      if (!pendingWarned_) {
        std::fprintf(stderr, "dalmux: %d connections have not logged in yet; further ones are closed until they do\n",
                     kMaxPendingLogins);
        pendingWarned_ = true;
      }
      continue;
    }
    if (kind != Kind::Local) {
      const int one = 1;
      ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    auto client = std::make_unique<Client>();
    client->fd = kvt::FileDescriptor(fd);
    client->kind = kind;
    client->session.id = nextSessionId_++;
    client->accepted = std::chrono::steady_clock::now();
    Watch(epoll_.Get(), fd, EPOLLIN);
    clients_[fd] = std::move(client);
    ++pendingLogins_;
  }
}

void Server::PauseAccepting() {
  if (acceptPaused_) return;
  acceptPaused_ = true;
  for (const auto* listener : {&localListener_, &barListener_, &lookupListener_}) Rewatch(epoll_.Get(), listener->Get(), 0);
  if (!descriptorsWarned_) {
    std::fprintf(stderr, "dalmux: out of file descriptors; new connections wait until one is free\n");
    descriptorsWarned_ = true;
  }
}

void Server::ResumeAccepting() {
  if (!acceptPaused_) return;
  acceptPaused_ = false;
  for (const auto* listener : {&localListener_, &barListener_, &lookupListener_}) {
    Rewatch(epoll_.Get(), listener->Get(), EPOLLIN);
  }
}

void Server::LeavePending(Client& client) {
  if (!client.awaitingLogin) return;
  client.awaitingLogin = false;
  if (--pendingLogins_ == 0) pendingWarned_ = false;
}

void Server::CloseClient(int fd) {
  auto it = clients_.find(fd);
  if (it == clients_.end()) return;
  LeavePending(*it->second);
  service_.OnClose(it->second->session);
  ::epoll_ctl(epoll_.Get(), EPOLL_CTL_DEL, fd, nullptr);
  clients_.erase(it);
  ResumeAccepting();
}

void Server::CloseAfterFlush(Client& client) {
  if (client.session.closeAfterFlush) return;
  client.session.closeAfterFlush = true;
  client.closing = std::chrono::steady_clock::now();
}

void Server::OnPeerDone(Client& client) {
  const int fd = client.fd.Get();
  if (client.sent == client.session.out.size()) {
    CloseClient(fd);
    return;
  }
  // The answers to what the peer sent still go out; it gets no new ticks meanwhile.
  client.peerDone = true;
  service_.OnClose(client.session);
  CloseAfterFlush(client);
  client.writing = true;
  Rewatch(epoll_.Get(), fd, EPOLLOUT);
}

bool Server::DropIfOverfull(Client& client) {
  if (client.session.out.size() - client.sent <= kOutputLimit) return false;
  std::fprintf(stderr, "dalmux: dropped a client that stopped reading (more than %zu MiB unsent)\n", kOutputLimit >> 20);
  CloseClient(client.fd.Get());
  return true;
}

void Server::DropIdle() {
  const auto now = std::chrono::steady_clock::now();
  const auto limit = now - std::chrono::milliseconds(settings_.loginTimeoutMs);
  std::vector<int> idle;
  for (const auto& [fd, client] : clients_) {
    const bool waiting = client->kind == Kind::Lookup ? client->session.out.empty() : client->session.connectionType == 0;
    // A closing client whose peer does not take the rest within the same time is closed anyway.
    const bool lingering = client->session.closeAfterFlush && client->closing < limit;
    if ((waiting && !client->session.closeAfterFlush && client->accepted < limit) || lingering) idle.push_back(fd);
  }
  for (int fd : idle) CloseClient(fd);
}

void Server::OnReadable(Client& client) {
  const int fd = client.fd.Get();
  std::uint8_t buffer[64 * 1024];
  // At most 1 MiB per turn, so one busy client cannot starve the others; the rest waits for the next turn.
  for (int turn = 0; turn < 16; ++turn) {
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n == 0) {
      OnPeerDone(client);
      return;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) {
      CloseClient(fd);
      return;
    }
    if (n < 0) return;
    if (client.session.closeAfterFlush) continue;  // the connection is ending: ignore what else arrives
    if (client.kind == Kind::Lookup) {
      OnHttp(client, {reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(n)});
      continue;
    }
    client.decoder.Feed({buffer, static_cast<std::size_t>(n)});
    kvt::Frame frame;
    for (;;) {
      // Before the login only a login may come, so a larger frame is refused at its header.
      const bool loggedIn = client.session.connectionType != 0;
      client.decoder.SetPayloadLimit(loggedIn ? kvt::kMaxFramePayload : kvt::kMaxHelloPayload);
      const auto status = client.decoder.Next(frame);
      if (status == kvt::FrameDecoder::Status::NeedMore) break;
      if (status == kvt::FrameDecoder::Status::Malformed) {
        if (loggedIn) {
          Refuse(client, kvt::FrameType::Error, kvt::ErrorCode::MalformedFrame, "malformed frame: " + client.decoder.Error());
        } else {
          Refuse(client, kvt::FrameType::Refused, kvt::ErrorCode::MalformedFrame, "malformed login: " + client.decoder.Error());
        }
        break;
      }
      if (DropIfOverfull(client)) return;
      OnFrame(client, frame);
      if (client.session.closeAfterFlush) break;
    }
  }
}

void Server::Refuse(Client& client, kvt::FrameType type, kvt::ErrorCode code, const std::string& text) {
  kvt::AppendFrame(client.session.out, type, kvt::Encode(kvt::StatusPayload{static_cast<std::uint16_t>(code), text}));
  CloseAfterFlush(client);
}

bool Server::CredentialsMatch(const std::string& user, const std::string& password) const {
  const bool userMatches = SecretEquals(user, settings_.user);
  const bool passwordMatches = SecretEquals(password, settings_.password);
  return userMatches && passwordMatches;
}

void Server::OnHello(Client& client, const kvt::Frame& frame) {
  kvt::HelloPayload hello;
  if (!kvt::Decode(frame.payload, hello)) {
    Refuse(client, kvt::FrameType::Refused, kvt::ErrorCode::MalformedFrame, "malformed login");
    return;
  }
  const bool local = client.kind == Kind::Local;
  const bool typeServed = local ? hello.connectionType == kvt::kConnDataManager
                                : (hello.connectionType == kvt::kConnInternet || hello.connectionType == kvt::kConnInternet2 ||
                                   hello.connectionType == kvt::kConnHistory);
  if (!typeServed) {
    Refuse(client, kvt::FrameType::Refused, kvt::ErrorCode::WrongConnection,
           "connection type " + std::to_string(hello.connectionType) + " is not served here");
    return;
  }
  if (!CredentialsMatch(hello.user, hello.password)) {
    std::fprintf(stderr, "dalmux: refused a login: wrong user name or password\n");
    Refuse(client, kvt::FrameType::Refused, kvt::ErrorCode::BadLogin, "wrong user name or password");
    return;
  }
  client.session.connectionType = hello.connectionType;
  LeavePending(client);
  kvt::AppendFrame(client.session.out, kvt::FrameType::Welcome, kvt::Encode(kvt::StatusPayload{0, "dalmux"}));
  service_.OnLogin(client.session);
}

void Server::OnFrame(Client& client, const kvt::Frame& frame) {
  Session& session = client.session;
  if (session.connectionType == 0) {
    if (frame.type == kvt::FrameType::Hello) {
      OnHello(client, frame);
    } else {
      Refuse(client, kvt::FrameType::Refused, kvt::ErrorCode::NotLoggedIn, "log in first");
    }
    return;
  }
  const std::int64_t now = LocalNow();
  switch (frame.type) {
    case kvt::FrameType::Request: {
      kvt::TextPayload request;
      if (!kvt::Decode(frame.payload, request)) break;
      service_.OnRequest(session, request, now);
      return;
    }
    case kvt::FrameType::Cancel: {
      kvt::TextPayload request;
      if (!kvt::Decode(frame.payload, request)) break;
      service_.OnCancel(session, request.text);
      return;
    }
    case kvt::FrameType::IntradayBars:
    case kvt::FrameType::DailyBars: {
      kvt::BarRequestPayload request;
      if (!kvt::Decode(frame.payload, request)) break;
      if (frame.type == kvt::FrameType::IntradayBars) {
        service_.OnIntradayBars(session, request);
      } else {
        service_.OnDailyBars(session, request);
      }
      return;
    }
    case kvt::FrameType::Hello:
      kvt::AppendFrame(session.out, kvt::FrameType::Error,
                       kvt::Encode(kvt::StatusPayload{static_cast<std::uint16_t>(kvt::ErrorCode::BadArgument), "already logged in"}));
      return;
    default:
      break;
  }
  Refuse(client, kvt::FrameType::Error, kvt::ErrorCode::MalformedFrame,
         "malformed or unexpected frame of type " + std::to_string(static_cast<int>(frame.type)));
}

void Server::OnHttp(Client& client, std::string_view bytes) {
  const auto state = client.http.Feed(bytes);
  if (state == HttpRequestReader::State::Incomplete) return;
  std::string response;
  if (state == HttpRequestReader::State::Bad) {
    const std::string body = "<HTML><BODY>Bad request</BODY></HTML>\n";
    response = "HTTP/1.0 400 Bad Request\r\nContent-Type: text/html\r\nContent-Length: " + std::to_string(body.size()) +
               "\r\nConnection: close\r\n\r\n" + body;
  } else {
    response = LookupResponse(client.http.Method(), client.http.Target(), client.http.Body(), market_.Names(), lookupOrigin_);
  }
  client.session.out.assign(response.begin(), response.end());
  LeavePending(client);
  CloseAfterFlush(client);
}

void Server::Flush(Client& client) {
  Session& session = client.session;
  const int fd = client.fd.Get();
  while (client.sent < session.out.size()) {
    const ssize_t n = ::send(fd, session.out.data() + client.sent, session.out.size() - client.sent, MSG_NOSIGNAL);
    if (n > 0) {
      client.sent += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) break;
    CloseClient(fd);
    return;
  }
  if (client.sent == session.out.size()) {
    session.out.clear();
    client.sent = 0;
    if (session.closeAfterFlush) {
      CloseClient(fd);
      return;
    }
  } else if (client.sent > (1u << 20)) {
    session.out.erase(session.out.begin(), session.out.begin() + static_cast<std::ptrdiff_t>(client.sent));
    client.sent = 0;
  }
  const bool pending = !session.out.empty();
  if (pending != client.writing && !client.peerDone) {
    client.writing = pending;
    Rewatch(epoll_.Get(), fd, pending ? (EPOLLIN | EPOLLOUT) : EPOLLIN);
  }
}

void Server::FlushAll() {
  std::vector<int> fds;
  for (const auto& [fd, client] : clients_) {
    if (!client->session.out.empty() && !client->writing) fds.push_back(fd);
  }
  for (int fd : fds) {
    auto it = clients_.find(fd);
    if (it != clients_.end()) Flush(*it->second);
  }
}

}  // namespace dalmux
