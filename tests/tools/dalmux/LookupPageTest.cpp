// The lookup page and its HTTP request reader.

#include <gtest/gtest.h>

#include <cstring>

#include "tools/dalmux/LookupPage.h"

using namespace dalmux;

namespace {

// One row of the page, with its fields as the adapter would extract them.
struct Row {
  std::string symbol, link, description;
};

// Reads the page the way the adapter's lookup does: row marker, the link between the next two
// double quotes, the symbol from the next '>' to the next '<', then the name marker and the name.
std::vector<Row> ParseLikeTheAdapter(const std::string& page) {
  std::vector<Row> rows;
  std::size_t at = 0;
  // Each search starts where the previous one ended, and npos carries through the chain. A row cut
  // short therefore ends the loop instead of yielding a partial row.
  for (;;) {
    const auto row = page.find(kRowMarker, at);
    if (row == std::string::npos) break;
    const auto q1 = page.find('"', row + std::strlen(kRowMarker));
    const auto q2 = q1 == std::string::npos ? q1 : page.find('"', q1 + 1);
    const auto gt = q2 == std::string::npos ? q2 : page.find('>', q2);
    const auto lt = gt == std::string::npos ? gt : page.find('<', gt);
    const auto name = lt == std::string::npos ? lt : page.find(kNameMarker, lt);
    const auto end = name == std::string::npos ? name : page.find('<', name + std::strlen(kNameMarker));
    if (end == std::string::npos) break;
    // Symbol is the text between the '>' after the link's closing quote and the next '<'; link is
    // between the two quotes; description runs from the end of the name marker to the next '<'.
    rows.push_back({page.substr(gt + 1, lt - gt - 1), page.substr(q1 + 1, q2 - q1 - 1),
                    page.substr(name + std::strlen(kNameMarker), end - name - std::strlen(kNameMarker))});
    // Starting the next search at the end of this row's name keeps it from finding the same row
    // marker again.
    at = end;
  }
  return rows;
}

// The "ATT" name contains '&', '<' and '>' so that escaping in the page can be checked.
const std::vector<std::pair<std::string, std::string>> kNames = {
    {"IBM", "International Business Machines Corp"}, {"MSFT", "Microsoft Corp"}, {"$SPX", "S and P 500 Index"},
    {"ATT", "AT&T <Inc>"}};

}  // namespace

TEST(LookupPage, RowsCarryTheMarkersTheAdapterParses) {
  const std::string response = LookupResponse("POST", "/zvr/kvt_trading/Default.asp?source=zvr/kvt_trading",
                                              "CompName=corp&REQUESTTYPE=POST", kNames);
  ASSERT_EQ(response.rfind("HTTP/1.0 200 OK\r\n", 0), 0u);
  const auto rows = ParseLikeTheAdapter(response);
  // The test expects the search "corp" to match only the IBM and MSFT names, in that order.
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].symbol, "IBM");
  EXPECT_EQ(rows[0].description, "International Business Machines Corp");
  EXPECT_EQ(rows[0].link, "/quote?symbol=IBM");
  // Follows the first row's link as a GET, the way a user would open the description page.
  const std::string description = LookupResponse("GET", rows[0].link, "", kNames);
  // The fifth argument is a base that each link is prefixed with, making the links absolute.
  const auto linked = ParseLikeTheAdapter(LookupResponse("POST", "/zvr/kvt_trading/Default.asp", "CompName=corp", kNames,
                                                         "http://127.0.0.1:7002"));
  ASSERT_EQ(linked.size(), 2u);
  EXPECT_EQ(linked[0].link, "http://127.0.0.1:7002/quote?symbol=IBM");
  EXPECT_EQ(description.rfind("HTTP/1.0 200", 0), 0u);
  EXPECT_NE(description.find("International Business Machines Corp"), std::string::npos);
  // %24 must be decoded to '$' for the symbol "$SPX" to be found; an unknown symbol gives 404.
  EXPECT_EQ(LookupResponse("GET", "/quote?symbol=%24SPX", "", kNames).rfind("HTTP/1.0 200", 0), 0u);
  EXPECT_EQ(LookupResponse("GET", "/quote?symbol=NONE", "", kNames).rfind("HTTP/1.0 404", 0), 0u);
  EXPECT_EQ(rows[1].symbol, "MSFT");
}

TEST(LookupPage, FormEncodedSearchTextsAndEscapedNames) {
  // Form decoding turns %26 into '&' and '+' into a space. A malformed escape such as %zz stays as
  // written, and a missing field gives an empty string.
  EXPECT_EQ(FormField("CompName=AT%26T+Inc&REQUESTTYPE=POST", "CompName"), "AT&T Inc");
  EXPECT_EQ(FormField("REQUESTTYPE=POST&CompName=s+and+p", "CompName"), "s and p");
  EXPECT_EQ(FormField("CompName=%zz", "CompName"), "%zz");
  EXPECT_EQ(FormField("Other=1", "CompName"), "");
  const auto rows = ParseLikeTheAdapter(LookupResponse("POST", "/zvr/kvt_trading/Default.asp", "CompName=AT%26T", kNames));
  ASSERT_EQ(rows.size(), 1u);
  // Names come out as HTML entities, so the adapter's '<' search still ends at the true end of the
  // name.
  EXPECT_EQ(rows[0].description, "AT&amp;T &lt;Inc&gt;") << "names never break the markup";
  // The search text is shown escaped.
  const auto page = LookupResponse("POST", "/zvr/kvt_trading/Default.asp", "CompName=%3Cscript%3E", kNames);
  EXPECT_EQ(page.find("<script>"), std::string::npos);
  // An empty search text lists no rows.
  EXPECT_TRUE(ParseLikeTheAdapter(LookupResponse("POST", "/zvr/kvt_trading/Default.asp", "CompName=", kNames)).empty());
}

TEST(LookupPage, OtherPathsAndMethods) {
  EXPECT_EQ(LookupResponse("POST", "/other", "", kNames).rfind("HTTP/1.0 404", 0), 0u);
  // A method other than GET or POST on the search path gets 405, while GET on it is answered with
  // 200.
  EXPECT_EQ(LookupResponse("PUT", "/zvr/kvt_trading/Default.asp", "", kNames).rfind("HTTP/1.0 405", 0), 0u);
  EXPECT_EQ(LookupResponse("GET", "/zvr/kvt_trading/Default.asp", "", kNames).rfind("HTTP/1.0 200", 0), 0u);
}

TEST(HttpRequestReader, CollectsHeadAndBodyWithinLimits) {
  HttpRequestReader reader;
  const std::string request = "POST /p HTTP/1.1\r\nHost: x\r\nContent-Length: 11\r\n\r\nCompName=ab";
  // Fed one byte at a time, the reader stays Incomplete until the 11th body byte named by
  // Content-Length arrives.
  for (std::size_t i = 0; i + 1 < request.size(); ++i) {
    ASSERT_EQ(reader.Feed(request.substr(i, 1)), HttpRequestReader::State::Incomplete) << i;
  }
  ASSERT_EQ(reader.Feed(request.substr(request.size() - 1)), HttpRequestReader::State::Complete);
  EXPECT_EQ(reader.Method(), "POST");
  EXPECT_EQ(reader.Target(), "/p");
  EXPECT_EQ(reader.Body(), "CompName=ab");

  // A request line without spaces, a Content-Length the reader refuses, a body longer than
  // declared, and a head past kMaxHead without its end are each Bad and must carry an error text.
  const std::string bad[] = {
      "NOSPACES\r\n\r\n",
      "POST / HTTP/1.1\r\nContent-Length: 999999999\r\n\r\n",
      "POST / HTTP/1.1\r\nContent-Length: 2\r\n\r\nabc",
      std::string(HttpRequestReader::kMaxHead + 10, 'A'),
  };
  for (const auto& text : bad) {
    HttpRequestReader r;
    EXPECT_EQ(r.Feed(text), HttpRequestReader::State::Bad) << text.substr(0, 40);
    EXPECT_FALSE(r.Error().empty());
  }
}
