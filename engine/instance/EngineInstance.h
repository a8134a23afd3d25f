#pragma once
// The engine of one client (a document, or a chart view with calculations of its own). It lives on
// the engine thread behind its own hidden window; the engine manager creates it, routes the
// messages of its window to OnMessage and deletes it.
//
// So far the instance holds only its window and handles no message: it frees the payload a message
// carries and answers with the default. Its groups, data source, events and the message protocol
// grow here.

#include "platform/messages/Window.h"

// The instance window's refresh timer; the manager stops it when it destroys the instance.
inline constexpr plat::UINT_PTR ENGINE_REFRESH_TIMER = 256;

class CEngineInstance {
 public:
  // Called only by the engine manager, on the engine thread.
  explicit CEngineInstance(plat::HWND hWnd);
  CEngineInstance(const CEngineInstance&) = delete;
  CEngineInstance& operator=(const CEngineInstance&) = delete;
  virtual ~CEngineInstance();

  plat::HWND GetWindow() const { return m_hWnd; }

  // Handles one message of the instance window on the engine thread; its result is the message result.
  plat::LRESULT OnMessage(plat::UINT nMessage, plat::WPARAM wParam, plat::LPARAM lParam);

 private:
  const plat::HWND m_hWnd;  // written once at construction; read from any thread
};
