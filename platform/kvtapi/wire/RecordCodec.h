#pragma once
// Records: the self-describing messages (type 28) that the library walks field by field. Layout,
// little-endian: the record letter (1 byte), the format version (1 byte), the field count (uint16),
// then each field as id (uint16), kind (uint8), value length (uint32) and the value. A record is
// checked whole before any field is read: every length must lie inside the record, every kind be
// known and fixed-size kinds have their size.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace plat::kvt {

inline constexpr std::uint8_t kRecordVersion = 1;
inline constexpr std::size_t kRecordHeaderSize = 4;
inline constexpr std::size_t kFieldHeaderSize = 7;
inline constexpr std::size_t kMaxRecordFields = 4096;

enum class FieldKind : std::uint8_t {
  Chars = 1,       // one or more characters, read one at a time
  Time = 2,        // int32 seconds
  Long = 3,        // int32
  Text = 4,        // narrow text without terminator
  Block = 5,       // raw bytes
  StringList = 6,  // uint16 count, then each text as uint16 length and bytes
  Empty = 7,       // no value (the end mark of a list)
};

class RecordBuilder {
 public:
  explicit RecordBuilder(char letter);

  RecordBuilder& Chars(std::uint16_t id, std::string_view chars);
  RecordBuilder& Time(std::uint16_t id, std::int32_t seconds);
  RecordBuilder& Long(std::uint16_t id, std::int32_t value);
  RecordBuilder& Text(std::uint16_t id, std::string_view text);
  RecordBuilder& Block(std::uint16_t id, std::span<const std::uint8_t> bytes);
  RecordBuilder& StringList(std::uint16_t id, const std::vector<std::string>& texts);
  RecordBuilder& Empty(std::uint16_t id);

  const std::vector<std::uint8_t>& Bytes() const { return bytes_; }

 private:
  void Field(std::uint16_t id, FieldKind kind, std::span<const std::uint8_t> value);

  std::vector<std::uint8_t> bytes_;
  std::uint16_t count_ = 0;
};

struct RecordField {
  std::uint16_t id = 0;
  FieldKind kind = FieldKind::Empty;
  std::span<const std::uint8_t> value;
};

struct ParsedRecord {
  char letter = 0;
  std::vector<RecordField> fields;
};

// Checks and splits a record; the fields point into bytes. False, with a reason, when malformed.
bool ParseRecord(std::span<const std::uint8_t> bytes, ParsedRecord& out, std::string& error);

// The texts of a StringList value that ParseRecord accepted.
std::vector<std::string_view> StringListItems(std::span<const std::uint8_t> value);

}  // namespace plat::kvt
