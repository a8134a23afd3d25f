/*
 * Runs symbol lookups as HTTP POST requests on one request engine, keeping each running lookup in
 * a map keyed by lookup id and guarded by one critical section. StartEngine must succeed before
 * LookupSymbol starts anything. LookupSymbol builds the URL and form body, registers the lookup
 * and starts the request, passing the lookup id as the request's owner value. Rows are delivered
 * only in OnRequestDone, which first erases the lookup under the lock, so whichever thread ends a
 * request first delivers and any later call returns without delivering.
 */
#include "marketdata/lookup/KorvaneSymbolLookup.h"

#include <curl/curl.h>

#include <vector>

#include "marketdata/lookup/LookupPageParser.h"
#include "platform/text/Strings.h"

namespace {

// Characters that would make a host more than a host in a URL.
bool IsHostText(std::string_view strHost) {
  // An empty host is rejected here, before curl is asked to build anything.
  if (strHost.empty()) return false;
  for (const char c : strHost) {
    // Any byte at or below space, and any of "/\@?#%", rejects the host, since these would start a
    // path, user info, query, fragment or escape; "a@b" is rejected.
    if (static_cast<unsigned char>(c) <= 32 || std::string_view("/\\@?#%").find(c) != std::string_view::npos) return false;
  }
  return true;
}

bool ParsePort(std::string_view strPort, long& nPort) {
  // Capping at five digits also keeps nPort from overflowing while it accumulates: the largest
  // value built is 99999.
  if (strPort.empty() || strPort.size() > 5) return false;
  nPort = 0;
  for (const char c : strPort) {
    if (c < '0' || c > '9') return false;
    nPort = nPort * 10 + (c - '0');
  }
  // "0" and "70000" both fail here even though they are all digits.
  return nPort >= 1 && nPort <= 65535;
}

}  // namespace

CKorvaneSymbolLookup::CKorvaneSymbolLookup(tagHTTPENGINEOPTIONS options) : m_engine(options) {}

CKorvaneSymbolLookup::~CKorvaneSymbolLookup() { StopEngine(); }

bool CKorvaneSymbolLookup::StartEngine() {
  CCriticalSectionLock lock(m_cs);
  if (m_bEngineRunning) return true;
  // A result of 0 means the worker did not start.
  if (m_engine.StartWorker() == 0) return false;
  if (m_engine.OpenInternet(AGENT, CHttpRequestEngine::INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0) == 0) {
    // The worker is running but the handle failed, so it is stopped again and m_bEngineRunning
    // stays false; a later StartEngine then starts from scratch.
    m_engine.StopEngine(CHttpRequestEngine::STOP_WAIT_MS);
    return false;
  }
  m_bEngineRunning = true;
  return true;
}

void CKorvaneSymbolLookup::StopEngine() {
  // Cancelling delivers each lookup's end row; the engine is stopped outside the lock.
  std::vector<long> vIds;
  {
    CCriticalSectionLock lock(m_cs);
    // Ids are copied under the lock and cancelled after it is released, because CancelLookupSymbol
    // takes the lock itself and a cancel can erase entries from the map.
    for (const auto& [nId, lookup] : m_mLookups) vIds.push_back(nId);
    // Cleared before cancelling so that LookupSymbol refuses new lookups while the old ones are
    // being ended.
    m_bEngineRunning = false;
  }
  for (long nId : vIds) CancelLookupSymbol(nId);
  m_engine.StopEngine(CHttpRequestEngine::STOP_WAIT_MS);
  CCriticalSectionLock lock(m_cs);
  // Drops any lookup still present once the engine is stopped.
  m_mLookups.clear();
}

std::string CKorvaneSymbolLookup::SearchUrl(std::string_view strHostPort) {
  // The last colon splits off the port: "quotes.example:8080" gives host "quotes.example" and port
  // 8080.
  const std::size_t nColon = strHostPort.rfind(':');
  long nPort = 0;
  if (nColon == std::string_view::npos || !ParsePort(strHostPort.substr(nColon + 1), nPort)) return {};
  const std::string strHost(strHostPort.substr(0, nColon));
  if (!IsHostText(strHost)) return {};
  CURLU* pUrl = curl_url();
  if (pUrl == nullptr) return {};
  // The port is written back from the parsed number, so "host:0080" becomes port "80".
  const std::string strPort = std::to_string(nPort);
  std::string strUrl;
  char* pText = nullptr;
  // The && chain stops at the first curl failure, leaving strUrl empty, which callers treat as a
  // malformed address.
  if (curl_url_set(pUrl, CURLUPART_SCHEME, "http", 0) == CURLUE_OK &&
      curl_url_set(pUrl, CURLUPART_HOST, strHost.c_str(), 0) == CURLUE_OK &&
      curl_url_set(pUrl, CURLUPART_PORT, strPort.c_str(), 0) == CURLUE_OK &&
      curl_url_set(pUrl, CURLUPART_PATH, SEARCH_PATH, 0) == CURLUE_OK &&
      curl_url_set(pUrl, CURLUPART_QUERY, SEARCH_QUERY, 0) == CURLUE_OK &&
      curl_url_get(pUrl, CURLUPART_URL, &pText, 0) == CURLUE_OK) {
    strUrl = pText;
  }
  curl_free(pText);
  curl_url_cleanup(pUrl);
  return strUrl;
}

std::string CKorvaneSymbolLookup::SearchBody(std::u16string_view strText) {
  // Text "A&B" gives "CompName=A%26B&REQUESTTYPE=POST".
  return "CompName=" + korvane::FormEncode(plat::Utf16ToUtf8(strText)) + "&REQUESTTYPE=POST";
}

long CKorvaneSymbolLookup::LookupSymbol(const char16_t* szText, std::shared_ptr<IDataVendorEvent> pSink,
                                        std::string_view strHostPort) {
  if (szText == nullptr || *szText == u'\0' || !pSink) return 0;
  const std::string strUrl = SearchUrl(strHostPort);
  if (strUrl.empty()) return 0;
  const std::u16string_view strText(szText);
  const std::string strBody = SearchBody(strText);
  // Held while the request starts: a request that ends at once finds its lookup complete.
  CCriticalSectionLock lock(m_cs);
  // Checked under the same lock that StopEngine clears the flag under, so no lookup is added after
  // StopEngine has copied the ids.
  if (!m_bEngineRunning) return 0;
  // Pre-increment makes the first id 1, so 0 can mean that nothing was started.
  const long nId = ++m_nLastLookupId;
  // The entry exists before StartRequest, so an OnRequestDone on the worker (which waits for m_cs)
  // always finds it.
  tagLOOKUP& lookup = m_mLookups[nId];
  lookup.strText = plat::Utf16ToUtf8(strText);
  lookup.pSink = std::move(pSink);
  lookup.nRequest = m_engine.StartRequest(strUrl.c_str(), nullptr, nullptr, this, static_cast<std::uint64_t>(nId), 0,
                                          "POST", strUrl.c_str(), SEARCH_HEADERS, strBody.data(), strBody.size());
  // The engine started nothing, so the entry is removed and no end row will ever be sent for it.
  if (lookup.nRequest == 0) {
    m_mLookups.erase(nId);
    return 0;
  }
  return nId;
}

int CKorvaneSymbolLookup::CancelLookupSymbol(long nLookupId) {
  std::uint64_t nRequest = 0;
  {
    CCriticalSectionLock lock(m_cs);
    auto it = m_mLookups.find(nLookupId);
    // An unknown or already ended id returns 0 without touching the engine.
    if (it == m_mLookups.end()) return 0;
    // The request number is copied so that the lock can be released before cancelling, since a
    // cancel can lead to OnRequestDone, which takes m_cs.
    nRequest = it->second.nRequest;
  }
  // Delivers here unless the worker is ending the request at this moment; then it delivers.
  m_engine.CancelRequest(nRequest);
  return 1;
}

void CKorvaneSymbolLookup::CancelLookupsOf(const IDataVendorEvent* pSink) {
  std::vector<long> vIds;
  {
    CCriticalSectionLock lock(m_cs);
    for (const auto& [nId, lookup] : m_mLookups) {
      // The sink is compared by address only; it is never dereferenced here.
      if (lookup.pSink.get() == pSink) vIds.push_back(nId);
    }
  }
  for (long nId : vIds) CancelLookupSymbol(nId);
}

void CKorvaneSymbolLookup::OnRequestDone(int, const char* pBuffer, std::size_t nBytes, std::uint64_t nOwner,
                                         const tagREQUESTEND& end) {
  // nOwner is the lookup id that LookupSymbol passed to StartRequest.
  const long nId = static_cast<long>(nOwner);
  std::shared_ptr<IDataVendorEvent> pSink;
  {
    CCriticalSectionLock lock(m_cs);
    auto it = m_mLookups.find(nId);
    if (it == m_mLookups.end()) return;  // already ended: nothing more is delivered
    // The sink is taken and the entry erased under the lock; parsing and delivery then run outside
    // it.
    pSink = std::move(it->second.pSink);
    m_mLookups.erase(it);
  }
  std::vector<korvane::tagLOOKUPROW> rows;
  // Status 0 counts as a page to read, as does any 2xx; a 404 yields no rows but still an end row.
  const bool bPageAnswer = end.nHttpStatus == 0 || (end.nHttpStatus >= 200 && end.nHttpStatus < 300);
  try {
    if (bPageAnswer && pBuffer != nullptr) rows = korvane::ParseLookupPage(std::string_view(pBuffer, nBytes));
  } catch (const std::bad_alloc&) {
    rows.clear();  // the end row still comes
  }
  const std::u16string strReason = plat::Utf8ToUtf16(end.strReason);
  // Only a Failed end puts the reason in the end row; a completed or cancelled lookup's end row
  // has a null description.
  const bool bFailed = end.eEnd == enumRequestEnd::Failed;
  korvane::DeliverLookupRows(*pSink, nId, rows, bFailed ? &strReason : nullptr);
}
