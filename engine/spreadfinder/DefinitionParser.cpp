/*
 * Turns the strategy catalogue text into definitions. ForEachDefinitionLine cuts the UTF-8 text
 * into lines, drops blank and apostrophe comment lines, and hands each remaining line to a
 * callback as UTF-16. ParseDefinitionLine splits one line at unescaped separators into fields,
 * trims and unescapes each, reads the legs with ParseStrategyLegs and the relations with
 * ParseLegRelations. No state is kept between calls; only the definition passed in is written.
 */
#include "engine/spreadfinder/DefinitionParser.h"

#include <array>

#include "platform/text/Strings.h"

namespace {

constexpr char16_t kEscape = u'\\';

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

std::u16string_view TrimBlanks(std::u16string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

char16_t UnescapedChar(char16_t c) {
  switch (c) {
    case u't': return u'\t';
    case u'n': return u'\n';
    case u'r': return u'\r';
    default: return c;  // "\'", "\\", "\|" and any other pair stand for the second character
  }
}

std::u16string Unescape(std::u16string_view text) {
  std::u16string result;
  result.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A backslash at the very end has nothing to escape and is copied as is, so "a\|b" becomes
    // "a|b" while "a\" stays "a\".
    if (text[i] == kEscape && i + 1 < text.size()) {
      result += UnescapedChar(text[++i]);
    } else {
      result += text[i];
    }
  }
  return result;
}

bool Contains(std::u16string_view text, std::u16string_view part) {
  return text.find(part) != std::u16string_view::npos;
}

// The tokens at which a leg's quantity expression starts, in the order they are tried.
constexpr std::array<std::u16string_view, 13> kQuantityTokens = {
    u">", u"<", u"0", u"1", u"2", u"3", u"4", u"5", u"6", u"7", u"8", u"9", u"n "};

// Both "!=" and "<>" mean not equal; any other text, including an empty one, means equal.
std::int32_t LegOpCode(std::u16string_view op) {
  if (op == u"!=" || op == u"<>") return kLegNotEqual;
  if (op == u"<=") return kLegAtMost;
  if (op == u">=") return kLegAtLeast;
  if (op == u"<") return kLegLess;
  if (op == u">") return kLegGreater;
  return kLegEqual;
}

// Saturates at INT32_MAX; the 64-bit accumulator cannot overflow before that check. An empty digit
// run gives 0.
std::int32_t DecimalValue(std::u16string_view digits) {
  std::int64_t value = 0;
  for (char16_t digit : digits) {
    value = value * 10 + (digit - u'0');
    if (value > INT32_MAX) return INT32_MAX;
  }
  return static_cast<std::int32_t>(value);
}

// The quantity expression is read from its first token onwards through the rest of the legs text,
// until an "n", a blank or a tab: digits make the count, "<=>!" the operator, anything else is passed.
void ReadQuantity(std::u16string_view legsText, std::size_t start, tagSTRATEGYLEG& leg) {
  std::u16string digits, op;
  for (std::size_t i = start; i < legsText.size(); ++i) {
    const char16_t c = legsText[i];
    if (c == u'n' || IsBlank(c)) break;
    if (c >= u'0' && c <= u'9') digits += c;
    else if (c == u'<' || c == u'=' || c == u'>' || c == u'!') op += c;
  }
  // Without digits, as in "n calls", the count is 1; "0n" gives 0.
  leg.count = digits.empty() ? 1 : DecimalValue(digits);
  leg.quantityOp = LegOpCode(op);
}

tagSTRATEGYLEG ParseLeg(std::u16string_view legsText, std::size_t pieceStart, std::size_t pieceEnd) {
  const std::u16string_view piece = legsText.substr(pieceStart, pieceEnd - pieceStart);
  tagSTRATEGYLEG leg;
  leg.isBuy = Contains(piece, u"buy") ? 1 : 0;
  leg.isPut = Contains(piece, u"put") ? 1 : 0;
  leg.isUnderlying = !leg.isPut && !Contains(piece, u"call") ? 1 : 0;
  leg.quantityKind = kQuantityRatio;
  // Tokens are tried in list order, not by position, and the first one found anywhere in the piece
  // sets the start. For "sell 2n calls" only "2" matches, so reading stops at "n" with count 2 and
  // operator equal.
  for (std::u16string_view token : kQuantityTokens) {
    const std::size_t at = piece.find(token);
    if (at == std::u16string_view::npos) continue;
    ReadQuantity(legsText, pieceStart + at, leg);
    return leg;
  }
  leg.count = 1;
  leg.quantityOp = kLegEqual;
  return leg;
}

bool IsRelationChar(char16_t c) { return c == u'<' || c == u'=' || c == u'>' || c == u'!' || c == u','; }

// Only these six runs are operators here; "<>" or "==" give none, which ends relation parsing.
std::optional<std::int32_t> RelationOpCode(std::u16string_view run) {
  if (run == u"=") return kRelEqual;
  if (run == u"<") return kRelLess;
  if (run == u"<=") return kRelLessEqual;
  if (run == u">") return kRelGreater;
  if (run == u">=") return kRelGreaterEqual;
  if (run == u"!=") return kRelNotEqual;
  return std::nullopt;
}

// The leg number after the first prefix in text: its decimal digits minus 1; none without a prefix.
std::optional<std::int32_t> LegNumberAfterPrefix(std::u16string_view text, std::u16string_view prefix) {
  const std::size_t at = text.find(prefix);
  if (at == std::u16string_view::npos) return std::nullopt;
  std::size_t end = at + prefix.size();
  while (end < text.size() && text[end] >= u'0' && text[end] <= u'9') ++end;
  // For "str4" this gives 3; a prefix with no digits after it gives -1.
  return DecimalValue(text.substr(at + prefix.size(), end - at - prefix.size())) - 1;
}

// "same exp" on n legs: every leg shares the next one's expiration.
std::vector<tagLEGRELATION> SameExpirationRelations(std::size_t legCount) {
  std::vector<tagLEGRELATION> relations;
  for (std::size_t i = 1; i < legCount; ++i)
    relations.push_back({static_cast<std::int32_t>(i - 1), static_cast<std::int32_t>(i), kRelEqual});
  return relations;
}

}  // namespace

// A backslash skips the character after it, so in "a\|b|c" the first pipe is passed over and 4 is
// returned.
std::optional<std::size_t> FindUnescapedChar(std::u16string_view text, char16_t c) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == kEscape) {
      ++i;
      continue;
    }
    if (text[i] == c) return i;
  }
  return std::nullopt;
}

std::vector<tagSTRATEGYLEG> ParseStrategyLegs(std::u16string_view legsText) {
  std::vector<tagSTRATEGYLEG> legs;
  std::size_t start = 0;
  while (true) {
    // find gives npos when no "&" is left, and min clamps it to the end, which also ends the loop.
    // Empty text still yields one leg from an empty piece.
    const std::size_t end = std::min(legsText.find(u'&', start), legsText.size());
    legs.push_back(ParseLeg(legsText, start, end));
    if (end == legsText.size()) break;
    start = end + 1;
  }
  return legs;
}

std::vector<tagLEGRELATION> ParseLegRelations(std::u16string_view text, std::u16string_view prefix) {
  std::vector<tagLEGRELATION> relations;
  std::size_t point = 0;
  while (true) {
    std::size_t runStart = point;
    while (runStart < text.size() && !IsRelationChar(text[runStart])) ++runStart;
    if (runStart == text.size()) break;
    std::size_t runEnd = runStart;
    while (runEnd < text.size() && IsRelationChar(text[runEnd])) ++runEnd;
    // A comma run only separates relations: the next left leg is looked for after it, as in "exp3
    // > exp1, exp4 > exp2".
    if (text[runStart] == u',') {
      point = runStart + 1;
      continue;
    }
    const auto op = RelationOpCode(text.substr(runStart, runEnd - runStart));
    if (!op) break;
    // The left leg is the first prefix between the previous relation's end and the operator; the
    // right leg is the first prefix anywhere after the operator.
    const auto left = LegNumberAfterPrefix(text.substr(point, runStart - point), prefix);
    const auto right = LegNumberAfterPrefix(text.substr(runEnd), prefix);
    if (!left || !right) break;
    relations.push_back({*left, *right, *op});
    // Restarting at the operator's end lets a chain reuse the right leg: "str1 = str4 < str2"
    // yields (0, 3, =) and then (3, 1, <).
    point = runEnd;
  }
  return relations;
}

bool ParseDefinitionLine(std::u16string_view line, char16_t separator, CStrategyDefinition& definition) {
  std::array<std::u16string, 4> fields;
  std::u16string_view rest = line;
  // Each of the four fields must end at an unescaped separator; with fewer, false is returned
  // before definition is touched.
  for (std::u16string& field : fields) {
    const auto end = FindUnescapedChar(rest, separator);
    if (!end) return false;
    field = Unescape(TrimBlanks(rest.substr(0, *end)));
    rest.remove_prefix(*end + 1);
  }
  // The description runs to a fifth separator or the line's end; anything after a fifth separator
  // is ignored.
  const auto descriptionEnd = FindUnescapedChar(rest, separator).value_or(rest.size());
  const std::u16string description = Unescape(TrimBlanks(rest.substr(0, descriptionEnd)));

  definition.name.Assign(std::u16string_view(fields[0]));
  definition.legs = ParseStrategyLegs(fields[1]);
  definition.strikeRelations = ParseLegRelations(fields[2], u"str");
  // Only the exact text "same exp" chains all legs; any other text is read as relations with the
  // "exp" prefix.
  definition.expirationRelations = fields[3] == u"same exp" ? SameExpirationRelations(definition.legs.size())
                                                           : ParseLegRelations(fields[3], u"exp");
  definition.description.Assign(std::u16string_view(description));
  return true;
}

void ForEachDefinitionLine(std::string_view text, const std::function<void(std::u16string_view)>& onLine) {
  auto isBreak = [](char c) { return c == '\r' || c == '\n'; };
  auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && isBreak(text[i])) ++i;
    while (i < text.size() && isBlank(text[i])) ++i;
    if (i == text.size()) break;
    const bool comment = text[i] == '\'';
    std::string line;
    for (; i < text.size() && !isBreak(text[i]); ++i) {
      // An escape pair is copied or dropped whole, so a cut never splits it; a backslash right
      // before an LF keeps the following line in this one.
      if (text[i] == '\\' && i + 1 < text.size()) {
        // Bytes past kMaxDefinitionLineLength are dropped but still consumed, so the rest of a
        // long line never becomes a line of its own.
        if (line.size() + 2 <= kMaxDefinitionLineLength) line.append(text.substr(i, 2));
        ++i;
      } else if (line.size() < kMaxDefinitionLineLength) {
        line += text[i];
      }
    }
    if (comment || line.empty()) continue;
    onLine(plat::Utf8ToUtf16(line));
  }
}
