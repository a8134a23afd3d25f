/*
 * Implements a three-stage handshake behind each delivery. A state starts queued, becomes handling
 * when the window runs it, and ends settled either after the handler returns or when it is
 * abandoned. The worker blocks in WaitSettled until that last stage. The delivery handle abandons
 * its state when it is destroyed or overwritten without having run.
 */
#include "engine/spreadfinder/SpreadfinderWindow.h"

#include <utility>

CSpreadfinderDeliveryState::CSpreadfinderDeliveryState(plat::UINT message, plat::WPARAM wParam,
                                                       plat::LPARAM lParam)
    : m_message(message), m_wParam(wParam), m_lParam(lParam) {}

bool CSpreadfinderDeliveryState::Abandon() {
  std::lock_guard lock(m_mutex);
  // Once the handler has begun, the worker cannot withdraw it and must wait for EndHandling.
  if (m_stage == Stage::kHandling) return false;
  m_stage = Stage::kSettled;
  m_settled.notify_all();
  return true;
}

void CSpreadfinderDeliveryState::WaitSettled() {
  std::unique_lock lock(m_mutex);
  m_settled.wait(lock, [this] { return m_stage == Stage::kSettled; });
}

bool CSpreadfinderDeliveryState::BeginHandling() {
  std::lock_guard lock(m_mutex);
  // Fails for an abandoned or already-run message, which is what keeps the handler to at most one
  // run.
  if (m_stage != Stage::kQueued) return false;
  m_stage = Stage::kHandling;
  return true;
}

void CSpreadfinderDeliveryState::EndHandling() {
  std::lock_guard lock(m_mutex);
  m_stage = Stage::kSettled;
  m_settled.notify_all();
}

CSpreadfinderDelivery::CSpreadfinderDelivery(std::shared_ptr<CSpreadfinderDeliveryState> state)
    : m_state(std::move(state)) {}

CSpreadfinderDelivery::CSpreadfinderDelivery(CSpreadfinderDelivery&&) noexcept = default;

CSpreadfinderDelivery& CSpreadfinderDelivery::operator=(CSpreadfinderDelivery&& other) noexcept {
  if (this != &other) {
    // The delivery being overwritten counts as dropped unhandled, so the worker waiting on it is
    // released.
    if (m_state) m_state->Abandon();
    m_state = std::move(other.m_state);
  }
  return *this;
}

CSpreadfinderDelivery::~CSpreadfinderDelivery() {
  if (m_state) m_state->Abandon();
}

plat::UINT CSpreadfinderDelivery::Message() const { return m_state ? m_state->Message() : plat::WM_NULL; }

plat::WPARAM CSpreadfinderDelivery::WParam() const { return m_state ? m_state->WParam() : 0; }

bool CSpreadfinderDelivery::Run(const Handler& handler) {
  if (!m_state || !m_state->BeginHandling()) return false;
  // EndHandling runs in this guard's destructor, so the worker is released even when the handler
  // throws.
  struct Release {
    CSpreadfinderDeliveryState& state;
    ~Release() { state.EndHandling(); }
  } release{*m_state};
  handler(m_state->Message(), m_state->WParam(), m_state->m_lParam);
  return true;
}
