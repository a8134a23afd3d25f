#pragma once
// The callback interface of a data source. A source calls these on its own threads (all but
// OnVendorNotify on its data thread); while a sink runs the source delivers nothing else, so a sink
// returns quickly and hands real work to its own thread. Every record passed lives only for the call.
// A sink is owned by whoever registered it and must be removed from the source before it dies.

#include "marketdata/contract/VendorRecords.h"

class IDataVendorEvent {
 public:
  IDataVendorEvent() = default;
  IDataVendorEvent(const IDataVendorEvent&) = delete;
  IDataVendorEvent& operator=(const IDataVendorEvent&) = delete;

  // A quote of a symbol this sink's source subscribed to.
  virtual void OnVendorData(const tagsFundamentalData* pData) = 0;
  // The bars of one of the source's bar requests, newest first.
  virtual void OnVendorLastBars(const char16_t* szSymbol, const tagBAR* pBars, int nCount) = 0;
  // The end of a batch of quotes; every source object receives it.
  virtual void OnVendorEndData() = 0;
  // VENDOR_NOTIFY_ADVISE_AGAIN or VENDOR_NOTIFY_LOOKUP_RESULT (VendorEnums.h), on whichever thread
  // raises it; pData belongs to the caller.
  virtual void OnVendorNotify(int nCode, void* pData) = 0;
  // The option series asked by RequestOptions (an empty list when the underlying has none).
  virtual void OnVendorSeriesInfo(const tagSERIESLIST* pList) = 0;
  // The option contracts asked by GetOptionStrikes.
  virtual void OnVendorOptionSymbols(const tagOPTIONSYMBOL* pSymbols, int nCount) = 0;

 protected:
  // Sinks are never deleted through this interface.
  virtual ~IDataVendorEvent();
};
