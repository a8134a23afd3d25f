// A chart control's print preview: the chart drawn into the largest square at the page's top left.

#include "charts/control/ChartPrintPreview.h"

#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <algorithm>

void ShowChartPrintPreview(QWidget* parent, const std::function<void(QPainter& painter, const QRect& target)>& draw) {
  QPrinter printer(QPrinter::HighResolution);
  QPrintPreviewDialog dialog(&printer, parent);
  QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, parent, [&draw](QPrinter* pPrinter) {
    QPainter painter(pPrinter);
    const QRect page = painter.viewport();
    const int nSide = std::min(page.width(), page.height());
    draw(painter, QRect(page.topLeft(), QSize(nSide, nSide)));
  });
  dialog.exec();
}
