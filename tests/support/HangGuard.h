#pragma once
// Ends the test program with a failure when what it guards has not returned within a limit: a call
// that blocks for good (the open of a pipe nobody writes, a read without end) must fail the test at
// once rather than hold it until the test runner's own time-out, which would tell nothing.

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

class HangGuard {
 public:
  HangGuard(std::chrono::seconds limit, std::string what)
      : m_what(std::move(what)), m_watcher([this, limit] {
          std::unique_lock lock(m_mutex);
          if (m_done.wait_for(lock, limit, [this] { return m_returned; })) return;
          std::fprintf(stderr, "hang guard: %s did not return within %lld s\n", m_what.c_str(),
                       static_cast<long long>(limit.count()));
          std::fflush(stderr);
          std::_Exit(1);
        }) {}
  ~HangGuard() {
    {
      const std::lock_guard lock(m_mutex);
      m_returned = true;
    }
    m_done.notify_all();
    m_watcher.join();
  }
  HangGuard(const HangGuard&) = delete;
  HangGuard& operator=(const HangGuard&) = delete;

 private:
  std::string m_what;
  std::mutex m_mutex;
  std::condition_variable m_done;
  bool m_returned = false;
  std::thread m_watcher;
};
