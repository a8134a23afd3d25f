#pragma once
// One logged-in (or logging-in) client of the data manager, as the market services see it: its
// connection type, the frames waiting to be written to it, and its subscriptions.

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace dalmux {

struct Instrument;

struct Session {
  int id = 0;
  int connectionType = 0;  // 0 until logged in
  std::vector<std::uint8_t> out;
  // Subscription texts and the instruments each one streams.
  std::map<std::string, std::vector<Instrument*>> subscriptions;
  // How many of this session's subscriptions stream each instrument.
  std::unordered_map<Instrument*, int> streams;
  bool closeAfterFlush = false;
  std::uint64_t droppedTicks = 0;
  bool needsResync = false;
};

}  // namespace dalmux
