#include "platform/threads/Event.h"

#include "platform/threads/EventCore.h"
#include "platform/threads/Wait.h"

namespace plat {

Event::Event(bool manualReset, bool initiallySet)
    : core_(std::make_unique<detail::EventCore>(manualReset, initiallySet)) {}

Event::~Event() = default;

void Event::Set() {
  detail::EventCore& core = *core_;
  std::lock_guard lock(core.mutex);
  if (core.manualReset) {
    core.signalled = true;
    for (const auto& r : core.waiters) r.waiter->TryClaim(r.index);
    return;
  }
  // An auto-reset signal goes to exactly one waiter; it stays set only when nobody takes it.
  for (const auto& r : core.waiters) {
    if (r.waiter->TryClaim(r.index)) return;
  }
  core.signalled = true;
}

void Event::Reset() {
  std::lock_guard lock(core_->mutex);
  core_->signalled = false;
}

bool Event::Wait(DWORD timeoutMs) { return WaitForSingleObject(*this, timeoutMs) == WAIT_OBJECT_0; }

bool Event::IsManualReset() const { return core_->manualReset; }

}  // namespace plat
