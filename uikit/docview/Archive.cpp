// The archive: numbers, strings and objects loaded from or stored into a byte stream.

#include "uikit/docview/Archive.h"

#include <algorithm>
#include <limits>

#include "platform/text/Strings.h"
#include "platform/text/Windows1252.h"

namespace {

// A first length byte of 0xFF is an escape: lengths 0 to 254 fit in that one byte, and a wider
// prefix follows otherwise.
constexpr std::uint8_t kLongLength = 0xFF;
// After the 0xFF escape, this 16-bit word marks a UTF-16 string whose own length prefix comes
// next, so it can never be a stored length.
constexpr std::uint16_t kUnicodeMarker = 0xFFFE;
// As a 16-bit length or count this word is an escape to a 32-bit value that follows.
constexpr std::uint16_t kWideLength = 0xFFFF;
// The most strings a list may hold. Each string takes a record of its own in memory however few bytes
// it takes in the archive (one when empty), so a count that the bytes left allow could still make a
// list 32 times the archive's size; no list this program stores comes near this many.
constexpr std::uint32_t kMaxStringListCount = 1u << 18;

}  // namespace

// The buffer size is accepted and dropped, since every read and write goes straight to the stream.
CArchive::CArchive(plat::IByteStream& file, Mode mode, std::size_t) : m_file(file), m_mode(mode) {}

void CArchive::RequireStoring() const {
  if (!IsStoring()) throw CArchiveException(CArchiveException::readOnly, "the archive is loading");
}

void CArchive::RequireLoading() const {
  if (!IsLoading()) throw CArchiveException(CArchiveException::writeOnly, "the archive is storing");
}

// Taking a 64-bit count lets callers pass products such as a UTF-16 length times two without
// wrapping.
void CArchive::RequireBytesLeft(std::uint64_t count) const {
  if (count > BytesLeft()) throw CArchiveException(CArchiveException::endOfFile, "the archive ends early");
}

template <typename T>
CArchive& CArchive::Store(T value) {
  RequireStoring();
  if (!plat::WriteLittleEndian(m_file, value)) throw CArchiveException(CArchiveException::generic, "write failed");
  return *this;
}

template <typename T>
CArchive& CArchive::Load(T& value) {
  RequireLoading();
  // Checked before the read so a short stream raises endOfFile without a partial read.
  RequireBytesLeft(sizeof(T));
  if (!plat::ReadLittleEndian(m_file, value))
    throw CArchiveException(CArchiveException::endOfFile, "the archive ends early");
  return *this;
}

CArchive& CArchive::operator<<(std::uint8_t value) { return Store(value); }
CArchive& CArchive::operator<<(std::int16_t value) { return Store(value); }
CArchive& CArchive::operator<<(std::uint16_t value) { return Store(value); }
CArchive& CArchive::operator<<(std::int32_t value) { return Store(value); }
CArchive& CArchive::operator<<(std::uint32_t value) { return Store(value); }
CArchive& CArchive::operator<<(float value) { return Store(value); }
CArchive& CArchive::operator<<(double value) { return Store(value); }

CArchive& CArchive::operator>>(std::uint8_t& value) { return Load(value); }
CArchive& CArchive::operator>>(std::int16_t& value) { return Load(value); }
CArchive& CArchive::operator>>(std::uint16_t& value) { return Load(value); }
CArchive& CArchive::operator>>(std::int32_t& value) { return Load(value); }
CArchive& CArchive::operator>>(std::uint32_t& value) { return Load(value); }
CArchive& CArchive::operator>>(float& value) { return Load(value); }
CArchive& CArchive::operator>>(double& value) { return Load(value); }

void CArchive::Write(const void* data, std::size_t count) {
  RequireStoring();
  // A zero count never reaches the stream, so an empty string stores only its prefix.
  if (count != 0 && m_file.Write(data, count) != count)
    throw CArchiveException(CArchiveException::generic, "write failed");
}

std::size_t CArchive::Read(void* buffer, std::size_t count) {
  RequireLoading();
  // Answers what the stream read, which may be short; callers that need the full count check it or
  // bound it first.
  return count == 0 ? 0 : m_file.Read(buffer, count);
}

std::vector<std::uint8_t> CArchive::ReadBytes(std::size_t count) {
  RequireLoading();
  RequireBytesLeft(count);
  std::vector<std::uint8_t> bytes(count);
  if (Read(bytes.data(), count) != count)
    throw CArchiveException(CArchiveException::endOfFile, "the archive ends early");
  return bytes;
}

// For example 300 is stored as 0xFF then the word 300, and 70000 as 0xFF, 0xFFFF, then the 32-bit
// 70000.
void CArchive::WriteStringLength(std::uint32_t length) {
  if (length < kLongLength) {
    *this << static_cast<std::uint8_t>(length);
    return;
  }
  *this << kLongLength;
  // 0xFFFE and 0xFFFF as words mean the Unicode marker and the 32-bit escape, so a length of 65534
  // takes the 32-bit form.
  if (length < kUnicodeMarker) {
    *this << static_cast<std::uint16_t>(length);
    return;
  }
  *this << kWideLength << length;
}

std::uint32_t CArchive::ReadStringLength(bool& bUnicode) {
  bUnicode = false;
  std::uint8_t byteLength = 0;
  *this >> byteLength;
  if (byteLength < kLongLength) return byteLength;
  std::uint16_t wordLength = 0;
  *this >> wordLength;
  // In the UTF-16 form the whole prefix repeats after the marker, starting again with a single
  // byte.
  if (wordLength == kUnicodeMarker) {
    // The UTF-16 form: the marker, then a length prefix of its own.
    bUnicode = true;
    *this >> byteLength;
    if (byteLength < kLongLength) return byteLength;
    *this >> wordLength;
  }
  // A word below 0xFFFF is the length; only 0xFFFF reads the 32-bit value.
  if (wordLength < kWideLength) return wordLength;
  std::uint32_t length = 0;
  *this >> length;
  // A 64-bit length would follow; no archive this program reads can hold such a string.
  if (length == std::numeric_limits<std::uint32_t>::max())
    throw CArchiveException(CArchiveException::endOfFile, "string longer than the archive");
  return length;
}

CArchive& CArchive::operator<<(const std::string& text) {
  RequireStoring();
  const std::string bytes = plat::Utf8ToWindows1252(text);
  // The all-ones 32-bit length announces a 64-bit length when read, so a string that long cannot
  // be stored.
  if (bytes.size() >= std::numeric_limits<std::uint32_t>::max())
    throw CArchiveException(CArchiveException::generic, "string too long to store");
  WriteStringLength(static_cast<std::uint32_t>(bytes.size()));
  Write(bytes.data(), bytes.size());
  return *this;
}

CArchive& CArchive::operator>>(std::string& text) {
  RequireLoading();
  bool bUnicode = false;
  const std::uint32_t length = ReadStringLength(bUnicode);
  // A UTF-16 length counts 16-bit units, so the bytes needed are twice the length, computed in 64
  // bits.
  const std::uint64_t byteCount = bUnicode ? std::uint64_t{length} * 2 : length;
  RequireBytesLeft(byteCount);
  if (!bUnicode) {
    std::string bytes(length, '\0');
    // The check above guarantees the stream holds length bytes, so this read fills the whole
    // string.
    Read(bytes.data(), length);
    text = plat::Windows1252ToUtf8(bytes);
    return *this;
  }
  std::u16string units;
  // Safe to reserve length units here because the bytes left were already shown to hold them.
  units.reserve(length);
  for (std::uint32_t i = 0; i < length; ++i) {
    std::uint16_t unit = 0;
    *this >> unit;
    units.push_back(static_cast<char16_t>(unit));
  }
  text = plat::Utf16ToUtf8(units);
  return *this;
}

void CArchive::WriteCount(std::uint32_t count) {
  // A count of 0xFFFF or more is written as the 0xFFFF escape and the 32-bit count, e.g. 70000
  // takes six bytes.
  if (count < kWideLength) {
    *this << static_cast<std::uint16_t>(count);
    return;
  }
  *this << kWideLength << count;
}

std::uint32_t CArchive::ReadCount() {
  std::uint16_t wordCount = 0;
  *this >> wordCount;
  // Any word other than 0xFFFF is the count itself, read back as WriteCount stored it.
  if (wordCount != kWideLength) return wordCount;
  std::uint32_t count = 0;
  *this >> count;
  return count;
}

void CArchive::WriteStringArray(const std::vector<std::string>& strings) {
  RequireStoring();
  if (strings.size() > std::numeric_limits<std::uint32_t>::max())
    throw CArchiveException(CArchiveException::generic, "too many strings to store");
  WriteCount(static_cast<std::uint32_t>(strings.size()));
  for (const std::string& text : strings) *this << text;
}

std::uint32_t CArchive::ReadBoundedCount(std::uint64_t nMinBytes) {
  const std::uint32_t count = ReadCount();
  // The 32-bit count is widened to 64 bits by the product, so a large count cannot wrap to a small
  // byte total.
  RequireBytesLeft(count * nMinBytes);
  return count;
}

std::vector<std::string> CArchive::ReadStringArray() {
  std::vector<std::string> strings;
  ReadStringArray(strings);
  return strings;
}

void CArchive::ReadStringArray(std::vector<std::string>& strings) {
  const std::uint32_t count = ReadCount();
  // Refused before any memory is reserved, so a forged count cannot make a list far larger than
  // the archive.
  if (count > kMaxStringListCount) throw CArchiveException(CArchiveException::generic, "string list too long");
  // Every string takes at least its one-byte prefix.
  RequireBytesLeft(count);
  // Room for no more records than the bytes left could hold; more strings grow the list as they come.
  strings.reserve(strings.size() + std::min<std::uint64_t>(count, BytesLeft() / sizeof(std::string)));
  for (std::uint32_t i = 0; i < count; ++i) {
    std::string text;
    *this >> text;
    strings.push_back(std::move(text));
  }
}
