#pragma once
// The engine manager: owns the engine thread with its hidden manager window, the map from instance
// windows to engine instances, and the registry of data sources from which instances take clones.
//
// Every engine operation runs on the engine thread. Other threads create and destroy instances by
// sending messages to the manager window and reach an instance through messages to its window; the
// manager's window procedure routes them. The process-wide manager is reached with GetEngineManager,
// whose first call starts the engine; tests may own managers of their own.

#include <atomic>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

#include "marketdata/contract/IDataVendor.h"
#include "platform/messages/Window.h"
#include "platform/threads/CriticalSection.h"
#include "platform/threads/Thread.h"

class CEngineInstance;

namespace plat {
class Event;
}

class CEngineManager {
 public:
  // No thread and no window yet.
  CEngineManager();
  // Stops the engine thread: posts the quit message and waits up to 5 seconds; a thread that has
  // not ended by then is left to run on its own (never killed). Registered sources are not touched;
  // instances still alive belong to their owners.
  ~CEngineManager();
  CEngineManager(const CEngineManager&) = delete;
  CEngineManager& operator=(const CEngineManager&) = delete;

  // The engine start: registers the column prototypes, then starts the engine thread. 1 when the
  // engine runs afterwards; safe when several threads call it at once.
  int Initialize();
  // Starts the engine thread unless it runs; returns after the thread has made the manager window.
  // 1 when a thread exists afterwards, else 0.
  int StartThread();
  bool IsStarted() const { return m_bStarted.load(std::memory_order_acquire); }

  // Caller side: sends WM_ENGINE_CREATE_INSTANCE; the new instance, null when the engine does not
  // run or the instance could not be made.
  CEngineInstance* CreateInstance();
  // Caller side: sends WM_ENGINE_DESTROY_INSTANCE; 1 when the instance was known and destroyed, else 0.
  int DestroyInstance(CEngineInstance* pInstance);

  // Adds the source under its GetInfo name; 0 when a source of that name (ignoring case) is
  // registered already. The manager does not own the source.
  int RegisterDataSource(IDataVendor* pSource);
  // The first registered source whose name equals name ignoring case, or null.
  IDataVendor* FindDataSource(std::u16string_view name);
  // Removes the source, so the engine never calls it after its owner deleted it.
  void UnregisterDataSource(IDataVendor* pSource);
  // Enter and leave the lock of the data-source registry (re-entrant).
  void Lock();
  void Unlock();

  // The manager window (0 until the engine runs) and the engine thread's id (0 until started).
  plat::HWND GetWindow() const { return m_hWnd; }
  plat::ThreadId GetThreadId() const { return m_dwThreadId; }

  // The manager behind an engine window (its manager window or one of its instance windows); null
  // when hWnd is no longer a window or its manager is gone. Only for engine windows.
  static CEngineManager* FromWindow(plat::HWND hWnd);
  // A clone of the source registered under name with the manager of an instance window, or null:
  // what each instance the manager makes is given to select its data source.
  static IDataVendor* CloneDataSource(plat::HWND hInstanceWindow, std::u16string_view name);
  // Window procedure of every engine window: hands the message to the manager that made the window.
  static plat::LRESULT WindowProc(plat::HWND hWnd, plat::UINT nMessage, plat::WPARAM wParam, plat::LPARAM lParam);
  // Routing on the engine thread: manager messages to their handlers, instance messages to the
  // instance of the target window, messages of a window without instance disposed of.
  plat::LRESULT OnMessage(plat::HWND hWnd, plat::UINT nMessage, plat::WPARAM wParam, plat::LPARAM lParam);

  // What an engine window's user data points to: the manager that routes its messages. It lives as
  // long as the engine thread, so a thread left running after its manager is gone finds no manager
  // instead of a dead one.
  struct ThreadLink {
    std::atomic<CEngineManager*> pManager;
  };

 private:
  int ThreadProc(plat::Event* pReady);
  plat::HWND CreateEngineWindow();
  plat::LRESULT OnCreateInstance();
  plat::LRESULT OnDestroyInstance(CEngineInstance* pInstance);
  void RetireWindow(plat::HWND hWnd);
  void StopThread();

  std::map<plat::HWND, CEngineInstance*> m_mInstances;  // engine thread only
  std::vector<IDataVendor*> m_vDataSources;              // registration order; guarded by m_csDataSources
  plat::CriticalSection m_csDataSources;
  plat::HWND m_hWnd = nullptr;                           // written by the engine thread before it is ready
  plat::Thread m_hThread;
  plat::ThreadId m_dwThreadId = 0;
  plat::CriticalSection m_csStart;                       // serialises starting and stopping
  std::atomic<bool> m_bStarted{false};                   // a started engine thread exists
  std::shared_ptr<ThreadLink> m_pLink;
};

// The process-wide engine manager; its first call starts the engine (Initialize), and later calls
// retry the start while no engine thread runs.
CEngineManager* GetEngineManager();
