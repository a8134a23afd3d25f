#pragma once
// CArchive: the class library's archive, little-endian, over a byte stream (usually a memory file).
// One archive either loads or stores. Numbers are stored as their bytes; a string as a length prefix
// (one byte below 255, else 0xFF and 16 bits below 0xFFFE, else 0xFF, 0xFFFF and 32 bits) followed by
// its characters in Windows-1252; a string list as a count (16 bits below 0xFFFF, else 0xFFFF and 32
// bits) followed by its strings. Loading also accepts strings that were stored as UTF-16 (0xFF,
// 0xFFFE, then a prefix as above counting 16-bit units). Texts are UTF-8 on this side.
//
// Every read is bounded by the bytes left in the stream: a read past the end, or a length or count
// larger than what is left, raises CArchiveException before anything is allocated for it. A string
// list holds at most 262,144 strings: each string takes a record of its own in memory, so a long list
// of empty strings would otherwise take 32 times its bytes.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/system/ByteStream.h"
#include "platform/system/MemoryStream.h"

// The memory file that tab states and other nested archives travel in.
using CMemFile = plat::MemoryStream;

class CArchiveException : public std::runtime_error {
 public:
  enum Cause { generic = 1, readOnly = 2, endOfFile = 3, writeOnly = 4, badIndex = 5 };
  CArchiveException(Cause cause, const std::string& message) : std::runtime_error(message), m_cause(cause) {}
  Cause m_cause;
};

class CArchive {
 public:
  enum Mode { store = 0, load = 1 };
  static constexpr std::size_t kDefaultBufferSize = 4096;

  // The stream must outlive the archive. Nothing is buffered: what is stored is in the stream at once,
  // so the buffer size is only a hint kept for the callers' sake.
  CArchive(plat::IByteStream& file, Mode mode, std::size_t nBufSize = kDefaultBufferSize);
  CArchive(const CArchive&) = delete;
  CArchive& operator=(const CArchive&) = delete;

  bool IsLoading() const { return m_mode == load; }
  bool IsStoring() const { return m_mode == store; }
  plat::IByteStream& GetFile() const { return m_file; }
  // Bytes between the position and the end of the stream.
  std::uint64_t BytesLeft() const { return m_file.Remaining(); }
  void Flush() {}
  void Close() {}

  // --- storing (a loading archive raises readOnly) ---
  CArchive& operator<<(std::uint8_t value);
  CArchive& operator<<(std::int16_t value);
  CArchive& operator<<(std::uint16_t value);
  CArchive& operator<<(std::int32_t value);
  CArchive& operator<<(std::uint32_t value);
  CArchive& operator<<(float value);
  CArchive& operator<<(double value);
  CArchive& operator<<(const std::string& text);
  void Write(const void* data, std::size_t count);
  void WriteCount(std::uint32_t count);
  void WriteStringArray(const std::vector<std::string>& strings);

  // --- loading (a storing archive raises writeOnly) ---
  CArchive& operator>>(std::uint8_t& value);
  CArchive& operator>>(std::int16_t& value);
  CArchive& operator>>(std::uint16_t& value);
  CArchive& operator>>(std::int32_t& value);
  CArchive& operator>>(std::uint32_t& value);
  CArchive& operator>>(float& value);
  CArchive& operator>>(double& value);
  CArchive& operator>>(std::string& text);
  // Reads up to count bytes and answers how many it read (fewer only at the end of the stream).
  std::size_t Read(void* buffer, std::size_t count);
  // Exactly count bytes; fewer left raises endOfFile before anything is allocated.
  std::vector<std::uint8_t> ReadBytes(std::size_t count);
  std::uint32_t ReadCount();
  // A count of elements that each take at least nMinBytes in the archive; a count that the bytes left
  // cannot hold raises endOfFile before anything is made for it.
  std::uint32_t ReadBoundedCount(std::uint64_t nMinBytes);
  std::vector<std::string> ReadStringArray();
  // The same list appended to strings one by one, so that what was read before a fault stays there.
  void ReadStringArray(std::vector<std::string>& strings);

 private:
  void RequireStoring() const;
  void RequireLoading() const;
  // Raises endOfFile unless count bytes are left.
  void RequireBytesLeft(std::uint64_t count) const;
  template <typename T>
  CArchive& Store(T value);
  template <typename T>
  CArchive& Load(T& value);
  void WriteStringLength(std::uint32_t length);
  // The length of the string that follows; bUnicode tells whether it counts 16-bit units.
  std::uint32_t ReadStringLength(bool& bUnicode);

  plat::IByteStream& m_file;
  Mode m_mode;
};
