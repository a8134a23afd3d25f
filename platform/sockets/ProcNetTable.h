#pragma once
// The socket table as /proc/net/tcp and /proc/net/tcp6 list it, for a kernel without TCP socket
// diagnostics. The kernel's choice of listener is followed: a listener on the very address before
// one on every address; where the lists leave the choice open between listeners of different users
// (an IPv6 listener may or may not take IPv4), no listener is named.

#include <string>
#include <vector>

#include "platform/sockets/SocketTable.h"

namespace plat {

class CProcNetTable final : public ISocketTable {
 public:
  struct Row {
    TcpEndpoint local, remote;
    SocketEntry entry;
  };

  // Reads the lists from the folder given (normally /proc/net).
  explicit CProcNetTable(std::string folder = "/proc/net") : m_strFolder(std::move(folder)) {}

  Answer Lookup(const TcpEndpoint& local, const TcpEndpoint& remote, SocketEntry& entry) const override;

  // One line of a list ("  0: 0100007F:1F90 00000000:0000 0A ... uid timeout inode ..."); nothing
  // for the heading or a line that does not read.
  static std::optional<Row> ParseLine(const std::string& line, int family);

 private:
  // False when neither list could be read.
  bool ReadRows(std::vector<Row>& rows) const;

  std::string m_strFolder;
};

}  // namespace plat
