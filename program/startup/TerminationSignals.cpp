// The system's requests to end turned into an orderly shut-down on the event loop.

#include "program/startup/TerminationSignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <atomic>
#include <cerrno>
#include <csignal>

#include "uikit/docview/ModalLoops.h"

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The pipe the handler writes to; a handler may only make async-signal-safe calls.
int g_pipe[2] = {-1, -1};
std::atomic<bool> g_installed{false};

void OnSignal(int) {
  const int savedErrno = errno;
  const char mark = 1;
  [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &mark, 1);
  errno = savedErrno;
}

}  // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {
  if (g_installed.exchange(true)) return;
  if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    g_installed = false;
    return;
  }
  m_pNotifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
  connect(m_pNotifier, &QSocketNotifier::activated, this, [this] { OnRequest(); });
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal : kSignals) ::sigaction(signal, &action, nullptr);
}

TerminationSignals::~TerminationSignals() {
  if (!m_pNotifier) return;
  for (int signal : kSignals) std::signal(signal, SIG_DFL);
  delete m_pNotifier;
  ::close(g_pipe[0]);
  ::close(g_pipe[1]);
  g_pipe[0] = g_pipe[1] = -1;
  g_installed = false;
}

void TerminationSignals::OnRequest() {
  char marks[16];
  while (::read(g_pipe[0], marks, sizeof marks) > 0) {
  }
  m_bRequested = true;
  // A modal dialog runs a loop of its own: it is cancelled, innermost first, so its caller goes on.
  CancelModalLoops();
  if (m_bQuitWaiting) return;
  // Quitting closes the windows and their documents at once; the callers of the dialogs just
  // cancelled go on with theirs once their loops return, so the quit waits for them (a dialog a
  // caller opens on the way out is cancelled too).
  m_bQuitWaiting = true;
  WhenNoModalLoop(
      this,
      [this] {
        m_bQuitWaiting = false;
        QCoreApplication::quit();
      },
      CancelModalLoops);
}
