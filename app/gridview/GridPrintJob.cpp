// A grid view's print job: the print dialog, a printer or a print preview, replaceable for tests.

#include "app/gridview/GridPrintJob.h"

#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPointer>
#include <QPrinter>

#include "uikit/docview/Application.h"

namespace {

class CPrinterJob final : public IGridPrintJob {
 public:
  bool Run(EPrintMode mode, QWidget* pParent, const std::function<bool(QPagedPaintDevice&)>& print) override {
    CApplication* pApp = CApplication::Current();
    if (pApp == nullptr) return false;
    QPrinter& printer = pApp->Printer();
    switch (mode) {
      // The dialogs live on the heap: a child of the view goes with it, and must not be one that
      // lives on this stack.
      case EPrintMode::Dialog: {
        const QPointer<QPrintDialog> dialog = new QPrintDialog(&printer, pParent);
        const bool bAccepted = dialog->exec() == QDialog::Accepted;
        if (dialog == nullptr) return false;
        delete dialog.data();
        return bAccepted ? print(printer) : true;
      }
      case EPrintMode::Direct:
        return print(printer);
      case EPrintMode::Preview: {
        const QPointer<QPrintPreviewDialog> preview = new QPrintPreviewDialog(&printer, pParent);
        bool bPrinted = true;
        QObject::connect(preview, &QPrintPreviewDialog::paintRequested,
                         [&](QPrinter* pPrinter) { bPrinted = print(*pPrinter) && bPrinted; });
        preview->exec();
        delete preview.data();
        return bPrinted;
      }
    }
    return false;
  }
};

std::unique_ptr<IGridPrintJob>& Job() {
  static std::unique_ptr<IGridPrintJob> pJob = std::make_unique<CPrinterJob>();
  return pJob;
}

}  // namespace

IGridPrintJob& GridPrintJob() { return *Job(); }

void SetGridPrintJob(std::unique_ptr<IGridPrintJob> pJob) {
  Job() = pJob != nullptr ? std::move(pJob) : std::make_unique<CPrinterJob>();
}
