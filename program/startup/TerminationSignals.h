#pragma once
// Ends the program the orderly way when the system asks it to (SIGTERM, SIGINT, SIGHUP: a log-out, a
// Ctrl-C in the terminal that started it): the signal only marks the request, and the event loop
// then quits (modal dialogs cancelled first, and the quit waiting until their callers have returned),
// so shut-down runs as after closing the main window (documents closed, the data source uninitialised,
// the window layout saved).

#include <QObject>

class QSocketNotifier;

class TerminationSignals : public QObject {
 public:
  // Catches the signals from now on; a second object in the process catches nothing.
  explicit TerminationSignals(QObject* parent = nullptr);
  ~TerminationSignals() override;

  bool Installed() const { return m_pNotifier != nullptr; }
  // True once a signal asked the program to end (also when it came before the event loop ran, as
  // while a dialog of the start-up, such as a new document's, was open).
  bool Requested() const { return m_bRequested; }

 private:
  void OnRequest();

  QSocketNotifier* m_pNotifier = nullptr;
  bool m_bRequested = false;
  bool m_bQuitWaiting = false;
};
