// The process's file chooser: the file dialog, or what a test or a hidden run entered.

#include "uikit/prompt/FileChooser.h"

#include <QApplication>
#include <QFileDialog>
#include <QPointer>

#include "uikit/prompt/NameOnlyIcons.h"

namespace prompt {

std::optional<std::string> DialogFileChooser::Choose(const FileChooserRequest& request) {
  const bool bOpen = request.mode == FileChooserRequest::open;
  // As QFileDialog::getOpenFileName and getSaveFileName show it, but listing files by their names
  // alone (uikit/prompt/NameOnlyIcons.h). On the heap: a child of the active window goes with it.
  const QPointer<QFileDialog> dialog =
      new QFileDialog(QApplication::activeWindow(), QString::fromStdString(request.caption),
                      QString::fromStdString(request.suggestedName), QString::fromStdString(request.filter));
  dialog->setIconProvider(&NameOnlyIconProvider());
  dialog->setAcceptMode(bOpen ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
  dialog->setFileMode(bOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  dialog->setOption(QFileDialog::DontConfirmOverwrite, !request.askToReplace);
  const bool bChosen = dialog->exec() == QDialog::Accepted;
  if (dialog == nullptr) return std::nullopt;
  const QString path = bChosen ? dialog->selectedFiles().value(0) : QString();
  delete dialog.data();
  if (path.isEmpty()) return std::nullopt;
  return path.toStdString();
}

std::optional<std::string> ScriptedFileChooser::Choose(const FileChooserRequest& request) {
  requests_.push_back(request);
  if (answers_.empty()) return std::nullopt;
  std::string answer = std::move(answers_.front());
  answers_.pop_front();
  if (answer.empty()) return std::nullopt;
  return answer;
}

}  // namespace prompt
