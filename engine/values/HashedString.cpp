#include "engine/values/HashedString.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace {

constexpr std::uint32_t kGoldenRatio = 0x9e3779b9u;

void Mix(std::uint32_t& a, std::uint32_t& b, std::uint32_t& c) {
  a -= b; a -= c; a ^= (c >> 13);
  b -= c; b -= a; b ^= (a << 8);
  c -= a; c -= b; c ^= (b >> 13);
  a -= b; a -= c; a ^= (c >> 12);
  b -= c; b -= a; b ^= (a << 16);
  c -= a; c -= b; c ^= (b >> 5);
  a -= b; a -= c; a ^= (c >> 3);
  b -= c; b -= a; b ^= (a << 10);
  c -= a; c -= b; c ^= (b >> 15);
}

// Byte i of a UTF-16 key: the code units as little-endian bytes, independent of the host's byte order.
struct Utf16KeyBytes {
  const char16_t* units;
  std::uint32_t operator()(std::size_t i) const {
    const std::uint32_t unit = units[i / 2];
    return (i % 2 == 0) ? (unit & 0xFFu) : (unit >> 8);
  }
};

// Byte i of a byte key, taken unsigned whatever the signedness of char.
struct PlainKeyBytes {
  const unsigned char* bytes;
  std::uint32_t operator()(std::size_t i) const { return bytes[i]; }
};

// lookup2 over `length` key bytes that keyByte(i) reads.
template <typename KeyByte>
std::uint32_t Lookup2(KeyByte keyByte, std::size_t length, std::uint32_t seed) {
  const auto keyWord = [&keyByte](std::size_t at) {
    return keyByte(at) | (keyByte(at + 1) << 8) | (keyByte(at + 2) << 16) | (keyByte(at + 3) << 24);
  };
  std::uint32_t a = kGoldenRatio;
  std::uint32_t b = kGoldenRatio;
  std::uint32_t c = seed;

  std::size_t at = 0;
  for (; length - at >= 12; at += 12) {
    a += keyWord(at);
    b += keyWord(at + 4);
    c += keyWord(at + 8);
    Mix(a, b, c);
  }

  // Tail: the low byte of c is reserved for the key length, so c takes tail bytes from the second on.
  c += static_cast<std::uint32_t>(length);
  const std::size_t rest = length - at;
  for (std::size_t i = 0; i < rest; ++i) {
    const std::uint32_t byte = keyByte(at + i);
    if (i < 4) {
      a += byte << (8 * i);
    } else if (i < 8) {
      b += byte << (8 * (i - 4));
    } else {
      c += byte << (8 * (i - 8 + 1));
    }
  }
  Mix(a, b, c);
  return c;
}

}  // namespace

std::uint32_t JenkinsHashWithSeed(const char16_t* units, std::size_t count, std::uint32_t seed) {
  return Lookup2(Utf16KeyBytes{units}, count * 2, seed);
}

std::uint32_t JenkinsHashBytes(std::string_view bytes) {
  return Lookup2(PlainKeyBytes{reinterpret_cast<const unsigned char*>(bytes.data())}, bytes.size(), 0);
}

std::uint32_t JenkinsHash(const char16_t* units, int count) {
  return JenkinsHashWithSeed(units, count > 0 ? static_cast<std::size_t>(count) : 0, 0);
}

CHashedString::CHashedString() { Assign(nullptr); }

CHashedString::CHashedString(const char16_t* text) { Assign(text); }

CHashedString::CHashedString(std::u16string_view text) { Assign(text); }

CHashedString::CHashedString(const CHashedString& other) { Assign(other.View()); }

CHashedString& CHashedString::operator=(const CHashedString& other) {
  if (this != &other) {
    Assign(other.View());
  }
  return *this;
}

CHashedString::~CHashedString() = default;

CHashedString& CHashedString::Assign(const char16_t* text) {
  return Assign(text ? std::u16string_view(text) : std::u16string_view());
}

CHashedString& CHashedString::Assign(std::u16string_view text) {
  if (text.size() >= static_cast<std::size_t>(std::numeric_limits<int>::max() - kBufferGranularity)) {
    throw std::length_error("CHashedString: text too long");
  }
  const int length = static_cast<int>(text.size());
  const int capacity = BufferSizeFor(length);
  // The new buffer is filled before the old one goes, so a text taken from this string stays valid.
  auto buffer = std::make_unique<char16_t[]>(static_cast<std::size_t>(capacity));
  std::copy(text.begin(), text.end(), buffer.get());
  buffer[static_cast<std::size_t>(length)] = u'\0';
  m_text = std::move(buffer);
  m_length = length;
  m_capacity = capacity;
  m_hash = JenkinsHash(m_text.get(), m_length);
  return *this;
}

bool CHashedString::operator==(const CHashedString& other) const {
  return m_hash == other.m_hash && m_length == other.m_length && View() == other.View();
}

int CHashedString::BufferSizeFor(int length) {
  const int needed = length + 1;
  return (needed + kBufferGranularity - 1) / kBufferGranularity * kBufferGranularity;
}
