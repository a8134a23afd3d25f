/*
 * Implements the 8-bit hashed string: every constructor and copy goes through Assign(string_view),
 * which allocates a rounded buffer, copies and terminates the bytes, then recomputes the hash with
 * JenkinsHashBytes. Equality and ordering look at the stored hash first and compare bytes only
 * when the hashes agree.
 */
#include "engine/values/HashedStringA.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "engine/values/HashedString.h"

// Even the empty string gets a 32-byte buffer holding a lone NUL, so Text() never returns null.
CHashedStringA::CHashedStringA() { Assign(std::string_view()); }

CHashedStringA::CHashedStringA(const char* text) { Assign(text); }

CHashedStringA::CHashedStringA(std::string_view text) { Assign(text); }

CHashedStringA::CHashedStringA(const CHashedStringA& other) { Assign(other.View()); }

CHashedStringA& CHashedStringA::operator=(const CHashedStringA& other) {
  // Self-assignment is skipped; Assign fills the new buffer before dropping the old, so the copy
  // would still be correct.
  if (this != &other) Assign(other.View());
  return *this;
}

CHashedStringA::~CHashedStringA() = default;

CHashedStringA& CHashedStringA::Assign(const char* text) {
  return Assign(text != nullptr ? std::string_view(text) : std::string_view());
}

CHashedStringA& CHashedStringA::Assign(std::string_view text) {
  // The bound keeps length + 1 + 31 within int in the capacity sum below.
  if (text.size() >= static_cast<std::size_t>(std::numeric_limits<int>::max() - kBufferGranularity)) {
    throw std::length_error("CHashedStringA: text too long");
  }
  const int length = static_cast<int>(text.size());
  // Rounds length + 1 up to a multiple of 32: length 31 gives 32, length 32 gives 64.
  const int capacity = (length + 1 + kBufferGranularity - 1) / kBufferGranularity * kBufferGranularity;
  // The new buffer is filled before the old one goes, so a text taken from this string stays valid.
  auto buffer = std::make_unique<char[]>(static_cast<std::size_t>(capacity));
  std::copy(text.begin(), text.end(), buffer.get());
  buffer[static_cast<std::size_t>(length)] = '\0';
  m_text = std::move(buffer);
  m_length = length;
  m_capacity = capacity;
  // Hashing the view keeps any embedded NUL from a string_view input in the hash.
  m_hash = JenkinsHashBytes(View());
  return *this;
}

bool CHashedStringA::operator==(const CHashedStringA& other) const {
  return m_hash == other.m_hash && m_length == other.m_length && View() == other.View();
}

bool CHashedStringA::operator<(const CHashedStringA& other) const {
  // Different hashes order by hash, not alphabetically; only texts that share a hash reach the
  // byte comparison.
  if (m_hash != other.m_hash) return m_hash < other.m_hash;
  return View() < other.View();
}
