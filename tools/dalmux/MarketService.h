#pragma once
// The data manager's answers: request texts, subscriptions and bar requests of logged-in sessions,
// and the batches of quote changes each tick produces. Pure logic over the market: it only appends
// frames to the sessions' output, the server writes them.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/kvtapi/wire/Payloads.h"
#include "tools/dalmux/Market.h"
#include "tools/dalmux/RequestText.h"
#include "tools/dalmux/Session.h"

namespace dalmux {

class MarketService {
 public:
  // A session whose unsent output is above this skips tick batches until it has caught up.
  static constexpr std::size_t kTickBacklogLimit = 8u << 20;

  explicit MarketService(Market& market) : market_(market) {}

  void OnLogin(Session& session);
  void OnRequest(Session& session, const plat::kvt::TextPayload& request, std::int64_t now);
  void OnCancel(Session& session, const std::string& text);
  void OnIntradayBars(Session& session, const plat::kvt::BarRequestPayload& request);
  void OnDailyBars(Session& session, const plat::kvt::BarRequestPayload& request);
  void OnClose(Session& session);
  // Walks the market one tick and sends each subscribed instrument's changes to its sessions.
  void Tick(std::int64_t now);

  std::size_t ActiveInstruments() const { return subscribers_.size(); }

 private:
  void Subscribe(Session& session, const std::string& text, std::vector<Instrument*> instruments, std::int64_t now);
  void Unstream(Session& session, Instrument* instrument);
  void SendSnapshot(Session& session, Instrument& instrument, std::int64_t now);
  void SendStatus(Session& session, std::string_view symbol, std::string_view text, int subtype);
  void SendError(Session& session, plat::kvt::ErrorCode code, const std::string& text);
  void SymbolList(Session& session, const std::string& symbol, std::int64_t now);
  void OptionSeries(Session& session, const std::string& requestText, const std::string& symbol);
  void FutureSeries(Session& session, const std::string& base);
  void StrikeList(Session& session, const std::string& requestText, const RequestText& request);
  void FutureStrikeList(Session& session, const std::string& requestText, const RequestText& request,
                        std::int64_t now);
  void SendBars(Session& session, const plat::kvt::BarRequestPayload& request, bool intraday);
  void Resync();
  const PriceHistory* HistoryOf(const std::string& symbol, double& scale);

  Market& market_;
  std::unordered_map<Instrument*, std::vector<Session*>> subscribers_;
  std::vector<Instrument*> active_;
  bool activeStale_ = false;
  std::vector<Session*> behind_;  // sessions that skipped ticks
};

}  // namespace dalmux
