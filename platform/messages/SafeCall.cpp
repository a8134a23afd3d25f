/*
 * Runs window and discard procedures inside try blocks that catch every exception, report it on
 * stderr with the message number (and the window handle for a window procedure), and carry on, so
 * both functions can be noexcept.
 */
#include "platform/messages/SafeCall.h"

#include <cstdio>
#include <exception>

namespace plat::detail {

LRESULT CallWindowProcSafely(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
  try {
    return proc(hwnd, message, wParam, lParam);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "window procedure of window %p failed on message 0x%X: %s\n", static_cast<void*>(hwnd),
                 message, e.what());
  } catch (...) {
    std::fprintf(stderr, "window procedure of window %p failed on message 0x%X with an unknown exception\n",
                 static_cast<void*>(hwnd), message);
  }
  // Reached only after a catch: a failed window procedure answers 0, like a send to a window that
  // is gone.
  return 0;
}

void CallDiscardProcSafely(DISCARDPROC proc, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
  try {
    proc(message, wParam, lParam);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "discard procedure failed on message 0x%X: %s\n", message, e.what());
  } catch (...) {
    std::fprintf(stderr, "discard procedure failed on message 0x%X with an unknown exception\n", message);
  }
}

}  // namespace plat::detail
