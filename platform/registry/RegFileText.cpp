/*
 * Converts one registry root between a RegistryKeyNode tree and text in the .reg export layout.
 * ParseRegFileText picks UTF-16 or UTF-8 from the text's first bytes, turns UTF-16 into UTF-8, and
 * hands the text to a Parser. The Parser joins hex lines continued with a backslash, sends value
 * lines to the key named by the last good key line, and records each line it cannot take as a
 * RegFileProblem instead of stopping. FormatRegFileText walks the tree depth first, writing each
 * value in the quoted, dword or hex form that gives back its exact bytes, with hex lines wrapped
 * near kWrapColumn. Each Parser serves one Run, whose result is moved out.
 */
#include "platform/registry/RegFileText.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>

namespace plat {
namespace {

// Both header spellings are accepted on reading; only kHeader is ever written.
constexpr std::string_view kHeader = "Windows Registry Editor Version 5.00";
constexpr std::string_view kOldHeader = "REGEDIT4";
// A hex list is broken after a comma once another "xx," would pass this column.
constexpr std::size_t kWrapColumn = 77;
constexpr char kNotUtf8[] = "the line holds bytes that are not UTF-8 text";

std::string_view Trim(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Takes 1 to maxDigits hex digits with no sign or prefix; maxDigits is at most 8 here, so
// "ffffffff" (4294967295) is the largest and no overflow occurs.
std::optional<std::uint32_t> ParseHexNumber(std::string_view digits, std::size_t maxDigits) {
  if (digits.empty() || digits.size() > maxDigits) return std::nullopt;
  std::uint32_t number = 0;
  for (char c : digits) {
    const int digit = HexDigit(c);
    if (digit < 0) return std::nullopt;
    number = number * 16 + static_cast<std::uint32_t>(digit);
  }
  return number;
}

// Reads a quoted text starting at text[pos] == '"'; on success pos is just past the closing quote.
// "\\" and "\"" are escapes; any other backslash stands for itself.
std::optional<std::string> ParseQuoted(std::string_view text, std::size_t& pos) {
  std::string result;
  for (std::size_t i = pos + 1; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      pos = i + 1;
      return result;
    }
    // A backslash is dropped only before another backslash or a quote; any other backslash stays
    // as text. Quote escapes every backslash, so what it writes reads back the same.
    if (c == '\\' && i + 1 < text.size() && (text[i + 1] == '\\' || text[i + 1] == '"')) ++i;
    result.push_back(text[i]);
  }
  // With no closing quote pos is left untouched.
  return std::nullopt;
}

std::string Quote(std::string_view text) {
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '\\' || c == '"') quoted.push_back('\\');
    quoted.push_back(c);
  }
  quoted.push_back('"');
  return quoted;
}

// Splits at '\n' only, since '\r' is trimmed later; a text ending in '\n' yields a last empty
// line, and an empty text yields one empty line.
std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

bool StartsWithHexData(std::string_view data) { return data.substr(0, 3) == "hex"; }

// What ParseValueLine gives: the value's name, empty for '@', and its data.
struct ValueParse {
  std::u16string name;
  RegistryValue value;
  std::string error;  // empty on success
  // Whether the data shows its own end: a string its closing quote, a dword all 8 digits. A hex
  // list or a shorter dword that ends where the text ends may have been cut there.
  bool complete = true;
};

// "00, 3e ,40" reads as three bytes: blanks around items are allowed, an empty list gives no
// bytes, and a single trailing comma is taken when a byte came before it.
std::optional<std::vector<std::uint8_t>> ParseHexBytes(std::string_view list) {
  std::vector<std::uint8_t> bytes;
  list = Trim(list);
  if (list.empty()) return bytes;
  std::size_t start = 0;
  while (start <= list.size()) {
    std::size_t comma = list.find(',', start);
    if (comma == std::string_view::npos) comma = list.size();
    const std::string_view item = Trim(list.substr(start, comma - start));
    const bool lastItem = comma == list.size();
    // Any other empty item, such as ",," or a lone ",", fails in ParseHexNumber, so the whole list
    // is refused.
    if (item.empty() && lastItem && !bytes.empty()) break;  // a trailing comma
    auto byte = ParseHexNumber(item, 2);
    if (!byte) return std::nullopt;
    bytes.push_back(static_cast<std::uint8_t>(*byte));
    start = comma + 1;
  }
  return bytes;
}

// Answers an error sentence, empty on success; complete is left as it was for strings, whose
// closing quote already shows the end.
std::string ParseValueData(std::string_view data, RegistryValue& value, bool& complete) {
  data = Trim(data);
  if (data.empty()) return "the value has no data after '='";
  if (data.front() == '"') {
    std::size_t pos = 0;
    auto text = ParseQuoted(data, pos);
    if (!text) return "the string has no closing quote";
    if (!Trim(data.substr(pos)).empty()) return "unexpected text after the closing quote";
    value = RegistryValue::String(Utf8ToUtf16(*text));
    return {};
  }
  if (data == "-") return "value deletion entries are not supported in this file";
  if (data.substr(0, 6) == "dword:") {
    auto number = ParseHexNumber(data.substr(6), 8);
    if (!number) return "a dword needs 1 to 8 hexadecimal digits";
    value = RegistryValue::Dword(*number);
    // Only all eight digits show the end: "dword:0000" may be the start of "dword:0000000e".
    complete = data.size() == 6 + 8;
    return {};
  }
  if (StartsWithHexData(data)) {
    std::uint32_t type = REG_BINARY;
    std::size_t colon = data.find(':');
    if (colon == std::string_view::npos) return "hex data needs a ':'";
    const std::string_view kind = data.substr(0, colon);
    if (kind != "hex") {
      if (kind.size() < 6 || kind.substr(0, 4) != "hex(" || kind.back() != ')') return "unknown data kind";
      // The digits between the parentheses are hex: hex(2) is type 2 and hex(b) type 11.
      auto number = ParseHexNumber(kind.substr(4, kind.size() - 5), 8);
      if (!number) return "the type in hex(...) must be a hexadecimal number";
      type = *number;
    }
    auto bytes = ParseHexBytes(data.substr(colon + 1));
    if (!bytes) return "hex data must be bytes of two hexadecimal digits separated by commas";
    value = RegistryValue{type, std::move(*bytes)};
    // A hex list never shows its end, since a line cut after any byte still parses.
    complete = false;
    return {};
  }
  return "unknown value data (expected a quoted string, dword: or hex:)";
}

// Run calls this only for lines starting with '"' or '@'; for '@', pos 1 skips it and the name
// stays empty.
ValueParse ParseValueLine(std::string_view line) {
  ValueParse parse;
  std::size_t pos = 1;
  if (line.front() == '"') {
    pos = 0;
    auto name = ParseQuoted(line, pos);
    if (!name) {
      parse.error = "the value name has no closing quote";
      return parse;
    }
    parse.name = Utf8ToUtf16(*name);
  }
  const std::string_view rest = Trim(line.substr(pos));
  if (rest.empty() || rest.front() != '=') {
    parse.error = "expected '=' after the value name";
    return parse;
  }
  parse.error = ParseValueData(rest.substr(1), parse.value, parse.complete);
  return parse;
}

// current_ points into contents_.root at the key that value lines go to; skippingKey_ marks that
// the last key line was refused, so its values are dropped without a problem each.
class Parser {
 public:
  explicit Parser(std::u16string_view rootName) : rootName_(rootName) {}

  RegFileContents Run(std::string_view text) {
    const std::vector<std::string_view> lines = SplitLines(text);
    // Every line the store writes ends with a line break; a text without one after its last line
    // may have been cut inside it.
    const bool endsWithLineBreak = text.empty() || text.back() == '\n';
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const std::string_view line = Trim(lines[i]);
      const std::size_t lineNumber = i + 1;
      if (line.empty() || line.front() == ';') continue;
      if (!headerSeen_) {
        headerSeen_ = true;
        if (line == kHeader || line == kOldHeader) continue;
        Problem(lineNumber, "expected the header line \"" + std::string(kHeader) + "\"");
        continue;
      }
      if (line.front() == '[') {
        ReadKeyLine(line, lineNumber);
      } else if (line.front() == '"' || line.front() == '@') {
        std::string logical(line);
        bool continuesPastTheText = false;
        // The trailing backslash is removed and the next line, trimmed, is appended; i advances,
        // so the outer loop resumes after the joined lines.
        while (NeedsContinuation(logical)) {
          // The end of the text or a blank next line ends the continuation with nothing to join,
          // and the whole value is reported and dropped.
          if (i + 1 == lines.size() || Trim(lines[i + 1]).empty()) {
            continuesPastTheText = true;
            break;
          }
          logical.pop_back();
          logical += Trim(lines[++i]);
        }
        if (continuesPastTheText) {
          Problem(lineNumber, "the hex data continues with '\\' but no line follows: the file may be cut short");
          continue;
        }
        // Only a value on the last line of a text lacking a final line break is checked for being
        // cut.
        ReadValueLine(logical, lineNumber, !endsWithLineBreak && i + 1 == lines.size());
      } else {
        Problem(lineNumber, "unrecognised line (expected a [key], a \"value\"= line or a ; comment)");
      }
    }
    return std::move(contents_);
  }

 private:
  // Only lines containing "=hex" continue, so a quoted string ending in a backslash is taken
  // whole.
  static bool NeedsContinuation(std::string_view logical) {
    if (logical.empty() || logical.back() != '\\') return false;
    const std::size_t equals = logical.find("=hex");
    return equals != std::string_view::npos;
  }

  void Problem(std::size_t line, std::string message) { contents_.problems.push_back({line, std::move(message)}); }

  void ReadKeyLine(std::string_view line, std::size_t lineNumber) {
    // Cleared first, so every refusal below leaves the following values dropped until the next
    // good key line.
    current_ = nullptr;
    skippingKey_ = true;
    if (line.back() != ']') return Problem(lineNumber, "a key line must end with ']'");
    if (!IsWellFormedUtf8(line)) return Problem(lineNumber, kNotUtf8);
    const std::u16string inner = Utf8ToUtf16(line.substr(1, line.size() - 2));
    if (!inner.empty() && inner.front() == u'-') return Problem(lineNumber, "key deletion entries are not supported in this file");
    // The root's name comes first and does not count as a level.
    if (static_cast<std::size_t>(std::count(inner.begin(), inner.end(), u'\\')) > kMaxRegistryKeyDepth)
      return Problem(lineNumber, "the key lies more than " + std::to_string(kMaxRegistryKeyDepth) + " levels deep");
    std::vector<std::u16string> parts;
    std::size_t start = 0;
    while (true) {
      const std::size_t slash = inner.find(u'\\', start);
      parts.push_back(inner.substr(start, slash == std::u16string::npos ? std::u16string::npos : slash - start));
      if (slash == std::u16string::npos) break;
      start = slash + 1;
    }
    // The first part must name the root in any case: with rootName HKEY_CURRENT_USER,
    // "[hkey_current_user\A\B]" gives parts for the root, A and B, and reaches B.
    if (!EqualsNoCase(parts.front(), rootName_))
      return Problem(lineNumber, "the key is not under " + Utf16ToUtf8(rootName_));
    RegistryKeyNode* node = &contents_.root;
    // Every name is checked before any is added, so a refused line adds no keys to the tree.
    for (std::size_t k = 1; k < parts.size(); ++k) {
      if (parts[k].empty()) return Problem(lineNumber, "the key path has an empty name");
      if (parts[k].size() > kMaxRegistryKeyNameLength)
        return Problem(lineNumber, "a key name is longer than " + std::to_string(kMaxRegistryKeyNameLength) + " characters");
    }
    for (std::size_t k = 1; k < parts.size(); ++k) node = &node->AddChild(parts[k]);
    current_ = node;
    skippingKey_ = false;
  }

  void ReadValueLine(std::string_view line, std::size_t lineNumber, bool endsTheText) {
    // A value before any key line is a problem; values under a refused key line are dropped
    // quietly, since that line was already reported.
    if (!current_) {
      if (!skippingKey_) Problem(lineNumber, "a value before the first key");
      return;
    }
    // Read as it stands, a malformed byte would become U+FFFD and the next save would keep only that.
    if (!IsWellFormedUtf8(line)) return Problem(lineNumber, kNotUtf8);
    ValueParse parse = ParseValueLine(line);
    if (!parse.error.empty()) return Problem(lineNumber, parse.error);
    // A short dword or a hex list on the unterminated last line may be cut, so it is reported and
    // not stored.
    if (endsTheText && !parse.complete)
      return Problem(lineNumber, "the file ends inside this value, with no line break after it: it may be cut short");
    current_->SetValue(parse.name, std::move(parse.value));
  }

  std::u16string rootName_;
  RegFileContents contents_;
  RegistryKeyNode* current_ = nullptr;
  bool headerSeen_ = false;
  bool skippingKey_ = false;
};

// True when the value's bytes are exactly one UTF-16 text without control characters and its terminator.
bool FitsQuotedForm(const RegistryValue& value) {
  if (value.type != REG_SZ || value.data.size() < 2 || value.data.size() % 2 != 0) return false;
  const std::u16string units = RegistryDataAsUtf16(value.data);
  // The last unit must be the terminator; an extra zero earlier is below 0x20 and sends the string
  // to the hex form.
  if (units.back() != u'\0') return false;
  const std::u16string_view text(units.data(), units.size() - 1);
  for (char16_t unit : text)
    if (unit < 0x20 || unit == 0x7F) return false;
  // The units must survive a UTF-8 round trip; an unpaired surrogate would not, so such a string
  // is written as hex instead.
  return Utf8ToUtf16(Utf16ToUtf8(text)) == text;
}

// Writes the prefix, then each byte as two lowercase hex digits with commas between. When a wrap
// is due it writes a backslash, a line break and a two-space indent, and column restarts at 2. An
// empty list writes only the prefix and the line break.
void AppendHexData(std::string& out, std::string prefix, const std::vector<std::uint8_t>& bytes) {
  std::size_t column = prefix.size();
  out += prefix;
  char digits[4];
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    std::snprintf(digits, sizeof digits, "%02x", bytes[i]);
    out += digits;
    column += 2;
    if (i + 1 < bytes.size()) {
      out += ',';
      ++column;
      if (column + 3 > kWrapColumn) {
        out += "\\\n  ";
        column = 2;
      }
    }
  }
  out += '\n';
}

void AppendValue(std::string& out, const std::u16string& name, const RegistryValue& value) {
  std::string prefix = name.empty() ? std::string("@") : Quote(Utf16ToUtf8(name));
  prefix += '=';
  if (FitsQuotedForm(value)) {
    const std::u16string units = RegistryDataAsUtf16(value.data);
    out += prefix + Quote(Utf16ToUtf8(std::u16string_view(units.data(), units.size() - 1))) + '\n';
    return;
  }
  // A REG_DWORD whose data is not exactly 4 bytes falls through to hex(4), so its bytes come back
  // unchanged.
  if (value.type == REG_DWORD && value.data.size() == 4) {
    // The bytes are little-endian: 0e 00 00 00 gives dword:0000000e.
    const std::uint32_t number = value.data[0] | (value.data[1] << 8) | (value.data[2] << 16) |
                                 (static_cast<std::uint32_t>(value.data[3]) << 24);
    char digits[16];
    std::snprintf(digits, sizeof digits, "%08x", number);
    out += prefix + "dword:" + digits + '\n';
    return;
  }
  // REG_BINARY is written as plain hex:. Every other type, including REG_SZ text that failed
  // FitsQuotedForm, is written as hex(type): with the type in hex, such as hex(1):.
  if (value.type == REG_BINARY) return AppendHexData(out, prefix + "hex:", value.data);
  char kind[24];
  std::snprintf(kind, sizeof kind, "hex(%x):", value.type);
  AppendHexData(out, prefix + kind, value.data);
}

// path is the key's own path; each sub-key extends it in place and gives it back as it was, so a
// deep tree holds one path, not one per level.
void AppendKey(std::string& out, const RegistryKeyNode& node, std::string& path, bool isRoot) {
  // The root gets its own section only when it has values; every other key gets one even when
  // empty, so empty keys survive a save.
  if (!isRoot || node.ValueCount() > 0) {
    out += "\n[" + path + "]\n";
    for (std::size_t i = 0; i < node.ValueCount(); ++i) {
      const auto* entry = node.ValueAt(i);
      AppendValue(out, entry->first, entry->second);
    }
  }
  const std::size_t length = path.size();
  for (std::size_t i = 0; i < node.ChildCount(); ++i) {
    const RegistryKeyNode* child = node.ChildAt(i);
    // The child's name is added for the recursive call and cut off again by resize before the next
    // child.
    path += '\\';
    path += Utf16ToUtf8(child->Name());
    AppendKey(out, *child, path, false);
    path.resize(length);
  }
}

// Adds a problem found before the lines were read, in line order with the others.
void AddProblemInOrder(RegFileContents& contents, std::size_t line, std::string message) {
  // Inserts before the first problem on a later line, so one on the same line goes after those
  // already there.
  auto later = std::find_if(contents.problems.begin(), contents.problems.end(),
                            [&](const RegFileProblem& problem) { return problem.line > line; });
  contents.problems.insert(later, {line, std::move(message)});
}

std::size_t LineOfUnit(std::u16string_view units, std::size_t index) {
  // Counts the line breaks before index; index may equal units.size(), which gives the last line.
  return 1 + static_cast<std::size_t>(std::count(units.begin(), units.begin() + static_cast<std::ptrdiff_t>(index), u'\n'));
}

// A UTF-16 little-endian export. A unit that is no character would be saved as U+FFFD, and a last
// byte without its pair is a text cut short: either makes its line a damaged one.
RegFileContents ParseUtf16Text(std::string_view bytes, std::u16string_view rootName) {
  // An odd last byte is left out of units here and reported below.
  std::u16string units(bytes.size() / 2, u'\0');
  // Each pair is read low byte first.
  for (std::size_t i = 0; i < units.size(); ++i)
    units[i] = static_cast<char16_t>(static_cast<std::uint8_t>(bytes[2 * i]) |
                                     (static_cast<std::uint8_t>(bytes[2 * i + 1]) << 8));
  RegFileContents contents = Parser(rootName).Run(Utf16ToUtf8(units));
  // Only the first unpaired unit is reported.
  if (const std::size_t unpaired = FindUnpairedSurrogate(units); unpaired != std::u16string::npos)
    AddProblemInOrder(contents, LineOfUnit(units, unpaired), "the line holds a UTF-16 unit that is not part of a character");
  if (bytes.size() % 2 != 0)
    AddProblemInOrder(contents, LineOfUnit(units, units.size()), "the file ends inside a UTF-16 unit: it may be cut short");
  return contents;
}

}  // namespace

RegFileContents ParseRegFileText(std::string_view text, std::u16string_view rootName) {
  // A text starting with these two bytes is read as UTF-16 without them; otherwise a leading
  // three-byte prefix is dropped and the rest is read as UTF-8.
  if (text.substr(0, 2) == "\xFF\xFE") return ParseUtf16Text(text.substr(2), rootName);
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  return Parser(rootName).Run(text);
}

std::string FormatRegFileText(const RegistryKeyNode& root, std::u16string_view rootName) {
  std::string out(kHeader);
  out += '\n';
  std::string path = Utf16ToUtf8(rootName);
  // AppendKey puts a blank line before each key section, so the header is followed by an empty
  // line; path is one string shared across the whole walk.
  AppendKey(out, root, path, true);
  return out;
}

}  // namespace plat
