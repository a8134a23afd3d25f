/*
 * Maps connection slots to library types and server bits, opens and closes each slot's connection,
 * and hands out request numbers. Open publishes a handle only when the library both succeeds and
 * returns one. Close takes the handle back with an exchange before closing it, so Handle readers
 * on other threads see either an open handle or null.
 */
#include "marketdata/adapter/KorvaneConnection.h"

#include <climits>

#include "marketdata/contract/VendorEnums.h"

int CKorvaneConnection::LibraryType(enumConnectionSlot eSlot) {
  switch (eSlot) {
    case CONN_DATA_MANAGER: return KVT_CONN_DATA_MANAGER;
    case CONN_INTERNET: return KVT_CONN_INTERNET;
    case CONN_INTERNET2: return KVT_CONN_INTERNET2;
    case CONN_HISTORY: return KVT_CONN_HISTORY;
  }
  // Values outside the four slots answer 0.
  return 0;
}

bool CKorvaneConnection::SlotInMask(enumConnectionSlot eSlot, int nServerMask) {
  switch (eSlot) {
    case CONN_DATA_MANAGER: return (nServerMask & TS_DATA_MANAGER) != 0;
    case CONN_INTERNET:
    // Both internet slots share the internet bit, so a Close with that bit ends both.
    case CONN_INTERNET2: return (nServerMask & TS_INTERNET) != 0;
    case CONN_HISTORY: return (nServerMask & TS_HISTORY) != 0;
  }
  return false;
}

int CKorvaneConnection::Open(enumConnectionSlot eSlot, const char* szHost, const char* szUser,
                             const char* szPassword) {
  // Assignment destroys any earlier event of the slot, even when this open then fails.
  m_apEvent[eSlot] = std::make_unique<plat::Event>(false, false);
  KvtHandle hConnection = nullptr;
  const int nResult = m_library.OpenConnection(szHost, szUser, szPassword, LibraryType(eSlot), &hConnection,
                                               m_apEvent[eSlot].get());
  if (nResult == KVT_OK && hConnection != nullptr) {
    m_ahConnection[eSlot].store(hConnection, std::memory_order_release);
    return KVT_OK;
  }
  // A success without a handle is reported as KVT_ERR_HANDLE, so a caller never gets 0 with a null
  // handle.
  return nResult == KVT_OK ? KVT_ERR_HANDLE : nResult;
}

void CKorvaneConnection::Close(int nServerMask) {
  for (int slot = 0; slot < CONNECTION_SLOTS; ++slot) {
    const auto eSlot = static_cast<enumConnectionSlot>(slot);
    if (!SlotInMask(eSlot, nServerMask)) continue;
    // Swapping in null first means two Close calls cannot both close the same handle.
    KvtHandle hConnection = m_ahConnection[eSlot].exchange(nullptr, std::memory_order_acq_rel);
    if (hConnection == nullptr) continue;
    m_library.CloseConnection(hConnection);
    m_apEvent[eSlot].reset();
  }
}

std::optional<std::int32_t> CKorvaneConnection::ConnectedLogins(KvtHandle hConnection) {
  if (hConnection == nullptr) return std::nullopt;
  std::array<std::int32_t, KVT_INFO_SIZE> aInfo{};
  if (m_library.GetConnectionInfo(hConnection, aInfo.data()) != KVT_OK || aInfo[KVT_INFO_STATUS] != KVT_STATUS_CONNECTED) {
    return std::nullopt;
  }
  return aInfo[KVT_INFO_CONNECTS];
}

int CKorvaneConnection::GenerateNewRequestID() {
  int nLast = m_ridCounter.load(std::memory_order_relaxed);
  int nNext = 0;
  do {
    // Never 0, which QueueRequest answers when nothing was queued: a counter of 0 gives 1, and
    // INT_MAX wraps to 1. A failed exchange reloads nLast and retries, so concurrent callers each
    // get a distinct number.
    nNext = nLast == INT_MAX ? 1 : nLast + 1;
  } while (!m_ridCounter.compare_exchange_weak(nLast, nNext, std::memory_order_relaxed));
  return nNext;
}
