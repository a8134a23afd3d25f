// The process's file chooser: the file dialog, or what a test or a hidden run entered.

#include "uikit/prompt/FileChooser.h"

#include <QApplication>
#include <QFileDialog>

namespace prompt {

std::optional<std::string> DialogFileChooser::Choose(const FileChooserRequest& request) {
  QWidget* owner = QApplication::activeWindow();
  const QString caption = QString::fromStdString(request.caption);
  const QString filter = QString::fromStdString(request.filter);
  const QString start = QString::fromStdString(request.suggestedName);
  const QString path = request.mode == FileChooserRequest::open
                           ? QFileDialog::getOpenFileName(owner, caption, start, filter)
                           : QFileDialog::getSaveFileName(owner, caption, start, filter);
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
