// Qt's print dialog and preview, with the output file's name judged before Qt opens it.

#include "uikit/docview/PrintDialog.h"

#include <unistd.h>

#include <QAction>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QPrintPreviewWidget>
#include <QToolButton>
#include <atomic>
#include <filesystem>
#include <optional>
#include <system_error>

#include "platform/files/RuntimeFolder.h"
#include "uikit/docview/Application.h"
#include "uikit/docview/PrintToFile.h"
#include "uikit/prompt/FileChooser.h"
#include "uikit/prompt/NameOnlyIcons.h"

namespace {

// A name no file has, in the private runtime folder where no other user can make one first, ending
// as chosen does (a printer takes a name ending in ".pdf" for a PDF file); empty without the folder.
QString NameForQtsCheck(const QString& chosen) {
  static std::atomic<unsigned> nChecks{0};
  const std::optional<std::filesystem::path> runtime = plat::PrivateRuntimeFolder();
  if (!runtime) return {};
  const bool bPdf = QFileInfo(chosen).suffix().compare(QLatin1String("pdf"), Qt::CaseInsensitive) == 0;
  const std::string name = "print-check-" + std::to_string(::getpid()) + "-" + std::to_string(++nChecks) +
                           (bPdf ? ".pdf" : "");
  const std::filesystem::path standIn = *runtime / name;
  std::error_code ignored;
  std::filesystem::remove(standIn, ignored);  // a leftover of a process that had this number once
  return QFile::decodeName(standIn.c_str());
}

}  // namespace

CPrintDialog::CPrintDialog(QPrinter* pPrinter, QWidget* pParent) : QPrintDialog(pPrinter, pParent) {
  m_pName = findChild<QLineEdit*>(QStringLiteral("filename"));
  if (m_pName != nullptr) prompt::CompleteFileNamesByNameOnly(*m_pName);
  TakeOverPrintButton();
  TakeOverBrowseButton();
}

// Print leads to Qt's check of the fields (which opens the file's name), then to accept(): the
// button goes to OnPrint instead, which calls that check itself.
void CPrintDialog::TakeOverPrintButton() {
  for (QDialogButtonBox* pButtons : findChildren<QDialogButtonBox*>())
    if (QObject::disconnect(pButtons, SIGNAL(accepted()), this, SLOT(_q_checkFields())))
      connect(pButtons, &QDialogButtonBox::accepted, this, &CPrintDialog::OnPrint);
}

// Qt's browse button shows a file dialog of its own, whose listing reads the files it shows.
void CPrintDialog::TakeOverBrowseButton() {
  auto* pBrowse = findChild<QToolButton*>(QStringLiteral("fileBrowser"));
  if (pBrowse == nullptr || m_pName == nullptr) return;
  pBrowse->disconnect(SIGNAL(clicked()));
  pBrowse->disconnect(SIGNAL(clicked(bool)));
  connect(pBrowse, &QToolButton::clicked, this, [this] {
    prompt::FileChooserRequest request;
    request.mode = prompt::FileChooserRequest::save;
    request.caption = QCoreApplication::translate("QPrintDialog", "Print To File ...").toStdString();
    request.suggestedName = m_pName->text().toStdString();
    request.askToReplace = false;  // Print asks
    const QPointer<QLineEdit> name = m_pName;
    const std::optional<std::string> chosen = prompt::DialogFileChooser().Choose(request);
    if (chosen && name != nullptr) name->setText(QString::fromStdString(*chosen));
  });
}

void CPrintDialog::OnPrint() {
  if (m_pName == nullptr || !m_pName->isEnabled()) {  // a printer, no file
    QMetaObject::invokeMethod(this, "_q_checkFields", Qt::DirectConnection);
    return;
  }
  const QString chosen = m_pName->text();
  const QPointer<CPrintDialog> alive = this;  // the boxes run loops of their own, in which it may go
  if (!ConfirmsName(chosen) || alive == nullptr) return;
  const QString standIn = NameForQtsCheck(chosen);
  if (standIn.isEmpty()) {
    AfxMessageBox("Cannot print to \"" + chosen.toStdString() + "\": there is no folder of this user's alone: " +
                  plat::WhyNoPrivateRuntimeFolder() + ".");
    return;
  }
  // Qt's check accepts the dialog when the fields pass (the printer then holds the stand-in, which it
  // made and removed again); the field shows the user's name again whatever it found.
  m_chosen = chosen;
  m_pName->setText(standIn);
  QMetaObject::invokeMethod(this, "_q_checkFields", Qt::DirectConnection);
  if (alive == nullptr) return;
  m_pName->setText(chosen);
  m_chosen.clear();
}

// Whether the print may go to chosen: the writer would not refuse it, and a file there may be
// replaced.
bool CPrintDialog::ConfirmsName(const QString& chosen) {
  if (CPrintToFile::RefusesName(chosen)) return false;
  std::error_code error;
  const std::filesystem::path target(QFile::encodeName(chosen).toStdString());
  if (!std::filesystem::exists(target, error)) return true;
  // No by default, as Qt's own question was.
  return AfxMessageBox(target.string() + " already exists.\nDo you want to replace it?",
                       prompt::MB_YESNO | prompt::MB_ICONQUESTION | prompt::MB_DEFBUTTON2) == prompt::IDYES;
}

void CPrintDialog::accept() {
  QPrintDialog::accept();  // sets the printer up from the fields, the stand-in's name included
  if (!m_chosen.isEmpty() && result() == QDialog::Accepted) printer()->setOutputFileName(m_chosen);
}

CPrintPreviewDialog::CPrintPreviewDialog(QPrinter* pPrinter, QWidget* pParent) : QPrintPreviewDialog(pPrinter, pParent) {
  const QString print = QCoreApplication::translate("QPrintPreviewDialog", "Print");
  for (QAction* pAction : findChildren<QAction*>())
    if (pAction->text() == print && QObject::disconnect(pAction, SIGNAL(triggered(bool)), this, SLOT(_q_print())))
      connect(pAction, &QAction::triggered, this, &CPrintPreviewDialog::OnPrint);
}

// As Qt's print button does: the pages go to the printer once its dialog is accepted.
void CPrintPreviewDialog::OnPrint() {
  // On the heap: a child of this preview goes with it, should the preview go while it asks.
  const QPointer<CPrintDialog> dialog = new CPrintDialog(printer(), this);
  const bool bAccepted = dialog->exec() == QDialog::Accepted;
  if (dialog == nullptr) return;
  delete dialog.data();
  if (!bAccepted) return;
  if (auto* pPages = findChild<QPrintPreviewWidget*>()) pPages->print();
  accept();
}
