#pragma once
// One question to the kernel's TCP socket diagnostics (NETLINK_SOCK_DIAG, inet_diag): a request for
// an exact pair of addresses, answered with one message, or a dump of the sockets in some states,
// answered with as many as there are.

#include <linux/inet_diag.h>

#include <cstddef>
#include <functional>

namespace plat {

// How a question ended: a socket was taken; the kernel said it has none (more) to tell, which a
// kernel without TCP diagnostics also says; or the kernel could not be asked or did not answer.
enum class SockDiagEnd { Taken, NoneLeft, Unavailable };

// Sends the request, for the exact sockets it names or, with dump, for every socket in its states,
// and hands each socket the kernel answers with to take until take returns true or the answer ends.
// Each thread asks through one socket it keeps (a new one after a failure or in a forked child).
SockDiagEnd AskSocketDiagnostics(const inet_diag_req_v2& request, bool dump,
                                 const std::function<bool(const inet_diag_msg&)>& take);

// How many diagnostics sockets this process has opened so far.
std::size_t SocketDiagnosticsSocketsOpened();

}  // namespace plat
