#pragma once
// CKorvaneSymbolLookup: finds ticker symbols from part of a company or fund name. The text is posted
// to the maker's search page, whose host ("host:port") the caller names for each lookup; the rows of
// the page that comes back, then one end row, go to the sink of the lookup (the multicaster of the
// adapter object that started it) as OnVendorNotify(VENDOR_NOTIFY_LOOKUP_RESULT) calls.
//
// Rows are delivered on the thread that ends the request: the engine's worker when the page was read
// or the request failed, the cancelling thread when it was cancelled. A failed request's end row
// carries the reason as its description; a page answered with a status other than 2xx is not read.

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "marketdata/contract/IDataVendorEvent.h"
#include "marketdata/lookup/HttpRequestEngine.h"
#include "platform/threads/CriticalSection.h"

class CKorvaneSymbolLookup final : public IHttpRequestSink {
 public:
  static constexpr char SEARCH_PATH[] = "/zvr/kvt_trading/Default.asp";
  static constexpr char SEARCH_QUERY[] = "source=zvr/kvt_trading";
  static constexpr char SEARCH_HEADERS[] = "Content-Type: application/x-www-form-urlencoded\n";
  static constexpr char AGENT[] = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1)";

  explicit CKorvaneSymbolLookup(tagHTTPENGINEOPTIONS options = {});
  ~CKorvaneSymbolLookup();
  CKorvaneSymbolLookup(const CKorvaneSymbolLookup&) = delete;
  CKorvaneSymbolLookup& operator=(const CKorvaneSymbolLookup&) = delete;

  // Starts the engine's worker and opens its internet handle; true when it runs (also when it ran).
  bool StartEngine();
  // Cancels every lookup, stops the engine and drops the lookups.
  void StopEngine();

  // Starts a lookup of the text on the search page at strHostPort; its id (never 0, never reused), or
  // 0 when nothing was started (empty text, malformed address, engine not running).
  long LookupSymbol(const char16_t* szText, std::shared_ptr<IDataVendorEvent> pSink, std::string_view strHostPort);
  // 1 when the lookup was running: what it received so far and its end row are delivered now, on
  // this thread. 0 when it was not.
  int CancelLookupSymbol(long nLookupId);
  // Cancels every lookup that delivers to the sink.
  void CancelLookupsOf(const IDataVendorEvent* pSink);

  void OnRequestDone(int bCompleted, const char* pBuffer, std::size_t nBytes, std::uint64_t nOwner,
                     const tagREQUESTEND& end) override;

  // The search page's URL at "host:port"; empty when the address is not a host and a port.
  static std::string SearchUrl(std::string_view strHostPort);
  // The form body for the search text.
  static std::string SearchBody(std::u16string_view strText);

 private:
  struct tagLOOKUP {
    std::string strText;
    std::shared_ptr<IDataVendorEvent> pSink;
    std::uint64_t nRequest = 0;
  };

  CHttpRequestEngine m_engine;
  plat::CriticalSection m_cs;
  std::map<long, tagLOOKUP> m_mLookups;
  long m_nLastLookupId = 0;
  bool m_bEngineRunning = false;
};
