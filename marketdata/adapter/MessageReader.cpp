/*
 * Drains one connection of the data library into the caller's handler, one ReadMessage call per
 * message, reusing a single data buffer that grows only when the library reports it too small.
 */
#include "marketdata/adapter/MessageReader.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

int CMessageReader::ReadAll(KvtHandle hConnection, const std::function<void(const tagKVTMESSAGE&)>& handler) {
  std::vector<unsigned char> vBuffer;
  try {
    vBuffer.resize(m_nInitialSize);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  char szSymbol[SYMBOL_BUFFER_SIZE + 1];
  int nRead = 0;
  for (;;) {
    tagKVTMESSAGE message;
    std::memset(szSymbol, 0, sizeof szSymbol);
    std::int32_t nDataSize = static_cast<std::int32_t>(vBuffer.size());
    const int nResult = m_library.ReadMessage(hConnection, &message.nType, &message.nSubtype, szSymbol,
                                              SYMBOL_BUFFER_SIZE, vBuffer.data(), &nDataSize);
    if (nResult == KVT_ERR_BUFFER) {
      // The message stays first in line; read it again into a buffer of the size it needs.
      const auto nNeeded = static_cast<std::size_t>(nDataSize > 0 ? nDataSize : 0);
      // A needed size no larger than the current buffer would repeat the same failing read without
      // end, so it ends the batch, as does one above MAX_BUFFER_SIZE.
      if (nNeeded <= vBuffer.size() || nNeeded > MAX_BUFFER_SIZE) break;
      try {
        vBuffer.resize(nNeeded);
      } catch (const std::bad_alloc&) {
        break;
      }
      continue;
    }
    if (nResult != KVT_OK) break;
    szSymbol[SYMBOL_BUFFER_SIZE] = '\0';
    message.strSymbol.assign(szSymbol, ::strnlen(szSymbol, SYMBOL_BUFFER_SIZE));
    message.pData = vBuffer.data();
    // The reported size is clamped to the buffer: 300 reported for a 256-byte buffer gives 256,
    // and a negative size gives 0.
    message.nSize = nDataSize < 0 ? 0 : std::min(nDataSize, static_cast<std::int32_t>(vBuffer.size()));
    ++nRead;
    handler(message);
  }
  return nRead;
}
