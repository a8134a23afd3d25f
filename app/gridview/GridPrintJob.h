#pragma once
// How a grid view's print commands reach a printer: with the print dialog, straight to the printer,
// or in a print preview. One seam for the whole program, so tests print to a PDF file instead.

#include <functional>
#include <memory>

class QPagedPaintDevice;
class QWidget;

enum class EPrintMode { Dialog, Direct, Preview };

class IGridPrintJob {
 public:
  virtual ~IGridPrintJob() = default;
  // Runs one job: print paints every page on the device it is given and answers whether painting
  // began. False when the job could not start; a job the user cancels is no failure.
  virtual bool Run(EPrintMode mode, QWidget* pParent, const std::function<bool(QPagedPaintDevice&)>& print) = 0;
};

// The job every grid view prints through: the application's printer unless a test set another.
IGridPrintJob& GridPrintJob();
// Replaces the job (null: the application's printer again).
void SetGridPrintJob(std::unique_ptr<IGridPrintJob> pJob);
