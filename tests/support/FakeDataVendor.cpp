/*
 * Implements the scripted data source: each member of a family (the source made by the public
 * constructor and every clone made from it) keeps its id, name and sinks in one FakeVendorFamily,
 * and all reads and writes of that shared state go through the family's single mutex. Each
 * IDataVendor call appends a formatted line to the member's journal, and request-style calls also
 * hand out family-wide numbers. Raise* methods wrap a copy of their arguments in a closure that
 * Queue hands to the delivery thread, which runs it once per sink of the target member, outside
 * the lock. The family lives while any member holds its shared pointer.
 */
#include "tests/support/FakeDataVendor.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <sstream>

#include "platform/text/Strings.h"

namespace {

// Used for every UTF-16 argument the journal shows, so a null pointer is logged as the text (null)
// instead of being converted.
std::string Text(const char16_t* sz) { return sz ? plat::Utf16ToUtf8(sz) : std::string("(null)"); }

// Builds one journal line: the operation, then each argument streamed in order, comma-separated,
// inside parentheses; Format("AdviseSymbol", "IBM", 0) gives AdviseSymbol(IBM, 0), and with no
// arguments only the name and () remain.
template <typename... Args>
std::string Format(const char* szOperation, const Args&... args) {
  std::ostringstream out;
  out << szOperation << '(';
  const char* szSeparator = "";
  ((out << szSeparator << args, szSeparator = ", "), ...);
  out << ')';
  return out.str();
}

}  // namespace

// What a source and its clones share: the journal, the scripted answers and the delivery thread.
class FakeVendorFamily {
 public:
  // One live family member: pVendor is what LastClone returns, strName what GetInfo reports,
  // vSinks the sinks its deliveries go to, in the order they were added.
  struct Member {
    FakeDataVendor* pVendor = nullptr;
    std::u16string strName;
    std::vector<IDataVendorEvent*> vSinks;
  };
  using Delivery = std::function<void(IDataVendorEvent*)>;

  FakeVendorFamily() : m_thread([this] { Run(); }) {}
  // Run leaves its loop as soon as it sees m_bStop, so deliveries still queued at this point are
  // dropped.
  ~FakeVendorFamily() {
    {
      std::lock_guard lock(m_mutex);
      m_bStop = true;
    }
    m_wake.notify_all();
    // Joining a thread from itself throws std::system_error, so the destroying thread is compared
    // with the delivery thread first.
    if (m_thread.get_id() == std::this_thread::get_id()) {
      m_thread.detach();  // the last member died inside a callback; the thread ends on its own
    } else {
      m_thread.join();
    }
  }

  // Appends one delivery for member nTarget under the lock and wakes Run after releasing it;
  // deliveries run in the order queued, across all members of the family.
  void Queue(int nTarget, Delivery delivery) {
    {
      std::lock_guard lock(m_mutex);
      m_qDeliveries.push_back({nTarget, std::move(delivery)});
    }
    m_wake.notify_all();
  }

  // Both conditions are needed: Run pops a delivery before calling its sinks, so an empty queue
  // alone could return while a callback is still running.
  void WaitIdle() {
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return m_qDeliveries.empty() && !m_bDelivering; });
  }

  std::thread::id DeliveryThreadId() const { return m_thread.get_id(); }

  // Public so FakeDataVendor can read and change the shared state directly; every such access in
  // this file holds this mutex.
  std::mutex m_mutex;
  std::map<int, Member> m_mMembers;                         // live members by id
  std::map<int, std::vector<std::string>> m_mJournal;       // calls by member id, kept after death
  std::vector<int> m_vCloneOrder;                           // live clones, oldest first
  int m_nNextId = 0;
  // Request ids from Request, shared by the family and starting at 1; a refused request answers 0
  // without advancing it.
  int m_nNextRequest = 1;
  int m_nSupportedMask = SUPPORT_ADVISE | SUPPORT_OPTIONS | SUPPORT_STRIKES;
  bool m_bCloneFails = false;
  bool m_bRequestsRefused = false;
  enumConnectionStatus m_eStatus = CS_CONNECTED;
  // A separate counter for LookupSymbol, so lookup ids and request ids count independently.
  long m_nNextLookup = 1;

 private:
  struct Pending {
    int nTarget;
    Delivery delivery;
  };

  // Waits for work or stop, takes the oldest delivery, copies the target's sinks and calls the
  // closure once per sink with the lock released, so a callback may call back into a vendor, which
  // locks m_mutex, without deadlocking.
  void Run() {
    std::unique_lock lock(m_mutex);
    for (;;) {
      m_wake.wait(lock, [this] { return m_bStop || !m_qDeliveries.empty(); });
      if (m_bStop) return;
      Pending pending = std::move(m_qDeliveries.front());
      m_qDeliveries.pop_front();
      auto it = m_mMembers.find(pending.nTarget);
      if (it == m_mMembers.end()) {  // the member was destroyed meanwhile: nothing to deliver to
        NotifyIfIdle();
        continue;
      }
      // A copy, so sinks added or removed by a callback take effect from the next delivery on.
      std::vector<IDataVendorEvent*> vSinks = it->second.vSinks;
      // Marks the unlocked stretch so WaitIdle cannot return while callbacks run.
      m_bDelivering = true;
      lock.unlock();
      for (IDataVendorEvent* pSink : vSinks) pending.delivery(pSink);
      lock.lock();
      m_bDelivering = false;
      NotifyIfIdle();
    }
  }

  // Called only with the lock held and m_bDelivering false, so an empty queue here means the
  // family is idle.
  void NotifyIfIdle() {
    if (m_qDeliveries.empty()) m_idle.notify_all();
  }

  std::condition_variable m_wake;
  std::condition_variable m_idle;
  std::deque<Pending> m_qDeliveries;
  bool m_bDelivering = false;
  bool m_bStop = false;
  std::thread m_thread;  // last: starts after everything it reads exists
};

FakeDataVendor::FakeDataVendor(std::u16string name)
    : FakeDataVendor(std::make_shared<FakeVendorFamily>(), std::move(name)) {}

// The id is drawn in the initializer list so the const m_nId is set before the body registers the
// member; ids count up from 0 within a family.
FakeDataVendor::FakeDataVendor(std::shared_ptr<FakeVendorFamily> family, std::u16string name)
    : m_pFamily(std::move(family)), m_nId([this] {
        std::lock_guard lock(m_pFamily->m_mutex);
        return m_pFamily->m_nNextId++;
      }()) {
  std::lock_guard lock(m_pFamily->m_mutex);
  m_pFamily->m_mMembers[m_nId] = {this, std::move(name), {}};
  // Makes an empty journal entry for the new id; journals are never erased, so CallsOf still
  // answers after the member is destroyed.
  m_pFamily->m_mJournal[m_nId];
}

// Removes the member from the live map and, for a clone, from the clone order; its journal stays.
// If this was the last member, releasing m_pFamily afterwards destroys the family and stops its
// thread.
FakeDataVendor::~FakeDataVendor() {
  std::lock_guard lock(m_pFamily->m_mutex);
  m_pFamily->m_mMembers.erase(m_nId);
  std::erase(m_pFamily->m_vCloneOrder, m_nId);
}

void FakeDataVendor::Record(std::string strCall) const {
  std::lock_guard lock(m_pFamily->m_mutex);
  m_pFamily->m_mJournal[m_nId].push_back(std::move(strCall));
}

// Journals a request-style call and answers its id: 1, 2, 3 and so on across the family, or 0
// while requests are refused.
int FakeDataVendor::Request(std::string strCall) {
  std::lock_guard lock(m_pFamily->m_mutex);
  m_pFamily->m_mJournal[m_nId].push_back(std::move(strCall));
  return m_pFamily->m_bRequestsRefused ? 0 : m_pFamily->m_nNextRequest++;
}

// Only the name is filled in; the other fields of info are left as the caller passed them.
void FakeDataVendor::GetInfo(tagVENDORINFO& info) {
  std::lock_guard lock(m_pFamily->m_mutex);
  m_pFamily->m_mJournal[m_nId].push_back("GetInfo()");
  info.strName = m_pFamily->m_mMembers[m_nId].strName;
}

IDataVendor* FakeDataVendor::Clone() {
  std::u16string name;
  {
    std::lock_guard lock(m_pFamily->m_mutex);
    m_pFamily->m_mJournal[m_nId].push_back("Clone()");
    // The call is journalled even when cloning is scripted to fail.
    if (m_pFamily->m_bCloneFails) return nullptr;
    name = m_pFamily->m_mMembers[m_nId].strName;
  }
  // The lock was released first because the private constructor takes the same non-recursive
  // mutex.
  auto* pClone = new FakeDataVendor(m_pFamily, std::move(name));
  std::lock_guard lock(m_pFamily->m_mutex);
  // Only clones enter the clone order; the source made by the public constructor never does, so
  // LastClone and LiveClones count clones alone.
  m_pFamily->m_vCloneOrder.push_back(pClone->m_nId);
  return pClone;
}

int FakeDataVendor::DestroyClone() {
  // Journalled before delete, since the object and its member entry are gone afterwards; the line
  // survives under the clone's id.
  Record("DestroyClone()");
  delete this;
  return 1;
}

int FakeDataVendor::Initialize(const char* szAppName, int nAppVersion, std::int32_t tBuildDate) {
  // A null application name is logged as (null) rather than streamed.
  Record(Format("Initialize", szAppName ? szAppName : "(null)", nAppVersion, tBuildDate));
  return 1;
}

void FakeDataVendor::Uninitialize() { Record("Uninitialize()"); }

int FakeDataVendor::Connect(int nServerMask) { return Request(Format("Connect", nServerMask)); }

void FakeDataVendor::GetSupportedServers(enumTypeServer& eServers) {
  // Only journals the value eServers holds on entry; eServers itself is left unchanged.
  Record(Format("GetSupportedServers", static_cast<int>(eServers)));
}

int FakeDataVendor::Disconnect(enumTypeServer eServer) {
  Record(Format("Disconnect", static_cast<int>(eServer)));
  return 0;
}

// Always answers 1 and reports the family's scripted status, CS_CONNECTED until
// SetConnectionStatus changes it.
int FakeDataVendor::GetConnectionStatus(enumTypeServer eServer, enumConnectionStatus& eStatus) {
  std::lock_guard lock(m_pFamily->m_mutex);
  m_pFamily->m_mJournal[m_nId].push_back(Format("GetConnectionStatus", static_cast<int>(eServer)));
  eStatus = m_pFamily->m_eStatus;
  return 1;
}

int FakeDataVendor::IsServerConnected(enumTypeServer eServer) {
  Record(Format("IsServerConnected", static_cast<int>(eServer)));
  return 0;
}

int FakeDataVendor::AdviseSymbol(const char16_t* szSymbol, int nFlag) {
  return Request(Format("AdviseSymbol", Text(szSymbol), nFlag));
}

int FakeDataVendor::RequestSymbol(const char16_t* szSymbol, int nValue) {
  Record(Format("RequestSymbol", Text(szSymbol), nValue));
  return 0;
}

int FakeDataVendor::UnadviseSymbol(const char16_t* szSymbol) {
  return Request(Format("UnadviseSymbol", Text(szSymbol)));
}

int FakeDataVendor::RequestOptions(const char16_t* szUnderlying) {
  return Request(Format("RequestOptions", Text(szUnderlying)));
}

int FakeDataVendor::GetOptionStrikes(const char16_t* szSeries, double dLowStrike, double dHighStrike) {
  return Request(Format("GetOptionStrikes", Text(szSeries), dLowStrike, dHighStrike));
}

int FakeDataVendor::RequestLastBars(const char16_t* szSymbol, enumResolution eResolution, int nInterval,
                                    std::int32_t tFrom, std::int32_t tTo) {
  // Journalled as RequestLastBarsRange so the two overloads stay apart in the journal and in
  // CountCalls.
  return Request(Format("RequestLastBarsRange", Text(szSymbol), static_cast<int>(eResolution), nInterval, tFrom, tTo));
}

int FakeDataVendor::RequestLastBars(const char16_t* szSymbol, enumResolution eResolution, int nInterval, int nCount) {
  return Request(Format("RequestLastBars", Text(szSymbol), static_cast<int>(eResolution), nInterval, nCount));
}

int FakeDataVendor::IsSupported(enumSupport eSupport) {
  std::lock_guard lock(m_pFamily->m_mutex);
  m_pFamily->m_mJournal[m_nId].push_back(Format("IsSupported", static_cast<int>(eSupport)));
  // Answers 1 when any bit of eSupport is in the family mask, else 0.
  return (m_pFamily->m_nSupportedMask & eSupport) != 0 ? 1 : 0;
}

void FakeDataVendor::AddEventObject(IDataVendorEvent* pSink) {
  std::lock_guard lock(m_pFamily->m_mutex);
  m_pFamily->m_mJournal[m_nId].push_back("AddEventObject()");
  std::vector<IDataVendorEvent*>& vSinks = m_pFamily->m_mMembers[m_nId].vSinks;
  // A sink already present is not added again, so each sink gets each delivery once.
  if (std::find(vSinks.begin(), vSinks.end(), pSink) == vSinks.end()) vSinks.push_back(pSink);
}

int FakeDataVendor::RemoveEventObject(IDataVendorEvent* pSink) {
  std::lock_guard lock(m_pFamily->m_mutex);
  m_pFamily->m_mJournal[m_nId].push_back("RemoveEventObject()");
  // std::erase answers how many were removed, so this is 1 for a registered sink and 0 otherwise.
  return std::erase(m_pFamily->m_mMembers[m_nId].vSinks, pSink) > 0 ? 1 : 0;
}

long FakeDataVendor::LookupSymbol(const char16_t* szText) {
  std::lock_guard lock(m_pFamily->m_mutex);
  m_pFamily->m_mJournal[m_nId].push_back(Format("LookupSymbol", Text(szText)));
  // Journals the lookup and answers an id from the lookup counter, or 0 while requests are
  // refused.
  return m_pFamily->m_bRequestsRefused ? 0 : m_pFamily->m_nNextLookup++;
}

int FakeDataVendor::CancelLookupSymbol(long nLookupId) {
  Record(Format("CancelLookupSymbol", nLookupId));
  return 0;
}

// The name is per member; unlike the other setters this leaves the rest of the family alone.
void FakeDataVendor::SetName(std::u16string name) {
  std::lock_guard lock(m_pFamily->m_mutex);
  m_pFamily->m_mMembers[m_nId].strName = std::move(name);
}

void FakeDataVendor::SetSupportedMask(int nMask) {
  std::lock_guard lock(m_pFamily->m_mutex);
  m_pFamily->m_nSupportedMask = nMask;
}

void FakeDataVendor::SetCloneFails(bool bFails) {
  std::lock_guard lock(m_pFamily->m_mutex);
  m_pFamily->m_bCloneFails = bFails;
}

void FakeDataVendor::SetRequestsRefused(bool bRefused) {
  std::lock_guard lock(m_pFamily->m_mutex);
  m_pFamily->m_bRequestsRefused = bRefused;
}

void FakeDataVendor::SetConnectionStatus(enumConnectionStatus e) {
  std::lock_guard lock(m_pFamily->m_mutex);
  m_pFamily->m_eStatus = e;
}

std::vector<std::string> FakeDataVendor::Calls() const { return CallsOf(m_nId); }

// Returns a copy taken under the lock; an id that was never created gives an empty list.
std::vector<std::string> FakeDataVendor::CallsOf(int nId) const {
  std::lock_guard lock(m_pFamily->m_mutex);
  auto it = m_pFamily->m_mJournal.find(nId);
  return it == m_pFamily->m_mJournal.end() ? std::vector<std::string>{} : it->second;
}

// Counts calls whose text is the operation followed directly by '(': for RequestLastBars, a line
// RequestLastBarsRange(IBM, ...) does not count because the character after the name is R, not
// '('.
int FakeDataVendor::CountCalls(const std::string& strOperation) const {
  int nCount = 0;
  for (const std::string& strCall : Calls()) {
    if (strCall.compare(0, strOperation.size(), strOperation) == 0 && strCall.size() > strOperation.size() &&
        strCall[strOperation.size()] == '(') {
      ++nCount;
    }
  }
  return nCount;
}

// A copy taken under the lock, so the caller can read it while deliveries go on.
std::vector<IDataVendorEvent*> FakeDataVendor::Sinks() const {
  std::lock_guard lock(m_pFamily->m_mutex);
  return m_pFamily->m_mMembers[m_nId].vSinks;
}

// The back of the clone order; destroyed clones were erased from it, so this is the newest clone
// still alive.
FakeDataVendor* FakeDataVendor::LastClone() const {
  std::lock_guard lock(m_pFamily->m_mutex);
  if (m_pFamily->m_vCloneOrder.empty()) return nullptr;
  return m_pFamily->m_mMembers[m_pFamily->m_vCloneOrder.back()].pVendor;
}

int FakeDataVendor::LiveClones() const {
  std::lock_guard lock(m_pFamily->m_mutex);
  return static_cast<int>(m_pFamily->m_vCloneOrder.size());
}

std::thread::id FakeDataVendor::DeliveryThreadId() const { return m_pFamily->DeliveryThreadId(); }

void FakeDataVendor::RaiseData(const tagsFundamentalData& data) {
  // The closure holds its own copy of data, so the caller's object may change or die before
  // delivery.
  m_pFamily->Queue(m_nId, [data](IDataVendorEvent* pSink) { pSink->OnVendorData(&data); });
}

void FakeDataVendor::RaiseLastBars(std::u16string symbol, std::vector<tagBAR> bars) {
  // symbol and bars are moved into the closure; the pointers the sink gets stay valid only for
  // that call.
  m_pFamily->Queue(m_nId, [symbol = std::move(symbol), bars = std::move(bars)](IDataVendorEvent* pSink) {
    pSink->OnVendorLastBars(symbol.c_str(), bars.data(), static_cast<int>(bars.size()));
  });
}

void FakeDataVendor::RaiseEndData() {
  m_pFamily->Queue(m_nId, [](IDataVendorEvent* pSink) { pSink->OnVendorEndData(); });
}

void FakeDataVendor::RaiseAdviseAgain(std::u16string symbol) {
  m_pFamily->Queue(m_nId, [symbol = std::move(symbol)](IDataVendorEvent* pSink) {
    std::u16string copy = symbol;  // the sink gets a mutable object of its own for the call
    pSink->OnVendorNotify(VENDOR_NOTIFY_ADVISE_AGAIN, &copy);
  });
}

void FakeDataVendor::RaiseLookupResult(std::u16string symbol, std::u16string link, std::u16string description,
                                       long nLookupId) {
  m_pFamily->Queue(m_nId, [=](IDataVendorEvent* pSink) {
    // All four values were captured by copy; empty texts become null pointers, so an all-empty row
    // reaches the sink with three null texts.
    auto text = [](const std::u16string& s) { return s.empty() ? nullptr : s.c_str(); };
    tagLOOKUPRESULT row{text(symbol), text(link), text(description), nLookupId};
    pSink->OnVendorNotify(VENDOR_NOTIFY_LOOKUP_RESULT, &row);
  });
}

void FakeDataVendor::RaiseSeriesInfo(tagSERIESLIST list) {
  // This and RaiseOptionSymbols keep the moved argument in the closure and hand the sink a pointer
  // into it.
  m_pFamily->Queue(m_nId, [list = std::move(list)](IDataVendorEvent* pSink) { pSink->OnVendorSeriesInfo(&list); });
}

void FakeDataVendor::RaiseOptionSymbols(std::vector<tagOPTIONSYMBOL> symbols) {
  m_pFamily->Queue(m_nId, [symbols = std::move(symbols)](IDataVendorEvent* pSink) {
    pSink->OnVendorOptionSymbols(symbols.data(), static_cast<int>(symbols.size()));
  });
}

// Waits on the whole family's queue, not only on this member's deliveries.
void FakeDataVendor::WaitIdle() const { m_pFamily->WaitIdle(); }
