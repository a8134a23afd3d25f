/*
 * Keeps the list of event sinks and forwards each vendor event to them, while letting sinks be
 * removed during delivery. Forward copies the list under the mutex, then brackets each call with
 * BeginCall and EndCall, which record the running call and its thread in m_vRunning. Remove and
 * RemoveAll take sinks off the list first. They then wait until no other thread still runs a call
 * on those sinks, serving sent window messages while they wait.
 */
#include "marketdata/adapter/VendorEventList.h"

#include <algorithm>
#include <chrono>

#include "marketdata/adapter/SentMessages.h"

namespace {

// How long a removing thread waits for a running call before it serves its sent messages again.
constexpr auto kServeMessagesEvery = std::chrono::milliseconds(10);

bool HasSink(const std::vector<IDataVendorEvent*>& vSinks, IDataVendorEvent* pSink) {
  return std::find(vSinks.begin(), vSinks.end(), pSink) != vSinks.end();
}

}  // namespace

bool CVendorEventList::Add(IDataVendorEvent* pSink) {
  // Null and duplicate sinks are refused, so each sink is called at most once per event.
  if (pSink == nullptr) return false;
  std::lock_guard lock(m_mutex);
  if (HasSink(m_vSinks, pSink)) return false;
  m_vSinks.push_back(pSink);
  return true;
}

bool CVendorEventList::Remove(IDataVendorEvent* pSink) {
  std::unique_lock lock(m_mutex);
  auto it = std::find(m_vSinks.begin(), m_vSinks.end(), pSink);
  if (it == m_vSinks.end()) return false;
  m_vSinks.erase(it);
  // The sink is erased before the wait, so BeginCall refuses it from here on and only calls
  // already under way are waited for. Once Remove returns, no other thread is inside one of the
  // sink's methods.
  WaitForRunningCalls(lock, {pSink});
  return true;
}

void CVendorEventList::RemoveAll() {
  std::unique_lock lock(m_mutex);
  std::vector<IDataVendorEvent*> vRemoved;
  vRemoved.swap(m_vSinks);
  WaitForRunningCalls(lock, vRemoved);
}

bool CVendorEventList::Contains(IDataVendorEvent* pSink) const {
  std::lock_guard lock(m_mutex);
  return HasSink(m_vSinks, pSink);
}

bool CVendorEventList::IsEmpty() const {
  std::lock_guard lock(m_mutex);
  return m_vSinks.empty();
}

bool CVendorEventList::IsRunningElsewhere(const std::vector<IDataVendorEvent*>& vRemoved) const {
  const auto idSelf = std::this_thread::get_id();
  return std::any_of(m_vRunning.begin(), m_vRunning.end(), [&](const tagRUNNINGCALL& call) {
    return call.idThread != idSelf && HasSink(vRemoved, call.pSink);
  });
}

void CVendorEventList::WaitForRunningCalls(std::unique_lock<std::mutex>& lock,
                                           const std::vector<IDataVendorEvent*>& vRemoved) {
  // A call running on this very thread is the caller's own (a sink removing itself or another
  // sink): waiting for it would never end.
  while (IsRunningElsewhere(vRemoved)) {
    // The wait gives up the mutex. After 10 ms without the last call ending, the lock is also
    // dropped while sent messages are served, because a running call may be waiting for this
    // thread to answer one.
    if (m_cvCallEnded.wait_for(lock, kServeMessagesEvery, [&] { return !IsRunningElsewhere(vRemoved); })) break;
    lock.unlock();
    ServeSentMessages();
    lock.lock();
  }
}

bool CVendorEventList::BeginCall(IDataVendorEvent* pSink) {
  std::lock_guard lock(m_mutex);
  if (!HasSink(m_vSinks, pSink)) return false;
  m_vRunning.push_back({pSink, std::this_thread::get_id()});
  return true;
}

void CVendorEventList::EndCall(IDataVendorEvent* pSink) {
  {
    std::lock_guard lock(m_mutex);
    const auto idSelf = std::this_thread::get_id();
    auto it = std::find_if(m_vRunning.begin(), m_vRunning.end(), [&](const tagRUNNINGCALL& call) {
      return call.pSink == pSink && call.idThread == idSelf;
    });
    // A call BeginCall never recorded finds nothing here. The notify follows outside the lock, so
    // woken removers can take the mutex at once.
    if (it != m_vRunning.end()) m_vRunning.erase(it);
  }
  m_cvCallEnded.notify_all();
}

template <class Call>
void CVendorEventList::Forward(const Call& call) {
  std::vector<IDataVendorEvent*> vSinks;
  {
    std::lock_guard lock(m_mutex);
    vSinks = m_vSinks;
  }
  for (IDataVendorEvent* pSink : vSinks) {
    // A sink removed since the copy was made is skipped.
    if (!BeginCall(pSink)) continue;
    struct CallEnd {
      CVendorEventList* pList;
      IDataVendorEvent* pSink;
      ~CallEnd() { pList->EndCall(pSink); }
    } callEnd{this, pSink};
    call(*pSink);
  }
}

void CVendorEventList::OnVendorData(const tagsFundamentalData* pData) {
  Forward([&](IDataVendorEvent& sink) { sink.OnVendorData(pData); });
}

void CVendorEventList::OnVendorLastBars(const char16_t* szSymbol, const tagBAR* pBars, int nCount) {
  Forward([&](IDataVendorEvent& sink) { sink.OnVendorLastBars(szSymbol, pBars, nCount); });
}

void CVendorEventList::OnVendorEndData() {
  Forward([](IDataVendorEvent& sink) { sink.OnVendorEndData(); });
}

void CVendorEventList::OnVendorNotify(int nCode, void* pData) {
  Forward([&](IDataVendorEvent& sink) { sink.OnVendorNotify(nCode, pData); });
}

void CVendorEventList::OnVendorSeriesInfo(const tagSERIESLIST* pList) {
  Forward([&](IDataVendorEvent& sink) { sink.OnVendorSeriesInfo(pList); });
}

void CVendorEventList::OnVendorOptionSymbols(const tagOPTIONSYMBOL* pSymbols, int nCount) {
  Forward([&](IDataVendorEvent& sink) { sink.OnVendorOptionSymbols(pSymbols, nCount); });
}
