// Ends as every program naming the auditing library ends, with the C++ library's thread-local block at
// an address the test chooses. The loader loads the auditing library first, so the libraries loaded
// after it that need no fixed place for their thread-local data get it from the heap on first use, and
// the C++ library's first use comes late (its exception bookkeeping, touched while the program ends).
// Here the block is placed 16 bytes past a 4 KiB boundary: a heap block of the same size is freed
// there just before the first use (the test turns the sanitizer's quarantine off, so it is handed out
// again at once). Says "placed" or "not placed" on standard output; exits 2 when no such block came.

#include <cxxabi.h>
#include <link.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr std::uintptr_t kPage = 4096, kPastPage = 16;
constexpr int kMostTries = 1 << 16;

// The size of the C++ library's thread-local block (its PT_TLS segment), 0 when it has none.
std::size_t CppLibraryThreadLocalSize() {
  std::size_t size = 0;
  ::dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* found) {
        if (!info->dlpi_name || !std::strstr(info->dlpi_name, "libstdc++")) return 0;
        for (int i = 0; i < info->dlpi_phnum; ++i) {
          if (info->dlpi_phdr[i].p_type == PT_TLS) *static_cast<std::size_t*>(found) = info->dlpi_phdr[i].p_memsz;
        }
        return 1;
      },
      &size);
  return size;
}

}  // namespace

int main() {
  const std::size_t size = CppLibraryThreadLocalSize();
  if (size == 0) return 2;
  std::vector<void*> kept;
  kept.reserve(kMostTries);
  void* chosen = nullptr;
  for (int i = 0; i < kMostTries && !chosen; ++i) {
    void* block = std::malloc(size);
    if (reinterpret_cast<std::uintptr_t>(block) % kPage == kPastPage) {
      chosen = block;
    } else {
      kept.push_back(block);
    }
  }
  if (!chosen) return 2;
  std::free(chosen);
  const void* threadLocalBlock = abi::__cxa_get_globals();
  for (void* block : kept) std::free(block);
  std::printf("%s\n", threadLocalBlock == chosen ? "placed" : "not placed");
  std::fflush(stdout);  // said before whatever the program says as it ends
  return 0;
}
