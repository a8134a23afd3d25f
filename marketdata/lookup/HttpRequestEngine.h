#pragma once
// CHttpRequestEngine: a small asynchronous HTTP client on libcurl's multi interface. A request is
// started with a URL, a verb, headers and a body and returns a request number at once; one worker
// thread of the engine makes, runs, reads and removes every transfer (all transfers progress
// together), and the completion sink is called exactly once per request with what was received:
// on the worker when the transfer ended (done or failed), on the cancelling thread when it was
// cancelled.
//
// Only plain http is spoken; no redirect is followed and no "Expect" header is sent. The
// environment's proxy settings stand for the system proxy. A request's host is resolved before its
// proxy is chosen: a host at an address of this machine (whatever its spelling) is always reached
// directly, and every connection to this machine, to the host or to a proxy, is kept only when the
// listener that took it is this user's, before any byte is sent on it. Time-outs and the response
// cap are engine options, so tests can shorten them.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/threads/Thread.h"

// How a request ended.
enum class enumRequestEnd { Done, Failed, Cancelled };

struct tagREQUESTEND {
  enumRequestEnd eEnd = enumRequestEnd::Done;
  // The HTTP status the server answered with; 0 when none arrived.
  long nHttpStatus = 0;
  // Why it failed, readable by a user; empty when done or cancelled.
  std::string strReason;
};

class IHttpRequestSink {
 public:
  // bCompleted is always 1. pBuffer holds the nBytes received (possibly none, or a part after a
  // failure or cancellation) and is valid only during the call; nOwner is what the request was
  // started with. Called from the worker or the cancelling thread, never twice for one request, and
  // never while the engine holds a lock.
  virtual void OnRequestDone(int bCompleted, const char* pBuffer, std::size_t nBytes, std::uint64_t nOwner,
                             const tagREQUESTEND& end) = 0;

 protected:
  ~IHttpRequestSink() = default;
};

// Points where the worker and a cancelling thread race to end one request. A test seam may hold a
// thread at one of them; the program sets none.
enum class enumEngineSeam {
  TransferEnded,    // on the worker: a transfer has ended, and its request is not ended yet
  TransferRemoved,  // on the worker: that transfer is removed
  CancelTaken,      // on the canceller: the request is taken out of the running ones, not yet closed
};

struct tagHTTPENGINEOPTIONS {
  std::chrono::milliseconds connectTimeout{10000};
  std::chrono::milliseconds idleTimeout{30000};  // no byte from the server for this long
  std::chrono::milliseconds totalTimeout{60000};
  std::size_t nMaxResponseBytes = 4u << 20;
  std::chrono::milliseconds pollPeriod{100};
  std::function<void(enumEngineSeam, std::uint64_t nRequest)> seam;
};

// Posted to the worker: send the request with the number given.
inline constexpr unsigned WM_LOOKUP_SEND = 0x0400 + 1;

class CHttpRequestEngine {
 public:
  // How long a stop waits for the worker before giving up on it.
  static constexpr unsigned STOP_WAIT_MS = 5000;
  // The context state bits.
  static constexpr unsigned STATE_COMPLETE = 0x01;
  static constexpr unsigned STATE_READING = 0x02;
  static constexpr unsigned STATE_RUNNING = 0x04;
  static constexpr unsigned STATE_WAITING = 0x08;
  static constexpr unsigned STATE_SIZE_RESERVED = 0x10;
  static constexpr unsigned STATE_FAILED = 0x20;
  static constexpr unsigned STATE_SINK_CALLED = 0x40;

  explicit CHttpRequestEngine(tagHTTPENGINEOPTIONS options = {});
  // Stops the worker (StopEngine(5000)) and closes the internet handle.
  ~CHttpRequestEngine();
  CHttpRequestEngine(const CHttpRequestEngine&) = delete;
  CHttpRequestEngine& operator=(const CHttpRequestEngine&) = delete;

  // Starts the worker (below-normal priority); 1 when it runs. When it already ran, or it could not
  // be started, the engine is stopped and the answer is 0.
  int StartWorker();
  // Opens the internet handle: the agent text sent with every request, and how a proxy is chosen
  // (INTERNET_OPEN_TYPE_*; szProxy for the proxy type, szProxyBypass a list of hosts reached
  // directly). An open handle is closed first. 1 when open.
  int OpenInternet(const char* szAgent, int nAccessType, const char* szProxy, const char* szProxyBypass,
                   unsigned dwFlags);
  // Starts a request; its number (never 0, never reused), or 0 when there is no internet handle or
  // worker, no owner, or the URL is not an absolute http URL. A user name or password given here
  // replaces the URL's own. pBody may be null with nBodyLength 0.
  std::uint64_t StartRequest(const char* szUrl, const char* szUserName, const char* szPassword, IHttpRequestSink* pSink,
                             std::uint64_t nOwner, unsigned dwConnectFlags, const char* szVerb, const char* szReferrer,
                             const char* szHeaders, const void* pBody, std::size_t nBodyLength);
  // Cancels a running request: its sink is called now, on this thread, with the bytes received so
  // far. 1 when the request was running, else 0.
  int CancelRequest(std::uint64_t nRequest);
  // Cancels every running request.
  void CancelAll();
  // Cancels everything, waits until the worker has removed every transfer and closes the internet
  // handle.
  void CloseInternet();
  // Closes the internet handle and ends the worker, waiting up to nMilliseconds for it (after that it
  // is left to end on its own).
  void StopEngine(unsigned nMilliseconds);

  // Transfers made on the worker and not yet removed.
  int OpenHandleCount() const;
  // The worker's thread id; 0 when none runs.
  plat::ThreadId WorkerThreadId() const;

  static constexpr int INTERNET_OPEN_TYPE_PRECONFIG = 0;
  static constexpr int INTERNET_OPEN_TYPE_DIRECT = 1;
  static constexpr int INTERNET_OPEN_TYPE_PROXY = 3;

  struct tagSTATE;

 private:
  // Everything the worker touches lives here, shared with it: a worker that outlives its time-out
  // in StopEngine keeps it alive until it ends.
  std::shared_ptr<tagSTATE> m_pState;
  plat::Thread m_worker;
};
