// Telling whether a caller waits in a nested loop, cancelling those loops, and waiting them out.

#include "uikit/docview/ModalLoops.h"

#include <QApplication>
#include <QDialog>
#include <QThread>
#include <QTimer>
#include <QVariant>

namespace {

// How often a waiting piece of work looks whether the nested loops have returned.
constexpr int kWaitMilliseconds = 10;

// Set on a target while its close waits for the nested loops to return.
constexpr char kCloseWaiting[] = "velmoraCloseWaiting";

}  // namespace

bool InModalLoop() { return QThread::currentThread()->loopLevel() > 1; }

void CancelModalLoops() {
  while (QWidget* pPopup = QApplication::activePopupWidget()) {
    if (!pPopup->close()) break;
  }
  // Closed as with the window's close button, not rejected: a message box then answers with its
  // escape button, so a question whether to save answers Cancel rather than No.
  while (auto* pDialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
    if (!pDialog->isVisible()) break;
    pDialog->close();
    if (pDialog->isVisible()) break;  // it refused to close
  }
}

void WhenNoModalLoop(QObject* context, std::function<void()> work, std::function<void()> meanwhile) {
  if (!InModalLoop()) {
    work();
    return;
  }
  // A timer runs in whichever loop runs; at the outermost one every nested loop's caller has returned.
  auto* pTimer = new QTimer(context);
  pTimer->setInterval(kWaitMilliseconds);
  QObject::connect(pTimer, &QTimer::timeout, context,
                   [pTimer, work = std::move(work), meanwhile = std::move(meanwhile)] {
                     if (InModalLoop()) {
                       if (meanwhile) meanwhile();
                       return;
                     }
                     pTimer->stop();
                     pTimer->deleteLater();
                     work();
                   });
  pTimer->start();
}

void CloseWhenNoModalLoop(QObject* target, std::function<void()> close) {
  if (!InModalLoop()) {
    close();
    return;
  }
  if (target->property(kCloseWaiting).toBool()) return;
  target->setProperty(kCloseWaiting, true);
  WhenNoModalLoop(target, [target, close = std::move(close)] {
    target->setProperty(kCloseWaiting, QVariant());
    close();
  });
}
