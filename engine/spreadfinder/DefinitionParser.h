#pragma once
// Reading the strategy catalogue text: the walk over its lines and the parsing of one definition line
// "name | legs | strike relations | expiration relations | description" with backslash escapes.

#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/spreadfinder/StrategyDefinition.h"

// Lines longer than this are cut; the catalogue's longest is about half of it.
inline constexpr std::size_t kMaxDefinitionLineLength = 1023;

// The position of the first c in text that is not the second character of an escape pair.
std::optional<std::size_t> FindUnescapedChar(std::u16string_view text, char16_t c);

// The legs of a legs text such as "buy n calls & sell 2n calls": one leg per "&"-separated piece.
std::vector<tagSTRATEGYLEG> ParseStrategyLegs(std::u16string_view legsText);

// Relations such as "str1 = str4 < str2 = str3" or "exp3 > exp1, exp4 > exp2" with the leg prefix
// "str" or "exp"; leg numbers are 1-based in the text and 0-based in the result. Parsing stops at
// the first unreadable part and keeps what was read before.
std::vector<tagLEGRELATION> ParseLegRelations(std::u16string_view text, std::u16string_view prefix);

// Fills definition from one line; true when the line has at least four unescaped separators.
bool ParseDefinitionLine(std::u16string_view line, char16_t separator, CStrategyDefinition& definition);

// Walks catalogue text (UTF-8 bytes, CR LF or LF lines) and calls onLine with every line that is
// neither a comment nor blank, converted to UTF-16, leading blanks removed, escapes still in place.
void ForEachDefinitionLine(std::string_view text, const std::function<void(std::u16string_view)>& onLine);
