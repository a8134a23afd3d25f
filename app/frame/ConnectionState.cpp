// The status pane's text and colour for each state of the data source's connection.

#include "app/frame/ConnectionState.h"

#include "marketdata/contract/IDataVendor.h"

ConnectionLook ConnectionLookOf(int status) {
  switch (status) {
    case CS_TRY_CONNECT: return {"Try Connect", kConnectionYellow};
    case CS_WAIT_RETRY: return {"Wait Retry", kConnectionYellow};
    case CS_CONNECTED: return {"Connected", kConnectionGreen};
    case CS_SHUTDOWN: return {"Shutdown", kConnectionRed};
    default: return {"Closed", kConnectionRed};
  }
}

int DataManagerStatus(IDataVendor* pSource) {
  if (!pSource) return 0;
  enumConnectionStatus status{};
  if (!pSource->GetConnectionStatus(TS_DATA_MANAGER, status)) return 0;
  return status;
}
