// The HTML of the position description and history pages, every outside text escaped.

#include "app/position/PositionHtml.h"

#include <charconv>
#include <vector>

#include "app/document/VelmoraDoc.h"
#include "app/trade/TradeTexts.h"
#include "columns/base/ColumnKinds.h"
#include "engine/positions/Trade.h"
#include "platform/text/Strings.h"

// The body's link colours and margins are shared by both pages, which follow it with
// kPositionPageTable and close with kTableEnd and kPageEnd.
const char* const kPositionPageHead =
    "<html><head><title>Position Description</title><style>body, td, tr{font-family: tahoma, verdana, arial, "
    "geneva, helvetica, sans serif;font-size: 11px;}</style></head><body aLink=#3C86C7 link=#3C86C7 "
    "vLink=#3C86C7 leftmargin='10' rightmargin='10' topmargin='10' bottommargin='10' marginwidth='0' "
    "marginheight='0' bgcolor='#FFFFFF'>";
const char* const kPositionPageTable = "<table cellspacing='0' cellpadding='0' border='0' width='100%'><tr><td>";

namespace {

constexpr const char* kTableEnd = "</td></tr></table>";
constexpr const char* kPageEnd = "</body></html>";
// The browser reads only "#rrggbb" colours.
constexpr const char* kUnknownSymbolStart = "<font color=#aaaaaa>";
constexpr const char* kUnknownSymbolEnd = "</font>";
// Both <small> elements are closed, so the page stays well-formed.
constexpr const char* kIncompleteNotice =
    "<br><table cellspacing='0' cellpadding='0' border='0' width='100%' bgcolor=#dddddd><tr><td><table "
    "cellspacing='1' cellpadding='3' border='0' width='100%'><tr bgcolor=#f7f7f7><td><small><font "
    "color=red><b>Attention:</b></font><br>The position includes bought symbols that are not presently loaded "
    "into Chainscope, the position may not be properly calculated and its state is 'Inoperative'. To move the "
    "position to the 'Active' status again, you must add to Chainscope all the symbols comprising the given "
    "position, use the 'Format Symbol' setting for this.</small></td></tr></table></td></tr></table><br><small>* "
    "Bought symbols that are not presently loaded into Chainscope are marked in gray.</small>";

// A line "Label : <b>value</b><br>" with the value escaped.
std::string BoldLine(const char* pszLabel, const std::string& value) {
  // Only the value is escaped; the label is written as it is, and every caller passes a literal.
  return std::string(pszLabel) + " : <b>" + plat::HtmlEscape(value) + "</b><br>";
}

// The position's own value of a text column, when the engine has a current one.
bool PositionText(CVelmoraDoc& document, const std::string& position, const char* pszColumn, std::string& text) {
  return document.GetOutputString(COLUMN_KIND_POSITION, position.c_str(), pszColumn, pszColumn, text, 0, true);
}

// "%g": six significant digits, no trailing zeros, always a decimal point.
std::string GeneralNumber(double value) {
  char buffer[64];
  // to_chars fails only when the buffer is too small, which 64 characters avoids for six digits;
  // for example, 12.5 gives "12.5" and 1234567.0 gives "1.23457e+06".
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
  return error == std::errc() ? std::string(buffer, end) : std::string("0");
}

}  // namespace

std::string BuildPositionDescriptionHtml(CVelmoraDoc& document, const std::string& position) {
  std::string html = std::string(kPositionPageHead) + kPositionPageTable;
  html += BoldLine("Position Name", CVelmoraDoc::GetItemName(position));
  std::string text;
  // text is reused for each lookup, and each line is added only when the document answers true, so
  // a position without a status shows no status line.
  if (PositionText(document, position, "Position Status", text)) html += BoldLine("Position Status", text);
  if (PositionText(document, position, "Position ID", text)) html += BoldLine("Position ID", text);

  StringArray symbols;
  document.GetPositionSymbols(position.c_str(), symbols);
  // The count is shown even when it is zero, but the list and its label only when there is at
  // least one symbol.
  html += "Number of symbols with open trades : <b>" + std::to_string(symbols.size()) + "</b><br>";
  bool bIncomplete = false;
  if (!symbols.empty()) {
    std::string list;
    for (const std::string& symbol : symbols) {
      if (!list.empty()) list += ", ";
      // A symbol of kind 0 is shown grey and marks the page incomplete. For example, symbols A and
      // B with B unknown give "A, " followed by a grey B, plus the asterisk and the notice.
      if (document.GetSymbolKind(symbol.c_str()) == 0) {
        list += kUnknownSymbolStart + plat::HtmlEscape(symbol) + kUnknownSymbolEnd;
        bIncomplete = true;
      } else {
        list += plat::HtmlEscape(symbol);
      }
    }
    html += "List of symbols with open trades";
    // The asterisk points to the footnote at the end of kIncompleteNotice.
    if (bIncomplete) html += "* ";
    html += ": <b>" + list + "</b>";
  }
  html += kTableEnd;
  // The notice comes after the table is closed, so it sits below the table and not inside it.
  if (bIncomplete) html += kIncompleteNotice;
  html += kPageEnd;
  return html;
}

std::string BuildPositionHistoryHtml(CVelmoraDoc& document, const std::string& position) {
  std::string html = std::string(kPositionPageHead) + kPositionPageTable;
  std::vector<tagTRADE> trades;
  // When the document returns false, the page is just the empty table. The trades are listed in
  // the order the document returns them.
  if (document.GetPositionTrades(position.c_str(), trades)) {
    for (const tagTRADE& trade : trades) {
      // The symbol is converted from UTF-16 to UTF-8 before it is escaped; for example, a buy of
      // 10 units at 12.5 gives "<time> Buy 10 Units of <b>XYZ</b> at 12.5 Price.".
      html += FormatTradeTime(trade.tTime) + " " + (trade.bIsBuy != 0 ? "Buy" : "Sell") + " " +
              std::to_string(trade.nUnits) + " Units of <b>" + plat::HtmlEscape(plat::Utf16ToUtf8(trade.strSymbol)) +
              "</b> at " + GeneralNumber(trade.dPrice) + " Price.<br>";
    }
  }
  html += kTableEnd;
  html += kPageEnd;
  return html;
}
