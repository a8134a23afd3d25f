#pragma once
// IVelmoraEvents: what a document tells the programs that drive it, and the connection point that
// keeps their sinks. Events are delivered best effort: a sink that fails (throws) is skipped and the
// others still get the event; nothing is reported.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class IVelmoraEvents {
 public:
  virtual ~IVelmoraEvents() = default;
  virtual void OnSymbol(const std::string& symbol) = 0;
  virtual void OnCompression(std::uint8_t compression) = 0;
  virtual void OnMinuteBar(std::int32_t minutes) = 0;
};

class CVelmoraEventsConnectionPoint {
 public:
  // Connects a sink and answers its cookie (never 0); a null sink is refused with 0.
  unsigned Advise(std::shared_ptr<IVelmoraEvents> pSink);
  // False when no connection has that cookie.
  bool Unadvise(unsigned nCookie);
  std::size_t ConnectionCount() const { return m_connections.size(); }

  void FireOnSymbol(const std::string& symbol);
  void FireOnCompression(std::uint8_t compression);
  void FireOnMinuteBar(std::int32_t minutes);

 private:
  struct Connection {
    unsigned nCookie;
    std::shared_ptr<IVelmoraEvents> pSink;
  };
  template <typename Call>
  void Fire(Call call);

  std::vector<Connection> m_connections;
  unsigned m_nNextCookie = 1;
};
