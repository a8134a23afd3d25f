/*
 * Reads one HTTP request from a connection's bytes and builds the responses of the symbol lookup
 * site. `HttpRequestReader::Feed` collects bytes and parses the head once through `ParseHead`. It
 * then waits for exactly Content-Length body bytes, and its state stays fixed once it is Complete
 * or Bad. `LookupResponse` routes on path and method: POST form fields to the search page get a
 * results page, and each result row links to the page that `DescriptionResponse` serves.
 */
#include "tools/dalmux/LookupPage.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "platform/text/Strings.h"

namespace dalmux {

namespace {

// Lower-cases ASCII bytes only, so header names match whatever case the client used.
std::string Lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A '%' not followed by two hex digits is kept as it is: "%4" stays "%4", while "%41" becomes "A".
std::string FormDecode(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      out += ' ';
    } else if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Every byte except ASCII letters and digits is escaped as %XX in upper-case hex, spaces included:
// "A B" becomes "A%20B".
std::string FormEncode(std::string_view text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c)) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string Response(int status, std::string_view reason, const std::string& body) {
  // Content-Length counts the body's bytes. `Connection: close` tells the client the connection
  // ends after this response.
  return "HTTP/1.0 " + std::to_string(status) + " " + std::string(reason) +
         "\r\nContent-Type: text/html\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n\r\n" + body;
}

std::string ResultsPage(const std::string& search, const std::vector<std::pair<std::string, std::string>>& names,
                        const std::string& origin) {
  std::string page = "<HTML><HEAD><TITLE>Symbol Lookup</TITLE></HEAD><BODY>\n<P>Results for \"" + plat::HtmlEscape(search) +
                     "\"</P>\n<TABLE>\n";
  // Both texts are compared as UTF-16, sliding the search text over every position of each name.
  const std::u16string wanted = plat::Utf8ToUtf16(search);
  for (const auto& [symbol, name] : names) {
    const std::u16string candidate = plat::Utf8ToUtf16(name);
    bool found = false;
    for (std::size_t at = 0; !found && at + wanted.size() <= candidate.size(); ++at) {
      found = plat::EqualsNoCase(std::u16string_view(candidate).substr(at, wanted.size()), wanted);
    }
    // An empty search lists no rows, so a GET of the search page shows an empty table.
    if (!found || wanted.empty()) continue;
    // The symbol is form-encoded inside the link and HTML-escaped as the link text.
    page += "<TR>" + std::string(kRowMarker) + "<A HREF=\"" + plat::HtmlEscape(origin) + kDescriptionPath + "?symbol=" +
            FormEncode(symbol) + "\">" +
            plat::HtmlEscape(symbol) + "</A></FONT></TD>" + kNameMarker + plat::HtmlEscape(name) + "</FONT></TD></TR>\n";
  }
  page += "</TABLE>\n</BODY></HTML>\n";
  return page;
}

}  // namespace

HttpRequestReader::State HttpRequestReader::ParseHead() {
  // The head ends at the first blank line. Until that line arrives only the size is checked, so a
  // head longer than `kMaxHead` with no terminator is refused.
  const auto end = buffer_.find("\r\n\r\n");
  if (end == std::string::npos) {
    if (buffer_.size() > kMaxHead) {
      error_ = "request head too long";
      return State::Bad;
    }
    return State::Incomplete;
  }
  const std::string head = buffer_.substr(0, end);
  // Removing the head leaves any body bytes already received at the front of `buffer_`.
  buffer_.erase(0, end + 4);
  const auto lineEnd = head.find("\r\n");
  const std::string requestLine = head.substr(0, lineEnd);
  const auto space1 = requestLine.find(' ');
  const auto space2 = requestLine.find(' ', space1 == std::string::npos ? 0 : space1 + 1);
  // Both spaces are required. Whatever follows the second space (the protocol version) is ignored.
  if (space1 == std::string::npos || space2 == std::string::npos) {
    error_ = "bad request line";
    return State::Bad;
  }
  method_ = requestLine.substr(0, space1);
  target_ = requestLine.substr(space1 + 1, space2 - space1 - 1);
  const std::string lowerHead = Lower(head);
  // Searching with the leading CRLF matches only at the start of a header line, never in the
  // request line. 17 is the length of that prefix.
  const auto length = lowerHead.find("\r\ncontent-length:");
  if (length != std::string::npos) {
    std::size_t at = length + 17;
    while (at < lowerHead.size() && lowerHead[at] == ' ') ++at;
    auto [ptr, ec] = std::from_chars(lowerHead.data() + at, lowerHead.data() + lowerHead.size(), bodyLength_);
    // `from_chars` fails when no digits follow. Without the header, `bodyLength_` stays 0, so a
    // body is not allowed.
    if (ec != std::errc() || bodyLength_ > kMaxBody) {
      error_ = "bad or too long body";
      return State::Bad;
    }
  }
  headDone_ = true;
  // Returns Incomplete even when the head is done; `Feed` then decides on the body.
  return State::Incomplete;
}

HttpRequestReader::State HttpRequestReader::Feed(std::string_view bytes) {
  // Once Complete or Bad, later bytes are ignored and the same state is returned.
  if (state_ != State::Incomplete) return state_;
  buffer_.append(bytes);
  if (!headDone_) {
    state_ = ParseHead();
    if (state_ == State::Bad || !headDone_) return state_;
  }
  // Bytes beyond Content-Length make the request Bad, so a second request on the same connection
  // is refused.
  if (buffer_.size() > bodyLength_) {
    error_ = "more bytes than the content length";
    return state_ = State::Bad;
  }
  if (buffer_.size() < bodyLength_) return state_;
  // At this point `buffer_` holds exactly the body.
  body_ = buffer_;
  return state_ = State::Complete;
}

std::string FormField(std::string_view body, std::string_view name) {
  std::size_t start = 0;
  // `<=` lets an empty body or a trailing '&' still form one empty pair. Only the first pair with
  // the name counts, and names are compared without decoding.
  while (start <= body.size()) {
    const auto amp = body.find('&', start);
    const std::string_view pair = body.substr(start, amp == std::string_view::npos ? std::string_view::npos : amp - start);
    const auto eq = pair.find('=');
    if (eq != std::string_view::npos && pair.substr(0, eq) == name) return FormDecode(pair.substr(eq + 1));
    if (amp == std::string_view::npos) break;
    start = amp + 1;
  }
  return {};
}

// The page a result row links to: the symbol and its name.
std::string DescriptionResponse(const std::string& target, const std::vector<std::pair<std::string, std::string>>& names) {
  const auto query = target.find('?');
  // A target with no query gives an empty symbol. That is answered as unknown unless a listed
  // symbol is itself empty.
  const std::string symbol = query == std::string::npos ? std::string() : FormField(target.substr(query + 1), "symbol");
  for (const auto& [known, name] : names) {
    if (known != symbol) continue;
    return Response(200, "OK", "<HTML><HEAD><TITLE>" + plat::HtmlEscape(known) + "</TITLE></HEAD><BODY><H1>" + plat::HtmlEscape(known) +
                                   "</H1><P>" + plat::HtmlEscape(name) + "</P></BODY></HTML>\n");
  }
  return Response(404, "Not Found", "<HTML><BODY>Unknown symbol</BODY></HTML>\n");
}

std::string LookupResponse(const std::string& method, const std::string& target, const std::string& body,
                           const std::vector<std::pair<std::string, std::string>>& names, const std::string& origin) {
  // The query is cut off before routing. With no '?', `find` returns npos and the whole target is
  // kept.
  const std::string path = target.substr(0, target.find('?'));
  if (path == kDescriptionPath && method == "GET") return DescriptionResponse(target, names);
  if (path != kLookupPath) return Response(404, "Not Found", "<HTML><BODY>Not found</BODY></HTML>\n");
  // A GET of the search page returns the results page for an empty search, which has no rows.
  if (method == "GET") return Response(200, "OK", ResultsPage("", names, origin));
  if (method != "POST") return Response(405, "Method Not Allowed", "<HTML><BODY>Method not allowed</BODY></HTML>\n");
  // The search text is the form's CompName field; a missing field searches for nothing.
  return Response(200, "OK", ResultsPage(FormField(body, "CompName"), names, origin));
}

}  // namespace dalmux
