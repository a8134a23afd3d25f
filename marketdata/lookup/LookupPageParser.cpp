/*
 * Turns the search result page's HTML into rows of symbol, link and description by scanning for
 * fixed markers and delimiters, and cleans each piece with Tidy, character reference decoding and
 * UTF-8 to UTF-16 conversion. It also form-encodes search text for the request body and hands
 * rows, then the end row, to a sink. No function keeps state between calls.
 */
#include "marketdata/lookup/LookupPageParser.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "marketdata/contract/VendorEnums.h"
#include "platform/text/Strings.h"

namespace korvane {

namespace {

constexpr std::size_t npos = std::string_view::npos;

// Space and every control byte below it count as blank; byte 127 and bytes of 128 and above do
// not.
bool IsBlank(unsigned char c) { return c <= 32; }

// Blanks and control characters off both ends; control characters inside become blanks, so a NUL
// never cuts a text short.
std::string Tidy(std::string_view text) {
  std::size_t nStart = 0, nEnd = text.size();
  while (nStart < nEnd && IsBlank(static_cast<unsigned char>(text[nStart]))) ++nStart;
  while (nEnd > nStart && IsBlank(static_cast<unsigned char>(text[nEnd - 1]))) --nEnd;
  std::string out(text.substr(nStart, nEnd - nStart));
  for (char& c : out) {
    // Only control bytes become spaces; the ordinary space stays a space.
    if (static_cast<unsigned char>(c) < 32) c = ' ';
  }
  return out;
}

std::u16string RowText(std::string_view raw) {
  // Tidying both before and after decoding also trims blanks that references produce: "  &#32;IBM
  // " becomes "&#32;IBM", then " IBM", then "IBM".
  return plat::Utf8ToUtf16(Tidy(DecodeCharacterReferences(Tidy(raw))));
}

// One past the last character: any larger number is no character either.
constexpr std::uint32_t NO_CHARACTER = 0x110000;

void AppendUtf8(std::string& out, std::uint32_t code) {
  // 0, surrogates and anything at or above U+110000 become U+FFFD, which is then written as three
  // bytes.
  if (code == 0 || code >= NO_CHARACTER || (code >= 0xD800 && code <= 0xDFFF)) code = 0xFFFD;
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

int DigitValue(char c, bool bHex) {
  if (c >= '0' && c <= '9') return c - '0';
  // Letters count as digits only when bHex is set, so "&#1a;" stops at 'a' and is no reference.
  if (bHex && c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (bHex && c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

struct CReference {
  std::uint32_t code;
  std::size_t length;  // from the '&' through the ';'
};

// The numeric reference ("&#65;", "&#x41;") at the start of `text`, of any number of digits: leading
// zeros count for nothing, and a number beyond every character stops growing there (it is no
// character whatever its remaining digits).
std::optional<CReference> NumericReference(std::string_view text) {
  if (text.size() < 3 || text[0] != '&' || text[1] != '#') return std::nullopt;
  const bool bHex = text[2] == 'x' || text[2] == 'X';
  const std::size_t nFirstDigit = bHex ? 3 : 2;
  std::size_t i = nFirstDigit;
  const std::uint32_t base = bHex ? 16 : 10;
  std::uint32_t code = 0;
  for (; i < text.size() && DigitValue(text[i], bHex) >= 0; ++i) {
    const auto digit = static_cast<std::uint32_t>(DigitValue(text[i], bHex));
    // Clamping at NO_CHARACTER before the next multiply keeps the value within 0x110000 * 16, far
    // below overflow; "&#0000065;" still gives 65.
    code = std::min(code * base + digit, NO_CHARACTER);
  }
  // "&#;" (no digits), text that ends inside the digits, or any character other than ';' after
  // them, means no reference, and the '&' is then copied as written.
  if (i == nFirstDigit || i == text.size() || text[i] != ';') return std::nullopt;
  // length runs through the ';': "&#x41;" has length 6.
  return CReference{code, i + 1};
}

// The named reference at the start of `text`.
std::optional<CReference> NamedReference(std::string_view text) {
  static constexpr std::pair<std::string_view, char> kNamed[] = {
      {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
  for (const auto& [name, c] : kNamed) {
    // The match is case-sensitive, so "&AMP;" stays as written.
    if (text.starts_with(name)) return CReference{static_cast<unsigned char>(c), name.size()};
  }
  return std::nullopt;
}

}  // namespace

std::string DecodeCharacterReferences(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&') {
      const std::string_view rest = text.substr(i);
      std::optional<CReference> reference = NamedReference(rest);
      // Named forms are tried first, though none of them begins with "&#", so the order does not
      // change the result.
      if (!reference) reference = NumericReference(rest);
      if (reference) {
        AppendUtf8(out, reference->code);
        // i lands on the ';', and the loop's ++i steps past it.
        i += reference->length - 1;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

std::vector<tagLOOKUPROW> ParseLookupPage(std::string_view page) {
  std::vector<tagLOOKUPROW> rows;
  // Anything before the first row marker is ignored; a page without the marker gives no rows.
  std::size_t nRow = page.find(LOOKUP_ROW_MARKER);
  while (nRow != npos) {
    const std::size_t nAfterMarker = nRow + LOOKUP_ROW_MARKER.size();
    const std::size_t nNextRow = page.find(LOOKUP_ROW_MARKER, nAfterMarker);
    // Everything of this row lies before the next row's marker.
    const std::string_view row = page.substr(0, nNextRow == npos ? page.size() : nNextRow);
    // Each search runs only if the one before succeeded, so one npos carries through the chain to
    // nNameClose.
    const std::size_t nLinkOpen = row.find('"', nAfterMarker);
    const std::size_t nLinkClose = nLinkOpen == npos ? npos : row.find('"', nLinkOpen + 1);
    const std::size_t nSymbolOpen = nLinkClose == npos ? npos : row.find('>', nLinkClose + 1);
    const std::size_t nSymbolClose = nSymbolOpen == npos ? npos : row.find('<', nSymbolOpen + 1);
    const std::size_t nName = nSymbolClose == npos ? npos : row.find(LOOKUP_NAME_MARKER, nSymbolClose);
    const std::size_t nNameOpen = nName == npos ? npos : nName + LOOKUP_NAME_MARKER.size();
    const std::size_t nNameClose = nName == npos ? npos : row.find('<', nNameOpen);
    // The first incomplete row ends parsing; rows already read are kept and any later rows are
    // dropped.
    if (nNameClose == npos) break;
    // The order of symbol, link and description matches tagLOOKUPROW's fields.
    rows.push_back({RowText(row.substr(nSymbolOpen + 1, nSymbolClose - nSymbolOpen - 1)),
                    RowText(row.substr(nLinkOpen + 1, nLinkClose - nLinkOpen - 1)),
                    RowText(row.substr(nNameOpen, nNameClose - nNameOpen))});
    nRow = nNextRow;
  }
  return rows;
}

std::string FormEncode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // Only ASCII letters and digits pass as they are, so '-' becomes "%2D" and UTF-8 "é" (C3 A9)
    // becomes "%C3%A9".
    if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9')) {
      out += c;
    } else if (byte == ' ') {
      out += '+';
    } else {
      out += '%';
      // The high nibble comes first: byte 0x26 ('&') becomes "%26".
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0F];
    }
  }
  return out;
}

void DeliverLookupRows(IDataVendorEvent& sink, long nLookupId, const std::vector<tagLOOKUPROW>& rows,
                       const std::u16string* pFailure) {
  for (const tagLOOKUPROW& row : rows) {
    // The pointers refer into rows, so they hold only for the duration of the sink's call.
    tagLOOKUPRESULT result{row.strSymbol.c_str(), row.strLink.c_str(), row.strDescription.c_str(), nLookupId};
    sink.OnVendorNotify(VENDOR_NOTIFY_LOOKUP_RESULT, &result);
  }
  // Null symbol and link mark the end row; its description is the failure reason or null.
  tagLOOKUPRESULT end{nullptr, nullptr, pFailure != nullptr ? pFailure->c_str() : nullptr, nLookupId};
  sink.OnVendorNotify(VENDOR_NOTIFY_LOOKUP_RESULT, &end);
}

}  // namespace korvane
