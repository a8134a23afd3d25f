#pragma once
// The keyboard as the X server holds it. A key held down is repeated by the server as a release and
// a press, each reaching the program as an event of its own; only the server can say whether the key
// is really up.

#include <bitset>
#include <optional>

namespace prompt {

using KeyCodes = std::bitset<256>;  // by X key code

// The keys the X server reports down at this moment; nothing when the program does not draw on an
// X server (offscreen, Wayland) or the server did not answer.
std::optional<KeyCodes> KeysDownOnServer();

// Whether the program draws on an X server.
bool OnXServer();

}  // namespace prompt
