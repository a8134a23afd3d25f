#include "marketdata/lookup/LookupPageParser.h"

#include <cstdint>
#include <optional>

#include "marketdata/contract/VendorEnums.h"
#include "platform/text/Strings.h"

namespace korvane {

namespace {

constexpr std::size_t npos = std::string_view::npos;

bool IsBlank(unsigned char c) { return c <= 32; }

// Blanks and control characters off both ends; control characters inside become blanks, so a NUL
// never cuts a text short.
std::string Tidy(std::string_view text) {
  std::size_t nStart = 0, nEnd = text.size();
  while (nStart < nEnd && IsBlank(static_cast<unsigned char>(text[nStart]))) ++nStart;
  while (nEnd > nStart && IsBlank(static_cast<unsigned char>(text[nEnd - 1]))) --nEnd;
  std::string out(text.substr(nStart, nEnd - nStart));
  for (char& c : out) {
    if (static_cast<unsigned char>(c) < 32) c = ' ';
  }
  return out;
}

std::u16string RowText(std::string_view raw) {
  return plat::Utf8ToUtf16(Tidy(DecodeCharacterReferences(Tidy(raw))));
}

void AppendUtf8(std::string& out, std::uint32_t code) {
  if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) code = 0xFFFD;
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

// The character of a numeric reference body ("#65", "#x41"); nothing when it is not one.
std::optional<std::uint32_t> NumericReference(std::string_view body) {
  if (body.size() < 2 || body[0] != '#') return std::nullopt;
  const bool bHex = body[1] == 'x' || body[1] == 'X';
  const std::string_view digits = body.substr(bHex ? 2 : 1);
  if (digits.empty() || digits.size() > 8) return std::nullopt;
  std::uint32_t code = 0;
  for (char c : digits) {
    int nDigit = -1;
    if (c >= '0' && c <= '9') nDigit = c - '0';
    else if (bHex && c >= 'a' && c <= 'f') nDigit = c - 'a' + 10;
    else if (bHex && c >= 'A' && c <= 'F') nDigit = c - 'A' + 10;
    if (nDigit < 0) return std::nullopt;
    code = code * (bHex ? 16 : 10) + static_cast<std::uint32_t>(nDigit);
  }
  return code;
}

}  // namespace

std::string DecodeCharacterReferences(std::string_view text) {
  static constexpr std::pair<std::string_view, char> kNamed[] = {
      {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
  constexpr std::size_t MAX_REFERENCE = 12;
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&') {
      const std::size_t nSemicolon = text.substr(i + 1, MAX_REFERENCE).find(';');
      if (nSemicolon != npos) {
        const std::string_view body = text.substr(i + 1, nSemicolon);
        bool bDecoded = false;
        for (const auto& [name, c] : kNamed) {
          if (body == name) {
            out += c;
            bDecoded = true;
          }
        }
        if (auto code = bDecoded ? std::nullopt : NumericReference(body)) {
          AppendUtf8(out, *code);
          bDecoded = true;
        }
        if (bDecoded) {
          i += nSemicolon + 1;
          continue;
        }
      }
    }
    out += text[i];
  }
  return out;
}

std::vector<tagLOOKUPROW> ParseLookupPage(std::string_view page) {
  std::vector<tagLOOKUPROW> rows;
  std::size_t nRow = page.find(LOOKUP_ROW_MARKER);
  while (nRow != npos) {
    const std::size_t nAfterMarker = nRow + LOOKUP_ROW_MARKER.size();
    const std::size_t nNextRow = page.find(LOOKUP_ROW_MARKER, nAfterMarker);
    // Everything of this row lies before the next row's marker.
    const std::string_view row = page.substr(0, nNextRow == npos ? page.size() : nNextRow);
    const std::size_t nLinkOpen = row.find('"', nAfterMarker);
    const std::size_t nLinkClose = nLinkOpen == npos ? npos : row.find('"', nLinkOpen + 1);
    const std::size_t nSymbolOpen = nLinkClose == npos ? npos : row.find('>', nLinkClose + 1);
    const std::size_t nSymbolClose = nSymbolOpen == npos ? npos : row.find('<', nSymbolOpen + 1);
    const std::size_t nName = nSymbolClose == npos ? npos : row.find(LOOKUP_NAME_MARKER, nSymbolClose);
    const std::size_t nNameOpen = nName == npos ? npos : nName + LOOKUP_NAME_MARKER.size();
    const std::size_t nNameClose = nName == npos ? npos : row.find('<', nNameOpen);
    if (nNameClose == npos) break;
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
    if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9')) {
      out += c;
    } else if (byte == ' ') {
      out += '+';
    } else {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0F];
    }
  }
  return out;
}

void DeliverLookupRows(IDataVendorEvent& sink, long nLookupId, const std::vector<tagLOOKUPROW>& rows,
                       const std::u16string* pFailure) {
  for (const tagLOOKUPROW& row : rows) {
    tagLOOKUPRESULT result{row.strSymbol.c_str(), row.strLink.c_str(), row.strDescription.c_str(), nLookupId};
    sink.OnVendorNotify(VENDOR_NOTIFY_LOOKUP_RESULT, &result);
  }
  tagLOOKUPRESULT end{nullptr, nullptr, pFailure != nullptr ? pFailure->c_str() : nullptr, nLookupId};
  sink.OnVendorNotify(VENDOR_NOTIFY_LOOKUP_RESULT, &end);
}

}  // namespace korvane
