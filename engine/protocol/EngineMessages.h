#pragma once
// Engine window messages. The manager window and the instance windows share one number range
// (WM_USER + 1 to WM_USER + 50); the target window decides what a number means.

#include "platform/messages/Window.h"

// Manager window: create an instance (sent; wparam 0, lparam 0; result the new CEngineInstance*
// or 0) and destroy one (sent; wparam the CEngineInstance*; result 1 when it was known, else 0).
inline constexpr plat::UINT WM_ENGINE_CREATE_INSTANCE = plat::WM_USER + 1;
inline constexpr plat::UINT WM_ENGINE_DESTROY_INSTANCE = plat::WM_USER + 2;
