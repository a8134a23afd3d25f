/*
 * Converts between UTF-8 and UTF-16 by decoding one code point at a time (DecodeUtf8) and
 * re-encoding it (AppendUtf16, AppendUtf8); malformed input and unpaired surrogates become U+FFFD.
 * The same decoder backs the well-formedness check. Case-insensitive comparison folds ASCII and
 * Latin-1 letters unit by unit through CompareFolded, which serves both string types. HtmlEscape
 * works byte by byte.
 */
#include "platform/text/Strings.h"

#include <algorithm>
#include <cstdint>

namespace plat {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Code points above U+FFFF become a surrogate pair. For U+1F600: 0x1F600 - 0x10000 = 0xF600, so
// the high unit is 0xD800 + 0x3D = 0xD83D and the low unit is 0xDC00 + 0x200 = 0xDE00.
void AppendUtf16(std::u16string& out, char32_t cp) {
  if (cp < 0x10000) {
    out.push_back(static_cast<char16_t>(cp));
  } else {
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  }
}

// U+20AC takes three bytes: 0xE0|2 = 0xE2, 0x80|0x02 = 0x82, 0x80|0x2C = 0xAC.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Decodes one UTF-8 sequence at text[i], advancing i; malformed input yields U+FFFD and skips one byte.
char32_t DecodeUtf8(std::string_view text, size_t& i) {
  const auto byte = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
  const uint8_t lead = byte(i);
  size_t length;
  char32_t cp;
  char32_t minimum;
  if (lead < 0x80) { ++i; return lead; }
  if ((lead & 0xE0) == 0xC0) { length = 2; cp = lead & 0x1F; minimum = 0x80; }
  else if ((lead & 0xF0) == 0xE0) { length = 3; cp = lead & 0x0F; minimum = 0x800; }
  else if ((lead & 0xF8) == 0xF0) { length = 4; cp = lead & 0x07; minimum = 0x10000; }
  else { ++i; return kReplacement; }
  // A sequence cut off by the end of the text is malformed.
  if (i + length > text.size()) { ++i; return kReplacement; }
  for (size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) { ++i; return kReplacement; }
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
  // This rejects overlong forms (C0 80 decodes to 0, below 0x80), values past U+10FFFF and
  // surrogate code points. Only the lead byte is skipped, so the bytes after it are decoded again
  // on their own.
  if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) { ++i; return kReplacement; }
  i += length;
  return cp;
}

template <typename Char>
int CompareFolded(std::basic_string_view<Char> a, std::basic_string_view<Char> b) {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t k = 0; k < n; ++k) {
    // Char is widened through its unsigned type, so bytes 0x80 to 0xFF keep their values instead
    // of turning negative.
    const auto ca = FoldCase(static_cast<char16_t>(static_cast<std::make_unsigned_t<Char>>(a[k])));
    const auto cb = FoldCase(static_cast<char16_t>(static_cast<std::make_unsigned_t<Char>>(b[k])));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  // When one text is a prefix of the other, the shorter one sorts first.
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

}  // namespace

std::u16string Utf8ToUtf16(std::string_view text) {
  // Most texts (symbols, column names) are plain ASCII: each byte is its own code unit.
  if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
    return std::u16string(text.begin(), text.end());
  std::u16string out;
  // UTF-16 never needs more code units than UTF-8 has bytes, so this reserve is enough.
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) AppendUtf16(out, DecodeUtf8(text, i));
  return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t cp = text[i];
    // D83D DE00 combines to 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. Both units are then
    // consumed.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = kReplacement;
    }
    AppendUtf8(out, cp);
  }
  return out;
}

bool IsWellFormedUtf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const size_t start = i;
    // A malformed sequence decodes to U+FFFD over one byte; the character itself takes three.
    if (DecodeUtf8(text, i) == kReplacement && i - start != 3) return false;
  }
  return true;
}

std::size_t FindUnpairedSurrogate(std::u16string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      ++i;
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      return i;
    }
  }
  return std::u16string_view::npos;
}

char16_t FoldCase(char16_t c) {
  // Adding 32 maps 'A' (0x41) to 'a' (0x61), and Latin-1 0xC0 to 0xDE to 0xE0 to 0xFE.
  if (c >= u'A' && c <= u'Z') return static_cast<char16_t>(c + 32);
  // Latin-1 upper-case letters, except the multiplication sign.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<char16_t>(c + 32);
  return c;
}

int CompareNoCase(std::u16string_view a, std::u16string_view b) { return CompareFolded(a, b); }
int CompareNoCase(std::string_view a, std::string_view b) { return CompareFolded(a, b); }

// Bytes of multi-byte UTF-8 are all at least 0x80, so they never match a case and pass through
// unchanged.
std::string HtmlEscape(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&': escaped += "&amp;"; break;
      case '<': escaped += "&lt;"; break;
      case '>': escaped += "&gt;"; break;
      case '"': escaped += "&quot;"; break;
      case '\'': escaped += "&#39;"; break;
      default: escaped += c;
    }
  }
  return escaped;
}

}  // namespace plat
