#pragma once
// A stand-in for a requesting window: it takes the service's deliveries on a thread of its own (or
// at once on the worker's thread), records each message it handles, and lets a test react inside a
// handler (submit, cancel, block), hold deliveries back unhandled, or destroy the window mid-search.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/spreadfinder/SpreadfinderWindow.h"

namespace spreadfinder_test {

struct ReceivedMessage {
  plat::UINT message = 0;
  plat::WPARAM wParam = 0;
  plat::LPARAM lParam = 0;
  std::string match;  // "Strategy: SYMBOL quantity, ..." for a result with a match

  bool IsEnd() const { return message == WM_SPREADFINDER_RESULT && wParam >= kSpreadfinderEndMarker; }
  bool IsResult() const { return message == WM_SPREADFINDER_RESULT && !IsEnd(); }
  bool IsProgress() const { return message == WM_SPREADFINDER_PROGRESS; }
  unsigned RequestId() const { return static_cast<unsigned>(wParam & 0xFFFF); }
};

class FakeWindow : public ISpreadfinderWindow {
 public:
  enum class Threading { kOwnThread, kWorkerThread };
  using Reaction = std::function<void(const ReceivedMessage&)>;

  explicit FakeWindow(Threading threading = Threading::kOwnThread);
  ~FakeWindow() override;

  void Queue(CSpreadfinderDelivery delivery) override;

  // Runs inside the handler of every message, after it was recorded.
  void SetReaction(Reaction reaction);
  // While held, deliveries wait in the window's queue without being run.
  void Hold();
  void Release();

  std::vector<ReceivedMessage> Messages() const;
  std::size_t Queued() const;
  int DeliveriesFoundAbandoned() const;
  // Waits (with a generous safety limit) until the predicate holds over the messages received.
  bool WaitFor(const std::function<bool(const std::vector<ReceivedMessage>&)>& predicate, int seconds = 30) const;
  bool WaitForQueued(std::size_t count, int seconds = 30) const;
  // Waits until the window has found this many deliveries withdrawn before it could run them.
  bool WaitForAbandoned(int count, int seconds = 30) const;

 private:
  void Run(CSpreadfinderDelivery& delivery);
  void ThreadLoop();

  const Threading m_threading;
  mutable std::mutex m_mutex;
  mutable std::condition_variable m_changed;
  std::deque<CSpreadfinderDelivery> m_queue;
  std::vector<ReceivedMessage> m_messages;
  Reaction m_reaction;
  bool m_held = false;
  bool m_closing = false;
  int m_foundAbandoned = 0;
  std::thread m_thread;
};

}  // namespace spreadfinder_test
