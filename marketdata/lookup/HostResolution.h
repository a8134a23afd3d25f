#pragma once
// CHostResolution: the addresses of a lookup's host, learned without holding up the engine's worker,
// which keeps every other transfer going meanwhile. An address written as such (IPv6 ones in
// brackets too) is known at once, and so is "localhost" or a name under it, which means loopback by
// its spelling alone; any other name is asked of the system's resolver on a thread of its own,
// which ends with the answer, and the worker looks in on the answer on each of its passes.

#include <memory>
#include <string>
#include <vector>

#include "platform/sockets/SocketTable.h"

class CHostResolution {
 public:
  explicit CHostResolution(const std::string& strHost);
  // A name still being resolved is given up: its answer is thrown away when it comes.
  ~CHostResolution();
  CHostResolution(const CHostResolution&) = delete;
  CHostResolution& operator=(const CHostResolution&) = delete;

  // Whether the answer is in (the host resolved, or not at all).
  bool Done();
  // The host's addresses (port 0); empty while not done, or when the host does not resolve.
  const std::vector<plat::TcpEndpoint>& Addresses() const { return m_addresses; }
  // Whether the host was written as an address, so nothing was asked of the resolver.
  bool IsAddress() const { return m_bAddress; }

 private:
  struct tagQUESTION;
  std::shared_ptr<tagQUESTION> m_pQuestion;
  std::vector<plat::TcpEndpoint> m_addresses;
  bool m_bAddress = false;
};
