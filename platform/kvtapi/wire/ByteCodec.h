#pragma once
// Little-endian byte writing and bounds-checked reading, the base of every frame and record the
// data library and the data manager exchange. A reader never reads past its input: a read that does
// not fit marks the reader failed and yields zero or an empty value.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace plat::kvt {

class ByteWriter {
 public:
  explicit ByteWriter(std::vector<std::uint8_t>& out) : out_(out) {}

  void U8(std::uint8_t v) { out_.push_back(v); }
  void U16(std::uint16_t v);
  void U32(std::uint32_t v);
  void I32(std::int32_t v) { U32(static_cast<std::uint32_t>(v)); }
  void F64(double v);
  void Bytes(std::span<const std::uint8_t> bytes);
  void Bytes(std::string_view bytes);
  // A text with a 16-bit length in front (the caller keeps texts within the protocol's limits).
  void Text16(std::string_view text);
  // A byte block with a 32-bit length in front.
  void Block32(std::span<const std::uint8_t> bytes);

  std::size_t Size() const { return out_.size(); }
  // Overwrites four bytes already written at offset (used to fill in a length afterwards).
  void PatchU32(std::size_t offset, std::uint32_t v);

 private:
  std::vector<std::uint8_t>& out_;
};

class ByteReader {
 public:
  explicit ByteReader(std::span<const std::uint8_t> in) : in_(in) {}

  std::uint8_t U8();
  std::uint16_t U16();
  std::uint32_t U32();
  std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
  double F64();
  // A text written by Text16; fails when it is longer than maxLength bytes or runs past the input.
  std::string Text16(std::size_t maxLength);
  // A block written by Block32; fails when it is longer than maxLength bytes or runs past the input.
  std::span<const std::uint8_t> Block32(std::size_t maxLength);
  std::span<const std::uint8_t> Bytes(std::size_t count);

  bool Failed() const { return failed_; }
  std::size_t Remaining() const { return failed_ ? 0 : in_.size() - pos_; }
  // True when everything was read and nothing failed: payloads must be consumed exactly.
  bool AtCleanEnd() const { return !failed_ && pos_ == in_.size(); }

 private:
  bool Take(std::size_t count);

  std::span<const std::uint8_t> in_;
  std::size_t pos_ = 0;
  bool failed_ = false;
};

// Fixed-offset access to little-endian values inside a byte buffer whose size the caller checked.
void StoreU16(std::uint8_t* at, std::uint16_t v);
void StoreU32(std::uint8_t* at, std::uint32_t v);
inline void StoreI32(std::uint8_t* at, std::int32_t v) { StoreU32(at, static_cast<std::uint32_t>(v)); }
void StoreF32(std::uint8_t* at, float v);
void StoreF64(std::uint8_t* at, double v);
std::uint16_t LoadU16(const std::uint8_t* at);
std::uint32_t LoadU32(const std::uint8_t* at);
inline std::int32_t LoadI32(const std::uint8_t* at) { return static_cast<std::int32_t>(LoadU32(at)); }
float LoadF32(const std::uint8_t* at);
double LoadF64(const std::uint8_t* at);

}  // namespace plat::kvt
