#pragma once
// CHashedString: a UTF-16 string that carries its length and its lookup2 hash, so that symbol and
// strategy names can be compared cheaply (hash and length first, characters only when both agree).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

// Bob Jenkins' lookup2 hash (1996) of a sequence of UTF-16 code units, with a caller-chosen seed.
//
// Exact contract, so that any other component can reproduce the value:
//   - the key is the code units laid out as little-endian bytes: 2 bytes per unit, low byte first;
//     the key length is 2 * count bytes; no terminator is hashed;
//   - `seed` is lookup2's initial value (`initval`, the third state word c); the first two state
//     words start at the golden ratio 0x9e3779b9;
//   - full 12-byte blocks are mixed while at least 12 bytes remain; the key length in bytes is added
//     to c, the remaining 0..10 bytes are added with lookup2's tail rule, and a final mix gives c.
// `units` may be null only when `count` is 0. Pure function, safe from any thread.
std::uint32_t JenkinsHashWithSeed(const char16_t* units, std::size_t count, std::uint32_t seed);

inline std::uint32_t JenkinsHashWithSeed(std::u16string_view units, std::uint32_t seed) {
  return JenkinsHashWithSeed(units.data(), units.size(), seed);
}

// The hash of every CHashedString: JenkinsHashWithSeed with seed 0. A negative count counts as 0.
std::uint32_t JenkinsHash(const char16_t* units, int count);

// The same lookup2 (one mixing core) over plain bytes, initial value 0: the hash of a UTF-8 text
// (strategy names, the symbols a lookup found). Each byte counts unsigned.
std::uint32_t JenkinsHashBytes(std::string_view bytes);

class CHashedString {
 public:
  // Characters per allocation step: the buffer holds length + 1 characters rounded up to a multiple.
  static constexpr int kBufferGranularity = 32;

  CHashedString();
  explicit CHashedString(const char16_t* text);
  explicit CHashedString(std::u16string_view text);
  CHashedString(const CHashedString& other);
  CHashedString& operator=(const CHashedString& other);
  virtual ~CHashedString();

  // Replaces the text; a null text counts as empty. The text may point into this string's own buffer.
  CHashedString& Assign(const char16_t* text);
  // Replaces the text with exactly these code units (an embedded zero stays part of the text).
  CHashedString& Assign(std::u16string_view text);

  const char16_t* Text() const { return m_text.get(); }  // always zero-terminated
  std::u16string_view View() const { return {m_text.get(), static_cast<std::size_t>(m_length)}; }
  std::uint32_t Hash() const { return m_hash; }
  int Length() const { return m_length; }
  int Capacity() const { return m_capacity; }  // characters the buffer holds, terminator included

  // Equal texts, compared by hash and length before the characters.
  bool operator==(const CHashedString& other) const;

 private:
  static int BufferSizeFor(int length);

  std::unique_ptr<char16_t[]> m_text;
  std::uint32_t m_hash = 0;
  int m_length = 0;
  int m_capacity = 0;
};
