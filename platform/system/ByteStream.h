#pragma once
// A stream of bytes with a position, standing for the system's IStream: read, write, seek, size.
// Reads report how much they read, so a reader can bound every count it is given by Remaining().
// Numbers in streams are little-endian; the helpers below read and write them so on any host.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace plat {

enum class SeekOrigin { Begin, Current, End };

class IByteStream {
 public:
  virtual ~IByteStream() = default;
  // Copies up to count bytes; answers how many were read (fewer at the end of the stream).
  virtual std::size_t Read(void* buffer, std::size_t count) = 0;
  // Answers how many bytes were written.
  virtual std::size_t Write(const void* data, std::size_t count) = 0;
  // Moves the position; a position before the start is refused (false) and the position is kept.
  virtual bool Seek(std::int64_t offset, SeekOrigin origin, std::uint64_t* newPosition = nullptr) = 0;
  virtual std::uint64_t Position() const = 0;
  virtual std::uint64_t Size() const = 0;

  std::uint64_t Remaining() const { return Position() < Size() ? Size() - Position() : 0; }
};

// Reads exactly count bytes; false when the stream has fewer (the bytes there are still consumed).
inline bool ReadExact(IByteStream& stream, void* buffer, std::size_t count) {
  return stream.Read(buffer, count) == count;
}

// Reads an integer or floating-point number stored little-endian; out is left as it was on a short read.
template <typename T>
bool ReadLittleEndian(IByteStream& stream, T& out) {
  static_assert(std::is_arithmetic_v<T>);
  std::uint8_t bytes[sizeof(T)];
  if (!ReadExact(stream, bytes, sizeof bytes)) return false;
  using Bits = std::conditional_t<sizeof(T) == 8, std::uint64_t,
                                  std::conditional_t<sizeof(T) == 4, std::uint32_t,
                                                     std::conditional_t<sizeof(T) == 2, std::uint16_t, std::uint8_t>>>;
  Bits bits = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i) bits |= static_cast<Bits>(static_cast<Bits>(bytes[i]) << (8 * i));
  std::memcpy(&out, &bits, sizeof(T));
  return true;
}

template <typename T>
bool WriteLittleEndian(IByteStream& stream, T value) {
  static_assert(std::is_arithmetic_v<T>);
  using Bits = std::conditional_t<sizeof(T) == 8, std::uint64_t,
                                  std::conditional_t<sizeof(T) == 4, std::uint32_t,
                                                     std::conditional_t<sizeof(T) == 2, std::uint16_t, std::uint8_t>>>;
  Bits bits;
  std::memcpy(&bits, &value, sizeof(T));
  std::uint8_t bytes[sizeof(T)];
  for (std::size_t i = 0; i < sizeof(T); ++i) bytes[i] = static_cast<std::uint8_t>(bits >> (8 * i));
  return stream.Write(bytes, sizeof bytes) == sizeof bytes;
}

}  // namespace plat
