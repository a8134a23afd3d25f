#pragma once
// CKorvaneDV, the data source over the Korvane data library. Any number of objects can live at once
// (the process's registered source and every clone); they share the connections of
// CKorvaneConnection, one data thread that does all the talking to the library, the registry of live
// objects, the subscription and request tables, and the access gate that serialises everything that
// touches them.
//
// Requests are blocks (ApcRequest.h) queued to the data thread as asynchronous procedure calls, in
// the order of their request numbers; each runs under the gate with its object, and is dropped when
// its object was destroyed meanwhile. The data thread also reads the messages of every open
// connection and routes the results to the objects they belong to. Results reach an object's sinks
// through its event multicaster, never while the gate is held.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "marketdata/adapter/AdapterTables.h"
#include "marketdata/adapter/ApcRequest.h"
#include "marketdata/adapter/KorvaneConnection.h"
#include "marketdata/adapter/LongQuote.h"
#include "marketdata/adapter/MessageReader.h"
#include "marketdata/adapter/VendorEventList.h"
#include "marketdata/contract/IDataVendor.h"
#include "marketdata/lookup/KorvaneSymbolLookup.h"
#include "platform/threads/Event.h"
#include "platform/threads/Thread.h"

// The events the data thread routes, and to whom (see CKorvaneDV::FNIDCall).
enum enumVendorEventId : int {
  FNID_VENDOR_DATA = 0,     // OnVendorData: the objects subscribed to the route text
  FNID_END_DATA = 1,        // OnVendorEndData: every object
  FNID_SERIES_INFO = 2,     // OnVendorSeriesInfo: the objects for which the route text is pending
  FNID_OPTION_SYMBOLS = 3,  // OnVendorOptionSymbols: as for FNID_SERIES_INFO
};

using VendorEventCall = std::function<void(IDataVendorEvent& events)>;

namespace korvane {
struct tagBARWINDOW;
}

class CKorvaneDV : public IDataVendor {
 public:
  static constexpr char16_t VENDOR_NAME[] = u"Korvane";
  static constexpr const char* SETTINGS_FILE = "dalmux.ini";
  static constexpr const char* SETTINGS_SECTION = "dalmux";
  // "host:port" of the symbol search page.
  static constexpr const char* LOOKUP_ADDRESS_KEY = "LookupAddress";

  CKorvaneDV();
  // The registered source is deleted by its owner; clones are given back with DestroyClone.
  ~CKorvaneDV() override;
  CKorvaneDV(const CKorvaneDV&) = delete;
  CKorvaneDV& operator=(const CKorvaneDV&) = delete;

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

  // --- the frame the request operations build on ---
  int GetVendorId() const { return m_iVendorId; }
  int UsesProxy() const { return m_bProxy; }
  // The multicaster, shared with whoever delivers to it, so a delivery under way outlives the object.
  std::shared_ptr<CVendorEventList> GetEventList() const { return m_pEventList; }

  // Fills the block's head (this object, the next request number, the routine) and queues the block
  // to the data thread. The request number, or 0 when nothing was queued (not initialised, no block,
  // the data thread gone); the block is then discarded.
  int QueueRequest(APCROUTINE pfnRoutine, std::unique_ptr<tagAPCHEAD> pBlock);
  // Queues a block whose head is already filled (a request that waited, run again as its object's).
  static bool RequeueRequest(std::unique_ptr<tagAPCHEAD> pBlock);

  // The retry pause of a routine whose library call was refused: gives the gate up, waits up to a
  // second for shut-down and takes the gate again. 1 when the routine should try again, 0 when it
  // should give up (shut-down, or its object is gone). Data thread, inside a routine.
  static int APCIdle(int nVendorId);

  // The calls below need the gate: run them inside a routine (or under LockAccess).
  static CKorvaneDV* GetKorvaneDV(int nVendorId);
  // Adds a narrow text to this object's pending request texts.
  void RegisterRequest(const std::string& strText);
  // Removes the text from this object's pending request texts: 1 when it was there, else 0.
  int ProcessRequest(const std::string& strText);
  // Whether an answer under the text is still awaited by this object.
  bool AwaitsAnswer(const std::string& strText) const { return m_setPendingRequests.count(strText) != 0; }
  // 1 when this object is subscribed to exactly that text.
  int IsAdviseSymbol(const std::u16string& strText) const;
  // Subscribes this object to the text in the table; true when the text was not in the table before.
  bool AddAdviseSymbol(const std::u16string& strText);
  // Ends this object's subscription of the text in the table; true when no subscriber is left and
  // the text was removed. False also when this object was not subscribed to it.
  bool RemoveAdviseSymbol(const std::u16string& strText);
  [[nodiscard]] static std::unique_lock<std::mutex> LockAccess();

  // Routes an event to the objects that the function id selects for the route text (in ascending
  // vendor id order) and makes the call on each one's multicaster, after giving up the gate. Data
  // thread, outside the gate. Answers 1.
  static int FNIDCall(enumVendorEventId eEvent, std::string_view strRoute, const VendorEventCall& call);
  // Makes the call on the multicaster of one object; false when no such object lives. Any thread,
  // outside the gate.
  static bool DeliverTo(int nVendorId, const VendorEventCall& call);

  // The process-wide symbol lookup, made on first use.
  static CKorvaneSymbolLookup& GetSymbolLookup();

  static bool IsInitialized();
  static bool IsDataThread();
  static plat::ThreadId DataThreadId();

 private:
  struct tagSHAREDSTATE;
  static tagSHAREDSTATE& Shared();

  // Whether Uninitialize has set the end event of this session.
  static bool IsShutDown();
  // Waits until the data thread has ended, serving the messages sent to this thread meanwhile. Not on
  // the data thread; under m_mtxInitialize.
  static void JoinDataThread();
  // Once the data thread has ended: marks the adapter not initialised and drops what that thread
  // kept, so that Initialize starts again for real. Under m_mtxInitialize.
  static void EndSession();
  // The system's SOCKS proxy host, when one is configured.
  static bool QuerySystemProxy(std::string& strHost);

  int RegisterKorvaneDV();
  // Fills a request's head: this object, the next request number, the routine.
  void InitAPCHead(APCROUTINE pfnRoutine, tagAPCHEAD& head) const;
  // Ends every subscription of this object; gate held.
  int UnadviseAllSymbols();

  // --- connections ---
  static void APCConnect(CKorvaneDV& dv, std::unique_ptr<tagAPCHEAD> pBlock);
  // The title the running data manager is known by, and the scope of its presence marker: which of
  // this user's data managers it is (the default instance is one per settings file).
  static std::string DataManagerTitle();
  static std::string DataManagerScope();
  // Starts the data manager program of the folder strStartPath (its settings text, to which the
  // program's name is appended as it is) unless it runs (or this process started it once), in that
  // folder; false only when the system had no memory or resources to start it.
  static bool StartDataManager(const std::string& strStartPath);

  // --- subscriptions, option series and strike lists ---
  static void APCAdviseSymbol(CKorvaneDV& dv, std::unique_ptr<tagAPCHEAD> pBlock);
  static void APCUnadviseSymbol(CKorvaneDV& dv, std::unique_ptr<tagAPCHEAD> pBlock);
  static void APCRequestOptions(CKorvaneDV& dv, std::unique_ptr<tagAPCHEAD> pBlock);
  static void APCGetOptionStrikes(CKorvaneDV& dv, std::unique_ptr<tagAPCHEAD> pBlock);
  // Sends a text over the data manager connection, pausing after each refusal; true once accepted,
  // false when the request gave up (shut-down, or the object is gone: do not touch it then).
  static bool SendWithRetry(int nVendorId, const std::string& strText, int nKind);
  // Notes a list request just sent over the data manager connection whose answer comes under
  // strPending, so that it is sent again should that connection log in again before the answer came.
  // Gate held.
  static void RememberListRequest(const std::string& strText, const std::string& strPending);
  // Sends again the list requests sent over an earlier login whose answers some object still awaits.
  // Data thread, outside the gate.
  static void ResendLostListRequests();
  // Takes the object's id out of the text's subscribers; the last one leaving cancels the
  // subscription at the data manager (with retry: pausing after each refusal). Gate held.
  static void EndSubscription(int nVendorId, const std::u16string& strText, bool bRetry);

  // --- data manager messages and records (data thread, outside the gate) ---
  static void OnReady();
  static void ProcessGeneralLong(const std::string& strSymbol, const unsigned char* pData, std::size_t nSize);
  static void ProcessInternationalLong(const std::string& strSymbol, const CLongQuote& quote);
  // Collects a futures option quote of an awaited futures series; false when it is not one.
  static bool TakeFuturesOption(const std::string& strSymbol);
  static void OnCategoryAnswer(const tagKVTMESSAGE& message, const std::string& strText);
  static void OnListEnd(const tagKVTMESSAGE& message, const std::string& strText);
  static void ProcessLrt(const std::string& strRoute, const unsigned char* pData, std::size_t nSize);
  static void ProcessDataLrt(KvtRecordHandle hRecord, const std::string& strRoute);
  static void ProcessInfoLrt(KvtRecordHandle hRecord);
  // The series with a leading '$' when the underlying of that name is known.
  static std::u16string WithIndexMark(const std::u16string& strSeries, bool bIndexOnly);

  // --- history bars ---
  static void APCRequestLastBars(CKorvaneDV& dv, std::unique_ptr<tagAPCHEAD> pBlock);
  // A bar request number (1 to 65535) not held by a request that still waits; 0 when all are.
  int NextBarRequestNumber();
  // Asks one window of the request over the connection while it is connected; false when it is not
  // or the library refused. Gate held.
  static bool AskBarWindow(KvtHandle hConnection, int nVendorId, int nNumber, tagBARREQUEST& request,
                           const korvane::tagBARWINDOW& window);
  // Asks again the windows whose connection logged in again since they were asked (their answers were
  // lost with the old login); a request whose window cannot be asked again ends, delivering the bars
  // it has. Data thread, outside the gate.
  static void CheckBarWindows();

  static void APCPreProcess(std::unique_ptr<tagAPCHEAD> pBlock);
  static void ThreadQueueUserAPC(plat::Event* pEndEvent);
  static void OnDataManagerMessage();
  static void OnServerMessage(KvtHandle hConnection);
  static void HandleDataManagerMessage(const tagKVTMESSAGE& message);
  static void HandleServerMessage(KvtHandle hConnection, const tagKVTMESSAGE& message);

  // The lookup engine's start and stop.
  static bool StartLookupEngine();
  void StopLookupEngine();

  CKorvaneConnection* m_pConnection;
  int m_bProxy = 0;
  int m_iVendorId = 0;
  int m_iBarRequestCounter = 0;
  std::shared_ptr<CVendorEventList> m_pEventList;
  std::map<int, tagBARREQUEST> m_mBarRequests;
  std::set<std::string> m_setPendingRequests;
};
