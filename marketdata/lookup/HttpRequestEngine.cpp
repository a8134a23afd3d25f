#include "marketdata/lookup/HttpRequestEngine.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "marketdata/lookup/HostResolution.h"
#include "marketdata/lookup/LookupRoute.h"
#include "platform/sockets/LoopbackPeerOwner.h"
#include "platform/threads/Event.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto START_POLL = std::chrono::milliseconds(10);
constexpr auto CLOSE_POLL = std::chrono::milliseconds(20);
// CloseInternet waits this long at most for the worker to remove its transfers.
constexpr auto CLOSE_WAIT_LIMIT = std::chrono::seconds(10);
// How often the worker looks in on a host being resolved.
constexpr auto RESOLVE_POLL = std::chrono::milliseconds(5);

void InitCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string Text(const char* sz) { return sz != nullptr ? std::string(sz) : std::string(); }

struct UrlHandle {
  UrlHandle() : pUrl(curl_url()) {}
  ~UrlHandle() { curl_url_cleanup(pUrl); }
  UrlHandle(const UrlHandle&) = delete;
  UrlHandle& operator=(const UrlHandle&) = delete;
  std::string Get(CURLUPart part) const {
    char* pPart = nullptr;
    if (pUrl == nullptr || curl_url_get(pUrl, part, &pPart, 0) != CURLUE_OK) return {};
    std::string strPart(pPart);
    curl_free(pPart);
    return strPart;
  }
  CURLU* pUrl;
};

}  // namespace

struct CHttpRequestEngine::tagSTATE {
  struct tagCONTEXT {
    std::uint64_t nRequest = 0;
    std::uint64_t nOwner = 0;
    IHttpRequestSink* pSink = nullptr;
    std::string strUrl, strHost, strUser, strPassword, strVerb, strReferrer, strHeaders, strBody;
    long nPort = 0;

    // Guarded by mutex: shared by the worker (reading) and a cancelling thread.
    std::mutex mutex;
    std::string buffer;
    unsigned dwState = 0;
    tagREQUESTEND end;
    bool bHandleMade = false;  // the worker holds a transfer for it: only the worker frees it then
    bool bRemove = false;      // closed by a cancel: the worker removes the transfer and frees it
    Clock::time_point tLastByte;

    tagSTATE* pOwnerState = nullptr;
    // The worker's alone.
    CURL* pEasy = nullptr;
    curl_slist* pHeaderList = nullptr;
    curl_slist* pPinnedList = nullptr;
    char szError[CURL_ERROR_SIZE] = {};
    // The host's addresses while they are being learned, and since when; the transfer is made once
    // they are known.
    std::unique_ptr<CHostResolution> pResolution;
    Clock::time_point tResolveStart;
    // Sockets of this transfer connected here to a listener of this user, which curl is not to connect.
    std::vector<int> ownConnections;
    bool bForeignRefused = false;  // a connection was refused as another user's

    void Reset() {
      nRequest = nOwner = 0;
      pSink = nullptr;
      strUrl.clear(), strHost.clear(), strUser.clear(), strPassword.clear();
      strVerb.clear(), strReferrer.clear(), strHeaders.clear(), strBody.clear();
      nPort = 0;
      std::string().swap(buffer);
      dwState = 0;
      end = {};
      bHandleMade = bRemove = false;
      szError[0] = '\0';
      ownConnections.clear();
      bForeignRefused = false;
    }
  };
  using ContextPtr = std::shared_ptr<tagCONTEXT>;

  explicit tagSTATE(tagHTTPENGINEOPTIONS opts) : options(opts) {}

  const tagHTTPENGINEOPTIONS options;

  // The internet handle: open or not, and what every request gets from it.
  std::mutex handleLock;
  bool bInternetOpen = false;
  std::string strAgent, strProxy, strProxyBypass;
  int nAccessType = INTERNET_OPEN_TYPE_PRECONFIG;

  std::mutex activeLock;
  std::map<std::uint64_t, ContextPtr> active;
  std::mutex freeLock;
  std::vector<ContextPtr> free;

  std::atomic<std::uint64_t> nLastRequest{0};
  std::atomic<int> nOpenHandles{0};
  std::atomic<plat::ThreadId> idWorker{0};

  // The worker's thread messages, and the multi handle they wake it through. The worker frees the
  // multi handle when it ends, under this lock.
  std::mutex queueLock;
  std::deque<std::pair<unsigned, std::uint64_t>> messages;
  CURLM* pMulti = nullptr;
  std::unique_ptr<plat::Event> stopEvent;

  // The worker's own: transfers that have a handle.
  std::vector<ContextPtr> transfers;

  void PostToWorker(unsigned nMessage, std::uint64_t nRequest) {
    std::lock_guard lock(queueLock);
    messages.emplace_back(nMessage, nRequest);
    if (pMulti != nullptr) curl_multi_wakeup(pMulti);
  }
  void WakeWorker() {
    std::lock_guard lock(queueLock);
    if (pMulti != nullptr) curl_multi_wakeup(pMulti);
  }
  bool OnWorker() const {
    const plat::ThreadId id = idWorker.load();
    return id != 0 && id == plat::GetCurrentThreadId();
  }

  ContextPtr TakeContext() {
    {
      std::lock_guard lock(freeLock);
      auto it = std::find_if(free.begin(), free.end(),
                             [](const ContextPtr& p) { return (p->dwState & STATE_COMPLETE) == 0; });
      if (it != free.end()) {
        ContextPtr p = std::move(*it);
        free.erase(it);
        return p;
      }
    }
    auto p = std::make_shared<tagCONTEXT>();
    p->pOwnerState = this;
    return p;
  }
  void FreeContext(const ContextPtr& p) {
    {
      std::lock_guard lock(p->mutex);
      p->Reset();
    }
    std::lock_guard lock(freeLock);
    free.push_back(p);
  }

  void Seam(enumEngineSeam point, std::uint64_t nRequest) const {
    if (options.seam) options.seam(point, nRequest);
  }

  ContextPtr RemoveActive(std::uint64_t nRequest) {
    std::lock_guard lock(activeLock);
    auto it = active.find(nRequest);
    if (it == active.end()) return nullptr;
    ContextPtr p = std::move(it->second);
    active.erase(it);
    return p;
  }

  static void CallSink(IHttpRequestSink* pSink, const std::string& bytes, std::uint64_t nOwner,
                       const tagREQUESTEND& end) {
    if (pSink == nullptr) return;
    try {
      pSink->OnRequestDone(1, bytes.data(), bytes.size(), nOwner, end);
    } catch (...) {
      // A sink that throws has had its one call.
    }
  }

  // Closing a context from any thread (a cancellation that took the request out of the running
  // ones, so it alone ends it): the sink gets a copy of what was received, unless it was called
  // already. A context whose transfer the worker still holds is let go by the worker when it removes
  // the transfer; otherwise here.
  void CloseContext(std::uint64_t nRequest, const ContextPtr& p) {
    Seam(enumEngineSeam::CancelTaken, nRequest);
    std::string copy;
    tagREQUESTEND end;
    bool bCall = false, bWorkerFrees = false;
    std::uint64_t nOwner = 0;
    IHttpRequestSink* pSink = nullptr;
    {
      std::lock_guard lock(p->mutex);
      nOwner = p->nOwner;
      pSink = p->pSink;
      p->dwState &= ~STATE_RUNNING;
      if ((p->dwState & STATE_SINK_CALLED) == 0) {
        p->dwState |= STATE_SINK_CALLED;
        copy = p->buffer;
        end.eEnd = enumRequestEnd::Cancelled;
        end.nHttpStatus = p->end.nHttpStatus;
        bCall = true;
      }
      p->bRemove = true;
      bWorkerFrees = p->bHandleMade;
    }
    if (bWorkerFrees) WakeWorker();
    if (bCall) CallSink(pSink, copy, nOwner, end);
    if (!bWorkerFrees) FreeContext(p);
  }

  // --- the worker ---

  static std::size_t OnHeader(char*, std::size_t nSize, std::size_t nCount, void* pData) {
    auto* p = static_cast<tagCONTEXT*>(pData);
    try {
      std::lock_guard lock(p->mutex);
      p->tLastByte = Clock::now();
      return (p->dwState & STATE_SINK_CALLED) != 0 ? 0 : nSize * nCount;
    } catch (...) {
      return 0;
    }
  }

  // Any local user may listen on a free loopback port, the data manager's too while it does not run:
  // what the user looks up goes only to a listener of this user. An owner that cannot be learned is
  // taken for another user's. (The connection's socket is not to be had from libcurl here, its two
  // addresses are.)
  static int OnConnected(void* pData, char* szPeerIp, char* szLocalIp, int nPeerPort, int nLocalPort) {
    auto* p = static_cast<tagCONTEXT*>(pData);
    try {
      const auto far = Endpoint(szPeerIp, nPeerPort);
      const auto near = Endpoint(szLocalIp, nLocalPort);
      if (far && !lookuproute::IsLocalAddress(*far)) return CURL_PREREQFUNC_OK;
      const auto owner = far && near ? plat::LoopbackPeerOwner(*near, *far) : std::nullopt;
      if (owner && *owner == ::geteuid()) return CURL_PREREQFUNC_OK;
      std::lock_guard lock(p->mutex);
      p->end.strReason = ForeignListenerText(owner, szPeerIp, nPeerPort);
    } catch (...) {
    }
    return CURL_PREREQFUNC_ABORT;
  }

  // Every connection curl makes, to the host or to a proxy, is opened here. One to this machine is
  // connected here too (the worker waits for it, at most the connect time, as a loopback connection
  // is made at once unless its listener's queue is full), and handed to curl only when the listener
  // that took it is this user's: a SOCKS proxy's greeting and login, the first bytes sent, go out
  // before curl asks OnConnected.
  static curl_socket_t OnOpenSocket(void* pData, curlsocktype purpose, curl_sockaddr* pAddress) {
    auto* p = static_cast<tagCONTEXT*>(pData);
    const int fd = ::socket(pAddress->family, pAddress->socktype | SOCK_CLOEXEC, pAddress->protocol);
    if (fd < 0) return CURL_SOCKET_BAD;
    try {
      std::erase(p->ownConnections, fd);
      sockaddr_storage address{};
      std::memcpy(&address, &pAddress->addr, std::min<std::size_t>(pAddress->addrlen, sizeof address));
      const auto endpoint = plat::TcpEndpoint::From(address);
      if (purpose != CURLSOCKTYPE_IPCXN || !endpoint || !lookuproute::IsLocalAddress(*endpoint)) return fd;
      std::string strFailure;
      const auto result = lookuproute::ConnectToOwnListener(fd, &pAddress->addr, pAddress->addrlen,
                                                            p->pOwnerState->options.connectTimeout, strFailure);
      if (result == lookuproute::enumOwnConnection::Connected) p->ownConnections.push_back(fd);
      // The reason a request fails tells of another user's listener on any of the host's addresses,
      // else of the first connection that failed.
      std::lock_guard lock(p->mutex);
      if (result == lookuproute::enumOwnConnection::Connected) {
        p->end.strReason.clear();
        p->bForeignRefused = false;
        return fd;
      }
      if (result == lookuproute::enumOwnConnection::Foreign || (!p->bForeignRefused && p->end.strReason.empty())) {
        p->end.strReason = strFailure;
      }
      p->bForeignRefused = p->bForeignRefused || result == lookuproute::enumOwnConnection::Foreign;
    } catch (...) {
    }
    ::close(fd);
    return CURL_SOCKET_BAD;
  }

  static int OnSocketOptions(void* pData, curl_socket_t fd, curlsocktype) {
    const auto& own = static_cast<tagCONTEXT*>(pData)->ownConnections;
    return std::find(own.begin(), own.end(), fd) != own.end() ? CURL_SOCKOPT_ALREADY_CONNECTED : CURL_SOCKOPT_OK;
  }

  static std::optional<plat::TcpEndpoint> Endpoint(const char* szIp, int nPort) {
    sockaddr_storage address{};
    auto* pV4 = reinterpret_cast<sockaddr_in*>(&address);
    auto* pV6 = reinterpret_cast<sockaddr_in6*>(&address);
    if (szIp == nullptr || nPort <= 0 || nPort > 65535) return std::nullopt;
    if (::inet_pton(AF_INET, szIp, &pV4->sin_addr) == 1) {
      pV4->sin_family = AF_INET;
      pV4->sin_port = htons(static_cast<std::uint16_t>(nPort));
    } else if (::inet_pton(AF_INET6, szIp, &pV6->sin6_addr) == 1) {
      pV6->sin6_family = AF_INET6;
      pV6->sin6_port = htons(static_cast<std::uint16_t>(nPort));
    } else {
      return std::nullopt;
    }
    return plat::TcpEndpoint::From(address);
  }

  static std::string ForeignListenerText(const std::optional<uid_t>& owner, const char* szIp, int nPort) {
    const std::string strIp = Text(szIp);
    return plat::ForeignListenerText(
        owner, (strIp.find(':') != std::string::npos ? "[" + strIp + "]" : strIp) + ":" + std::to_string(nPort));
  }

  static std::size_t OnWrite(char* pBytes, std::size_t nSize, std::size_t nCount, void* pData) {
    auto* p = static_cast<tagCONTEXT*>(pData);
    try {
      return p->pOwnerState->Append(*p, pBytes, nSize * nCount);
    } catch (...) {
      return 0;
    }
  }

  std::size_t Append(tagCONTEXT& context, const char* pBytes, std::size_t nBytes) {
    std::lock_guard lock(context.mutex);
    if ((context.dwState & STATE_SINK_CALLED) != 0) return 0;  // cancelled: stop the transfer
    context.tLastByte = Clock::now();
    if ((context.dwState & STATE_SIZE_RESERVED) == 0) {
      context.dwState |= STATE_SIZE_RESERVED;
      context.dwState &= ~STATE_WAITING;
      curl_off_t nLength = -1;
      if (curl_easy_getinfo(context.pEasy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &nLength) == CURLE_OK && nLength >= 0) {
        if (static_cast<std::uint64_t>(nLength) > options.nMaxResponseBytes) {
          context.end.strReason = TooLarge();
          return 0;
        }
        context.buffer.reserve(static_cast<std::size_t>(nLength) + 2);
      }
    }
    const std::size_t nRoom = options.nMaxResponseBytes - std::min(options.nMaxResponseBytes, context.buffer.size());
    if (nBytes > nRoom) {
      context.buffer.append(pBytes, nRoom);
      context.end.strReason = TooLarge();
      return 0;
    }
    context.buffer.append(pBytes, nBytes);
    return nBytes;
  }

  std::string TooLarge() const {
    return "the answer is larger than " + std::to_string(options.nMaxResponseBytes) + " bytes";
  }

  // The route, decided here once the host's addresses are known: a host on this machine directly,
  // any other through the proxy the handle or the environment names. curl is always told both the
  // proxy ("" for none) and the hosts it passes by, so it never reads the environment's own; and a
  // named host is held to the addresses found, so curl does not resolve it afresh.
  bool ApplyRoute(tagCONTEXT& context, const CHostResolution& resolution) {
    CURL* pEasy = context.pEasy;
    const auto& addresses = resolution.Addresses();
    const bool bLocal = std::any_of(addresses.begin(), addresses.end(), lookuproute::IsLocalAddress);
    std::string strRouteProxy, strRouteBypass;
    {
      std::lock_guard lock(handleLock);
      if (!bLocal && nAccessType == INTERNET_OPEN_TYPE_PROXY) {
        strRouteProxy = strProxy;
        strRouteBypass = strProxyBypass;
      } else if (!bLocal && nAccessType == INTERNET_OPEN_TYPE_PRECONFIG) {
        strRouteProxy = lookuproute::EnvironmentProxy();
        strRouteBypass = lookuproute::EnvironmentProxyBypass();
      }
      curl_easy_setopt(pEasy, CURLOPT_USERAGENT, strAgent.c_str());
    }
    bool bOk = curl_easy_setopt(pEasy, CURLOPT_PROXY, strRouteProxy.c_str()) == CURLE_OK &&
               curl_easy_setopt(pEasy, CURLOPT_NOPROXY, strRouteBypass.c_str()) == CURLE_OK;
    if (bOk && !resolution.IsAddress() && !addresses.empty()) {
      for (const std::string& strPinned : lookuproute::PinnedAddresses(context.strHost, context.nPort, addresses)) {
        curl_slist* pList = curl_slist_append(context.pPinnedList, strPinned.c_str());
        bOk = bOk && pList != nullptr;
        if (pList != nullptr) context.pPinnedList = pList;
      }
      bOk = bOk && curl_easy_setopt(pEasy, CURLOPT_RESOLVE, context.pPinnedList) == CURLE_OK;
    }
    return bOk;
  }

  bool Configure(tagCONTEXT& context, const CHostResolution& resolution) {
    CURL* pEasy = context.pEasy;
    bool bOk = curl_easy_setopt(pEasy, CURLOPT_URL, context.strUrl.c_str()) == CURLE_OK;
    bOk = bOk && curl_easy_setopt(pEasy, CURLOPT_PROTOCOLS_STR, "http") == CURLE_OK;
    bOk = bOk && curl_easy_setopt(pEasy, CURLOPT_REDIR_PROTOCOLS_STR, "http") == CURLE_OK;
    bOk = bOk && curl_easy_setopt(pEasy, CURLOPT_PREREQFUNCTION, &OnConnected) == CURLE_OK;
    bOk = bOk && curl_easy_setopt(pEasy, CURLOPT_PREREQDATA, &context) == CURLE_OK;
    bOk = bOk && curl_easy_setopt(pEasy, CURLOPT_OPENSOCKETFUNCTION, &OnOpenSocket) == CURLE_OK;
    bOk = bOk && curl_easy_setopt(pEasy, CURLOPT_OPENSOCKETDATA, &context) == CURLE_OK;
    bOk = bOk && curl_easy_setopt(pEasy, CURLOPT_SOCKOPTFUNCTION, &OnSocketOptions) == CURLE_OK;
    bOk = bOk && curl_easy_setopt(pEasy, CURLOPT_SOCKOPTDATA, &context) == CURLE_OK;
    bOk = bOk && ApplyRoute(context, resolution);
    if (!bOk) return false;
    curl_easy_setopt(pEasy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(pEasy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(pEasy, CURLOPT_PRIVATE, &context);
    curl_easy_setopt(pEasy, CURLOPT_ERRORBUFFER, context.szError);
    curl_easy_setopt(pEasy, CURLOPT_WRITEFUNCTION, &OnWrite);
    curl_easy_setopt(pEasy, CURLOPT_WRITEDATA, &context);
    curl_easy_setopt(pEasy, CURLOPT_HEADERFUNCTION, &OnHeader);
    curl_easy_setopt(pEasy, CURLOPT_HEADERDATA, &context);
    curl_easy_setopt(pEasy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connectTimeout.count()));
    curl_easy_setopt(pEasy, CURLOPT_TIMEOUT_MS, static_cast<long>(options.totalTimeout.count()));
    curl_easy_setopt(pEasy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.nMaxResponseBytes));
    if (!context.strUser.empty()) curl_easy_setopt(pEasy, CURLOPT_USERNAME, context.strUser.c_str());
    if (!context.strPassword.empty()) curl_easy_setopt(pEasy, CURLOPT_PASSWORD, context.strPassword.c_str());
    if (!context.strReferrer.empty()) curl_easy_setopt(pEasy, CURLOPT_REFERER, context.strReferrer.c_str());

    if (context.strVerb == "GET" && context.strBody.empty()) {
      curl_easy_setopt(pEasy, CURLOPT_HTTPGET, 1L);
    } else {
      curl_easy_setopt(pEasy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(context.strBody.size()));
      curl_easy_setopt(pEasy, CURLOPT_POSTFIELDS, context.strBody.c_str());
      if (context.strVerb != "POST") curl_easy_setopt(pEasy, CURLOPT_CUSTOMREQUEST, context.strVerb.c_str());
    }

    // The caller's header lines, and an empty "Expect" so a body is sent without waiting for a go-ahead.
    std::size_t nAt = 0;
    while (nAt < context.strHeaders.size()) {
      std::size_t nEnd = context.strHeaders.find('\n', nAt);
      if (nEnd == std::string::npos) nEnd = context.strHeaders.size();
      std::string strLine = context.strHeaders.substr(nAt, nEnd - nAt);
      if (!strLine.empty() && strLine.back() == '\r') strLine.pop_back();
      if (!strLine.empty() && !AppendHeader(context, strLine)) return false;
      nAt = nEnd + 1;
    }
    if (!AppendHeader(context, "Expect:")) return false;
    curl_easy_setopt(pEasy, CURLOPT_HTTPHEADER, context.pHeaderList);
    return true;
  }

  static bool AppendHeader(tagCONTEXT& context, const std::string& strLine) {
    curl_slist* pList = curl_slist_append(context.pHeaderList, strLine.c_str());
    if (pList == nullptr) return false;
    context.pHeaderList = pList;
    return true;
  }

  // WM_LOOKUP_SEND: makes the request's transfer and starts learning its host's addresses; the
  // transfer runs once they are known (AdvanceResolutions).
  void Send(std::uint64_t nRequest) {
    ContextPtr p;
    {
      std::lock_guard lock(activeLock);
      auto it = active.find(nRequest);
      if (it == active.end()) return;  // cancelled before it was sent: the canceller freed it
      p = it->second;
      std::lock_guard contextLock(p->mutex);
      p->bHandleMade = true;
      p->tLastByte = Clock::now();
    }
    p->pEasy = curl_easy_init();
    if (p->pEasy == nullptr) {
      Finish(p, CURLE_OUT_OF_MEMORY, "no memory for the request");
      return;
    }
    nOpenHandles.fetch_add(1);
    transfers.push_back(p);
    p->pResolution = std::make_unique<CHostResolution>(p->strHost);
    p->tResolveStart = Clock::now();
  }

  // Transfers whose host's addresses are now known are set up and run; a host not resolved within
  // the connect time fails.
  void AdvanceResolutions() {
    for (const ContextPtr& p : std::vector<ContextPtr>(transfers)) {
      if (!p->pResolution) continue;
      if (!p->pResolution->Done()) {
        if (Clock::now() - p->tResolveStart >= options.connectTimeout) {
          Finish(p, CURLE_COULDNT_RESOLVE_HOST, "the address of " + p->strHost + " could not be learned in time");
        }
        continue;
      }
      const std::unique_ptr<CHostResolution> pResolution = std::move(p->pResolution);
      if (!Configure(*p, *pResolution) || curl_multi_add_handle(pMulti, p->pEasy) != CURLM_OK) {
        Finish(p, CURLE_FAILED_INIT, "the request could not be set up");
      }
    }
  }

  bool Resolving() const {
    return std::any_of(transfers.begin(), transfers.end(), [](const ContextPtr& p) { return p->pResolution != nullptr; });
  }

  // Ends a transfer on the worker. Whoever takes the request out of the running ones ends it: when
  // the worker does, the sink gets the buffer and the context is free again; when a cancel took it
  // first, the cancel ends it, and the worker only removes the transfer (see RemoveTransfer).
  void Finish(const ContextPtr& p, CURLcode nResult, const std::string& strFailure = {}) {
    const std::uint64_t nRequest = p->nRequest;
    Seam(enumEngineSeam::TransferEnded, nRequest);
    const bool bEndedHere = RemoveActive(nRequest) != nullptr;
    if (bEndedHere) EndOnWorker(p, nResult, strFailure);
    RemoveTransfer(p, bEndedHere);
    Seam(enumEngineSeam::TransferRemoved, nRequest);
  }

  void EndOnWorker(const ContextPtr& p, CURLcode nResult, const std::string& strFailure) {
    long nStatus = 0;
    if (p->pEasy != nullptr) curl_easy_getinfo(p->pEasy, CURLINFO_RESPONSE_CODE, &nStatus);
    std::string bytes;
    tagREQUESTEND end;
    bool bCall = false;
    {
      std::lock_guard lock(p->mutex);
      p->dwState &= ~(STATE_RUNNING | STATE_WAITING | STATE_READING);
      if ((p->dwState & STATE_SINK_CALLED) == 0) {
        p->dwState |= STATE_SINK_CALLED | STATE_COMPLETE;
        end.nHttpStatus = nStatus;
        if (nResult == CURLE_OK && nStatus >= 200 && nStatus < 300) {
          end.eEnd = enumRequestEnd::Done;
        } else {
          end.eEnd = enumRequestEnd::Failed;
          p->dwState |= STATE_FAILED;
          end.strReason = FailureReason(*p, nResult, nStatus, strFailure);
        }
        bytes.swap(p->buffer);
        bCall = true;
      }
    }
    if (bCall) CallSink(p->pSink, bytes, p->nOwner, end);
  }

  std::string FailureReason(const tagCONTEXT& context, CURLcode nResult, long nStatus,
                            const std::string& strFailure) const {
    if (!strFailure.empty()) return strFailure;
    if (!context.end.strReason.empty()) return context.end.strReason;
    if (nResult == CURLE_FILESIZE_EXCEEDED) return TooLarge();
    if (nResult == CURLE_OK) return "the server answered with status " + std::to_string(nStatus);
    if (context.szError[0] != '\0') return context.szError;
    return curl_easy_strerror(nResult);
  }

  // Removes the worker's transfer of a context. The context is let go exactly once: here when the
  // worker ended the request or a cancel has already closed it; otherwise a cancel has taken the
  // request and not closed it yet, and lets it go itself once it has (CloseContext).
  void RemoveTransfer(const ContextPtr& p, bool bEndedHere) {
    auto it = std::find(transfers.begin(), transfers.end(), p);
    if (it != transfers.end()) transfers.erase(it);
    if (p->pEasy != nullptr) {
      curl_multi_remove_handle(pMulti, p->pEasy);
      curl_easy_cleanup(p->pEasy);
      p->pEasy = nullptr;
      nOpenHandles.fetch_sub(1);
    }
    curl_slist_free_all(p->pHeaderList);
    p->pHeaderList = nullptr;
    curl_slist_free_all(p->pPinnedList);
    p->pPinnedList = nullptr;
    p->pResolution.reset();
    bool bFree = false;
    {
      std::lock_guard lock(p->mutex);
      p->bHandleMade = false;
      bFree = bEndedHere || p->bRemove;
    }
    if (bFree) FreeContext(p);
  }

  void HandleMessages() {
    for (;;) {
      std::pair<unsigned, std::uint64_t> message;
      {
        std::lock_guard lock(queueLock);
        if (messages.empty()) return;
        message = messages.front();
        messages.pop_front();
      }
      if (message.first == WM_LOOKUP_SEND) Send(message.second);
    }
  }

  void ReadFinished() {
    int nLeft = 0;
    while (CURLMsg* pMessage = curl_multi_info_read(pMulti, &nLeft)) {
      if (pMessage->msg != CURLMSG_DONE) continue;
      tagCONTEXT* pContext = nullptr;
      curl_easy_getinfo(pMessage->easy_handle, CURLINFO_PRIVATE, &pContext);
      const CURLcode nResult = pMessage->data.result;
      auto it = std::find_if(transfers.begin(), transfers.end(),
                             [pContext](const ContextPtr& p) { return p.get() == pContext; });
      if (it != transfers.end()) Finish(ContextPtr(*it), nResult);
    }
  }

  // Cancelled transfers go, and so do those without a byte from the server for too long.
  void SweepTransfers() {
    const auto tNow = Clock::now();
    for (const ContextPtr& p : std::vector<ContextPtr>(transfers)) {
      bool bRemove = false, bIdle = false;
      {
        std::lock_guard lock(p->mutex);
        bRemove = p->bRemove;
        bIdle = tNow - p->tLastByte >= options.idleTimeout;
      }
      if (bRemove) {
        RemoveTransfer(p, false);
      } else if (bIdle) {
        const auto nSeconds = std::chrono::duration_cast<std::chrono::milliseconds>(options.idleTimeout).count() / 1000.0;
        char szText[96];
        std::snprintf(szText, sizeof szText, "no answer from the server for %g s", nSeconds);
        Finish(p, CURLE_OPERATION_TIMEDOUT, szText);
      }
    }
  }

  void Run() {
    idWorker.store(plat::GetCurrentThreadId());
    const int nPollMs = static_cast<int>(options.pollPeriod.count());
    while (!stopEvent->Wait(0)) {
      bool bResolving = false;
      try {
        HandleMessages();
        AdvanceResolutions();
        bResolving = Resolving();
        SweepTransfers();
        int nRunning = 0;
        curl_multi_perform(pMulti, &nRunning);
        ReadFinished();
        SweepTransfers();
      } catch (...) {
        // Nothing is thrown on purpose here; a failure to allocate is tried again on the next pass.
      }
      curl_multi_poll(pMulti, nullptr, 0, bResolving ? std::min(nPollMs, static_cast<int>(RESOLVE_POLL.count())) : nPollMs,
                      nullptr);
    }
    for (const ContextPtr& p : std::vector<ContextPtr>(transfers)) Finish(p, CURLE_ABORTED_BY_CALLBACK, "the engine stopped");
    std::lock_guard lock(queueLock);
    messages.clear();
    curl_multi_cleanup(pMulti);
    pMulti = nullptr;
  }
};

// --- the engine ---

CHttpRequestEngine::CHttpRequestEngine(tagHTTPENGINEOPTIONS options) : m_pState(std::make_shared<tagSTATE>(options)) {
  InitCurlOnce();
}

CHttpRequestEngine::~CHttpRequestEngine() {
  StopEngine(STOP_WAIT_MS);
  CloseInternet();
}

int CHttpRequestEngine::StartWorker() {
  tagSTATE& state = *m_pState;
  if (state.stopEvent) {
    StopEngine(STOP_WAIT_MS);
    return 0;
  }
  state.stopEvent = std::make_unique<plat::Event>(true, false);
  {
    std::lock_guard lock(state.queueLock);
    state.pMulti = curl_multi_init();
  }
  std::shared_ptr<tagSTATE> pState = m_pState;
  if (state.pMulti == nullptr || !m_worker.Start([pState] { pState->Run(); })) {
    StopEngine(STOP_WAIT_MS);
    return 0;
  }
  m_worker.SetPriority(plat::THREAD_PRIORITY_BELOW_NORMAL);
  while (state.idWorker.load() == 0 && !m_worker.HasEnded()) std::this_thread::sleep_for(START_POLL);
  return 1;
}

int CHttpRequestEngine::OpenInternet(const char* szAgent, int nAccessType, const char* szProxy,
                                     const char* szProxyBypass, unsigned) {
  CloseInternet();
  tagSTATE& state = *m_pState;
  std::lock_guard lock(state.handleLock);
  state.strAgent = Text(szAgent);
  state.nAccessType = nAccessType;
  state.strProxy = Text(szProxy);
  state.strProxyBypass = Text(szProxyBypass);
  state.bInternetOpen = true;
  return 1;
}

std::uint64_t CHttpRequestEngine::StartRequest(const char* szUrl, const char* szUserName, const char* szPassword,
                                               IHttpRequestSink* pSink, std::uint64_t nOwner, unsigned,
                                               const char* szVerb, const char* szReferrer, const char* szHeaders,
                                               const void* pBody, std::size_t nBodyLength) {
  tagSTATE& state = *m_pState;
  {
    std::lock_guard lock(state.handleLock);
    if (!state.bInternetOpen) return 0;
  }
  if (nOwner == 0 || szUrl == nullptr || state.idWorker.load() == 0) return 0;

  // Only an absolute http URL with a host is requested.
  UrlHandle url;
  if (url.pUrl == nullptr || curl_url_set(url.pUrl, CURLUPART_URL, szUrl, 0) != CURLUE_OK) return 0;
  if (url.Get(CURLUPART_SCHEME) != "http") return 0;
  const std::string strHost = url.Get(CURLUPART_HOST);
  if (strHost.empty()) return 0;
  char* pPort = nullptr;
  if (curl_url_get(url.pUrl, CURLUPART_PORT, &pPort, CURLU_DEFAULT_PORT) != CURLUE_OK) return 0;
  const long nPort = std::strtol(pPort, nullptr, 10);
  curl_free(pPort);
  if (szUserName != nullptr && *szUserName != '\0') curl_url_set(url.pUrl, CURLUPART_USER, szUserName, CURLU_URLENCODE);
  if (szPassword != nullptr && *szPassword != '\0') curl_url_set(url.pUrl, CURLUPART_PASSWORD, szPassword, CURLU_URLENCODE);

  tagSTATE::ContextPtr p = state.TakeContext();
  const std::uint64_t nRequest = state.nLastRequest.fetch_add(1) + 1;
  {
    std::lock_guard lock(p->mutex);
    p->nRequest = nRequest;
    p->nOwner = nOwner;
    p->pSink = pSink;
    p->dwState = STATE_RUNNING | STATE_WAITING;
    p->buffer.clear();
    p->strUrl = url.Get(CURLUPART_URL);
    p->strHost = strHost;
    p->nPort = nPort;
    p->strVerb = szVerb != nullptr && *szVerb != '\0' ? szVerb : "GET";
    p->strReferrer = Text(szReferrer);
    p->strHeaders = Text(szHeaders);
    p->strBody.assign(static_cast<const char*>(pBody), pBody != nullptr ? nBodyLength : 0);
  }
  {
    std::lock_guard lock(state.activeLock);
    state.active.emplace(nRequest, p);
  }
  state.PostToWorker(WM_LOOKUP_SEND, nRequest);
  return nRequest;
}

int CHttpRequestEngine::CancelRequest(std::uint64_t nRequest) {
  tagSTATE::ContextPtr p = m_pState->RemoveActive(nRequest);
  if (!p) return 0;
  m_pState->CloseContext(nRequest, p);
  return 1;
}

void CHttpRequestEngine::CancelAll() {
  tagSTATE& state = *m_pState;
  std::map<std::uint64_t, tagSTATE::ContextPtr> copy;
  {
    std::lock_guard lock(state.activeLock);
    copy.swap(state.active);
  }
  for (const auto& [nRequest, p] : copy) state.CloseContext(nRequest, p);
}

void CHttpRequestEngine::CloseInternet() {
  tagSTATE& state = *m_pState;
  CancelAll();
  // The worker removes the cancelled transfers; on the worker itself they go on its next pass.
  const auto tGiveUp = Clock::now() + CLOSE_WAIT_LIMIT;
  while (state.nOpenHandles.load() > 0 && !state.OnWorker() && state.idWorker.load() != 0 && Clock::now() < tGiveUp) {
    std::this_thread::sleep_for(CLOSE_POLL);
  }
  {
    std::lock_guard lock(state.handleLock);
    state.bInternetOpen = false;
  }
  std::lock_guard lock(state.freeLock);
  state.free.clear();
}

void CHttpRequestEngine::StopEngine(unsigned nMilliseconds) {
  tagSTATE& state = *m_pState;
  if (!state.stopEvent) return;
  CloseInternet();
  state.stopEvent->Set();
  state.WakeWorker();
  // From a sink on the worker itself, the worker ends once that sink has returned.
  if (state.OnWorker()) return;
  if (m_worker.Started() && !m_worker.Join(nMilliseconds)) {
    // Left to end on its own: it keeps the shared state, and frees the multi handle when it ends.
    m_pState = std::make_shared<tagSTATE>(state.options);
    return;
  }
  std::lock_guard lock(state.queueLock);
  if (state.pMulti != nullptr) {
    curl_multi_cleanup(state.pMulti);
    state.pMulti = nullptr;
  }
  state.stopEvent.reset();
  state.idWorker.store(0);
}

int CHttpRequestEngine::OpenHandleCount() const { return m_pState->nOpenHandles.load(); }

plat::ThreadId CHttpRequestEngine::WorkerThreadId() const { return m_pState->idWorker.load(); }
