#pragma once
// The event multicaster of one adapter object: an IDataVendorEvent that forwards every call, with
// the same arguments, to each registered sink in the order the sinks were added. The adapter always
// calls this, never a sink directly; with no sinks a call is dropped.
//
// No lock is held while a sink runs, so a sink may call back into the adapter (add or remove sinks,
// make requests, clone or destroy objects). Several threads may deliver at once (the data thread,
// the lookup threads). A sink removed, by any thread, before the forwarding reaches it is not called;
// Remove and RemoveAll called from another thread also wait until calls of the removed sinks that
// are already running have returned, so the owner may destroy a sink as soon as it is removed. While
// waiting they serve window messages sent to the waiting thread, so a sink that sends a message to
// that thread still finishes. A sink must not otherwise wait for the thread that removes it.

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "marketdata/contract/IDataVendorEvent.h"

class CVendorEventList final : public IDataVendorEvent {
 public:
  CVendorEventList() = default;
  ~CVendorEventList() override = default;

  // Appends the sink unless it is null or already registered; true when appended.
  bool Add(IDataVendorEvent* pSink);
  // True when the sink was registered and now is not.
  bool Remove(IDataVendorEvent* pSink);
  void RemoveAll();
  bool Contains(IDataVendorEvent* pSink) const;
  bool IsEmpty() const;

  void OnVendorData(const tagsFundamentalData* pData) override;
  void OnVendorLastBars(const char16_t* szSymbol, const tagBAR* pBars, int nCount) override;
  void OnVendorEndData() override;
  void OnVendorNotify(int nCode, void* pData) override;
  void OnVendorSeriesInfo(const tagSERIESLIST* pList) override;
  void OnVendorOptionSymbols(const tagOPTIONSYMBOL* pSymbols, int nCount) override;

 private:
  struct tagRUNNINGCALL {
    IDataVendorEvent* pSink;
    std::thread::id idThread;
  };

  template <class Call>
  void Forward(const Call& call);
  // Marks the sink as being called on this thread; false when it is no longer registered.
  bool BeginCall(IDataVendorEvent* pSink);
  void EndCall(IDataVendorEvent* pSink);
  // Waits, with the lock held by lock, until no call of a sink in vRemoved runs on another thread.
  void WaitForRunningCalls(std::unique_lock<std::mutex>& lock, const std::vector<IDataVendorEvent*>& vRemoved);
  bool IsRunningElsewhere(const std::vector<IDataVendorEvent*>& vRemoved) const;

  mutable std::mutex m_mutex;
  std::condition_variable m_cvCallEnded;
  std::vector<IDataVendorEvent*> m_vSinks;
  std::vector<tagRUNNINGCALL> m_vRunning;
};
