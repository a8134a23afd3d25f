#include "platform/sockets/ProcNetTable.h"

#include <netinet/in.h>

#include <charconv>
#include <cstring>
#include <fstream>
#include <sstream>

namespace plat {
namespace {

bool ParseHex(std::string_view text, unsigned long& value) {
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

// "0100007F:1F90": the address as the kernel's 32-bit words in this machine's byte order, then the port.
bool ParseEndpoint(std::string_view text, int family, TcpEndpoint& endpoint) {
  const auto colon = text.find(':');
  const std::size_t words = family == AF_INET ? 1 : 4;
  unsigned long port = 0;
  if (colon != words * 8 || !ParseHex(text.substr(colon + 1), port) || port > 0xFFFF) return false;
  sockaddr_storage address{};
  address.ss_family = static_cast<sa_family_t>(family);
  auto* bytes = family == AF_INET ? reinterpret_cast<std::uint8_t*>(&reinterpret_cast<sockaddr_in&>(address).sin_addr)
                                  : reinterpret_cast<sockaddr_in6&>(address).sin6_addr.s6_addr;
  for (std::size_t i = 0; i < words; ++i) {
    unsigned long word = 0;
    if (!ParseHex(text.substr(i * 8, 8), word)) return false;
    const auto word32 = static_cast<std::uint32_t>(word);
    std::memcpy(bytes + i * 4, &word32, 4);
  }
  auto parsed = TcpEndpoint::From(address);  // keeps a mapped IPv4 address as IPv4
  if (!parsed) return false;
  endpoint = *parsed;
  endpoint.port = static_cast<std::uint16_t>(port);
  return true;
}

// 2 for a listener on the very address, 1 for one on every address of a family that takes it, 0 for none.
int ListenerMatch(const CProcNetTable::Row& row, const TcpEndpoint& local) {
  if (row.entry.state != TCP_LISTEN || row.local.port != local.port) return 0;
  if (row.local.family == local.family && row.local.address == local.address) return 2;
  // An IPv6 listener on every address may take IPv4 too; the lists do not say whether it does.
  const bool familyTakes = row.local.family == local.family || row.local.family == AF_INET6;
  return familyTakes && row.local.IsWildcard() ? 1 : 0;
}

}  // namespace

std::optional<CProcNetTable::Row> CProcNetTable::ParseLine(const std::string& line, int family) {
  std::istringstream fields(line);
  std::string slot, local, remote, state, queues, timer, retransmits;
  unsigned long uid = 0, timeout = 0, inode = 0;
  if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode)) {
    return std::nullopt;
  }
  Row row;
  unsigned long stateNumber = 0;
  if (slot.empty() || slot.back() != ':' || !ParseEndpoint(local, family, row.local) ||
      !ParseEndpoint(remote, family, row.remote) || !ParseHex(state, stateNumber)) {
    return std::nullopt;
  }
  row.entry.state = static_cast<int>(stateNumber);
  row.entry.uid = static_cast<uid_t>(uid);
  row.entry.inode = inode;
  return row;
}

bool CProcNetTable::ReadRows(std::vector<Row>& rows) const {
  bool read = false;
  for (const auto& [name, family] : {std::pair{"/tcp", AF_INET}, std::pair{"/tcp6", AF_INET6}}) {
    std::ifstream list(m_strFolder + name);
    if (!list) continue;
    read = true;
    for (std::string line; std::getline(list, line);) {
      if (auto row = ParseLine(line, family)) rows.push_back(*row);
    }
  }
  return read;
}

ISocketTable::Answer CProcNetTable::Lookup(const TcpEndpoint& local, const TcpEndpoint& remote,
                                           SocketEntry& entry) const {
  std::vector<Row> rows;
  if (!ReadRows(rows)) return Answer::Unavailable;
  if (remote.port != 0) {
    for (const auto& row : rows) {
      if (row.entry.state != TCP_LISTEN && row.local == local && row.remote == remote) {
        entry = row.entry;
        return Answer::Found;
      }
    }
  }
  // The listener: the best match, and only when every listener matching as well has the same owner.
  const Row* chosen = nullptr;
  int best = 0;
  bool ambiguous = false;
  for (const auto& row : rows) {
    const int match = ListenerMatch(row, local);
    if (match == 0 || match < best) continue;
    if (match > best) {
      best = match;
      chosen = &row;
      ambiguous = false;
    } else if (row.entry.uid != chosen->entry.uid) {
      ambiguous = true;
    }
  }
  if (chosen == nullptr || ambiguous) return Answer::Missing;
  entry = chosen->entry;
  return Answer::Found;
}

}  // namespace plat
