// The connection point that keeps the sinks of a document's events and fires each event to all of them.

#include "app/document/VelmoraEvents.h"

#include <algorithm>

unsigned CVelmoraEventsConnectionPoint::Advise(std::shared_ptr<IVelmoraEvents> pSink) {
  if (!pSink) return 0;
  const unsigned nCookie = m_nNextCookie++;
  m_connections.push_back({nCookie, std::move(pSink)});
  return nCookie;
}

bool CVelmoraEventsConnectionPoint::Unadvise(unsigned nCookie) {
  return std::erase_if(m_connections, [nCookie](const Connection& c) { return c.nCookie == nCookie; }) != 0;
}

template <typename Call>
void CVelmoraEventsConnectionPoint::Fire(Call call) {
  // A copy: a sink may disconnect itself (or another) while it is told.
  const std::vector<Connection> connections = m_connections;
  for (const Connection& connection : connections) {
    try {
      call(*connection.pSink);
    } catch (...) {  // NOLINT(bugprone-empty-catch): a sink's failure is not the document's
    }
  }
}

void CVelmoraEventsConnectionPoint::FireOnSymbol(const std::string& symbol) {
  Fire([&](IVelmoraEvents& sink) { sink.OnSymbol(symbol); });
}

void CVelmoraEventsConnectionPoint::FireOnCompression(std::uint8_t compression) {
  Fire([&](IVelmoraEvents& sink) { sink.OnCompression(compression); });
}

void CVelmoraEventsConnectionPoint::FireOnMinuteBar(std::int32_t minutes) {
  Fire([&](IVelmoraEvents& sink) { sink.OnMinuteBar(minutes); });
}
