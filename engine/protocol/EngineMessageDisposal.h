#pragma once
// Disposal of engine messages that reach a window whose instance no longer exists. Posted engine
// messages carry heap payloads that their handler frees; when the instance is gone, the payload is
// freed here instead, so nothing leaks after an instance was destroyed with messages still queued.
//
// Each payload-carrying message number has one disposer that knows what its wparam and lparam
// hold. The built-in ones come from RegisterEngineMessagePayloads (EngineMessagePayloads.cpp);
// RegisterEngineMessageDisposer adds or replaces one.

#include "platform/messages/Window.h"

using EngineMessageDisposer = void (*)(plat::WPARAM wParam, plat::LPARAM lParam);

// Installs the disposer for message number nMessage, replacing an earlier one; null removes it.
void RegisterEngineMessageDisposer(plat::UINT nMessage, EngineMessageDisposer pfnDisposer);

// Frees the payload that message nMessage carries; a message without a disposer is left alone.
void DiscardEngineMessage(plat::UINT nMessage, plat::WPARAM wParam, plat::LPARAM lParam);

// Registers the disposers of every engine message that carries a heap payload. Runs once, at the
// first disposal.
void RegisterEngineMessagePayloads();
