// A grid view's print job: the print dialog, a printer or a print preview, replaceable for tests.

#include "app/gridview/GridPrintJob.h"

#include <QPointer>
#include <QPrinter>

#include "uikit/docview/Application.h"
#include "uikit/docview/PrintDialog.h"
#include "uikit/docview/PrintToFile.h"

namespace {

// Prints on the printer; a print to a file is written as a save is (uikit/docview/PrintToFile.h), and
// a refusal of the file, said in its own box, is no failure to start.
bool PrintOn(QPrinter& printer, const std::function<bool(QPagedPaintDevice&)>& print) {
  return CPrintToFile::Print(printer, [&] { return print(printer); }) != CPrintToFile::EOutcome::notPainted;
}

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
        const QPointer<CPrintDialog> dialog = new CPrintDialog(&printer, pParent);
        const bool bAccepted = dialog->exec() == QDialog::Accepted;
        if (dialog == nullptr) return false;
        delete dialog.data();
        return bAccepted ? PrintOn(printer, print) : true;
      }
      case EPrintMode::Direct:
        return PrintOn(printer, print);
      case EPrintMode::Preview: {
        const QPointer<CPrintPreviewDialog> preview = new CPrintPreviewDialog(&printer, pParent);
        bool bPrinted = true;
        // Asked for the pages it shows, and again by its print button for the pages to print.
        QObject::connect(preview, &QPrintPreviewDialog::paintRequested,
                         [&](QPrinter* pPrinter) { bPrinted = PrintOn(*pPrinter, print) && bPrinted; });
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
