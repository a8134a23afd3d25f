#include "engine/manager/EngineManager.h"

#include <algorithm>

#include "engine/instance/EngineInstance.h"
#include "engine/manager/ColumnPrototypes.h"
#include "engine/protocol/EngineMessageDisposal.h"
#include "engine/protocol/EngineMessages.h"
#include "platform/text/Strings.h"
#include "platform/threads/Event.h"

namespace {

// One class serves the manager window and every instance window.
constexpr std::u16string_view kEngineWindowClass = u"QX{6F1D2A3C-8B4E-4C7A-9E21-5D0B7C4A9F13}";

// How long the destructor waits for the engine thread after posting the quit message.
constexpr plat::DWORD kStopTimeoutMs = 5000;

// Manager window only: destroy the window of an instance destroyed earlier (wparam the window).
constexpr plat::UINT WM_ENGINE_RETIRE_WINDOW = plat::WM_USER + 256;

// The process-wide manager. No thread and no window exist until the first GetEngineManager call.
CEngineManager g_EngineManager;

}  // namespace

CEngineManager* GetEngineManager() {
  if (!g_EngineManager.IsStarted()) g_EngineManager.Initialize();
  return &g_EngineManager;
}

CEngineManager::CEngineManager() : m_pLink(std::make_shared<ThreadLink>()) { m_pLink->pManager.store(this); }

CEngineManager::~CEngineManager() { StopThread(); }

int CEngineManager::Initialize() {
  CCriticalSectionLock lock(m_csStart);
  if (IsStarted()) return 1;
  RegisterColumnPrototypes();
  return StartThread();
}

int CEngineManager::StartThread() {
  CCriticalSectionLock lock(m_csStart);
  if (IsStarted()) return 1;
  // Messages dropped undelivered with an instance window (destroyed, or the engine thread ended)
  // have their payloads freed by DiscardEngineMessage. Only instance windows take posted messages
  // with payloads: the manager window's own messages are sent, or carry no payload.
  // Registration fails harmlessly when the class is registered already.
  plat::RegisterClass(kEngineWindowClass, &CEngineManager::WindowProc, &DiscardEngineMessage);
  plat::Event ready(false, false);
  std::shared_ptr<ThreadLink> pLink = m_pLink;  // the thread keeps the link alive for as long as it runs
  if (!m_hThread.Start([this, pLink, &ready] { ThreadProc(&ready); })) return 0;
  m_dwThreadId = m_hThread.Id();
  ready.Wait(plat::INFINITE);
  m_hThread.SetPriority(plat::THREAD_PRIORITY_BELOW_NORMAL);
  m_bStarted.store(true, std::memory_order_release);
  return 1;
}

void CEngineManager::StopThread() {
  CCriticalSectionLock lock(m_csStart);
  if (!IsStarted()) return;
  plat::PostThreadMessage(m_dwThreadId, plat::WM_QUIT, 0, 0);
  bool bOnEngineThread = plat::GetCurrentThreadId() == m_dwThreadId;
  if (!m_hThread.Join(bOnEngineThread ? 0 : kStopTimeoutMs)) {
    // The thread did not end in time and now runs on its own: its windows must not reach this
    // manager any more once it is gone.
    m_pLink->pManager.store(nullptr, std::memory_order_release);
  }
  m_bStarted.store(false, std::memory_order_release);
}

int CEngineManager::ThreadProc(plat::Event* pReady) {
  // Only this thread writes the manager window's handle, before it signals that it is ready; from
  // then on every other thread reads the final value.
  m_hWnd = CreateEngineWindow();
  pReady->Set();
  plat::MSG msg;
  for (;;) {
    int nResult = plat::GetMessage(&msg, nullptr, 0, 0);
    if (nResult == 0) break;
    if (nResult < 0) continue;
    plat::DispatchMessage(&msg);
  }
  return static_cast<int>(msg.wParam);
}

plat::HWND CEngineManager::CreateEngineWindow() {
  plat::HWND hWnd = plat::CreateWindow(kEngineWindowClass);
  if (hWnd != nullptr) {
    plat::SetWindowLongPtr(hWnd, plat::GWLP_USERDATA, reinterpret_cast<plat::LPARAM>(m_pLink.get()));
  }
  return hWnd;
}

CEngineManager* CEngineManager::FromWindow(plat::HWND hWnd) {
  auto* pLink = reinterpret_cast<ThreadLink*>(plat::GetWindowLongPtr(hWnd, plat::GWLP_USERDATA));
  return pLink ? pLink->pManager.load(std::memory_order_acquire) : nullptr;
}

IDataVendor* CEngineManager::CloneDataSource(plat::HWND hInstanceWindow, std::u16string_view name) {
  CEngineManager* pManager = FromWindow(hInstanceWindow);
  if (pManager == nullptr) return nullptr;
  // Held from the lookup to the clone, so the registered source cannot leave in between.
  pManager->Lock();
  IDataVendor* pSource = pManager->FindDataSource(name);
  IDataVendor* pClone = pSource != nullptr ? pSource->Clone() : nullptr;
  pManager->Unlock();
  return pClone;
}

plat::LRESULT CEngineManager::WindowProc(plat::HWND hWnd, plat::UINT nMessage, plat::WPARAM wParam,
                                         plat::LPARAM lParam) {
  CEngineManager* pManager = FromWindow(hWnd);
  if (pManager == nullptr) return plat::DefWindowProc(hWnd, nMessage, wParam, lParam);
  return pManager->OnMessage(hWnd, nMessage, wParam, lParam);
}

plat::LRESULT CEngineManager::OnMessage(plat::HWND hWnd, plat::UINT nMessage, plat::WPARAM wParam,
                                        plat::LPARAM lParam) {
  if (hWnd == m_hWnd) {
    switch (nMessage) {
      case WM_ENGINE_CREATE_INSTANCE:
        return OnCreateInstance();
      case WM_ENGINE_DESTROY_INSTANCE:
        return OnDestroyInstance(reinterpret_cast<CEngineInstance*>(wParam));
      case WM_ENGINE_RETIRE_WINDOW:
        RetireWindow(reinterpret_cast<plat::HWND>(wParam));
        return 0;
      default:
        return plat::DefWindowProc(hWnd, nMessage, wParam, lParam);
    }
  }
  if (m_hWnd == nullptr) return plat::DefWindowProc(hWnd, nMessage, wParam, lParam);
  auto it = m_mInstances.find(hWnd);
  if (it != m_mInstances.end()) return it->second->OnMessage(nMessage, wParam, lParam);
  DiscardEngineMessage(nMessage, wParam, lParam);
  return plat::DefWindowProc(hWnd, nMessage, wParam, lParam);
}

CEngineInstance* CEngineManager::CreateInstance() {
  if (!IsStarted() || m_hWnd == nullptr) return nullptr;
  return reinterpret_cast<CEngineInstance*>(plat::SendMessage(m_hWnd, WM_ENGINE_CREATE_INSTANCE, 0, 0));
}

int CEngineManager::DestroyInstance(CEngineInstance* pInstance) {
  if (!IsStarted() || m_hWnd == nullptr) return 0;
  return static_cast<int>(
      plat::SendMessage(m_hWnd, WM_ENGINE_DESTROY_INSTANCE, reinterpret_cast<plat::WPARAM>(pInstance), 0));
}

plat::LRESULT CEngineManager::OnCreateInstance() {
  plat::HWND hWnd = CreateEngineWindow();
  if (hWnd == nullptr) return 0;
  CEngineInstance* pInstance = nullptr;
  try {
    pInstance = new CEngineInstance(hWnd, &CEngineManager::CloneDataSource);
  } catch (...) {
    plat::DestroyWindow(hWnd);  // nobody knows the handle yet, so nothing can be queued for it
    return 0;
  }
  m_mInstances.emplace(hWnd, pInstance);
  return reinterpret_cast<plat::LRESULT>(pInstance);
}

plat::LRESULT CEngineManager::OnDestroyInstance(CEngineInstance* pInstance) {
  if (pInstance == nullptr) return 0;
  // Found by the pointer's value: a pointer that was destroyed before must not be read.
  auto it = std::find_if(m_mInstances.begin(), m_mInstances.end(),
                         [pInstance](const auto& entry) { return entry.second == pInstance; });
  if (it == m_mInstances.end()) return 0;
  plat::HWND hWnd = it->first;
  // Out of the map first, so whatever the destructor sends to its own window finds no half-dead instance.
  m_mInstances.erase(it);
  delete pInstance;
  plat::KillTimer(hWnd, ENGINE_REFRESH_TIMER);
  // The window goes once the engine thread is back in its loop: until then, the work that destroyed
  // the instance may still post to it, and those messages find no instance and are disposed of by
  // the router. Whatever is still queued when the window goes is freed by the class's discard
  // procedure; posts after that fail and stay with their poster.
  if (!plat::PostMessage(m_hWnd, WM_ENGINE_RETIRE_WINDOW, reinterpret_cast<plat::WPARAM>(hWnd), 0)) {
    RetireWindow(hWnd);
  }
  return 1;
}

void CEngineManager::RetireWindow(plat::HWND hWnd) {
  if (hWnd == m_hWnd || m_mInstances.count(hWnd) != 0) return;
  plat::DestroyWindow(hWnd);
}

int CEngineManager::RegisterDataSource(IDataVendor* pSource) {
  if (pSource == nullptr) return 0;
  tagVENDORINFO info;
  pSource->GetInfo(info);
  CCriticalSectionLock lock(m_csDataSources);
  if (FindDataSource(info.strName) != nullptr) return 0;
  m_vDataSources.push_back(pSource);
  return 1;
}

IDataVendor* CEngineManager::FindDataSource(std::u16string_view name) {
  CCriticalSectionLock lock(m_csDataSources);
  for (IDataVendor* pSource : m_vDataSources) {
    tagVENDORINFO info;
    pSource->GetInfo(info);
    if (plat::EqualsNoCase(info.strName, name)) return pSource;
  }
  return nullptr;
}

void CEngineManager::UnregisterDataSource(IDataVendor* pSource) {
  CCriticalSectionLock lock(m_csDataSources);
  std::erase(m_vDataSources, pSource);
}

void CEngineManager::Lock() { m_csDataSources.Enter(); }

void CEngineManager::Unlock() { m_csDataSources.Leave(); }
