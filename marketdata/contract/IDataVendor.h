#pragma once
// The data-source interface. Everything that uses market data knows a source only through this
// interface, its callbacks (IDataVendorEvent) and the records of VendorRecords.h.
//
// A source works asynchronously: a request operation only queues work and returns a request number
// at once (positive when queued, 0 when nothing was queued and nothing will arrive); the results
// arrive later as IDataVendorEvent calls on the source's threads. Text arguments are null-terminated
// UTF-16. Operations may be called from any thread.

#include <cstdint>

#include "marketdata/contract/IDataVendorEvent.h"
#include "marketdata/contract/VendorEnums.h"
#include "marketdata/contract/VendorRecords.h"

class IDataVendor {
 public:
  IDataVendor() = default;
  IDataVendor(const IDataVendor&) = delete;
  IDataVendor& operator=(const IDataVendor&) = delete;

  // Fills in the source's name.
  virtual void GetInfo(tagVENDORINFO& info) = 0;
  // A new, independent source of the same kind: no sinks, no subscriptions of its own, sharing the
  // process-wide connections. Null on failure. Give it back with DestroyClone.
  virtual IDataVendor* Clone() = 0;
  // Ends everything this object subscribed and frees it; the pointer is dead afterwards. Returns 1.
  virtual int DestroyClone() = 0;
  // Once per process: makes the source ready for every object. 1 when ready (or already was), else 0.
  virtual int Initialize(const char* szAppName, int nAppVersion, std::int32_t tBuildDate) = 0;
  // Process shut-down: ends the source's threads and closes every connection.
  virtual void Uninitialize() = 0;
  // Queues the opening of the connections of the enumTypeServer bits of nServerMask.
  virtual int Connect(int nServerMask) = 0;
  virtual void GetSupportedServers(enumTypeServer& eServers) = 0;
  virtual int Disconnect(enumTypeServer eServer) = 0;
  // 1 and the current status when that server's connection is open; 0, status untouched, otherwise.
  virtual int GetConnectionStatus(enumTypeServer eServer, enumConnectionStatus& eStatus) = 0;
  virtual int IsServerConnected(enumTypeServer eServer) = 0;
  // Subscribes this object to the symbol's quotes (OnVendorData, batches closed by OnVendorEndData).
  // nFlag 0 for an ordinary subscription, 1 when it is repeated on the source's request.
  virtual int AdviseSymbol(const char16_t* szSymbol, int nFlag) = 0;
  virtual int RequestSymbol(const char16_t* szSymbol, int nValue) = 0;
  // Ends this object's subscription of exactly that text.
  virtual int UnadviseSymbol(const char16_t* szSymbol) = 0;
  // The option series of the underlying, answered by one OnVendorSeriesInfo.
  virtual int RequestOptions(const char16_t* szUnderlying) = 0;
  // The contracts of one series (low and high 0.0: every strike), answered by OnVendorOptionSymbols.
  virtual int GetOptionStrikes(const char16_t* szSeries, double dLowStrike, double dHighStrike) = 0;
  // History bars of a time range, answered by OnVendorLastBars.
  virtual int RequestLastBars(const char16_t* szSymbol, enumResolution eResolution, int nInterval,
                              std::int32_t tFrom, std::int32_t tTo) = 0;
  // The last nCount bars (nInterval minutes per bar for RES_MINUTE), answered by OnVendorLastBars.
  virtual int RequestLastBars(const char16_t* szSymbol, enumResolution eResolution, int nInterval, int nCount) = 0;
  // Nonzero when the feature is available.
  virtual int IsSupported(enumSupport eSupport) = 0;
  // Appends the sink unless it is already registered.
  virtual void AddEventObject(IDataVendorEvent* pSink) = 0;
  // 1 when the sink was registered (and is now removed), else 0.
  virtual int RemoveEventObject(IDataVendorEvent* pSink) = 0;
  // Starts a search by company or fund name; rows arrive as OnVendorNotify(VENDOR_NOTIFY_LOOKUP_RESULT).
  // The lookup id, never 0 for a started lookup; 0 when nothing was started.
  virtual long LookupSymbol(const char16_t* szText) = 0;
  // 1 when the lookup was running and is now cancelled.
  virtual int CancelLookupSymbol(long nLookupId) = 0;

 protected:
  // A clone is given back with DestroyClone; the registered source is deleted by its owner as its
  // own type. Never through this interface.
  virtual ~IDataVendor();
};
