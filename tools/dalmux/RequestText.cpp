/*
 * Classifies a request text by its kind. ParseRequestText rejects empty, overlong or non-printable
 * texts. It then sends commands to a five-field comma check, subscriptions to ParseSubscription,
 * and one-time lists to ParseOneTimeList, which hands LIST_ forms to ParseList. Each path returns
 * a RequestText built by Make with the fields its What uses, or by Invalid with a reason that
 * quotes the text. IsSubscription picks out the results that stay subscribed.
 */
#include "tools/dalmux/RequestText.h"

#include <charconv>
#include <cmath>
#include <vector>

#include "platform/kvtapi/wire/Payloads.h"
#include "tools/dalmux/Calendar.h"

namespace dalmux {

namespace {

using What = RequestText::What;

RequestText Invalid(std::string reason) {
  RequestText r;
  r.reason = std::move(reason);
  return r;
}

// substr clamps to the text, so a prefix longer than the text simply fails to match.
bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }
bool EndsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// Printable text without control characters: everything the data manager echoes back.
bool IsPlain(std::string_view text) {
  // Bytes are read as unsigned, so 0x80 and above are refused rather than seen as negative.
  for (unsigned char c : text) {
    if (c < 0x20 || c >= 0x7F) return false;
  }
  return true;
}

// Always returns at least one part, and empty fields are kept; e.g. "a,,b" gives three parts and
// "" gives one empty part.
std::vector<std::string_view> SplitCommas(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    const auto comma = text.find(',', start);
    parts.push_back(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    if (comma == std::string_view::npos) return parts;
    start = comma + 1;
  }
}

bool ParseDouble(std::string_view text, double& value) {
  // The whole field must parse, so "80.5x" or "" fail; infinities and NaN that from_chars accepts
  // are refused by isfinite.
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && ptr == text.data() + text.size() && std::isfinite(value);
}

RequestText Make(What what, std::string symbol = {}, std::string base = {}) {
  RequestText r;
  r.what = what;
  r.symbol = std::move(symbol);
  r.base = std::move(base);
  return r;
}

// "X *", "X * (STRIKE>=a STRIKE<=b)", "X *FO" and "X *FO (MONYYYY)" after "LIST_".
RequestText ParseList(std::string_view rest) {
  // Without " *" the whole rest is a snapshot symbol, spaces allowed (e.g. "ES H7"); otherwise the
  // first " *" splits the base from the form.
  const auto star = rest.find(" *");
  if (star == std::string_view::npos) {
    if (rest.empty()) return Invalid("LIST_ without a symbol");
    return Make(What::Snapshot, std::string(rest));
  }
  const std::string base(rest.substr(0, star));
  std::string_view tail = rest.substr(star + 2);
  if (base.empty() || base.find(' ') != std::string::npos) return Invalid("bad list base in '" + std::string(rest) + "'");
  if (tail.empty()) return Make(What::StrikeList, {}, base);
  if (tail == "FO") return Make(What::FutureOptionsSnapshot, {}, base);
  // Size 12 fixes "FO (MMMYYYY)": month name at 4..6, year digits at 7..10, ")" at 11; e.g. "FO
  // (MAR2027)" gives year 2027.
  if (StartsWith(tail, "FO (") && EndsWith(tail, ")") && tail.size() == 12) {
    RequestText r = Make(What::FutureStrikeList, {}, base);
    r.month = MonthFromName(tail.substr(4, 3));
    int year = 0;
    auto [ptr, ec] = std::from_chars(tail.data() + 7, tail.data() + 11, year);
    if (r.month == 0 || ec != std::errc() || ptr != tail.data() + 11) return Invalid("bad futures month in '" + std::string(rest) + "'");
    r.year = year;
    return r;
  }
  if (StartsWith(tail, " (STRIKE>=") && EndsWith(tail, ")")) {
    // Strips the ten characters of " (STRIKE>=" and the final ")", leaving "a STRIKE<=b"; sep+9
    // then skips " STRIKE<=".
    const std::string_view range = tail.substr(10, tail.size() - 11);
    const auto sep = range.find(" STRIKE<=");
    RequestText r = Make(What::StrikeList, {}, base);
    r.ranged = true;
    if (sep == std::string_view::npos || !ParseDouble(range.substr(0, sep), r.low) ||
        !ParseDouble(range.substr(sep + 9), r.high)) {
      return Invalid("bad strike range in '" + std::string(rest) + "'");
    }
    return r;
  }
  return Invalid("unknown list form '" + std::string(rest) + "'");
}

RequestText ParseSubscription(std::string_view text) {
  if (text == "MUXCOMMAND_VM") return Make(What::MonitorSubscription);
  if (EndsWith(text, " *FO")) {
    const std::string base(text.substr(0, text.size() - 4));
    if (base.empty() || base.find(' ') != std::string::npos) return Invalid("bad futures options subscription");
    return Make(What::SubscribeFutureOptions, {}, base);
  }
  if (EndsWith(text, " *")) {
    const std::string base(text.substr(0, text.size() - 2));
    // Unlike the futures form, this base may contain spaces.
    if (base.empty()) return Invalid("bad options subscription");
    return Make(What::SubscribeOptions, {}, base);
  }
  // Anything else, spaces included (e.g. "IBM AC"), is a plain symbol subscription.
  return Make(What::Subscribe, std::string(text));
}

RequestText ParseOneTimeList(std::string_view text) {
  if (StartsWith(text, "LIST_")) return ParseList(text.substr(5));
  // Size above 16 keeps at least one character between "MUXCOMMAND_OPT(" and ")".
  if (StartsWith(text, "MUXCOMMAND_OPT(") && EndsWith(text, ")") && text.size() > 16) {
    return Make(What::OptionSeries, std::string(text.substr(15, text.size() - 16)));
  }
  const auto parts = SplitCommas(text);
  if (parts.size() > 1) {
    // Only seven fields with MUXCOMMAND_OPT third and "X *FO" fifth are known; e.g.
    // "101,59,MUXCOMMAND_OPT,13,ES *FO,7,9" gives base "ES".
    if (parts.size() == 7 && parts[2] == "MUXCOMMAND_OPT" && EndsWith(parts[4], " *FO") && parts[4].size() > 4) {
      const std::string base(parts[4].substr(0, parts[4].size() - 4));
      if (base.find(' ') == std::string::npos) return Make(What::FutureSeries, {}, base);
    }
    return Invalid("unknown list command '" + std::string(text) + "'");
  }
  // A text without commas that matched no command is a symbol to look up.
  return Make(What::SymbolList, std::string(text));
}

}  // namespace

RequestText ParseRequestText(int kind, std::string_view text) {
  if (text.empty()) return Invalid("empty request text");
  if (text.size() > plat::kvt::kMaxTextLength) return Invalid("request text longer than 255 characters");
  if (!IsPlain(text)) return Invalid("request text with control or non-ASCII characters");
  switch (kind) {
    case plat::kvt::kKindCommand: {
      const auto parts = SplitCommas(text);
      // Only the field count and third field are checked; the other fields are not read.
      if (parts.size() == 5 && parts[2] == "MUXCOMMAND_DEFAULT") return Make(What::StartCommand);
      return Invalid("unknown command '" + std::string(text) + "'");
    }
    case plat::kvt::kKindSubscription:
      return ParseSubscription(text);
    case plat::kvt::kKindList:
      return ParseOneTimeList(text);
    default:
      return Invalid("unknown request kind " + std::to_string(kind));
  }
}

// True exactly for the non-Invalid results ParseSubscription can return.
bool IsSubscription(const RequestText& request) {
  return request.what == What::Subscribe || request.what == What::SubscribeOptions ||
         request.what == What::SubscribeFutureOptions || request.what == What::MonitorSubscription;
}

}  // namespace dalmux
