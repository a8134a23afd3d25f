#pragma once
// Internal: a first-in first-out queue on one growing ring buffer, so a steady flow of messages
// reuses the same storage instead of allocating per message or per block.

#include <cstddef>
#include <utility>
#include <vector>

namespace plat::detail {

template <class T>
class RingQueue {
 public:
  bool empty() const { return size_ == 0; }
  std::size_t size() const { return size_; }
  T& front() { return slots_[head_]; }

  void push_back(const T& value) {
    if (size_ == slots_.size()) Grow();
    slots_[(head_ + size_) & mask_] = value;
    ++size_;
  }

  void pop_front() {
    head_ = (head_ + 1) & mask_;
    --size_;
    if (size_ == 0) head_ = 0;
  }

  // Removes every element for which drop(element) is true, keeping the order of the others.
  template <class Pred>
  void remove_if(Pred drop) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < size_; ++i) {
      T& value = slots_[(head_ + i) & mask_];
      if (!drop(value)) slots_[(head_ + kept++) & mask_] = std::move(value);
    }
    size_ = kept;
    if (size_ == 0) head_ = 0;
  }

  void clear() {
    size_ = 0;
    head_ = 0;
  }

 private:
  void Grow() {
    std::vector<T> bigger(slots_.empty() ? 16 : slots_.size() * 2);  // always a power of two
    for (std::size_t i = 0; i < size_; ++i) bigger[i] = std::move(slots_[(head_ + i) & mask_]);
    slots_.swap(bigger);
    mask_ = slots_.size() - 1;
    head_ = 0;
  }

  std::vector<T> slots_;
  std::size_t mask_ = 0;
  std::size_t head_ = 0;
  std::size_t size_ = 0;
};

}  // namespace plat::detail
