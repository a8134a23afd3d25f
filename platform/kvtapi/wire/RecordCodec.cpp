/*
 * RecordBuilder writes a record header on construction, then appends one field per call and keeps
 * the header's count current. ParseRecord checks the whole record before handing back any field.
 * Its fields are spans into the caller's bytes, valid only while those bytes live. StringListItems
 * splits the value of a StringList field that ParseRecord has already accepted.
 */
#include "platform/kvtapi/wire/RecordCodec.h"

#include "platform/kvtapi/wire/ByteCodec.h"

namespace plat::kvt {

// The header is letter, version, then a uint16 count that starts at zero and is rewritten by
// Field.
RecordBuilder::RecordBuilder(char letter) {
  ByteWriter w(bytes_);
  w.U8(static_cast<std::uint8_t>(letter));
  w.U8(kRecordVersion);
  w.U16(0);
}

void RecordBuilder::Field(std::uint16_t id, FieldKind kind, std::span<const std::uint8_t> value) {
  ByteWriter w(bytes_);
  w.U16(id);
  w.U8(static_cast<std::uint8_t>(kind));
  w.Block32(value);
  // The count at bytes 2 and 3 is stored after each field, so Bytes() is a complete record at any
  // point.
  StoreU16(bytes_.data() + 2, ++count_);
}

RecordBuilder& RecordBuilder::Chars(std::uint16_t id, std::string_view chars) {
  Field(id, FieldKind::Chars, {reinterpret_cast<const std::uint8_t*>(chars.data()), chars.size()});
  return *this;
}

RecordBuilder& RecordBuilder::Time(std::uint16_t id, std::int32_t seconds) {
  // Numbers are always 4 bytes, the size CheckValue requires of Time and Long.
  std::uint8_t v[4];
  StoreI32(v, seconds);
  Field(id, FieldKind::Time, v);
  return *this;
}

RecordBuilder& RecordBuilder::Long(std::uint16_t id, std::int32_t value) {
  std::uint8_t v[4];
  StoreI32(v, value);
  Field(id, FieldKind::Long, v);
  return *this;
}

RecordBuilder& RecordBuilder::Text(std::uint16_t id, std::string_view text) {
  Field(id, FieldKind::Text, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
  return *this;
}

RecordBuilder& RecordBuilder::Block(std::uint16_t id, std::span<const std::uint8_t> bytes) {
  Field(id, FieldKind::Block, bytes);
  return *this;
}

RecordBuilder& RecordBuilder::StringList(std::uint16_t id, const std::vector<std::string>& texts) {
  std::vector<std::uint8_t> value;
  ByteWriter w(value);
  w.U16(static_cast<std::uint16_t>(texts.size()));
  for (const auto& text : texts) w.Text16(text);
  Field(id, FieldKind::StringList, value);
  return *this;
}

RecordBuilder& RecordBuilder::Empty(std::uint16_t id) {
  Field(id, FieldKind::Empty, {});
  return *this;
}

namespace {

// Chars, Text and Block take any length. Time and Long need exactly 4 bytes, Empty needs none, and
// a StringList must be consumed exactly by its own count.
bool CheckValue(FieldKind kind, std::span<const std::uint8_t> value, std::string& error) {
  switch (kind) {
    case FieldKind::Chars:
    case FieldKind::Text:
    case FieldKind::Block:
      return true;
    case FieldKind::Time:
    case FieldKind::Long:
      if (value.size() == 4) return true;
      error = "a number field is not 4 bytes long";
      return false;
    case FieldKind::Empty:
      if (value.empty()) return true;
      error = "an empty field carries a value";
      return false;
    case FieldKind::StringList: {
      ByteReader r(value);
      const std::size_t count = r.U16();
      // Each text may be up to 0xFFFF bytes, the most a uint16 length allows. For example, bytes
      // 01 00 02 00 'a' 'b' hold one text "ab" and end cleanly; one extra byte would fail.
      for (std::size_t i = 0; i < count && !r.Failed(); ++i) r.Text16(0xFFFF);
      if (r.AtCleanEnd()) return true;
      error = "a text list does not match its length";
      return false;
    }
  }
  // Reached for a kind byte outside 1 to 7, since the cast on read accepts any byte.
  error = "a field of unknown kind";
  return false;
}

}  // namespace

bool ParseRecord(std::span<const std::uint8_t> bytes, ParsedRecord& out, std::string& error) {
  // Cleared first, so fields from an earlier call never remain in out.
  out = {};
  ByteReader r(bytes);
  out.letter = static_cast<char>(r.U8());
  const auto version = r.U8();
  const std::size_t count = r.U16();
  if (r.Failed()) {
    error = "record shorter than its header";
    return false;
  }
  if (version != kRecordVersion) {
    error = "unsupported record version " + std::to_string(version);
    return false;
  }
  // The count is bounded before reserve, so a header alone cannot demand a huge allocation.
  if (count > kMaxRecordFields) {
    error = "record with too many fields";
    return false;
  }
  out.fields.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    RecordField field;
    field.id = r.U16();
    field.kind = static_cast<FieldKind>(r.U8());
    // No value can be longer than the whole record, so the record size serves as the limit.
    field.value = r.Block32(bytes.size());
    if (r.Failed()) {
      error = "field " + std::to_string(i) + " runs past the end of the record";
      return false;
    }
    if (!CheckValue(field.kind, field.value, error)) return false;
    out.fields.push_back(field);
  }
  // Bytes beyond the declared fields make the record malformed.
  if (!r.AtCleanEnd()) {
    error = "bytes after the last field of the record";
    return false;
  }
  return true;
}

// Does no checking of its own: on bad input it stops at the first text that runs past the value
// and returns the texts read so far.
std::vector<std::string_view> StringListItems(std::span<const std::uint8_t> value) {
  std::vector<std::string_view> items;
  ByteReader r(value);
  const std::size_t count = r.U16();
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t length = r.U16();
    auto text = r.Bytes(length);
    if (r.Failed()) break;
    items.emplace_back(reinterpret_cast<const char*>(text.data()), text.size());
  }
  return items;
}

}  // namespace plat::kvt
