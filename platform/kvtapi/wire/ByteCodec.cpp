/*
 * Turns values into little-endian bytes and back. ByteWriter appends to a vector the caller owns.
 * ByteReader walks a span with a position and a failure flag that stays set once raised. The free
 * Store and Load functions work at fixed offsets with no bounds check. What Text16 and Block32
 * write, the reader's Text16 and Block32 read back.
 */
#include "platform/kvtapi/wire/ByteCodec.h"

#include <bit>
#include <cstring>

namespace plat::kvt {

void ByteWriter::U16(std::uint16_t v) {
  // Low byte first: 0x1234 becomes 0x34, 0x12.
  out_.push_back(static_cast<std::uint8_t>(v));
  out_.push_back(static_cast<std::uint8_t>(v >> 8));
}

void ByteWriter::U32(std::uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) out_.push_back(static_cast<std::uint8_t>(v >> shift));
}

void ByteWriter::F64(double v) {
  const auto bits = std::bit_cast<std::uint64_t>(v);
  // The double's bit pattern goes out as two 32-bit words, low word first, which is the order
  // LoadF64 reassembles.
  U32(static_cast<std::uint32_t>(bits));
  U32(static_cast<std::uint32_t>(bits >> 32));
}

void ByteWriter::Bytes(std::span<const std::uint8_t> bytes) { out_.insert(out_.end(), bytes.begin(), bytes.end()); }

void ByteWriter::Bytes(std::string_view bytes) { out_.insert(out_.end(), bytes.begin(), bytes.end()); }

void ByteWriter::Text16(std::string_view text) {
  // The length is cut to 16 bits, so only texts under 65536 bytes survive the round trip.
  U16(static_cast<std::uint16_t>(text.size()));
  Bytes(text);
}

void ByteWriter::Block32(std::span<const std::uint8_t> bytes) {
  U32(static_cast<std::uint32_t>(bytes.size()));
  Bytes(bytes);
}

// The offset must leave four bytes inside what was already written.
void ByteWriter::PatchU32(std::size_t offset, std::uint32_t v) { StoreU32(out_.data() + offset, v); }

bool ByteReader::Take(std::size_t count) {
  // pos_ never passes the input size, so the subtraction cannot wrap. Once failed, every later
  // read fails too.
  if (failed_ || in_.size() - pos_ < count) {
    failed_ = true;
    return false;
  }
  return true;
}

std::uint8_t ByteReader::U8() {
  if (!Take(1)) return 0;
  return in_[pos_++];
}

std::uint16_t ByteReader::U16() {
  if (!Take(2)) return 0;
  const auto v = LoadU16(in_.data() + pos_);
  pos_ += 2;
  return v;
}

std::uint32_t ByteReader::U32() {
  if (!Take(4)) return 0;
  const auto v = LoadU32(in_.data() + pos_);
  pos_ += 4;
  return v;
}

double ByteReader::F64() {
  if (!Take(8)) return 0;
  const auto v = LoadF64(in_.data() + pos_);
  pos_ += 8;
  return v;
}

std::span<const std::uint8_t> ByteReader::Bytes(std::size_t count) {
  if (!Take(count)) return {};
  auto bytes = in_.subspan(pos_, count);
  pos_ += count;
  return bytes;
}

std::string ByteReader::Text16(std::size_t maxLength) {
  const std::size_t length = U16();
  // An over-long length fails the reader without consuming the text bytes, and the result is an
  // empty string.
  if (length > maxLength) failed_ = true;
  auto bytes = Bytes(failed_ ? 0 : length);
  if (failed_) return {};
  return std::string(bytes.begin(), bytes.end());
}

std::span<const std::uint8_t> ByteReader::Block32(std::size_t maxLength) {
  const std::size_t length = U32();
  if (length > maxLength) failed_ = true;
  if (failed_) return {};
  return Bytes(length);
}

void StoreU16(std::uint8_t* at, std::uint16_t v) {
  at[0] = static_cast<std::uint8_t>(v);
  at[1] = static_cast<std::uint8_t>(v >> 8);
}

void StoreU32(std::uint8_t* at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

void StoreF32(std::uint8_t* at, float v) { StoreU32(at, std::bit_cast<std::uint32_t>(v)); }

void StoreF64(std::uint8_t* at, double v) {
  const auto bits = std::bit_cast<std::uint64_t>(v);
  StoreU32(at, static_cast<std::uint32_t>(bits));
  StoreU32(at + 4, static_cast<std::uint32_t>(bits >> 32));
}

std::uint16_t LoadU16(const std::uint8_t* at) { return static_cast<std::uint16_t>(at[0] | (at[1] << 8)); }

std::uint32_t LoadU32(const std::uint8_t* at) {
  std::uint32_t v = 0;
  // Builds the value from the highest byte down: bytes 01 02 03 04 give 0x04030201.
  for (int i = 3; i >= 0; --i) v = (v << 8) | at[i];
  return v;
}

float LoadF32(const std::uint8_t* at) { return std::bit_cast<float>(LoadU32(at)); }

double LoadF64(const std::uint8_t* at) {
  const std::uint64_t low = LoadU32(at);
  const std::uint64_t high = LoadU32(at + 4);
  return std::bit_cast<double>(low | (high << 32));
}

}  // namespace plat::kvt
