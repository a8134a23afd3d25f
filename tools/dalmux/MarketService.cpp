/*
 * Answers a session's requests from the simulated Market and streams quote changes to the sessions
 * that subscribed. Request texts on the data manager connection are parsed and dispatched to
 * snapshot, subscription, series and strike-list answers. Each session counts its subscriptions
 * per instrument in streams, so it appears at most once in subscribers_. Tick rebuilds the
 * symbol-sorted active_ list whenever that set changed, advances the market, requotes sessions
 * that fell behind, then sends each changed quote. A session whose output buffer is over the
 * backlog limit has its updates dropped and is queued in behind_. Bar requests on internet or
 * history connections are served from an underlying's PriceHistory, scaled by a futures contract's
 * carry.
 */
#include "tools/dalmux/MarketService.h"

#include <algorithm>
#include <ctime>

#include "platform/kvtapi/wire/MessageLayout.h"
#include "platform/kvtapi/wire/RecordCodec.h"
#include "tools/dalmux/BarAnswer.h"
#include "tools/dalmux/Calendar.h"

namespace dalmux {

namespace kvt = plat::kvt;
using What = RequestText::What;

namespace {

// Month and day each take two decimal digits, so year Y, month 3, day 7 gives Y*10000 + 307.
int YyyyMmDd(std::int64_t day) {
  const CivilDate d = CivilFromDays(day);
  return d.year * 10000 + d.month * 100 + d.day;
}

// The series an option block names: the option's root, with its index's '$' in front for an index's
// options ("$SPX" for SPX), the name the program knows the underlying by. The program shows only
// options whose series begins their underlying's symbol, and a program that has not asked for the
// index's series (a saved document opened again) would not put the '$' back itself.
kvt::OptionContract BlockContract(const Instrument& option) {
  // Only index underlyings get the '$' prefix on the series; equity options carry their root as it
  // is.
  const bool bIndex = option.underlying->listing.kind == UnderlyingKind::Index;
  return {option.symbol, bIndex ? "$" + option.root : option.root, option.call, YyyyMmDd(option.expiryDay),
          option.strike};
}

// The symbol names the route the message is filed under; for request answers that is the request
// text itself.
void AppendMessage(Session& session, int type, int subtype, std::string_view symbol,
                   const std::vector<std::uint8_t>& data) {
  kvt::AppendMessageFrame(session.out, type, subtype, symbol, data);
}

}  // namespace

void MarketService::OnLogin(Session& session) {
  // Only the data manager connection is told it is ready; other connection types get no message at
  // login.
  if (session.connectionType == kvt::kConnDataManager) AppendMessage(session, kvt::kMsgReady, 0, "", {});
}

void MarketService::SendError(Session& session, kvt::ErrorCode code, const std::string& text) {
  // Errors go out as their own frame type with a numeric code and text, not as a message inside a
  // message frame.
  kvt::AppendFrame(session.out, kvt::FrameType::Error, kvt::Encode(kvt::StatusPayload{static_cast<std::uint16_t>(code), text}));
}

void MarketService::SendStatus(Session& session, std::string_view symbol, std::string_view text, int subtype) {
  AppendMessage(session, kvt::kMsgStatus, subtype, symbol, kvt::EncodeStatus(text, subtype));
}

void MarketService::SendSnapshot(Session& session, Instrument& instrument, std::int64_t now) {
  // A streamed instrument's last trade is current; one nobody streams kept the last price it was
  // quoted at while the market went on.
  if (subscribers_.count(&instrument) != 0)
    market_.Reprice(instrument, now);
  else
    market_.CatchUp(instrument, now);
  // A snapshot always uses the full international long layout, while Tick trims most streamed
  // updates to the general long size.
  AppendMessage(session, kvt::kMsgInternationalLong, 0, instrument.symbol, kvt::EncodeLong(instrument.quote));
}

void MarketService::OnRequest(Session& session, const kvt::TextPayload& request, std::int64_t now) {
  // Request texts from any other connection get an error and no list-end status.
  if (session.connectionType != kvt::kConnDataManager) {
    SendError(session, kvt::ErrorCode::WrongConnection, "request texts go to the data manager connection");
    return;
  }
  const RequestText parsed = ParseRequestText(request.kind, request.text);
  // The length error is reported only when parsing also failed; the parser's reason text is reused
  // for it.
  if (parsed.what == What::Invalid && request.text.size() > kvt::kMaxTextLength) {
    SendError(session, kvt::ErrorCode::TextTooLong, parsed.reason);
    return;
  }
  // The raw request text is the key of the session's subscriptions and the route of status
  // answers, so cancelling needs the identical text.
  const std::string& text = request.text;
  switch (parsed.what) {
    case What::Invalid:
      SendError(session, kvt::ErrorCode::UnknownRequest, parsed.reason);
      return;
    case What::StartCommand:
      return;
    case What::MonitorSubscription:
      // Stored with an empty instrument list: nothing streams, but a later cancel of the same text
      // finds and removes it.
      session.subscriptions.try_emplace(text);
      return;
    case What::Subscribe: {
      Instrument* instrument = market_.Find(parsed.symbol);
      if (!instrument) {
        SendError(session, kvt::ErrorCode::UnknownRequest, "unknown symbol '" + parsed.symbol + "'");
        return;
      }
      Subscribe(session, text, {instrument}, now);
      return;
    }
    case What::SubscribeOptions:
    case What::SubscribeFutureOptions: {
      // The flag selects "X *FO" futures options instead of the options of underlying or root X.
      auto instruments = market_.Wildcard(parsed.base, parsed.what == What::SubscribeFutureOptions);
      if (instruments.empty()) {
        SendError(session, kvt::ErrorCode::UnknownRequest, "no options of '" + parsed.base + "'");
        return;
      }
      Subscribe(session, text, std::move(instruments), now);
      return;
    }
    case What::SymbolList:
      SymbolList(session, parsed.symbol, now);
      return;
    case What::Snapshot:
      if (Instrument* instrument = market_.Find(parsed.symbol)) {
        SendSnapshot(session, *instrument, now);
      } else {
        SendError(session, kvt::ErrorCode::UnknownRequest, "unknown symbol '" + parsed.symbol + "'");
      }
      // The list end is sent even after an unknown-symbol error, so the requester always gets a
      // terminator.
      SendStatus(session, text, text, kvt::kStatusListEnd);
      return;
    case What::FutureOptionsSnapshot: {
      const auto options = market_.Wildcard(parsed.base, true);
      // As with a single snapshot, an empty result still ends with the list-end status.
      if (options.empty()) SendError(session, kvt::ErrorCode::UnknownRequest, "no futures options of '" + parsed.base + "'");
      for (Instrument* option : options) SendSnapshot(session, *option, now);
      SendStatus(session, text, text, kvt::kStatusListEnd);
      return;
    }
    case What::OptionSeries:
      OptionSeries(session, text, parsed.symbol);
      return;
    case What::FutureSeries:
      FutureSeries(session, parsed.base);
      return;
    case What::StrikeList:
      StrikeList(session, text, parsed);
      return;
    case What::FutureStrikeList:
      FutureStrikeList(session, text, parsed, now);
      return;
  }
}

void MarketService::Subscribe(Session& session, const std::string& text, std::vector<Instrument*> instruments,
                              std::int64_t now) {
  // try_emplace keeps the first instrument list under a text. A repeated text gets fresh snapshots
  // but added is false, so no stream count changes.
  auto [entry, added] = session.subscriptions.try_emplace(text, std::move(instruments));
  for (Instrument* instrument : entry->second) {
    SendSnapshot(session, *instrument, now);  // before it streams: a new stream starts at the price now
    // The session joins subscribers_ only on its first stream of the instrument. For example, "X
    // *" and then a plain subscription to one of its options count that option twice, but the
    // session is listed once. activeStale_ makes the next Tick rebuild active_.
    if (added && session.streams[instrument]++ == 0) {
      subscribers_[instrument].push_back(&session);
      activeStale_ = true;
    }
  }
}

void MarketService::Unstream(Session& session, Instrument* instrument) {
  auto stream = session.streams.find(instrument);
  // The session keeps streaming until its last subscription holding the instrument is cancelled;
  // with a count of 2, one cancel only lowers it to 1.
  if (stream == session.streams.end() || --stream->second > 0) return;
  session.streams.erase(stream);
  auto it = subscribers_.find(instrument);
  if (it == subscribers_.end()) return;
  std::erase(it->second, &session);
  // Dropping the empty entry keeps the instrument out of the rebuilt active_ list, so it is no
  // longer repriced each tick.
  if (it->second.empty()) subscribers_.erase(it);
  activeStale_ = true;
}

void MarketService::OnCancel(Session& session, const std::string& text) {
  auto it = session.subscriptions.find(text);
  // Cancelling a text that was never subscribed is silently ignored.
  if (it == session.subscriptions.end()) return;
  for (Instrument* instrument : it->second) Unstream(session, instrument);
  session.subscriptions.erase(it);
}

void MarketService::OnClose(Session& session) {
  // Removing the session from behind_ first keeps Resync from touching a closed session.
  std::erase(behind_, &session);
  for (auto& [text, instruments] : session.subscriptions) {
    for (Instrument* instrument : instruments) Unstream(session, instrument);
  }
  session.subscriptions.clear();
}

void MarketService::SymbolList(Session& session, const std::string& symbol, std::int64_t now) {
  if (Instrument* instrument = market_.Find(symbol)) {
    SendSnapshot(session, *instrument, now);
  } else {
    // An unknown symbol gets a category-error status instead of an error frame; the category end
    // follows either way.
    SendStatus(session, symbol, symbol + "{unknown symbol}", kvt::kStatusCategoryError);
  }
  SendStatus(session, symbol, symbol, kvt::kStatusCategoryEnd);
}

void MarketService::OptionSeries(Session& session, const std::string& requestText, const std::string& symbol) {
  const Underlying* u = market_.FindUnderlying(symbol);
  // Index underlyings are known with a '$', so a bare "SPX" is retried as "$SPX".
  if (!u) u = market_.FindUnderlying("$" + symbol);  // an index's options are asked without its '$'
  kvt::RecordBuilder record(kvt::kRecordInfo);
  record.Text(kvt::field::kSymbol, requestText);
  // With no underlying or no roots, the record carries only the symbol and the end field.
  if (u && !u->roots.empty()) record.StringList(kvt::field::kOptionRoots, market_.RootTexts(*u));
  record.Empty(kvt::field::kEnd);
  AppendMessage(session, kvt::kMsgRecord, 0, requestText, record.Bytes());
}

void MarketService::FutureSeries(Session& session, const std::string& base) {
  // The answer is routed under "base *FO" rather than the request text.
  const std::string route = base + " *FO";
  const Underlying* u = market_.FindUnderlying(base);
  kvt::RecordBuilder record(kvt::kRecordInfo);
  record.Text(kvt::field::kSymbol, route);
  if (u && !u->futures.empty()) record.StringList(kvt::field::kFuturesMonths, market_.ContractTexts(*u));
  record.Empty(kvt::field::kEnd);
  AppendMessage(session, kvt::kMsgRecord, 0, route, record.Bytes());
}

void MarketService::StrikeList(Session& session, const std::string& requestText, const RequestText& request) {
  std::string base = request.base;
  // The '$' is stripped only when no root carries the prefixed name. The underlying fallback below
  // still uses the unstripped base, since index underlyings keep their '$'.
  if (!base.empty() && base[0] == '$' && !market_.FindRoot(base)) base.erase(0, 1);
  std::vector<const OptionRoot*> roots;
  if (const OptionRoot* root = market_.FindRoot(base)) {
    roots.push_back(root);
  } else if (Underlying* u = market_.FindUnderlying(request.base)) {
    for (const auto& root : u->roots) roots.push_back(&root);
  }
  if (roots.empty()) {
    SendError(session, kvt::ErrorCode::UnknownRequest, "unknown option root '" + request.base + "'");
    SendStatus(session, requestText, requestText, kvt::kStatusListEnd);
    return;
  }
  // One record per expiration. A range that holds no strike gets the strike nearest to it, so a
  // strike request is never answered with an empty list.
  for (const OptionRoot* root : roots) {
    for (std::int64_t expiry : root->expiryDays) {
      std::vector<kvt::OptionContract> contracts;
      const Instrument* nearest = nullptr;
      // Example: low 90, high 110, with strikes 80 and 120 only. Nothing is in range, and middle
      // is 100. The strict comparison keeps the first of equally distant strikes, the lower one as
      // contracts are ordered by strike, so both the call and put at 80 are sent.
      const double middle = (request.low + request.high) / 2;
      for (const Instrument* c : root->contracts) {
        if (c->expiryDay != expiry) continue;
        if (!nearest || std::abs(c->strike - middle) < std::abs(nearest->strike - middle)) nearest = c;
        if (request.ranged && (c->strike < request.low || c->strike > request.high)) continue;
        contracts.push_back(BlockContract(*c));
      }
      if (contracts.empty() && nearest) {
        for (const Instrument* c : root->contracts) {
          if (c->expiryDay == expiry && c->strike == nearest->strike) contracts.push_back(BlockContract(*c));
        }
      }
      // One record is sent for every expiration, even if its block ends up empty.
      kvt::RecordBuilder record(kvt::kRecordData);
      record.Block(kvt::field::kOptionBlock, kvt::EncodeOptionBlock(contracts));
      AppendMessage(session, kvt::kMsgRecord, 0, requestText, record.Bytes());
    }
  }
  SendStatus(session, requestText, requestText, kvt::kStatusListEnd);
}

void MarketService::FutureStrikeList(Session& session, const std::string& requestText, const RequestText& request,
                                     std::int64_t now) {
  const auto options = market_.FutureOptions(request.base, request.month, request.year);
  // The error does not stop the answer: an empty snapshot run and the list end still follow.
  if (options.empty()) {
    SendError(session, kvt::ErrorCode::UnknownRequest, "no futures options for '" + requestText + "'");
  }
  for (Instrument* option : options) SendSnapshot(session, *option, now);
  SendStatus(session, requestText, requestText, kvt::kStatusListEnd);
}

const PriceHistory* MarketService::HistoryOf(const std::string& symbol, double& scale) {
  scale = 1.0;
  // A future underlying is skipped here and only served through a contract symbol below. A
  // contract reuses its underlying's history scaled by carry.
  if (Underlying* u = market_.FindUnderlying(symbol); u && u->listing.kind != UnderlyingKind::Future) {
    return u->history.get();
  }
  if (Instrument* i = market_.Find(symbol); i && i->category == kCategoryFuture) {
    scale = i->carry;
    return i->underlying->history.get();
  }
  return nullptr;
}

void MarketService::SendBars(Session& session, const kvt::BarRequestPayload& request, bool intraday) {
  // Intraday bars are served only to either internet connection type, daily bars only to the
  // history connection.
  const bool served = intraday ? (session.connectionType == kvt::kConnInternet || session.connectionType == kvt::kConnInternet2)
                               : session.connectionType == kvt::kConnHistory;
  if (!served) {
    SendError(session, kvt::ErrorCode::WrongConnection,
              intraday ? "intraday bars go to an internet connection" : "daily bars go to the history connection");
    return;
  }
  if (request.symbol.size() > kvt::kMaxTextLength) {
    SendError(session, kvt::ErrorCode::TextTooLong, "symbol longer than 255 characters");
    return;
  }
  // Intraday intervals must lie between 1 and 1440; for daily bars the interval is only tested for
  // being nonzero.
  if (request.symbol.empty() || (intraday && (request.interval < 1 || request.interval > 1440))) {
    SendError(session, kvt::ErrorCode::BadArgument, "bad bar request for '" + request.symbol + "'");
    return;
  }
  double scale = 1.0;
  std::vector<kvt::BarValues> bars;
  // Windows are asked in UTC seconds while bars carry local time encoded as UTC: a window that reaches
  // the present reaches the live bar, whatever the machine's time zone.
  std::int64_t to = request.to;
  // A window ending more than a minute before the current UTC time is used exactly as asked.
  if (to >= static_cast<std::int64_t>(std::time(nullptr)) - 60) to = std::max(to, LocalNow() + 60);
  if (const PriceHistory* history = HistoryOf(request.symbol, scale)) {
    bars = intraday ? history->IntradayBars(request.from, to, request.interval)
                    : history->DailyBars(request.from, to, request.interval != 0);
  }
  // Only prices are scaled: with carry 1.02, a close of 100 becomes 102. An unknown symbol leaves
  // bars empty, and an empty window is still sent.
  for (auto& bar : bars) {
    bar.open *= scale;
    bar.high *= scale;
    bar.low *= scale;
    bar.close *= scale;
  }
  AppendBarWindow(session.out, request.symbol, bars, request.key, intraday);
}

void MarketService::OnIntradayBars(Session& session, const kvt::BarRequestPayload& request) {
  SendBars(session, request, true);
}

void MarketService::OnDailyBars(Session& session, const kvt::BarRequestPayload& request) {
  SendBars(session, request, false);
}

// A session that skipped tick batches gets whole quotes of everything it streams once it has caught
// up, so no field it missed stays stale.
void MarketService::Resync() {
  // A session is requoted only once its buffer has drained to half the limit, so it does not fall
  // straight behind again. Otherwise it stays in behind_ and is tried on the next tick. It runs
  // after market_.Tick, so the quotes sent are current.
  std::erase_if(behind_, [](Session* session) {
    if (session->out.size() > kTickBacklogLimit / 2) return false;
    for (const auto& [instrument, count] : session->streams) {
      AppendMessage(*session, kvt::kMsgInternationalLong, 0, instrument->symbol, kvt::EncodeLong(instrument->quote));
    }
    session->needsResync = false;
    return true;
  });
}

void MarketService::Tick(std::int64_t now) {
  // subscribers_ is keyed by pointer, so its order follows addresses. Sorting by symbol gives
  // Market::Tick the same instrument order on every run.
  if (activeStale_) {
    active_.clear();
    for (const auto& [instrument, sessions] : subscribers_) active_.push_back(instrument);
    std::sort(active_.begin(), active_.end(), [](const Instrument* a, const Instrument* b) { return a->symbol < b->symbol; });
    activeStale_ = false;
  }
  market_.Tick(now, active_);
  Resync();
  for (Instrument* instrument : active_) {
    // changed is cleared once read, so the next tick reports only fields that moved since this
    // send.
    if (instrument->changed == 0) continue;
    QuoteValues update = instrument->quote;
    // The update carries the full quote with its flags replaced by the changed bits, telling the
    // receiver which fields are new.
    update.flags = instrument->changed;
    instrument->changed = 0;
    auto data = kvt::EncodeLong(update);
    int type = kvt::kMsgInternationalLong;
    // Everything but futures options is cut to the general long size and sent as a general long
    // message.
    if (instrument->category != kCategoryFutureOption) {
      data.resize(kvt::kGeneralLongSize);
      type = kvt::kMsgGeneralLong;
    }
    for (Session* session : subscribers_[instrument]) {
      // Updates to a lagging session are dropped and counted. needsResync keeps it from entering
      // behind_ twice, and Resync later sends it whole quotes.
      if (session->out.size() > kTickBacklogLimit) {
        ++session->droppedTicks;
        if (!session->needsResync) {
          session->needsResync = true;
          behind_.push_back(session);
        }
        continue;
      }
      AppendMessage(*session, type, 0, instrument->symbol, data);
    }
  }
}

}  // namespace dalmux
