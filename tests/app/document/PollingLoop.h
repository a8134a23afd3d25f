#pragma once
// A test's user acting from whichever event loop runs (the program's, a dialog's, a box's), and the
// program's loop run until the test says it is done, with a hang guard.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <functional>

#include "uikit/docview/ModalLoops.h"

// Calls work every few milliseconds from whichever event loop runs, for as long as it lives.
class Poll {
 public:
  explicit Poll(std::function<void()> work) {
    QObject::connect(&m_timer, &QTimer::timeout, std::move(work));
    m_timer.start(10);
  }

 private:
  QTimer m_timer;
};

// Runs the program's loop until a test's poll ends it, or for a minute, failing then with what did
// not happen; answers the loop's exit code.
inline int RunForAMinuteAtMost(const char* notHappened) {
  QTimer watchdog;
  watchdog.setSingleShot(true);
  QObject::connect(&watchdog, &QTimer::timeout, [notHappened] {
    ADD_FAILURE() << notHappened << " within 60 s";
    CancelModalLoops();
    QCoreApplication::exit(99);
  });
  watchdog.start(60000);
  return QApplication::exec();
}
