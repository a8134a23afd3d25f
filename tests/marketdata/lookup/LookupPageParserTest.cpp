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

// Numeric references of any length: leading zeros do not change the character, and a number beyond
// every character (however many digits it has) is no character.
TEST(LookupPageParser, NumericReferencesOfAnyLength) {
  const std::string kTwentyNines(20, '9');
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"&#65;", "A"},
      {"&#000000065;", "A"},
      {"&#x0000000041;", "A"},
      {"&#" + std::string(40, '0') + "233;", "\xC3\xA9"},
      {"&#1114111;", "\xF4\x8F\xBF\xBF"},
      {"&#1114112;", "\xEF\xBF\xBD"},
      {"&#4294967296;", "\xEF\xBF\xBD"},
      {"&#4294967361;", "\xEF\xBF\xBD"},
      {"&#x100000041;", "\xEF\xBF\xBD"},
      {"&#" + kTwentyNines + ";", "\xEF\xBF\xBD"},
      {"a&#" + kTwentyNines + "b", "a&#" + kTwentyNines + "b"},
      {"&#;&#x;&#xG1;", "&#;&#x;&#xG1;"},
  };
  for (const auto& [text, decoded] : cases) EXPECT_EQ(korvane::DecodeCharacterReferences(text), decoded) << text;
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

namespace {

// A whole result page as the search site sends it: head, style and script (with quotes, '<' and '>'
// of their own), a search form, a comment, then the result table with escaped names, a non-ASCII
// name and a link with a query.
const std::string kResultsPage =
    "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\r\n"
    "<HTML><HEAD><TITLE>Symbol Lookup - Results</TITLE>\r\n"
    "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=utf-8\">\r\n"
    "<STYLE>TD { font-family: Arial; } A:hover { color: #FF0000; }</STYLE>\r\n"
    "<SCRIPT LANGUAGE=\"JavaScript\">function check(f) { if (f.CompName.value.length < 1) { alert(\"Enter a name\"); "
    "return false; } return f.CompName.value.length > 0; }</SCRIPT>\r\n"
    "</HEAD><BODY BGCOLOR=\"#FFFFFF\">\r\n"
    "<FORM METHOD=\"POST\" ACTION=\"/zvr/kvt_trading/Default.asp?source=zvr/kvt_trading\" onSubmit=\"return check(this)\">"
    "<INPUT TYPE=\"TEXT\" NAME=\"CompName\" VALUE=\"inter\"><INPUT TYPE=\"HIDDEN\" NAME=\"REQUESTTYPE\" VALUE=\"POST\">"
    "<INPUT TYPE=\"SUBMIT\" VALUE=\"Look up\"></FORM>\r\n"
    "<!-- results: 5 -->\r\n"
    "<TABLE WIDTH=\"100%\" BORDER=0 CELLSPACING=0 CELLPADDING=2>\r\n"
    "<TR><TD COLSPAN=15%><B>Symbol</B></TD><TD COLSPAN=30%><B>Name</B></TD></TR>\r\n" +
    Row("http://quotes.example.com/quote?symbol=IBM&amp;src=lookup", "IBM", "International Business Machines Corp") +
    Row("http://quotes.example.com/quote?symbol=IFF&amp;src=lookup", "IFF", "International Flavors &amp; Fragrances") +
    Row("http://quotes.example.com/quote?symbol=IP&amp;src=lookup", " IP ", "International Paper Co") +
    Row("http://quotes.example.com/quote?symbol=IGT&amp;src=lookup", "IGT", "Internationale Spiel&#233;  \xC3\xA9quipe") +
    Row("http://quotes.example.com/quote?symbol=%24INX&amp;src=lookup", "$INX", "&quot;Inter&quot; Index &#x2014; &lt;500&gt;") +
    "</TABLE>\r\n<P><FONT SIZE=1>Quotes delayed 20 minutes.</FONT></P>\r\n</BODY></HTML>\r\n";

// What every delivered text is, whatever the page: no blank or control character at either end, none
// inside, and well-formed UTF-16.
void ExpectTidy(const std::u16string& text, int nCase) {
  if (text.empty()) return;
  EXPECT_GT(text.front(), u' ') << nCase;
  EXPECT_GT(text.back(), u' ') << nCase;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    EXPECT_GE(c, u' ') << nCase;
    if (c >= 0xD800 && c <= 0xDBFF) {
      ASSERT_LT(i + 1, text.size()) << nCase;
      EXPECT_TRUE(text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) << nCase;
      ++i;
    } else {
      EXPECT_FALSE(c >= 0xDC00 && c <= 0xDFFF) << nCase;
    }
  }
}

// Parses a copy of the page in a buffer of exactly its size, so that a read past its end shows under
// AddressSanitizer, and delivers the rows.
Delivered ParseExact(const std::string& page) {
  auto buffer = std::make_unique<char[]>(page.size());
  std::copy(page.begin(), page.end(), buffer.get());
  RowRecorder recorder;
  korvane::DeliverLookupRows(recorder, 1, korvane::ParseLookupPage(std::string_view(buffer.get(), page.size())),
                             nullptr);
  return static_cast<Delivered>(recorder);
}

std::size_t CountRowMarkers(const std::string& page) {
  std::size_t nCount = 0;
  for (std::size_t at = page.find(kRow); at != std::string::npos; at = page.find(kRow, at + 1)) ++nCount;
  return nCount;
}

}  // namespace

TEST(LookupPageParser, AWholeResultPageGivesItsRows) {
  EXPECT_EQ(korvane::ParseLookupPage(kResultsPage),
            (std::vector<tagLOOKUPROW>{
                {u"IBM", u"http://quotes.example.com/quote?symbol=IBM&src=lookup", u"International Business Machines Corp"},
                {u"IFF", u"http://quotes.example.com/quote?symbol=IFF&src=lookup", u"International Flavors & Fragrances"},
                {u"IP", u"http://quotes.example.com/quote?symbol=IP&src=lookup", u"International Paper Co"},
                {u"IGT", u"http://quotes.example.com/quote?symbol=IGT&src=lookup", u"Internationale Spiel\u00E9  \u00E9quipe"},
                {u"$INX", u"http://quotes.example.com/quote?symbol=%24INX&src=lookup", u"\"Inter\" Index \u2014 <500>"}}));
}

// Every truncation of a page gives a prefix of its rows; a few thousand seeded mutations of it (bytes
// changed, cut out, inserted or the page cut short, one to six edits each) give at most one row per
// row marker, tidy texts, and exactly one end row, last. Run under AddressSanitizer with the unit
// tests, any read outside the page shows. The seeds: a small page of three rows and a whole page.
TEST(LookupPageParser, SeededMutationsAndTruncations) {
  const std::string smallPage = Page(kIbmRow + Row("/q?s=AT%26T", "T", "AT&amp;T Inc") + kMsftRow);
  std::mt19937 random(20261214);
  const std::string fragments[] = {kRow,  kName, "\"",  "<",  ">",     "&",        "&#", "&#x", ";",
                                   "&amp;", "&#000000065;", "&#4294967296;", "&#x110000;", "99999999",
                                   std::string(1, '\0'), "\xC3", "\xED\xA0\x80", "\xF4\x90\x80\x80"};
  for (const std::string& good : {smallPage, kResultsPage}) {
    const std::vector<tagLOOKUPROW> goodRows = korvane::ParseLookupPage(good);
    ASSERT_EQ(goodRows.size(), CountRowMarkers(good));
    for (std::size_t n = 0; n <= good.size(); ++n) {
      const Delivered delivered = ParseExact(good.substr(0, n));
      ASSERT_FALSE(delivered.ends.empty());
      const std::size_t nRows = delivered.rows.size() - 1;
      ASSERT_LE(nRows, goodRows.size()) << n;
      for (std::size_t i = 0; i < nRows; ++i) EXPECT_EQ(delivered.rows[i], goodRows[i]) << "cut at " << n;
    }
    constexpr int kCases = 3000;
    for (int i = 0; i < kCases; ++i) {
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
      const Delivered delivered = ParseExact(page);
      ASSERT_EQ(std::count(delivered.ends.begin(), delivered.ends.end(), true), 1) << i;
      ASSERT_TRUE(delivered.ends.back()) << i;
      EXPECT_LE(delivered.rows.size() - 1, CountRowMarkers(page)) << i;
      for (std::size_t r = 0; r + 1 < delivered.rows.size(); ++r) {
        ExpectTidy(delivered.rows[r].strSymbol, i);
        ExpectTidy(delivered.rows[r].strLink, i);
        ExpectTidy(delivered.rows[r].strDescription, i);
      }
    }
  }
}
