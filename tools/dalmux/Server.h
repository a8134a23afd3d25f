#pragma once
// The data manager's event loop: one thread, epoll over the local socket, the bar service port, the
// lookup page port, the tick timer, the retry timer of a service that is out and the signal
// descriptor. Clients log in with their first frame;
// a malformed frame or a request before the login ends that client's connection with a clear error,
// and every other client goes on being served. What one peer can make the server hold is bounded:
// a frame before the login is at most a login, the connections not yet logged in are few, and a
// client that asks for more while its unsent output is above a ceiling is dropped.

#include <signal.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "platform/kvtapi/wire/Transport.h"
#include "platform/kvtapi/wire/Frame.h"
#include "tools/dalmux/LookupPage.h"
#include "tools/dalmux/MarketService.h"
#include "tools/dalmux/Session.h"
#include "tools/dalmux/Settings.h"

namespace dalmux {

// Blocks SIGINT, SIGTERM and SIGHUP, the stop requests, so that they wait until the server reads them
// from its signal descriptor; answers that set.
sigset_t HoldStopRequests();

class Server {
 public:
  // Connections of this user that have not logged in yet (or, for the lookup page, not sent their
  // request); further ones are closed at once until some of them log in or time out. Another user's
  // connections are closed before they count.
  static constexpr int kMaxPendingLogins = 64;
  // Connections taken from one listener per wake-up at most.
  static constexpr int kAcceptsPerTurn = 32;
  // How often the port of a service that is out is tried again.
  static constexpr std::chrono::seconds kPortRetry{1};

  Server(const Settings& settings, Market& market);
  ~Server();

  // Opens the listeners and the timer; false with a reason when one cannot be made. A bar service or
  // lookup page port that cannot be taken (another program holds it) leaves only that service out,
  // said on standard error with the port's holder, and its port reads 0 until the service is taken up
  // again: its port is tried every kPortRetry while the server runs, and standard error says when it
  // is served again. The local socket is the one every quote goes through: without it the server
  // does not open.
  bool Open(std::string& error);
  // Serves until SIGINT, SIGTERM or SIGHUP arrives (true), or until waiting for events fails (false,
  // with the reason in error).
  bool Run(std::string& error);

  // 0 for a service that is out.
  std::uint16_t BarPort() const { return barPort_; }
  std::uint16_t LookupPort() const { return lookupPort_; }

 private:
  enum class Kind { Local, Bars, Lookup };
  struct Client {
    plat::kvt::FileDescriptor fd;
    Kind kind = Kind::Local;
    Session session;
    plat::kvt::FrameDecoder decoder;
    HttpRequestReader http;
    std::size_t sent = 0;
    bool writing = false;  // waiting for EPOLLOUT
    bool awaitingLogin = true;  // counted in pendingLogins_ until it logs in or sends its lookup request
    bool peerDone = false;      // the peer sent all it will send; the rest of the output still goes
    std::chrono::steady_clock::time_point accepted;
    std::chrono::steady_clock::time_point closing;  // when closeAfterFlush was set
  };

  bool Listen(Kind kind, std::string& error);
  // Listens on the service's resolved address; 0, or the reason it could not.
  int TakePort(Kind kind);
  // Tries the ports of the services that are out again; run by the retry timer every kPortRetry.
  void TakeUpServicesOut();
  // Starts the retry timer (a timer of its own: the market's tick may be far longer), or stops it
  // once every service is served.
  void ArmPortRetry(bool on);
  const std::string& AddressText(Kind kind) const;
  static const char* ServiceName(Kind kind);
  void Accept(int listener, Kind kind);
  void OnReadable(Client& client);
  void OnFrame(Client& client, const plat::kvt::Frame& frame);
  void OnHello(Client& client, const plat::kvt::Frame& frame);
  void OnHttp(Client& client, std::string_view bytes);
  void Refuse(Client& client, plat::kvt::FrameType type, plat::kvt::ErrorCode code, const std::string& text);
  void Flush(Client& client);
  void FlushAll();
  // Sends what is pending, then closes (after the linger time at the latest).
  void CloseAfterFlush(Client& client);
  void OnPeerDone(Client& client);
  void LeavePending(Client& client);
  // Drops the client when its unsent output is above the ceiling as it asks for more; true when it
  // was dropped.
  bool DropIfOverfull(Client& client);
  // Without free descriptors accept fails and leaves the connection waiting on the listener: stop
  // watching the listeners until a client closes or the next tick, so the loop does not spin.
  void PauseAccepting();
  void ResumeAccepting();
  void CloseClient(int fd);
  // Closes connections that have not logged in (or, for the lookup page, not sent their request)
  // within the login time.
  void DropIdle();
  bool CredentialsMatch(const std::string& user, const std::string& password) const;

  const Settings& settings_;
  Market& market_;
  MarketService service_;
  plat::kvt::FileDescriptor epoll_, localListener_, barListener_, lookupListener_, timer_, signals_;
  plat::kvt::FileDescriptor portRetryTimer_;  // armed only while a service is out
  std::string localSocketPath_;  // removed again when the server ends
  plat::kvt::TcpTarget barAddress_, lookupAddress_;  // where the TCP services listen, resolved
  std::uint16_t barPort_ = 0, lookupPort_ = 0;
  std::string lookupOrigin_;  // "http://host:port" of the lookup page, the start of its links
  std::map<int, std::unique_ptr<Client>> clients_;
  int nextSessionId_ = 1;
  int pendingLogins_ = 0;
  bool pendingWarned_ = false;
  bool acceptPaused_ = false;
  bool descriptorsWarned_ = false;
  bool foreignWarned_ = false;
};

}  // namespace dalmux
