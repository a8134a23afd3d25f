// The interactive prompt: a modal message box over the active window.

#include "uikit/prompt/MessageBoxPrompt.h"

#include <QApplication>
#include <QMessageBox>
#include <QString>
#include <algorithm>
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

QMessageBox::StandardButton ButtonOf(int answer) {
  switch (answer) {
    case IDCANCEL: return QMessageBox::Cancel;
    case IDABORT: return QMessageBox::Abort;
    case IDRETRY: return QMessageBox::Retry;
    case IDIGNORE: return QMessageBox::Ignore;
    case IDYES: return QMessageBox::Yes;
    case IDNO: return QMessageBox::No;
    default: return QMessageBox::Ok;
  }
}

}  // namespace

int MessageBoxPrompt::Ask(const PromptRequest& request) {
  QMessageBox box(IconOf(request.type), QString::fromStdString(request.caption),
                  QString::fromStdString(request.text), QMessageBox::NoButton, QApplication::activeWindow());
  // The texts carry file names, symbols and pages' texts: shown as written, never read as markup
  // (which would hide characters and could offer a link the user never meant to follow).
  box.setTextFormat(Qt::PlainText);
  const std::vector<int> answers = AnswersOf(request.type);
  const int defaultAnswer = DefaultAnswer(request.type);
  for (const int answer : answers) {
    box.addButton(ButtonOf(answer));
    if (answer == defaultAnswer) box.setDefaultButton(ButtonOf(answer));
  }
  const auto chosen = static_cast<QMessageBox::StandardButton>(box.exec());
  for (const int answer : answers)
    if (ButtonOf(answer) == chosen) return answer;
  // Closed without a button (Esc, or cancelled as the program ends): Cancel where the box offers it,
  // so a question whether to save is never taken for No; else No; else its first button.
  for (const int cancelLike : {IDCANCEL, IDNO})
    if (std::find(answers.begin(), answers.end(), cancelLike) != answers.end()) return cancelLike;
  return answers.front();
}

}  // namespace prompt
