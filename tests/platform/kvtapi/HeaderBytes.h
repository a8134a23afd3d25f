#pragma once
// A frame header written out by hand, field by field, for the wire tests: magic, version, message
// type and data length, little-endian, 12 bytes.

#include <cstdint>
#include <vector>

#include "platform/kvtapi/wire/ByteCodec.h"

inline std::vector<std::uint8_t> Header(std::uint32_t magic, std::uint16_t version, std::uint16_t type,
                                        std::uint32_t length) {
  std::vector<std::uint8_t> out(12);
  plat::kvt::StoreU32(&out[0], magic);
  plat::kvt::StoreU16(&out[4], version);
  plat::kvt::StoreU16(&out[6], type);
  plat::kvt::StoreU32(&out[8], length);
  return out;
}
