#pragma once
// Test helper: a thread of the layer that owns windows whose procedure is a test's lambda, and runs
// the usual GetMessage/DispatchMessage loop until WM_QUIT.

#include <functional>
#include <vector>

#include "platform/messages/Window.h"
#include "platform/threads/Event.h"
#include "platform/threads/Thread.h"

namespace testing_support {

using Handler = std::function<plat::LRESULT(plat::HWND, plat::UINT, plat::WPARAM, plat::LPARAM)>;

// Every test window has this class; its procedure calls the Handler stored in the window's user data.
inline plat::LRESULT TestWindowProc(plat::HWND hwnd, plat::UINT message, plat::WPARAM wParam, plat::LPARAM lParam) {
  auto* handler = reinterpret_cast<Handler*>(plat::GetWindowLongPtr(hwnd, plat::GWLP_USERDATA));
  if (handler == nullptr || !*handler) return plat::DefWindowProc(hwnd, message, wParam, lParam);
  return (*handler)(hwnd, message, wParam, lParam);
}

inline plat::HWND CreateTestWindow(Handler* handler) {
  plat::RegisterClass("VelmoraTestWindow", TestWindowProc);  // 0 once registered: fine
  plat::HWND hwnd = plat::CreateWindow("VelmoraTestWindow");
  plat::SetWindowLongPtr(hwnd, plat::GWLP_USERDATA, reinterpret_cast<plat::LPARAM>(handler));
  return hwnd;
}

// Runs body on a new thread of the layer and waits for it: tests that use the calling thread's own
// queue start from an empty one.
template <class Body>
void OnFreshThread(Body body) {
  plat::Thread thread(body);
  thread.Join();
}

class WindowThread {
 public:
  explicit WindowThread(Handler handler, int windows = 1) : handler_(std::move(handler)) {
    thread_.Start([this, windows] {
      for (int i = 0; i < windows; ++i) windows_.push_back(CreateTestWindow(&handler_));
      ready_.Set();
      plat::MSG msg;
      while (plat::GetMessage(&msg, nullptr, 0, 0) > 0) plat::DispatchMessage(&msg);
      exitCode_ = msg.wParam;
    });
    id_ = thread_.Id();
    ready_.Wait();
  }
  ~WindowThread() { Quit(0); }

  plat::HWND Window(int i = 0) const { return windows_[i]; }
  plat::ThreadId Id() const { return id_; }
  // Ends the loop with code and waits for the thread; the loop's exit code.
  plat::WPARAM Quit(plat::WPARAM code) {
    if (thread_.Started()) {
      plat::PostThreadMessage(id_, plat::WM_QUIT, code, 0);
      thread_.Join();
    }
    return exitCode_;
  }

 private:
  Handler handler_;
  std::vector<plat::HWND> windows_;
  plat::Event ready_{true};
  plat::WPARAM exitCode_ = 0;
  plat::Thread thread_;
  plat::ThreadId id_ = 0;
};

}  // namespace testing_support
