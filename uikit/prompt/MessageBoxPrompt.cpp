#include "uikit/prompt/MessageBoxPrompt.h"

#include <QApplication>
#include <QMessageBox>
#include <QString>
#include <utility>
#include <vector>

namespace prompt {

namespace {

QMessageBox::Icon IconOf(unsigned type) {
  switch (type & MB_ICONMASK) {
    case MB_ICONHAND: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONEXCLAMATION: return QMessageBox::Warning;
    case MB_ICONASTERISK: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
  }
}

std::vector<std::pair<QMessageBox::StandardButton, int>> ButtonsOf(unsigned type) {
  using B = QMessageBox;
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {{B::Ok, IDOK}, {B::Cancel, IDCANCEL}};
    case MB_ABORTRETRYIGNORE: return {{B::Abort, IDABORT}, {B::Retry, IDRETRY}, {B::Ignore, IDIGNORE}};
    case MB_YESNOCANCEL: return {{B::Yes, IDYES}, {B::No, IDNO}, {B::Cancel, IDCANCEL}};
    case MB_YESNO: return {{B::Yes, IDYES}, {B::No, IDNO}};
    case MB_RETRYCANCEL: return {{B::Retry, IDRETRY}, {B::Cancel, IDCANCEL}};
    default: return {{B::Ok, IDOK}};
  }
}

}  // namespace

int MessageBoxPrompt::Ask(const PromptRequest& request) {
  QMessageBox box(IconOf(request.type), QString::fromStdString(request.caption),
                  QString::fromStdString(request.text), QMessageBox::NoButton, QApplication::activeWindow());
  // The texts carry file names, symbols and pages' texts: shown as written, never read as markup
  // (which would hide characters and could offer a link the user never meant to follow).
  box.setTextFormat(Qt::PlainText);
  const auto buttons = ButtonsOf(request.type);
  const int defaultAnswer = DefaultAnswer(request.type);
  for (const auto& [button, answer] : buttons) {
    box.addButton(button);
    if (answer == defaultAnswer) box.setDefaultButton(button);
  }
  const auto chosen = static_cast<QMessageBox::StandardButton>(box.exec());
  for (const auto& [button, answer] : buttons)
    if (button == chosen) return answer;
  // Closed without a button (Esc): the box's cancel-like answer, else its only button.
  for (const auto& [button, answer] : buttons)
    if (answer == IDCANCEL || answer == IDNO) return answer;
  return buttons.front().second;
}

}  // namespace prompt
