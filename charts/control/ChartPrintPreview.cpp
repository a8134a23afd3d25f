// A chart control's print preview: the chart drawn into the largest square at the page's top left.

#include "charts/control/ChartPrintPreview.h"

#include <QPainter>
#include <QPointer>
#include <QPrinter>
#include <algorithm>

#include "uikit/docview/PrintDialog.h"
#include "uikit/docview/PrintToFile.h"

void ShowChartPrintPreview(QWidget* parent, const std::function<void(QPainter& painter, const QRect& target)>& draw) {
  QPrinter printer(QPrinter::HighResolution);
  // On the heap: a child of the chart goes with it, and a chart closed while its preview runs must
  // not take a dialog that lives on this stack.
  const QPointer<CPrintPreviewDialog> dialog = new CPrintPreviewDialog(&printer, parent);
  // Asked for the pages it shows, and again by its print button for the pages to print, which a print
  // to a file writes as a save is (uikit/docview/PrintToFile.h).
  QObject::connect(dialog, &QPrintPreviewDialog::paintRequested, parent, [&draw](QPrinter* pPrinter) {
    CPrintToFile::Print(*pPrinter, [&] {
      QPainter painter;
      if (!painter.begin(pPrinter)) return false;
      const QRect page = painter.viewport();
      const int nSide = std::min(page.width(), page.height());
      draw(painter, QRect(page.topLeft(), QSize(nSide, nSide)));
      painter.end();
      return true;
    });
  });
  dialog->exec();
  delete dialog.data();
}
