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

// Byte i of the key: the code units as little-endian bytes, independent of the host's byte order.
std::uint32_t KeyByte(const char16_t* units, std::size_t i) {
  const std::uint32_t unit = units[i / 2];
  return (i % 2 == 0) ? (unit & 0xFFu) : (unit >> 8);
}

// Little-endian 32-bit word from bytes [at, at + 4) of the key.
std::uint32_t KeyWord(const char16_t* units, std::size_t at) {
  return KeyByte(units, at) | (KeyByte(units, at + 1) << 8) | (KeyByte(units, at + 2) << 16) |
         (KeyByte(units, at + 3) << 24);
}

}  // namespace

std::uint32_t JenkinsHashWithSeed(const char16_t* units, std::size_t count, std::uint32_t seed) {
  const std::size_t length = count * 2;
  std::uint32_t a = kGoldenRatio;
  std::uint32_t b = kGoldenRatio;
  std::uint32_t c = seed;

  std::size_t at = 0;
  for (; length - at >= 12; at += 12) {
    a += KeyWord(units, at);
    b += KeyWord(units, at + 4);
    c += KeyWord(units, at + 8);
    Mix(a, b, c);
  }

  // Tail: the low byte of c is reserved for the key length, so c takes tail bytes from the second on.
  c += static_cast<std::uint32_t>(length);
  const std::size_t rest = length - at;
  for (std::size_t i = 0; i < rest; ++i) {
    const std::uint32_t byte = KeyByte(units, at + i);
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
