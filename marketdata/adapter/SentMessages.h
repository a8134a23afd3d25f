#pragma once
// Serving the window messages other threads send to the calling thread, while it waits for a thread
// that may itself be waiting for such a message to be answered. Posted messages stay queued.

#include "platform/messages/Window.h"

inline void ServeSentMessages() {
  plat::MSG msg;
  plat::PeekMessage(&msg, nullptr, 0, 0, plat::PM_NOREMOVE);
}
