#pragma once
// Opens a chart's print preview as the user would and looks at it once it shows: open runs the
// command that shows the preview (modally); look sees the shown preview before it is closed. The
// milliseconds until the preview showed, -1 when none did.

#include <QApplication>
#include <QElapsedTimer>
#include <QPrintPreviewDialog>
#include <QTimer>
#include <functional>

inline qint64 WatchPrintPreview(const std::function<void()>& open,
                                const std::function<void(QPrintPreviewDialog& preview)>& look = {}) {
  qint64 shownMs = -1;
  QElapsedTimer clock;
  QTimer poll;
  poll.setInterval(20);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    for (QWidget* top : QApplication::topLevelWidgets()) {
      auto* pPreview = qobject_cast<QPrintPreviewDialog*>(top);
      if (pPreview == nullptr || !pPreview->isVisible()) continue;
      if (shownMs < 0) shownMs = clock.elapsed();
      poll.stop();
      if (look) look(*pPreview);
      pPreview->reject();
      return;
    }
  });
  poll.start();
  clock.start();
  open();
  poll.stop();
  return shownMs;
}
