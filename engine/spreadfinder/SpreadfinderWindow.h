#pragma once
// How the Spreadfinder worker reaches a requesting window. Each message is handed over as a
// CSpreadfinderDelivery that the window runs on its own thread; the worker waits until the window
// has handled it, as a sent message would, but the wait ends without the window when the request is
// cancelled or replaced, when the service stops, or when the window drops the delivery unhandled. So
// the window's thread may cancel, resubmit or shut the service down at any time without deadlock.

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/messages/Window.h"

inline constexpr plat::UINT WM_SPREADFINDER_RESULT = plat::WM_USER + 10;    // one match, or the end
inline constexpr plat::UINT WM_SPREADFINDER_PROGRESS = plat::WM_USER + 11;  // percent in the low word
// wParam of a result message at or above this value ends the request (its low word is the id).
inline constexpr plat::WPARAM kSpreadfinderEndMarker = 0xFFFF0000u;

class CSpreadfinderDeliveryState;

// One message from the worker to a window. Move-only; the window owns it until it has run it.
class CSpreadfinderDelivery {
 public:
  using Handler = std::function<plat::LRESULT(plat::UINT message, plat::WPARAM wParam, plat::LPARAM lParam)>;

  explicit CSpreadfinderDelivery(std::shared_ptr<CSpreadfinderDeliveryState> state);
  CSpreadfinderDelivery(CSpreadfinderDelivery&&) noexcept;
  CSpreadfinderDelivery& operator=(CSpreadfinderDelivery&&) noexcept;
  CSpreadfinderDelivery(const CSpreadfinderDelivery&) = delete;
  CSpreadfinderDelivery& operator=(const CSpreadfinderDelivery&) = delete;
  // A delivery dropped without being run counts as abandoned: the worker goes on.
  ~CSpreadfinderDelivery();

  plat::UINT Message() const;
  plat::WPARAM WParam() const;

  // Runs handler with the message unless it was abandoned meanwhile, and releases the worker when
  // the handler returns (or throws). The match behind lParam is valid only during the handler.
  // False when the message was abandoned; the handler then does not run. Runs at most once.
  bool Run(const Handler& handler);

 private:
  std::shared_ptr<CSpreadfinderDeliveryState> m_state;
};

// A requesting window as the service sees it. Implementations pass each delivery to the window's
// own thread (a queued call, a posted message) or run it at once when called on that thread.
class ISpreadfinderWindow {
 public:
  virtual ~ISpreadfinderWindow() = default;
  // Called on the worker thread, never under a lock of the service. Must not wait for the window.
  virtual void Queue(CSpreadfinderDelivery delivery) = 0;
};

// The worker's side of one delivery.
class CSpreadfinderDeliveryState {
 public:
  CSpreadfinderDeliveryState(plat::UINT message, plat::WPARAM wParam, plat::LPARAM lParam);

  plat::UINT Message() const { return m_message; }
  plat::WPARAM WParam() const { return m_wParam; }

  // Withdraws the message unless the window has begun to handle it; true when withdrawn (or done).
  bool Abandon();
  // Blocks until the message was handled or abandoned.
  void WaitSettled();

 private:
  friend class CSpreadfinderDelivery;
  enum class Stage { kQueued, kHandling, kSettled };

  bool BeginHandling();
  void EndHandling();

  const plat::UINT m_message;
  const plat::WPARAM m_wParam;
  const plat::LPARAM m_lParam;
  std::mutex m_mutex;
  std::condition_variable m_settled;
  Stage m_stage = Stage::kQueued;
};
