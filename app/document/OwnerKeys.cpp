// The process-wide allocator of owner keys: a key held while its owner lives, never 0 or -1.

#include "app/document/OwnerKeys.h"

#include <climits>
#include <mutex>
#include <unordered_set>

namespace {

// Keys run from 1 upwards and wrap back to 1, skipping those still held; 0 and -1 never come.
class CKeyAllocator {
 public:
  int Acquire() {
    std::lock_guard lock(m_mutex);
    for (;;) {
      const int nKey = m_nNext;
      m_nNext = m_nNext == INT_MAX ? 1 : m_nNext + 1;
      if (m_held.insert(nKey).second) return nKey;
    }
  }
  void Release(int nKey) {
    std::lock_guard lock(m_mutex);
    m_held.erase(nKey);
  }
  std::size_t HeldCount() {
    std::lock_guard lock(m_mutex);
    return m_held.size();
  }
  bool IsHeld(int nKey) {
    std::lock_guard lock(m_mutex);
    return m_held.count(nKey) != 0;
  }

 private:
  std::mutex m_mutex;
  int m_nNext = 1;
  std::unordered_set<int> m_held;
};

CKeyAllocator& Allocator() {
  static CKeyAllocator s_allocator;
  return s_allocator;
}

}  // namespace

COwnerKey::COwnerKey() : m_nKey(Allocator().Acquire()) {}
COwnerKey::~COwnerKey() { Allocator().Release(m_nKey); }
std::size_t COwnerKey::HeldCount() { return Allocator().HeldCount(); }
bool COwnerKey::IsHeld(int nKey) { return Allocator().IsHeld(nKey); }
