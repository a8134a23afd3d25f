#pragma once
// Text helpers. The engine, the columns and the market data adapter work in UTF-16 (char16_t,
// std::u16string: Linux wchar_t is 32-bit and is never used for them); the user interface works in
// UTF-8. Every conversion and every case-insensitive comparison in the project goes through here.

#include <string>
#include <string_view>

namespace plat {

// UTF-8 -> UTF-16. Malformed sequences become U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text);
// UTF-16 -> UTF-8. Unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);
// Whether Utf8ToUtf16 takes the text as it is, replacing no malformed sequence.
bool IsWellFormedUtf8(std::string_view text);
// The index of the first unpaired surrogate, which Utf16ToUtf8 would replace, or npos when none.
std::size_t FindUnpairedSurrogate(std::u16string_view text);

// Folds one UTF-16 code unit to lower case (ASCII and Latin-1 letters), as _wcsicmp does; others are unchanged.
char16_t FoldCase(char16_t c);

// Like _wcsicmp: compares code unit by code unit after folding case; <0, 0 or >0.
int CompareNoCase(std::u16string_view a, std::u16string_view b);
inline bool EqualsNoCase(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() && CompareNoCase(a, b) == 0;
}
int CompareNoCase(std::string_view a, std::string_view b);  // the same for UTF-8/ASCII text
inline bool EqualsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && CompareNoCase(a, b) == 0;
}

// Strict-weak ordering ignoring case, for ordered containers keyed by names.
struct LessNoCase {
  using is_transparent = void;
  bool operator()(std::u16string_view a, std::u16string_view b) const { return CompareNoCase(a, b) < 0; }
  bool operator()(std::string_view a, std::string_view b) const { return CompareNoCase(a, b) < 0; }
};

// The text with &, <, >, " and ' written as HTML entities, so it shows as typed in a page and adds
// no markup.
std::string HtmlEscape(std::string_view text);

// The six ASCII white-space characters, whatever the locale (std::isspace depends on it).
inline bool IsAsciiSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Convenience for literals and tests: ASCII/UTF-8 text as UTF-16.
inline std::u16string U16(std::string_view text) { return Utf8ToUtf16(text); }

}  // namespace plat
