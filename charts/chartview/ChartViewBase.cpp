// What the 2D and 3D chart views share: printing, the properties sheet and the commands.

#include "charts/chartview/ChartViewBase.h"

#include <QPainter>
#include <QPointer>
#include <QPrinter>

#include "uikit/dialog/PropertySheet.h"
#include "uikit/docview/Application.h"
#include "uikit/docview/CmdUI.h"
#include "uikit/docview/OleCommands.h"
#include "uikit/docview/PrintDialog.h"
#include "uikit/docview/PrintToFile.h"
#include "uikit/prompt/Prompt.h"
#include "app/document/InsertTabCommands.h"
#include "app/document/VelmoraDoc.h"
#include "app/document/CommandIds.h"
#include "charts/control/ChartControl.h"
#include "charts/preview/PreviewRetitler.h"

CChartViewBase::CChartViewBase(const char* pszNoItemMessage) : CChartItemSite(pszNoItemMessage) {
  RegisterCommands();
  AddOleCommands(kInsertTabOleCommands);
  AddOleCommands(kChartViewOleCommands);
}

CVelmoraDoc* CChartViewBase::GetDocument() const { return dynamic_cast<CVelmoraDoc*>(CView::GetDocument()); }

void CChartViewBase::showEvent(QShowEvent* event) {
  CView::showEvent(event);
  if (!m_bBuildWhenShown) return;
  m_bBuildWhenShown = false;
  OnFirstShown();
  // Children made while this view is shown stay hidden unless shown: as Qt shows a widget's
  // children with it, those not hidden on purpose.
  for (QWidget* pChild : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (!pChild->isWindow() && !pChild->testAttribute(Qt::WA_WState_ExplicitShowHide)) pChild->show();
  }
}

void CChartViewBase::RegisterCommands() {
  OnCommand(ID_FILE_PRINT_FRAMEWORK, [this] { OnFilePrint(false); });
  OnCommand(ID_FILE_PRINT_DIRECT, [this] { OnFilePrint(true); });
  OnCommand(ID_FILE_PRINT, [this] { OnPrintPreview(); });
  OnUpdateCommand(ID_INSERT_CHART, [](CCmdUI& ui) { ui.Enable(true); });
  for (const InsertTabCommand& command : kInsertTabCommands) {
    OnCommand(command.nId, [this, nKind = command.nKind] { InsertTab(GetDocument(), this, nKind); });
    OnUpdateCommand(command.nId, [nKind = command.nKind](CCmdUI& ui) { UpdateInsertTab(ui, nKind); });
  }
}

// --- printing ---

void CChartViewBase::OnFilePrint(bool bDirect) {
  CApplication* pApp = CApplication::Current();
  if (pApp == nullptr || !IsPrintable()) return;
  QPrinter& printer = pApp->Printer();
  if (!bDirect) {
    const QPointer<CPrintDialog> dialog = new CPrintDialog(&printer, this);  // not on this stack: see above
    const bool bAccepted = dialog->exec() == QDialog::Accepted;
    delete dialog.data();
    if (!bAccepted) return;
  }
  BeginPrinting();
  // A print to a file is written as a save is; a refusal of the file is said in its own box.
  const CPrintToFile::EOutcome outcome = CPrintToFile::Print(printer, [&] {
    QPainter painter;
    if (!painter.begin(&printer)) return false;
    PrintChart(painter, painter.viewport());
    painter.end();
    return true;
  });
  if (outcome == CPrintToFile::EOutcome::notPainted)
    AfxMessageBox("The chart could not be printed: the printer is not available.");
  EndPrinting();
}

void CChartViewBase::OnPrintPreview() {
  IChartControl* pControl = PreviewControl();
  if (pControl == nullptr) return;
  BeginPrinting();
  new CPreviewRetitler(this);  // owned by the view, then by the preview it retitles
  pControl->PrintPreview();
  EndPrinting();
}

// --- properties ---

int CChartViewBase::RunPropertiesSheet(const std::string& title, const SheetStep& addPages,
                                       const SheetStep& takePagesBack) {
  // On the heap: a child of this view goes with it, and must not be a dialog living on this stack.
  const QPointer<CPropertySheet> sheet = new CPropertySheet(QString::fromStdString(title) + QStringLiteral(" Properties"), this);
  addPages(*sheet);
  const int nResult = sheet->DoModal();
  if (sheet == nullptr) return prompt::IDCANCEL;
  takePagesBack(*sheet);
  delete sheet.data();
  return nResult;
}

void CChartViewBase::PostPropertiesCommand() {
  QMetaObject::invokeMethod(this, [this] { RouteCommand(ID_CHART_PROPERTIES); }, Qt::QueuedConnection);
}

void CChartViewBase::SetChartHeader(IChartControl& control, const std::string& title) {
  control.SetHeaderFont(QStringLiteral("Verdana"), 12, true, Qt::black);
  control.ClearHeaderLines();
  if (!title.empty()) control.AddHeaderLine(QString::fromStdString(title));
}
