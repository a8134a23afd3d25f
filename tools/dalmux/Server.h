#pragma once
// The data manager's event loop: one thread, epoll over the local socket, the bar service port, the
// lookup page port, the tick timer and the signal descriptor. Clients log in with their first frame;
// a malformed frame or a request before the login ends that client's connection with a clear error,
// and every other client goes on being served.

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

class Server {
 public:
  Server(const Settings& settings, Market& market);
  ~Server();

  // Opens the listeners and the timer; false with a reason when one cannot be made.
  bool Open(std::string& error);
  // Serves until SIGINT, SIGTERM or SIGHUP arrives.
  void Run();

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
    std::chrono::steady_clock::time_point accepted;
  };

  bool Listen(Kind kind, std::string& error);
  void Accept(int listener, Kind kind);
  void OnReadable(Client& client);
  void OnFrame(Client& client, const plat::kvt::Frame& frame);
  void OnHello(Client& client, const plat::kvt::Frame& frame);
  void OnHttp(Client& client, std::string_view bytes);
  void Refuse(Client& client, plat::kvt::FrameType type, plat::kvt::ErrorCode code, const std::string& text);
  void Flush(Client& client);
  void FlushAll();
  void CloseClient(int fd);
  // Closes connections that have not logged in (or, for the lookup page, not sent their request)
  // within the login time.
  void DropIdle();
  bool CredentialsMatch(const std::string& user, const std::string& password) const;

  const Settings& settings_;
  Market& market_;
  MarketService service_;
  plat::kvt::FileDescriptor epoll_, localListener_, barListener_, lookupListener_, timer_, signals_;
  std::uint16_t barPort_ = 0, lookupPort_ = 0;
  std::string lookupOrigin_;  // "http://host:port" of the lookup page, the start of its links
  std::map<int, std::unique_ptr<Client>> clients_;
  int nextSessionId_ = 1;
};

}  // namespace dalmux
