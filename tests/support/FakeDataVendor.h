#pragma once
// A scriptable data source for tests. It records every IDataVendor call (each object its own log,
// kept in a journal shared by a source and all its clones, so the calls of a clone stay readable
// after DestroyClone) and raises the six IDataVendorEvent callbacks on a delivery thread of its own,
// shared by the family as a real source shares its data thread. Raise* copies what it is given,
// queues it and returns; WaitIdle waits until everything queued has been delivered.

#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "marketdata/contract/IDataVendor.h"

class FakeVendorFamily;

class FakeDataVendor final : public IDataVendor {
 public:
  // A registered-style source named name, with a new family and delivery thread.
  explicit FakeDataVendor(std::u16string name);
  // Deleted by its owner (the source) or by DestroyClone (a clone).
  ~FakeDataVendor() override;

  // --- IDataVendor ---
  void GetInfo(tagVENDORINFO& info) override;
  IDataVendor* Clone() override;
  int DestroyClone() override;
  int Initialize(const char* szAppName, int nAppVersion, std::int32_t tBuildDate) override;
  void Uninitialize() override;
  int Connect(int nServerMask) override;
  void GetSupportedServers(enumTypeServer& eServers) override;
  int Disconnect(enumTypeServer eServer) override;
  int GetConnectionStatus(enumTypeServer eServer, enumConnectionStatus& eStatus) override;
  int IsServerConnected(enumTypeServer eServer) override;
  int AdviseSymbol(const char16_t* szSymbol, int nFlag) override;
  int RequestSymbol(const char16_t* szSymbol, int nValue) override;
  int UnadviseSymbol(const char16_t* szSymbol) override;
  int RequestOptions(const char16_t* szUnderlying) override;
  int GetOptionStrikes(const char16_t* szSeries, double dLowStrike, double dHighStrike) override;
  int RequestLastBars(const char16_t* szSymbol, enumResolution eResolution, int nInterval, std::int32_t tFrom,
                      std::int32_t tTo) override;
  int RequestLastBars(const char16_t* szSymbol, enumResolution eResolution, int nInterval, int nCount) override;
  int IsSupported(enumSupport eSupport) override;
  void AddEventObject(IDataVendorEvent* pSink) override;
  int RemoveEventObject(IDataVendorEvent* pSink) override;
  long LookupSymbol(const char16_t* szText) override;
  int CancelLookupSymbol(long nLookupId) override;

  // --- scripting (family-wide: clones behave like their source) ---
  void SetName(std::u16string name);               // what GetInfo answers from now on, for this object
  void SetSupportedMask(int nMask);                // IsSupported answers (mask & feature) != 0; default 1|8|16
  void SetCloneFails(bool bFails);                 // Clone answers null
  void SetRequestsRefused(bool bRefused);          // request operations answer 0 (nothing queued)
  void SetConnectionStatus(enumConnectionStatus e);  // what GetConnectionStatus reports (answers 1)

  // --- inspection ---
  int Id() const { return m_nId; }  // 0 for the source made by the constructor, clones count from 1
  // This object's calls in order, one text each, e.g. "AdviseSymbol(IBM, 0)"; UTF-16 shown as UTF-8.
  std::vector<std::string> Calls() const;
  // The calls of the family member with that id (also after it was destroyed).
  std::vector<std::string> CallsOf(int nId) const;
  int CountCalls(const std::string& strOperation) const;  // this object's calls of that operation
  std::vector<IDataVendorEvent*> Sinks() const;
  FakeDataVendor* LastClone() const;  // the most recent clone of the family still alive, or null
  int LiveClones() const;
  std::thread::id DeliveryThreadId() const;

  // --- callbacks, raised on the delivery thread to this object's sinks in registration order ---
  void RaiseData(const tagsFundamentalData& data);
  void RaiseLastBars(std::u16string symbol, std::vector<tagBAR> bars);
  void RaiseEndData();
  // Code VENDOR_NOTIFY_ADVISE_AGAIN with a string object holding symbol, alive during the call.
  void RaiseAdviseAgain(std::u16string symbol);
  // Code VENDOR_NOTIFY_LOOKUP_RESULT with one row; empty texts are passed as null.
  void RaiseLookupResult(std::u16string symbol, std::u16string link, std::u16string description, long nLookupId);
  void RaiseSeriesInfo(tagSERIESLIST list);
  void RaiseOptionSymbols(std::vector<tagOPTIONSYMBOL> symbols);
  // Blocks until every callback raised so far (by any family member) has returned.
  void WaitIdle() const;

 private:
  FakeDataVendor(std::shared_ptr<FakeVendorFamily> family, std::u16string name);
  void Record(std::string strCall) const;
  int Request(std::string strCall);

  std::shared_ptr<FakeVendorFamily> m_pFamily;
  const int m_nId;
};
