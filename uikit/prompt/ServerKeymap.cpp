// The keys down on the program's X server, asked through the toolkit's own connection.

#include "uikit/prompt/ServerKeymap.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <cstdlib>
#include <memory>

namespace prompt {

namespace {

// The toolkit's own X connection, or null before the application exists or when its platform has
// no X11 interface (offscreen, Wayland); a null here is how both callers below tell there is no X
// server.
xcb_connection_t* ServerConnection() {
  if (qGuiApp == nullptr) return nullptr;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 != nullptr ? x11->connection() : nullptr;
}

}  // namespace

bool OnXServer() { return ServerConnection() != nullptr; }

std::optional<KeyCodes> KeysDownOnServer() {
  xcb_connection_t* connection = ServerConnection();
  if (connection == nullptr) return std::nullopt;
  // The reply comes from xcb's allocator and is released with free; the error out-argument is
  // ignored, so a failed query only shows as a null reply.
  const std::unique_ptr<xcb_query_keymap_reply_t, decltype(&std::free)> reply(
      xcb_query_keymap_reply(connection, xcb_query_keymap(connection), nullptr), &std::free);
  if (!reply) return std::nullopt;
  KeyCodes down;
  // The reply holds one bit per key code, lowest bit first, in 32 bytes for the bitset's 256
  // codes: code 10 is bit 2 of byte 1.
  for (std::size_t code = 0; code < down.size(); ++code)
    if ((reply->keys[code / 8] >> (code % 8)) & 1) down.set(code);
  return down;
}

}  // namespace prompt
