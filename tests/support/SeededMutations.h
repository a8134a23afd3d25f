#pragma once
// Deterministic damage for tests of readers of outside input: from a seed, one to four changes to a
// sample of good bytes, each one of a flipped bit, a byte set to a boundary value, four bytes set to
// a boundary 32-bit value (little-endian, as counts and lengths are stored), the bytes cut short, a
// run of bytes taken out, or a run repeated in place. The same seed always gives the same bytes.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

class SeededMutator {
 public:
  using Bytes = std::vector<std::uint8_t>;

  explicit SeededMutator(std::uint32_t seed) : m_random(seed) {}

  Bytes Mutate(Bytes bytes) {
    const std::uint32_t changes = 1 + Below(4);
    for (std::uint32_t i = 0; i < changes && !bytes.empty(); ++i) ChangeOnce(bytes);
    return bytes;
  }

 private:
  // Below n, for n > 0 (the engine's own output, so every library gives the same numbers).
  std::uint32_t Below(std::size_t n) { return static_cast<std::uint32_t>(m_random() % n); }

  void ChangeOnce(Bytes& bytes) {
    static constexpr std::uint8_t kBytes[] = {0x00, 0x01, 0x7F, 0x80, 0xFE, 0xFF};
    static constexpr std::uint32_t kWords[] = {0, 1, 0xFF, 0xFFFE, 0xFFFF, 0x10000, 0x7FFFFFFF, 0x80000000,
                                               0xFFFFFFFE, 0xFFFFFFFF};
    const std::size_t at = Below(bytes.size());
    switch (Below(6)) {
      case 0:
        bytes[at] ^= static_cast<std::uint8_t>(1u << Below(8));
        break;
      case 1:
        bytes[at] = kBytes[Below(std::size(kBytes))];
        break;
      case 2: {
        const std::uint32_t word = kWords[Below(std::size(kWords))];
        for (std::size_t i = 0; i < 4 && at + i < bytes.size(); ++i)
          bytes[at + i] = static_cast<std::uint8_t>(word >> (8 * i));
        break;
      }
      case 3:
        bytes.resize(at);
        break;
      case 4:
        bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                    bytes.begin() + static_cast<std::ptrdiff_t>(std::min(bytes.size(), at + 1 + Below(16))));
        break;
      default: {
        const std::size_t end = std::min(bytes.size(), at + 1 + Below(16));
        const Bytes run(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin() + static_cast<std::ptrdiff_t>(end));
        bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), run.begin(), run.end());
        break;
      }
    }
  }

  std::mt19937 m_random;
};
