/*
 * Keeps a private copy of the caller's record bytes, parses them whole in Prepare, and walks the
 * parsed fields with a position that starts at -1, on the record letter. The order of calls is
 * Load, then Prepare, then First and Next. Every reader goes through Current, so before Prepare,
 * before First or past the last field the readers yield zero, null or failure.
 */
#include "platform/kvtapi/RecordCursor.h"

#include <cstring>

#include "platform/kvtapi/KvtApi.h"
#include "platform/kvtapi/wire/ByteCodec.h"

namespace plat::kvt {

int RecordCursor::Load(const void* data, std::int32_t size) {
  // Sizes above the capacity given at construction are refused. A size of zero is accepted with a
  // null pointer and gives an empty record.
  if (size < 0 || static_cast<std::size_t>(size) > capacity_ || (size > 0 && !data)) return KVT_ERR_ARGUMENT;
  const auto* p = static_cast<const std::uint8_t*>(data);
  bytes_.assign(p, p + size);
  // A new load throws away the earlier parse, so the readers see nothing until Prepare runs again.
  prepared_ = false;
  parsed_ = {};
  return KVT_OK;
}

int RecordCursor::Prepare() {
  std::string error;
  prepared_ = ParseRecord(bytes_, parsed_, error);
  // Back on the letter: NextChar returns the record letter until First is called.
  position_ = -1;
  charOffset_ = 0;
  return prepared_ ? KVT_OK : KVT_ERR_MALFORMED;
}

int RecordCursor::First() {
  // Nonzero means there is no field to stand on, for an unprepared record and for one without
  // fields alike.
  if (!prepared_ || parsed_.fields.empty()) return 1;
  position_ = 0;
  charOffset_ = 0;
  return 0;
}

int RecordCursor::Next() {
  if (!prepared_ || position_ < 0) return 1;
  if (static_cast<std::size_t>(position_ + 1) >= parsed_.fields.size()) {
    // Parking one past the last field makes Current null, so readers return nothing and further
    // Next calls keep returning 1.
    position_ = static_cast<long>(parsed_.fields.size());
    return 1;
  }
  ++position_;
  charOffset_ = 0;
  return 0;
}

const RecordField* RecordCursor::Current() const {
  if (!prepared_ || position_ < 0 || static_cast<std::size_t>(position_) >= parsed_.fields.size()) return nullptr;
  return &parsed_.fields[static_cast<std::size_t>(position_)];
}

std::uint16_t RecordCursor::Id() const {
  const RecordField* f = Current();
  return f ? f->id : 0;
}

std::int32_t RecordCursor::Size() const {
  const RecordField* f = Current();
  if (!f) return 0;
  switch (f->kind) {
    case FieldKind::Text:
      return static_cast<std::int32_t>(f->value.size() + 1);
    case FieldKind::StringList: {
      const auto items = StringListItems(f->value);
      // One pointer per item, plus the closing null pointer, plus alignof(char*) - 1 bytes of
      // slack for StringList's alignment. For example, items "ab" and "c" with 8-byte pointers
      // give 3 * 8 + 7 = 31, and the texts with terminators add 3 and 2, for 36.
      std::size_t size = (items.size() + 1) * sizeof(char*) + alignof(char*) - 1;
      for (const auto& item : items) size += item.size() + 1;
      return static_cast<std::int32_t>(size);
    }
    default:
      return static_cast<std::int32_t>(f->value.size());
  }
}

char RecordCursor::NextChar() {
  if (prepared_ && position_ < 0) return parsed_.letter;
  const RecordField* f = Current();
  // A Chars field is handed out one byte per call; 0 marks its end or a field of another kind.
  if (!f || f->kind != FieldKind::Chars || charOffset_ >= f->value.size()) return 0;
  return static_cast<char>(f->value[charOffset_++]);
}

std::int32_t RecordCursor::Number() const {
  const RecordField* f = Current();
  if (!f || (f->kind != FieldKind::Time && f->kind != FieldKind::Long)) return 0;
  return LoadI32(f->value.data());
}

int RecordCursor::Text(char* buffer, std::int32_t size) const {
  const RecordField* f = Current();
  if (!f || !buffer || (f->kind != FieldKind::Text && f->kind != FieldKind::Chars)) return 0;
  // The buffer must hold the text and its terminator: "abc" needs a size of at least 4.
  if (size < 1 || f->value.size() + 1 > static_cast<std::size_t>(size)) return 0;
  std::memcpy(buffer, f->value.data(), f->value.size());
  buffer[f->value.size()] = '\0';
  return 1;
}

void* RecordCursor::Block(void* buffer, std::int32_t size) const {
  const RecordField* f = Current();
  if (!f || !buffer || f->kind != FieldKind::Block || size < 0 || f->value.size() > static_cast<std::size_t>(size)) {
    return nullptr;
  }
  if (!f->value.empty()) std::memcpy(buffer, f->value.data(), f->value.size());
  return buffer;
}

char** RecordCursor::StringList(void* buffer, std::int32_t size) const {
  const RecordField* f = Current();
  // Size() includes the alignment slack, so the array and the texts fit wherever the buffer
  // starts.
  if (!f || !buffer || f->kind != FieldKind::StringList || size < Size()) return nullptr;
  // The pointer array starts at the first pointer-aligned byte; the texts follow it.
  auto address = reinterpret_cast<std::uintptr_t>(buffer);
  const std::uintptr_t aligned = (address + alignof(char*) - 1) & ~(std::uintptr_t{alignof(char*)} - 1);
  char** pointers = reinterpret_cast<char**>(aligned);
  const auto items = StringListItems(f->value);
  // The texts are packed right after the null-terminated pointer array, each followed by its own
  // terminator.
  char* text = reinterpret_cast<char*>(pointers + items.size() + 1);
  for (std::size_t i = 0; i < items.size(); ++i) {
    pointers[i] = text;
    std::memcpy(text, items[i].data(), items[i].size());
    text[items[i].size()] = '\0';
    text += items[i].size() + 1;
  }
  pointers[items.size()] = nullptr;
  return pointers;
}

}  // namespace plat::kvt
