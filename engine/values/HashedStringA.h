#pragma once
// CHashedStringA: an 8-bit string that carries its length and its lookup2 hash (JenkinsHashBytes),
// the key of the chart views' maps. Keys order by hash and, where two texts share a hash, by their
// bytes, so colliding names stay two keys.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class CHashedStringA {
 public:
  // Bytes per allocation step: the buffer holds length + 1 bytes rounded up to a multiple.
  static constexpr int kBufferGranularity = 32;

  CHashedStringA();
  explicit CHashedStringA(const char* text);
  explicit CHashedStringA(std::string_view text);
  CHashedStringA(const CHashedStringA& other);
  CHashedStringA& operator=(const CHashedStringA& other);
  virtual ~CHashedStringA();

  // Replaces the text; a null text counts as empty. The text may point into this string's buffer.
  CHashedStringA& Assign(const char* text);
  CHashedStringA& Assign(std::string_view text);

  const char* Text() const { return m_text.get(); }  // always NUL-terminated
  std::string_view View() const { return {m_text.get(), static_cast<std::size_t>(m_length)}; }
  std::string Str() const { return std::string(View()); }
  bool IsEmpty() const { return m_length == 0; }
  std::uint32_t Hash() const { return m_hash; }
  int Length() const { return m_length; }
  int Capacity() const { return m_capacity; }  // bytes the buffer holds, NUL included

  bool operator==(const CHashedStringA& other) const;
  // By hash, then by the bytes.
  bool operator<(const CHashedStringA& other) const;

 private:
  std::unique_ptr<char[]> m_text;
  std::uint32_t m_hash = 0;
  int m_length = 0;
  int m_capacity = 0;
};
