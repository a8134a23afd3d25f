/*
 * Runs a test window that either runs each delivery at once on the caller's thread or queues it
 * for a private thread to drain, depending on the threading mode. The queue, the hold and close
 * flags, the recorded messages and the abandoned count are all guarded by one mutex. One condition
 * variable announces every change to them, so the thread loop and each Wait helper wake on any of
 * them. Running a delivery records the message, turns a result's match into text, and then calls
 * the test's reaction with the lock released, so a reaction that submits or cancels can re-enter
 * Queue without taking the mutex twice.
 */
#include "FakeWindow.h"

#include <chrono>

#include "engine/spreadfinder/SpreadfinderMatch.h"
#include "platform/text/Strings.h"

namespace spreadfinder_test {

namespace {

// Builds the name followed by each leg's symbol and quantity; for example, one leg C40 of 500
// under "Call Long" gives "Call Long: C40 500".
std::string Describe(const tagSPREADFINDERMATCH& match) {
  std::string text = plat::Utf16ToUtf8(match.definition->name.View()) + ":";
  for (const CTradeLeg& leg : match.legs)
    text += " " + plat::Utf16ToUtf8(leg.symbol.View()) + " " + std::to_string(leg.quantity);
  return text;
}

}  // namespace

FakeWindow::FakeWindow(Threading threading) : m_threading(threading) {
  // Only kOwnThread starts a thread; in kWorkerThread mode the thread stays unjoinable and the
  // destructor skips the join.
  if (m_threading == Threading::kOwnThread) m_thread = std::thread([this] { ThreadLoop(); });
}

FakeWindow::~FakeWindow() {
  {
    std::lock_guard lock(m_mutex);
    // The flag is set under the lock so the loop's wait predicate cannot miss it, and the join
    // follows so the thread has stopped before the members it uses are destroyed.
    m_closing = true;
    m_changed.notify_all();
  }
  if (m_thread.joinable()) m_thread.join();
}

void FakeWindow::Queue(CSpreadfinderDelivery delivery) {
  // In worker mode the delivery runs at once on the calling thread, so Hold has no effect and
  // nothing is ever queued.
  if (m_threading == Threading::kWorkerThread) {
    Run(delivery);
    return;
  }
  std::lock_guard lock(m_mutex);
  m_queue.push_back(std::move(delivery));
  m_changed.notify_all();
}

void FakeWindow::ThreadLoop() {
  std::unique_lock lock(m_mutex);
  while (true) {
    // Closing wins even when deliveries are still queued; while held, a non-empty queue does not
    // wake the loop.
    m_changed.wait(lock, [this] { return m_closing || (!m_held && !m_queue.empty()); });
    if (m_closing) break;
    CSpreadfinderDelivery delivery = std::move(m_queue.front());
    m_queue.pop_front();
    // The lock is released while a delivery runs, so tests, reactions and other threads can use
    // the window meanwhile.
    lock.unlock();
    Run(delivery);
    lock.lock();
  }
  // Deliveries still queued are dropped with the window, unhandled.
  std::deque<CSpreadfinderDelivery> dropped = std::move(m_queue);
  // The remaining deliveries are moved out so they are destroyed after the mutex is released, when
  // this local goes out of scope.
  lock.unlock();
}

void FakeWindow::Run(CSpreadfinderDelivery& delivery) {
  const bool ran = delivery.Run([this](plat::UINT message, plat::WPARAM wParam, plat::LPARAM lParam) {
    ReceivedMessage received{message, wParam, lParam, {}};
    // The match is read while the handler runs and is kept only as text; a result with a zero
    // lParam keeps an empty match.
    if (received.IsResult() && lParam != 0) received.match = Describe(*reinterpret_cast<const tagSPREADFINDERMATCH*>(lParam));
    Reaction reaction;
    {
      std::lock_guard lock(m_mutex);
      m_messages.push_back(received);
      // The reaction is copied under the lock so that a concurrent SetReaction cannot replace it
      // while it is being called.
      reaction = m_reaction;
      m_changed.notify_all();
    }
    if (reaction) reaction(received);
    return plat::LRESULT{0};
  });
  // A false return from Run is counted as a delivery found abandoned, and the waiters are woken
  // for it.
  if (!ran) {
    std::lock_guard lock(m_mutex);
    ++m_foundAbandoned;
    m_changed.notify_all();
  }
}

void FakeWindow::SetReaction(Reaction reaction) {
  std::lock_guard lock(m_mutex);
  m_reaction = std::move(reaction);
}

void FakeWindow::Hold() {
  std::lock_guard lock(m_mutex);
  m_held = true;
}

void FakeWindow::Release() {
  std::lock_guard lock(m_mutex);
  m_held = false;
  m_changed.notify_all();
}

std::vector<ReceivedMessage> FakeWindow::Messages() const {
  std::lock_guard lock(m_mutex);
  return m_messages;
}

std::size_t FakeWindow::Queued() const {
  std::lock_guard lock(m_mutex);
  return m_queue.size();
}

int FakeWindow::DeliveriesFoundAbandoned() const {
  std::lock_guard lock(m_mutex);
  return m_foundAbandoned;
}

bool FakeWindow::WaitFor(const std::function<bool(const std::vector<ReceivedMessage>&)>& predicate, int seconds) const {
  std::unique_lock lock(m_mutex);
  // With a predicate, wait_for returns the predicate's value at the timeout, so a false result
  // means the condition never held.
  return m_changed.wait_for(lock, std::chrono::seconds(seconds), [&] { return predicate(m_messages); });
}

bool FakeWindow::WaitForQueued(std::size_t count, int seconds) const {
  std::unique_lock lock(m_mutex);
  return m_changed.wait_for(lock, std::chrono::seconds(seconds), [&] { return m_queue.size() >= count; });
}

bool FakeWindow::WaitForAbandoned(int count, int seconds) const {
  std::unique_lock lock(m_mutex);
  return m_changed.wait_for(lock, std::chrono::seconds(seconds), [&] { return m_foundAbandoned >= count; });
}

}  // namespace spreadfinder_test
