// The search page parser, the form encoding and the delivery of rows: tables of pages with the rows
// a reader of the page expects, and a seeded pass of mutated and truncated pages.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "marketdata/contract/VendorEnums.h"
#include "marketdata/lookup/KorvaneSymbolLookup.h"
#include "marketdata/lookup/LookupPageParser.h"

using korvane::tagLOOKUPROW;

namespace {

const std::string kRow(korvane::LOOKUP_ROW_MARKER);
const std::string kName(korvane::LOOKUP_NAME_MARKER);

std::string Row(const std::string& link, const std::string& symbol, const std::string& name) {
  return "<TR>" + kRow + "<A HREF=\"" + link + "\">" + symbol + "</A></FONT></TD>" + kName + name + "</FONT></TD></TR>\n";
}
std::string RowWithoutName(const std::string& link, const std::string& symbol) {
  return "<TR>" + kRow + "<A HREF=\"" + link + "\">" + symbol + "</A></FONT></TD><TD>no name column</TD></TR>\n";
}
std::string Page(const std::string& rows) { return "<HTML><BODY><TABLE>\n" + rows + "</TABLE></BODY></HTML>\n"; }

const tagLOOKUPROW kIbm{u"IBM", u"http://h/quote?symbol=IBM", u"International Business Machines"};
const tagLOOKUPROW kMsft{u"MSFT", u"http://h/quote?symbol=MSFT", u"Microsoft Corp"};
const tagLOOKUPROW kSpx{u"$SPX", u"http://h/quote?symbol=%24SPX", u"S and P 500 Index"};
const std::string kIbmRow = Row("http://h/quote?symbol=IBM", "IBM", "International Business Machines");
const std::string kMsftRow = Row("http://h/quote?symbol=MSFT", "MSFT", "Microsoft Corp");
const std::string kSpxRow = Row("http://h/quote?symbol=%24SPX", "$SPX", "S and P 500 Index");

struct PageCase {
  const char* name;
  std::string page;
  std::vector<tagLOOKUPROW> rows;
};

struct Delivered {
  std::vector<tagLOOKUPROW> rows;
  std::vector<bool> ends;
  std::vector<long> ids;
};

// Records what a delivery sends: each row's texts ("-" for null) and its id.
struct RowRecorder final : IDataVendorEvent, Delivered {
  void OnVendorData(const tagsFundamentalData*) override {}
  void OnVendorLastBars(const char16_t*, const tagBAR*, int) override {}
  void OnVendorEndData() override {}
  void OnVendorSeriesInfo(const tagSERIESLIST*) override {}
  void OnVendorOptionSymbols(const tagOPTIONSYMBOL*, int) override {}
  void OnVendorNotify(int nCode, void* pData) override {
    ASSERT_EQ(nCode, VENDOR_NOTIFY_LOOKUP_RESULT);
    const auto* pRow = static_cast<const tagLOOKUPRESULT*>(pData);
    auto text = [](const char16_t* sz) { return sz != nullptr ? std::u16string(sz) : std::u16string(u"-"); };
    rows.push_back({text(pRow->szSymbol), text(pRow->szLink), text(pRow->szDescription)});
    ends.push_back(pRow->IsEnd());
    ids.push_back(pRow->nLookupId);
  }
};

}  // namespace

TEST(LookupPageParser, PagesGiveTheirRows) {
  const std::vector<PageCase> cases = {
      {"two rows", Page(kIbmRow + kMsftRow), {kIbm, kMsft}},
      {"no rows", Page("<TR><TD>No match</TD></TR>"), {}},
      {"empty page", "", {}},
      {"name marker missing in the first row", Page(RowWithoutName("l", "IBM") + kMsftRow), {}},
      {"name marker missing in the middle row", Page(kIbmRow + RowWithoutName("l", "X") + kMsftRow), {kIbm}},
      {"name marker missing in the last row", Page(kIbmRow + kMsftRow + RowWithoutName("l", "X")), {kIbm, kMsft}},
      {"unclosed quote", Page(kIbmRow + "<TR>" + kRow + "<A HREF=\"/q>MSFT</A>" + kName + "Microsoft</TD>"), {kIbm}},
      {"no '>' after the link", Page(kIbmRow) + kRow + "<A HREF=\"/q\"", {kIbm}},
      {"no '<' after the symbol", Page(kIbmRow) + kRow + "<A HREF=\"/q\">MSFT", {kIbm}},
      {"no '<' after the name", Page(kIbmRow) + kRow + "<A HREF=\"/q\">MSFT</A>" + kName + "Microsoft", {kIbm}},
      {"marker at the very end", Page(kIbmRow) + kRow, {kIbm}},
      {"the page's last byte is read", kRow + "\"l\">S<" + kName + "Name<", {{u"S", u"l", u"Name"}}},
      {"blank-padded texts", Page(Row("  /q?s=IBM\t", " \r\n IBM  ", "\n  International Business Machines \t ")),
       {{u"IBM", u"/q?s=IBM", u"International Business Machines"}}},
      {"empty texts", Page(Row("", "", "") + kSpxRow), {{u"", u"", u""}, kSpx}},
      {"control and NUL bytes", Page(Row(std::string("/q\0x", 4), std::string("\0IBM\x1f", 5), std::string("A\x01" "B\0C", 5))),
       {{u"IBM", u"/q x", u"A B C"}}},
      {"malformed UTF-8", Page(Row("/q", "SOC", "Caf\xC3 Soci\xC3\xA9t\xC3\xA9 \xFF")),
       {{u"SOC", u"/q", u"Caf\uFFFD Soci\u00E9t\u00E9 \uFFFD"}}},
      {"character references",
       Page(Row("/q?a=1&amp;b=2", "T&amp;", "AT&amp;T &lt;Inc&gt; &quot;x&quot; &#233;&#xE9; &bogus; &#0; &#x110000; &amp")),
       {{u"T&", u"/q?a=1&b=2", u"AT&T <Inc> \"x\" \u00E9\u00E9 &bogus; \uFFFD \uFFFD &amp"}}},
      {"a reference that decodes to blanks is trimmed", Page(Row("/q", "&#32;IBM&#9;", "X")), {{u"IBM", u"/q", u"X"}}},
  };
  for (const PageCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(korvane::ParseLookupPage(c.page), c.rows);
  }
}

TEST(LookupPageParser, RowsThenExactlyOneEndRowWithTheLookupsId) {
  RowRecorder recorder;
  korvane::DeliverLookupRows(recorder, 17, {kIbm, kMsft}, nullptr);
  EXPECT_EQ(recorder.rows, (std::vector<tagLOOKUPROW>{kIbm, kMsft, {u"-", u"-", u"-"}}));
  EXPECT_EQ(recorder.ends, (std::vector<bool>{false, false, true}));
  EXPECT_EQ(recorder.ids, (std::vector<long>{17, 17, 17}));

  RowRecorder failed;
  const std::u16string reason = u"the server answered with status 500";
  korvane::DeliverLookupRows(failed, 4, {}, &reason);
  ASSERT_EQ(failed.rows.size(), 1u);
  EXPECT_TRUE(failed.ends[0]) << "a failure's end row is still the end";
  EXPECT_EQ(failed.rows[0].strDescription, reason);
  EXPECT_EQ(failed.rows[0].strSymbol, u"-");
  EXPECT_EQ(failed.rows[0].strLink, u"-");
}

TEST(LookupPageParser, FormEncoding) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""},
      {"IBM", "IBM"},
      {"AT&T Inc", "AT%26T+Inc"},
      {"a+b=c", "a%2Bb%3Dc"},
      {"x-y_z.~*", "x%2Dy%5Fz%2E%7E%2A"},
      {"100%", "100%25"},
      {"Soci\xC3\xA9t\xC3\xA9", "Soci%C3%A9t%C3%A9"},
      {std::string("a\0b", 3), "a%00b"},
  };
  for (const auto& [text, encoded] : cases) EXPECT_EQ(korvane::FormEncode(text), encoded) << text;
  EXPECT_EQ(CKorvaneSymbolLookup::SearchBody(u"AT&T Soci\u00E9t\u00E9"),
            "CompName=AT%26T+Soci%C3%A9t%C3%A9&REQUESTTYPE=POST");
}

// Mutated and truncated copies of a good page, each in a buffer of exactly its size (so a read past
// its end shows under AddressSanitizer): never more than one end row, always last; a truncation
// gives a prefix of the good rows.
TEST(LookupPageParser, SeededMutationsAndTruncations) {
  const std::string good = Page(kIbmRow + Row("/q?s=AT%26T", "T", "AT&amp;T Inc") + kMsftRow);
  const std::vector<tagLOOKUPROW> goodRows = korvane::ParseLookupPage(good);
  ASSERT_EQ(goodRows.size(), 3u);
  auto parseExact = [](const std::string& page) {
    auto buffer = std::make_unique<char[]>(page.size());
    std::copy(page.begin(), page.end(), buffer.get());
    RowRecorder recorder;
    korvane::DeliverLookupRows(recorder, 1, korvane::ParseLookupPage(std::string_view(buffer.get(), page.size())), nullptr);
    return static_cast<Delivered>(recorder);
  };
  for (std::size_t n = 0; n <= good.size(); ++n) {
    const Delivered recorder = parseExact(good.substr(0, n));
    ASSERT_FALSE(recorder.ends.empty());
    const std::size_t nRows = recorder.rows.size() - 1;
    ASSERT_LE(nRows, goodRows.size()) << n;
    for (std::size_t i = 0; i < nRows; ++i) EXPECT_EQ(recorder.rows[i], goodRows[i]) << "cut at " << n;
  }
  std::mt19937 random(20261214);
  const std::string fragments[] = {kRow, kName, "\"", "<", ">", "&", "&#", ";", std::string(1, '\0'), "\xC3"};
  for (int i = 0; i < 3000; ++i) {
    std::string page = good;
    const int nEdits = 1 + static_cast<int>(random() % 6);
    for (int e = 0; e < nEdits && !page.empty(); ++e) {
      const std::size_t at = random() % page.size();
      switch (random() % 4) {
        case 0: page[at] = static_cast<char>(random() % 256); break;
        case 1: page.erase(at, 1 + random() % 40); break;
        case 2: page.insert(at, fragments[random() % std::size(fragments)]); break;
        case 3: page.resize(at); break;
      }
    }
    const Delivered recorder = parseExact(page);
    ASSERT_EQ(std::count(recorder.ends.begin(), recorder.ends.end(), true), 1) << i;
    ASSERT_TRUE(recorder.ends.back());
  }
}
