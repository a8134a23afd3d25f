#pragma once
// Critical sections: re-entrant locks that one thread may enter several times, and the scoped
// lock that leaves one when it goes out of scope (also when an exception passes).

#include <mutex>

namespace plat {

class CriticalSection {
 public:
  CriticalSection() = default;
  CriticalSection(const CriticalSection&) = delete;
  CriticalSection& operator=(const CriticalSection&) = delete;

  void Enter() { mutex_.lock(); }
  void Leave() { mutex_.unlock(); }
  bool TryEnter() { return mutex_.try_lock(); }

  // Lockable, so the standard lock helpers work as well.
  void lock() { Enter(); }
  void unlock() { Leave(); }
  bool try_lock() { return TryEnter(); }

 private:
  std::recursive_mutex mutex_;
};

}  // namespace plat

// Enters the critical section on construction and leaves it on destruction; nothing fails.
class CCriticalSectionLock {
 public:
  explicit CCriticalSectionLock(plat::CriticalSection* pcs) : m_pcs(pcs) { m_pcs->Enter(); }
  explicit CCriticalSectionLock(plat::CriticalSection& cs) : CCriticalSectionLock(&cs) {}
  CCriticalSectionLock(const CCriticalSectionLock&) = delete;
  CCriticalSectionLock& operator=(const CCriticalSectionLock&) = delete;
  ~CCriticalSectionLock() { m_pcs->Leave(); }

 private:
  plat::CriticalSection* m_pcs;
};
