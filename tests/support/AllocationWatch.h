#pragma once
// Watches the C++ allocations (operator new) of the calling thread: how many bytes are live at most
// while a scope runs, and an allocation failure on demand. A program that uses it replaces the global
// operator new and delete (linking this library is enough); unwatched, they only count.

#include <cstddef>

class AllocationWatch {
 public:
  AllocationWatch();
  ~AllocationWatch();
  AllocationWatch(const AllocationWatch&) = delete;
  AllocationWatch& operator=(const AllocationWatch&) = delete;

  // The most bytes this thread held through operator new beyond what it held when the watch began.
  std::size_t PeakBytes() const;
  // From now on every allocation of at least nBytes on this thread throws std::bad_alloc.
  void FailFrom(std::size_t nBytes);
  // How many allocations were refused so far.
  int Failures() const;
};
