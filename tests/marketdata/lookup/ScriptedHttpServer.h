#pragma once
// A small HTTP server on loopback for tests: each connection it accepts plays the next script of
// its list (the last one repeats; the list is never empty). A script reads one request (head and announced body), then sends
// its steps in order, pausing where a step says, and closes. Every request read is kept. The
// server stops when it is destroyed: pauses end early and every connection is closed.

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace lookuptest {

struct ScriptStep {
  std::string bytes;  // sent first
  int nPauseMs = 0;   // then this pause
};

using Script = std::vector<ScriptStep>;

struct ReceivedRequest {
  std::string head;  // request line and header lines
  std::string body;
  bool HasHeader(const std::string& strLine) const;  // a whole header line, name ignoring case
};

// A listening TCP socket on a free loopback port of 127.0.0.1, with that port in nPort (0 when none
// could be had).
int ListenOnLoopback(int& nPort);
// The same on a free port of the numeric address given (an IPv6 one without brackets).
int ListenOn(const std::string& strAddress, int& nPort);

// A complete response: status line, Content-Length unless bWithLength is false, Connection: close.
std::string HttpResponse(int nStatus, const std::string& strBody, bool bWithLength = true);

class ScriptedHttpServer {
 public:
  explicit ScriptedHttpServer(std::vector<Script> scripts);
  // Listening on another address of this machine than 127.0.0.1.
  ScriptedHttpServer(std::vector<Script> scripts, std::string strAddress);
  ~ScriptedHttpServer();
  ScriptedHttpServer(const ScriptedHttpServer&) = delete;
  ScriptedHttpServer& operator=(const ScriptedHttpServer&) = delete;

  int Port() const { return m_nPort; }
  std::string Url(const std::string& strPath = "/page") const;
  std::vector<ReceivedRequest> Requests() const;
  // Waits (up to 10 s) until nSteps steps of all connections together have been sent.
  bool WaitSent(int nSteps) const;

 private:
  void Accept();
  void Serve(int fd, const Script& script);
  bool Pause(int nMs);

  std::vector<Script> m_scripts;
  std::string m_strAddress = "127.0.0.1";
  int m_nPort = 0;  // before the listener, which sets it
  int m_listener = -1;
  std::atomic<bool> m_bStop{false};
  mutable std::mutex m_mutex;
  mutable std::condition_variable m_cv;
  std::vector<ReceivedRequest> m_requests;
  std::vector<int> m_connections;
  int m_nStepsSent = 0;
  std::vector<std::thread> m_threads;
  std::thread m_acceptor;
};

}  // namespace lookuptest
