/*
 * Replaces the global new and delete so that each thread counts its own live and peak bytes. While
 * an AllocationWatch lives on a thread, that thread's allocations at or above a chosen size throw
 * std::bad_alloc and are counted. Constructing the watch sets a baseline at the current live
 * count; PeakBytes reports growth above it, and destruction stops the failing. Sizes come from
 * malloc_usable_size, so they can exceed what was requested.
 */
#include "tests/support/AllocationWatch.h"

#include <malloc.h>

#include <cstdlib>
#include <limits>
#include <new>

namespace {

// Per thread, so the allocations of other threads (Qt's, the engine's) neither count nor fail.
struct ThreadAllocations {
  std::size_t live = 0;
  std::size_t peak = 0;
  std::size_t baseline = 0;
  // The maximum means no size fails.
  std::size_t failFrom = std::numeric_limits<std::size_t>::max();
  int failures = 0;
  bool watched = false;
};

thread_local ThreadAllocations t_allocations;

void* Allocate(std::size_t size) {
  ThreadAllocations& mine = t_allocations;
  if (mine.watched && size >= mine.failFrom) {
    ++mine.failures;
    throw std::bad_alloc();
  }
  // A zero-byte request still gets a distinct block.
  void* memory = std::malloc(size == 0 ? 1 : size);
  if (memory == nullptr) throw std::bad_alloc();
  mine.live += ::malloc_usable_size(memory);
  if (mine.live > mine.peak) mine.peak = mine.live;
  return memory;
}

void Release(void* memory) {
  if (memory == nullptr) return;
  ThreadAllocations& mine = t_allocations;
  const std::size_t size = ::malloc_usable_size(memory);
  // A block made on another thread may be freed here.
  mine.live = mine.live > size ? mine.live - size : 0;
  std::free(memory);
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* memory) noexcept { Release(memory); }
void operator delete[](void* memory) noexcept { Release(memory); }
// The sized forms ignore the given size and measure the block like the others.
void operator delete(void* memory, std::size_t) noexcept { Release(memory); }
void operator delete[](void* memory, std::size_t) noexcept { Release(memory); }

AllocationWatch::AllocationWatch() {
  ThreadAllocations& mine = t_allocations;
  // Peak restarts at live, so PeakBytes counts only growth inside this watch.
  mine.baseline = mine.live;
  mine.peak = mine.live;
  mine.failFrom = std::numeric_limits<std::size_t>::max();
  mine.failures = 0;
  mine.watched = true;
}

AllocationWatch::~AllocationWatch() {
  t_allocations.watched = false;
  t_allocations.failFrom = std::numeric_limits<std::size_t>::max();
}

// E.g. live is 100 at construction, rises to 400 and falls to 150: the result is 300.
std::size_t AllocationWatch::PeakBytes() const { return t_allocations.peak - t_allocations.baseline; }

// E.g. FailFrom(1024): a 1024-byte new throws while a 1023-byte one succeeds, only while the watch
// is alive.
void AllocationWatch::FailFrom(std::size_t nBytes) { t_allocations.failFrom = nBytes; }

int AllocationWatch::Failures() const { return t_allocations.failures; }
