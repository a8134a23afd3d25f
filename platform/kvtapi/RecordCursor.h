#pragma once
// A record opened by the caller and walked field by field: the bytes are loaded, checked whole when
// prepared, and read through a cursor that starts on the record letter.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/kvtapi/wire/RecordCodec.h"

namespace plat::kvt {

class RecordCursor {
 public:
  explicit RecordCursor(std::size_t capacity) : capacity_(capacity) {}

  int Load(const void* data, std::int32_t size);
  int Prepare();
  int First();
  int Next();
  std::uint16_t Id() const;
  std::int32_t Size() const;
  char NextChar();
  std::int32_t Number() const;  // Time and Long
  int Text(char* buffer, std::int32_t size) const;
  void* Block(void* buffer, std::int32_t size) const;
  char** StringList(void* buffer, std::int32_t size) const;

 private:
  const RecordField* Current() const;

  std::size_t capacity_;
  std::vector<std::uint8_t> bytes_;
  ParsedRecord parsed_;
  bool prepared_ = false;
  long position_ = -1;  // -1: the letter
  std::size_t charOffset_ = 0;
};

}  // namespace plat::kvt
