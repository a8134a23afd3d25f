#pragma once
// The process-wide connection object: the data library and its four connections (the data manager,
// two internet connections, the history server) with the auto-reset event the library sets for
// each while messages wait, and the counter of request numbers shared by every adapter object.
//
// Connections are opened and their events replaced only on the data thread (or after it has ended);
// the handles can be read from any thread at any time without blocking.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

#include "marketdata/adapter/KvtLibrary.h"
#include "marketdata/adapter/Singleton.h"
#include "platform/threads/Event.h"

enum enumConnectionSlot : int {
  CONN_DATA_MANAGER = 0,  // library type 1, server bit 1
  CONN_INTERNET = 1,      // library type 2, server bit 2
  CONN_INTERNET2 = 2,     // library type 32, server bit 2 (opened with the first)
  CONN_HISTORY = 3,       // library type 4, server bit 4
};
inline constexpr int CONNECTION_SLOTS = 4;

class CKorvaneConnection : public PSingleton<CKorvaneConnection> {
 public:
  CKorvaneConnection() = default;
  CKorvaneConnection(const CKorvaneConnection&) = delete;
  CKorvaneConnection& operator=(const CKorvaneConnection&) = delete;

  CKvtLibrary& Library() { return m_library; }

  // The library type of a slot's connection (1, 2, 32, 4).
  static int LibraryType(enumConnectionSlot eSlot);
  // The slots whose connections a server mask names.
  static bool SlotInMask(enumConnectionSlot eSlot, int nServerMask);

  // Null while the slot's connection is not open. Any thread.
  KvtHandle Handle(enumConnectionSlot eSlot) const { return m_ahConnection[eSlot].load(std::memory_order_acquire); }
  bool IsOpen(enumConnectionSlot eSlot) const { return Handle(eSlot) != nullptr; }
  // The connection's login count while it is connected; nothing otherwise (or for a null handle).
  // Answers sent over one login never come over a later one. Any thread.
  std::optional<std::int32_t> ConnectedLogins(KvtHandle hConnection);
  // The slot's event, null until the first attempt to open it. Data thread only.
  plat::Event* ConnectionEvent(enumConnectionSlot eSlot) const { return m_apEvent[eSlot].get(); }

  // Makes a fresh event for the slot and opens its connection with it; the library's result (0: open).
  // A refused connection leaves the handle null and the event in place. Data thread only.
  int Open(enumConnectionSlot eSlot, const char* szHost, const char* szUser, const char* szPassword);
  // Closes the open connections of the server bits of the mask and drops their events. Run on the
  // data thread or after it has ended.
  void Close(int nServerMask);

  // The next request number: positive, one more than the last (after the largest int, 1 again).
  int GenerateNewRequestID();

 private:
  CKvtLibrary m_library;
  std::array<std::atomic<KvtHandle>, CONNECTION_SLOTS> m_ahConnection{};
  std::array<std::unique_ptr<plat::Event>, CONNECTION_SLOTS> m_apEvent;
  std::atomic<int> m_ridCounter{0};
};
