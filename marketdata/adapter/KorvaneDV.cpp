#include "marketdata/adapter/KorvaneDV.h"

#include <errno.h>

#include <chrono>
#include <cstdio>
#include <new>

#include "marketdata/adapter/SentMessages.h"
#include "marketdata/adapter/SharedState.h"
#include "platform/profile/ProfileFile.h"
#include "platform/libraries/DynamicLibrary.h"
#include "platform/text/Strings.h"
#include "platform/threads/Apc.h"
#include "platform/threads/Wait.h"

namespace {

constexpr std::size_t DATA_MANAGER_BUFFER_SIZE = 5000;
constexpr std::size_t SERVER_BUFFER_SIZE = 500000;
constexpr plat::DWORD RETRY_PAUSE_MS = 1000;
constexpr plat::DWORD SHUTDOWN_POLL_MS = 10;
// How often the data thread looks whether the connection of an open bar window dropped.
constexpr std::chrono::milliseconds BAR_WINDOW_CHECK_INTERVAL{500};

// The system's proxy settings library: ordinal 1 fills the proxy host, a number and two texts, each
// text bounded by its size, and answers nonzero when a proxy is configured.
constexpr const char* PROXY_LIBRARY = "libproxydll.so";
constexpr std::uint16_t PROXY_ORD_SETTINGS = 1;
using ProxySettingsFn = int (*)(char* host, int hostSize, int* number, char* text1, int text1Size, char* text2,
                                int text2Size);
constexpr int PROXY_PORT = 1080;
constexpr int PROXY_SOCKS_VERSION = 5;

}  // namespace

CKorvaneDV::tagSHAREDSTATE& CKorvaneDV::Shared() {
  static tagSHAREDSTATE* const pShared = new tagSHAREDSTATE();
  return *pShared;
}

// --- life cycle of an object ---

// The search path is left alone: the libraries are loaded from the data manager's folder by their
// paths (CKvtLibrary::LoadBesideDataManager), and the program puts that folder in front of the search
// path once, at start-up, before other threads run.
CKorvaneDV::CKorvaneDV()
    : m_pConnection(&CKorvaneConnection::Instance()), m_pEventList(std::make_shared<CVendorEventList>()) {
  RegisterKorvaneDV();
}

CKorvaneDV::~CKorvaneDV() {
  {
    // One hold of the gate for both steps: no routine of this object can subscribe anything between
    // its subscriptions ending and the object leaving the registry.
    auto gate = LockAccess();
    UnadviseAllSymbols();
    Shared().m_mID2Korvane.erase(m_iVendorId);
  }
  // Waits for deliveries to this object's sinks that other threads have under way.
  m_pEventList->RemoveAll();
}

int CKorvaneDV::RegisterKorvaneDV() {
  auto gate = LockAccess();
  auto& shared = Shared();
  for (const auto& [iVendorId, pDV] : shared.m_mID2Korvane) {
    if (pDV == this) return iVendorId;
  }
  // Set under the gate: the data thread reads it as soon as the object is in the registry.
  m_iVendorId = ++shared.m_iIDCounter;
  shared.m_mID2Korvane.emplace(m_iVendorId, this);
  return m_iVendorId;
}

CKorvaneDV* CKorvaneDV::GetKorvaneDV(int nVendorId) {
  const auto& registry = Shared().m_mID2Korvane;
  auto it = registry.find(nVendorId);
  return it == registry.end() ? nullptr : it->second;
}

std::unique_lock<std::mutex> CKorvaneDV::LockAccess() { return std::unique_lock(Shared().m_mtxDataVendorAccess); }

// --- IDataVendor: the object's own operations ---

void CKorvaneDV::GetInfo(tagVENDORINFO& info) { info.strName = VENDOR_NAME; }

IDataVendor* CKorvaneDV::Clone() {
  try {
    return new CKorvaneDV();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

int CKorvaneDV::DestroyClone() {
  delete this;
  return 1;
}

void CKorvaneDV::GetSupportedServers(enumTypeServer&) {}

int CKorvaneDV::Disconnect(enumTypeServer) { return 0; }

int CKorvaneDV::IsServerConnected(enumTypeServer) { return 0; }

int CKorvaneDV::RequestSymbol(const char16_t*, int) { return 0; }

int CKorvaneDV::IsSupported(enumSupport eSupport) {
  switch (static_cast<int>(eSupport)) {
    case 1:
    case 2:
    case 4:
    case 8:
    case 16:
    case 32: return 1;
    default: return 0;
  }
}

void CKorvaneDV::AddEventObject(IDataVendorEvent* pSink) { m_pEventList->Add(pSink); }

int CKorvaneDV::RemoveEventObject(IDataVendorEvent* pSink) { return m_pEventList->Remove(pSink) ? 1 : 0; }

// --- the process: start and shut-down ---

bool CKorvaneDV::IsInitialized() { return Shared().m_bInitialize.load(std::memory_order_acquire) != 0; }

plat::ThreadId CKorvaneDV::DataThreadId() { return Shared().m_idDataThread.load(std::memory_order_acquire); }

bool CKorvaneDV::IsDataThread() {
  const plat::ThreadId idDataThread = DataThreadId();
  return idDataThread != 0 && idDataThread == plat::GetCurrentThreadId();
}

int CKorvaneDV::Initialize(const char*, int, std::int32_t) {
  if (IsInitialized() && !IsShutDown()) return 1;
  auto& shared = Shared();
  std::lock_guard lock(shared.m_mtxInitialize);
  if (IsInitialized()) {
    if (!IsShutDown()) return 1;
    // Shut down from a sink on the data thread: that thread cannot wait for its own end.
    if (IsDataThread()) return 0;
    JoinDataThread();
    EndSession();
  }

  if (!StartLookupEngine()) return 0;

  std::string strProxyHost;
  if (QuerySystemProxy(strProxyHost)) {
    if (m_pConnection->Library().SetProxy(strProxyHost.c_str(), PROXY_PORT, PROXY_SOCKS_VERSION, "", "") != KVT_OK) {
      return 0;
    }
    m_bProxy = 1;
  }

  // The end event of an earlier session is kept, cleared: a retry pause on another thread may read it.
  try {
    if (shared.m_hEndQueueUserAPCEvent) {
      shared.m_hEndQueueUserAPCEvent->Reset();
    } else {
      shared.m_hEndQueueUserAPCEvent = std::make_unique<plat::Event>(true, false);
    }
  } catch (const std::bad_alloc&) {
    return 0;
  }
  plat::Event* pEndEvent = shared.m_hEndQueueUserAPCEvent.get();
  if (!shared.m_hThreadQueueUserAPC.Start([pEndEvent] { ThreadQueueUserAPC(pEndEvent); })) return 0;
  shared.m_idDataThread.store(shared.m_hThreadQueueUserAPC.Id(), std::memory_order_release);
  shared.m_bInitialize.store(1, std::memory_order_release);
  return 1;
}

void CKorvaneDV::Uninitialize() {
  StopLookupEngine();
  auto& shared = Shared();
  std::lock_guard lock(shared.m_mtxInitialize);
  if (shared.m_hEndQueueUserAPCEvent) shared.m_hEndQueueUserAPCEvent->Set();
  // Called from a sink on the data thread itself, the thread ends once that sink has returned.
  if (!IsDataThread()) JoinDataThread();
  m_pConnection->Close(SERVER_MASK_SHUTDOWN);
  if (m_pConnection->Library().IsLoaded()) m_pConnection->Library().Shutdown();
  if (shared.m_hThreadQueueUserAPC.HasEnded()) EndSession();
}

bool CKorvaneDV::IsShutDown() {
  // A manual-reset event: the zero wait only looks.
  plat::Event* pEndEvent = Shared().m_hEndQueueUserAPCEvent.get();
  return pEndEvent != nullptr && pEndEvent->Wait(0);
}

void CKorvaneDV::JoinDataThread() {
  auto& shared = Shared();
  if (!shared.m_hThreadQueueUserAPC.Started()) return;
  // A sink still running may be sending a message to this thread and waiting for the answer.
  while (!shared.m_hThreadQueueUserAPC.HasEnded()) {
    ServeSentMessages();
    plat::Sleep(SHUTDOWN_POLL_MS);
  }
  shared.m_hThreadQueueUserAPC.Join(plat::INFINITE);
}

void CKorvaneDV::EndSession() {
  auto& shared = Shared();
  {
    std::lock_guard queue(shared.m_mtxQueue);
    shared.m_bInitialize.store(0, std::memory_order_release);
    shared.m_idDataThread.store(0, std::memory_order_release);
  }
  // What the ended data thread kept of its connections goes with them: the next session starts its
  // own data manager should it not run, and sends every subscription and request afresh.
  auto gate = LockAccess();
  shared.bBrisklaneRun = 0;
  shared.m_pRoutineGate = nullptr;
  shared.m_mAdviseSymbol2SetDV.clear();
  shared.m_mSymbolCategory.clear();
  shared.m_mOptionSymbols.clear();
  shared.m_mRequest2Options.clear();
  shared.m_setGetStrikeFuture.clear();
  shared.m_mSentLists.clear();
  // Bar windows asked on the ended connections are never answered, and a waiting first window would
  // be asked on the next session's logins as if they were its own.
  for (const auto& [nVendorId, pDV] : shared.m_mID2Korvane) {
    if (pDV != nullptr) pDV->m_mBarRequests.clear();
  }
  shared.m_bBarWindowsOpen = false;
}

bool CKorvaneDV::QuerySystemProxy(std::string& strHost) {
  std::string strError;
  auto failure = plat::DynamicLibrary::Failure::none;
  const auto pProxy = CKvtLibrary::LoadBesideDataManager(PROXY_LIBRARY, strError, failure);
  if (!pProxy) {
    // Without the library there is no proxy to use; one that is there but does not load is said, as
    // the user may expect its proxy to be used (a file refused as another user's to change has been
    // named with the reason already).
    if (failure == plat::DynamicLibrary::Failure::other)
      std::fprintf(stderr, "%s: no proxy is used: %s\n", program_invocation_short_name, strError.c_str());
    return false;
  }
  bool bConfigured = false;
  if (auto pfnSettings = reinterpret_cast<ProxySettingsFn>(pProxy->Function(PROXY_ORD_SETTINGS))) {
    char szHost[256] = {};
    char szText1[256] = {};
    char szText2[256] = {};
    int nNumber = 0;
    bConfigured = pfnSettings(szHost, sizeof szHost, &nNumber, szText1, sizeof szText1, szText2, sizeof szText2) != 0;
    szHost[sizeof szHost - 1] = '\0';
    strHost = szHost;
  }
  return bConfigured;
}

CKorvaneSymbolLookup& CKorvaneDV::GetSymbolLookup() {
  static CKorvaneSymbolLookup lookup;
  return lookup;
}

bool CKorvaneDV::StartLookupEngine() { return GetSymbolLookup().StartEngine(); }

void CKorvaneDV::StopLookupEngine() {
  GetSymbolLookup().CancelLookupsOf(m_pEventList.get());
  GetSymbolLookup().StopEngine();
}

// --- requests ---

namespace {

// The call queued to the data thread owns the block: when the thread ends before running it, the
// block goes with the call.
bool QueueToDataThread(std::unique_ptr<tagAPCHEAD> pBlock, plat::ThreadId idDataThread,
                       void (*pfnPreProcess)(std::unique_ptr<tagAPCHEAD>)) {
  auto pHolder = std::make_shared<std::unique_ptr<tagAPCHEAD>>(std::move(pBlock));
  return plat::QueueUserAPC(
      [pHolder, pfnPreProcess] {
        if (*pHolder) pfnPreProcess(std::move(*pHolder));
      },
      idDataThread);
}

}  // namespace

void CKorvaneDV::InitAPCHead(APCROUTINE pfnRoutine, tagAPCHEAD& head) const {
  head.nVendorId = m_iVendorId;
  head.nRequestId = m_pConnection->GenerateNewRequestID();
  head.pfnRoutine = pfnRoutine;
}

int CKorvaneDV::QueueRequest(APCROUTINE pfnRoutine, std::unique_ptr<tagAPCHEAD> pBlock) {
  if (!pBlock || pfnRoutine == nullptr || !IsInitialized()) return 0;
  std::lock_guard lock(Shared().m_mtxQueue);
  InitAPCHead(pfnRoutine, *pBlock);
  const int nRequestId = pBlock->nRequestId;
  try {
    return QueueToDataThread(std::move(pBlock), DataThreadId(), &APCPreProcess) ? nRequestId : 0;
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

bool CKorvaneDV::RequeueRequest(std::unique_ptr<tagAPCHEAD> pBlock) {
  if (!pBlock || !IsInitialized()) return false;
  std::lock_guard lock(Shared().m_mtxQueue);
  try {
    return QueueToDataThread(std::move(pBlock), DataThreadId(), &APCPreProcess);
  } catch (const std::bad_alloc&) {
    return false;
  }
}

void CKorvaneDV::APCPreProcess(std::unique_ptr<tagAPCHEAD> pBlock) {
  auto& shared = Shared();
  std::unique_lock gate(shared.m_mtxDataVendorAccess);
  CKorvaneDV* pDV = GetKorvaneDV(pBlock->nVendorId);
  if (pDV == nullptr || pBlock->pfnRoutine == nullptr) return;
  shared.m_pRoutineGate = &gate;
  try {
    const APCROUTINE pfnRoutine = pBlock->pfnRoutine;
    pfnRoutine(*pDV, std::move(pBlock));
  } catch (...) {
    // A failed request is dropped; the data thread goes on with the next one.
  }
  shared.m_pRoutineGate = nullptr;
}

int CKorvaneDV::APCIdle(int nVendorId) {
  auto& shared = Shared();
  std::unique_lock<std::mutex>* pGate = IsDataThread() ? shared.m_pRoutineGate : nullptr;
  const bool bHeld = pGate != nullptr && pGate->owns_lock();
  if (bHeld) pGate->unlock();
  plat::Event* pEndEvent = shared.m_hEndQueueUserAPCEvent.get();
  const bool bShutDown = pEndEvent == nullptr || pEndEvent->Wait(RETRY_PAUSE_MS);
  std::unique_lock<std::mutex> ownGate;
  if (bHeld) {
    pGate->lock();
  } else {
    ownGate = LockAccess();
  }
  if (bShutDown) return 0;
  return GetKorvaneDV(nVendorId) != nullptr ? 1 : 0;
}

// The search page's host is read at each lookup, so a changed settings file counts at once.
long CKorvaneDV::LookupSymbol(const char16_t* szText) {
  const std::string strAddress = plat::ReadProfileString(SETTINGS_SECTION, LOOKUP_ADDRESS_KEY, "", SETTINGS_FILE);
  return GetSymbolLookup().LookupSymbol(szText, m_pEventList, strAddress);
}

int CKorvaneDV::CancelLookupSymbol(long nLookupId) { return GetSymbolLookup().CancelLookupSymbol(nLookupId); }

// --- pending request texts and subscriptions (gate held) ---

void CKorvaneDV::RegisterRequest(const std::string& strText) { m_setPendingRequests.insert(strText); }

int CKorvaneDV::ProcessRequest(const std::string& strText) { return m_setPendingRequests.erase(strText) != 0 ? 1 : 0; }

int CKorvaneDV::IsAdviseSymbol(const std::u16string& strText) const {
  const auto& table = Shared().m_mAdviseSymbol2SetDV;
  auto it = table.find(strText);
  return it != table.end() && it->second.count(m_iVendorId) != 0 ? 1 : 0;
}

bool CKorvaneDV::AddAdviseSymbol(const std::u16string& strText) {
  auto [it, bNew] = Shared().m_mAdviseSymbol2SetDV.try_emplace(strText);
  it->second.insert(m_iVendorId);
  return bNew;
}

bool CKorvaneDV::RemoveAdviseSymbol(const std::u16string& strText) {
  auto& table = Shared().m_mAdviseSymbol2SetDV;
  auto it = table.find(strText);
  if (it == table.end() || it->second.erase(m_iVendorId) == 0 || !it->second.empty()) return false;
  table.erase(it);
  return true;
}

// --- routing results ---

int CKorvaneDV::FNIDCall(enumVendorEventId eEvent, std::string_view strRoute, const VendorEventCall& call) {
  std::vector<std::shared_ptr<CVendorEventList>> vTargets;
  {
    auto gate = LockAccess();
    const std::u16string strRoute16 = eEvent == FNID_VENDOR_DATA ? plat::Utf8ToUtf16(strRoute) : std::u16string();
    const std::string strRouteText(strRoute);
    for (const auto& [iVendorId, pDV] : Shared().m_mID2Korvane) {
      bool bSelected = false;
      switch (eEvent) {
        case FNID_VENDOR_DATA: bSelected = pDV->IsAdviseSymbol(strRoute16) != 0; break;
        case FNID_END_DATA: bSelected = true; break;
        case FNID_SERIES_INFO:
        case FNID_OPTION_SYMBOLS: bSelected = pDV->ProcessRequest(strRouteText) != 0; break;
      }
      if (bSelected) vTargets.push_back(pDV->m_pEventList);
    }
  }
  for (const auto& pEventList : vTargets) call(*pEventList);
  return 1;
}

bool CKorvaneDV::DeliverTo(int nVendorId, const VendorEventCall& call) {
  std::shared_ptr<CVendorEventList> pEventList;
  {
    auto gate = LockAccess();
    if (CKorvaneDV* pDV = GetKorvaneDV(nVendorId)) pEventList = pDV->m_pEventList;
  }
  if (!pEventList) return false;
  call(*pEventList);
  return true;
}

// --- the data thread ---

void CKorvaneDV::ThreadQueueUserAPC(plat::Event* pEndEvent) {
  CKorvaneConnection& connection = CKorvaneConnection::Instance();
  auto& shared = Shared();
  auto tLastCheck = std::chrono::steady_clock::now();
  for (;;) {
    // While bar windows are open, a connection that drops must not leave them waiting for good.
    if (shared.m_bBarWindowsOpen && std::chrono::steady_clock::now() - tLastCheck >= BAR_WINDOW_CHECK_INTERVAL) {
      tLastCheck = std::chrono::steady_clock::now();
      try {
        CheckBarWindows();
      } catch (...) {
        // Checked again on the next pass.
      }
    }
    // Rebuilt on every pass, so connections opened by a request meanwhile join the wait.
    std::vector<plat::Event*> vEvents{pEndEvent};
    std::vector<enumConnectionSlot> vSlots{CONN_DATA_MANAGER};  // [0] stands for the end event
    for (int slot = 0; slot < CONNECTION_SLOTS; ++slot) {
      const auto eSlot = static_cast<enumConnectionSlot>(slot);
      if (plat::Event* pEvent = connection.ConnectionEvent(eSlot)) {
        vEvents.push_back(pEvent);
        vSlots.push_back(eSlot);
      }
    }
    const plat::DWORD dwTimeout =
        shared.m_bBarWindowsOpen ? static_cast<plat::DWORD>(BAR_WINDOW_CHECK_INTERVAL.count()) : plat::INFINITE;
    const plat::DWORD dwResult = plat::WaitForMultipleObjectsEx(vEvents, dwTimeout, true);
    if (dwResult == plat::WAIT_IO_COMPLETION || dwResult == plat::WAIT_TIMEOUT) continue;
    const plat::DWORD dwIndex = dwResult - plat::WAIT_OBJECT_0;
    if (dwIndex == 0 || dwIndex >= vEvents.size()) return;
    try {
      if (vSlots[dwIndex] == CONN_DATA_MANAGER) {
        OnDataManagerMessage();
      } else if (KvtHandle hConnection = connection.Handle(vSlots[dwIndex])) {
        OnServerMessage(hConnection);
      }
    } catch (...) {
      // A message that cannot be handled never stops the data thread.
    }
  }
}

void CKorvaneDV::OnDataManagerMessage() {
  CKorvaneConnection& connection = CKorvaneConnection::Instance();
  if (KvtHandle hConnection = connection.Handle(CONN_DATA_MANAGER)) {
    CMessageReader(connection.Library(), DATA_MANAGER_BUFFER_SIZE).ReadAll(hConnection, &HandleDataManagerMessage);
  }
  FNIDCall(FNID_END_DATA, {}, [](IDataVendorEvent& events) { events.OnVendorEndData(); });
}

void CKorvaneDV::OnServerMessage(KvtHandle hConnection) {
  CKorvaneConnection& connection = CKorvaneConnection::Instance();
  CMessageReader(connection.Library(), SERVER_BUFFER_SIZE).ReadAll(hConnection, [hConnection](const tagKVTMESSAGE& message) {
    HandleServerMessage(hConnection, message);
  });
}

