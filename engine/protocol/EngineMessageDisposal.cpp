#include "engine/protocol/EngineMessageDisposal.h"

#include <map>
#include <mutex>
#include <shared_mutex>

namespace {

// Disposers by message number. Filled at start and read on the engine thread.
class DisposerTable {
 public:
  static DisposerTable& Instance() {
    // Never destroyed: a detached engine thread may still dispose of messages during exit.
    static DisposerTable* table = new DisposerTable;
    return *table;
  }

  void Set(plat::UINT nMessage, EngineMessageDisposer pfnDisposer) {
    std::unique_lock lock(m_mutex);
    if (pfnDisposer == nullptr) {
      m_mDisposers.erase(nMessage);
    } else {
      m_mDisposers[nMessage] = pfnDisposer;
    }
  }

  EngineMessageDisposer Find(plat::UINT nMessage) {
    std::shared_lock lock(m_mutex);
    auto it = m_mDisposers.find(nMessage);
    return it == m_mDisposers.end() ? nullptr : it->second;
  }

 private:
  std::shared_mutex m_mutex;
  std::map<plat::UINT, EngineMessageDisposer> m_mDisposers;
};

}  // namespace

void RegisterEngineMessageDisposer(plat::UINT nMessage, EngineMessageDisposer pfnDisposer) {
  DisposerTable::Instance().Set(nMessage, pfnDisposer);
}

void DiscardEngineMessage(plat::UINT nMessage, plat::WPARAM wParam, plat::LPARAM lParam) {
  static std::once_flag builtIns;
  std::call_once(builtIns, [] { RegisterEngineMessagePayloads(); });
  if (EngineMessageDisposer pfnDisposer = DisposerTable::Instance().Find(nMessage)) pfnDisposer(wParam, lParam);
}
