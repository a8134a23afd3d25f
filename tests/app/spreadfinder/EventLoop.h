#pragma once
// Runs the Qt event loop until a condition holds or a time limit passes (results reach a view as
// queued calls). The default limit is a hang guard: a machine with other work on its cores may take
// many times as long as a quiet one, and only a failing wait uses it up.

#include <QCoreApplication>
#include <chrono>
#include <functional>
#include <thread>

inline bool RunUntil(const std::function<bool()>& done,
                     std::chrono::milliseconds limit = std::chrono::seconds(30)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}
