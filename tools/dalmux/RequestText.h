#pragma once
// What a request text sent to the data manager asks for. The adapter's texts are:
//   kind 0  "101,59,MUXCOMMAND_DEFAULT,60,22"                      start command
//   kind 1  "MUXCOMMAND_VM", "IBM", "ES H7", "IBM AC", "IBM *", "ES *FO"
//   kind 3  "IBM" (the symbol's quote and category), "LIST_ES H7" (a snapshot), "LIST_ES *FO" (snapshots
//           of the future's options),
//           "MUXCOMMAND_OPT(IBM)", "101,59,MUXCOMMAND_OPT,13,ES *FO,7,9",
//           "LIST_IBM *", "LIST_IBM * (STRIKE>=80.000000 STRIKE<=90.000000)", "LIST_ES *FO (MAR2027)"

#include <string>
#include <string_view>

namespace dalmux {

struct RequestText {
  enum class What {
    Invalid,          // not a text the data manager knows; reason says why
    StartCommand,     // kind 0 start command
    MonitorSubscription,  // "MUXCOMMAND_VM"
    Subscribe,        // symbol
    SubscribeOptions,   // base: options of an underlying or root ("X *")
    SubscribeFutureOptions,  // base: futures options of a future ("X *FO")
    SymbolList,       // symbol: quote and category answer
    Snapshot,         // symbol: "LIST_" + symbol
    FutureOptionsSnapshot,  // base: "LIST_X *FO", the current quotes of future X's options
    OptionSeries,     // symbol: "MUXCOMMAND_OPT(X)"
    FutureSeries,     // base: "...,MUXCOMMAND_OPT,13,X *FO,..."
    StrikeList,       // base (root); low, high when ranged
    FutureStrikeList,  // base (future root); month, year
  };
  What what = What::Invalid;
  std::string symbol;
  std::string base;
  bool ranged = false;
  double low = 0, high = 0;
  int month = 0, year = 0;
  std::string reason;
};

RequestText ParseRequestText(int kind, std::string_view text);
// The text a subscription of the parsed request is cancelled by: the text itself.
bool IsSubscription(const RequestText& request);

}  // namespace dalmux
