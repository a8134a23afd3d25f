#pragma once
// Internal: every call of a window or discard procedure goes through here, so no exception crosses
// the layer.

#include "platform/messages/Window.h"

namespace plat::detail {

// The procedure's answer; when it throws, the failure is reported on stderr and the answer is 0.
LRESULT CallWindowProcSafely(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept;
// A throwing discard procedure is reported the same way.
void CallDiscardProcSafely(DISCARDPROC proc, UINT message, WPARAM wParam, LPARAM lParam) noexcept;

}  // namespace plat::detail
