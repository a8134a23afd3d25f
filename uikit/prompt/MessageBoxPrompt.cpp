// The interactive prompt: a modal message box over the active window.

#include "uikit/prompt/MessageBoxPrompt.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMessageBox>
#include <QShortcutEvent>
#include <QString>
#include <QWindow>
#include <algorithm>
#include <vector>

#include "uikit/prompt/HeldKeyGuard.h"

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

// Takes an answer given with a button's key (its mnemonic, with or without Alt) at once. Left to
// itself the box shows the button pressed for a moment and answers only then, while it still blocks
// every other window: a click or a key meant for them right behind the answer (the main window's
// close, another document's close box), given before the program has taken it, is dropped. Answered
// at once, the box is gone when they come, and they are taken once its loop has returned.
class AnswerAtOnce final : public QObject {
 public:
  explicit AnswerAtOnce(QMessageBox& box) : QObject(&box), m_box(box) {
    box.installEventFilter(this);
    for (QAbstractButton* button : box.buttons()) button->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Shortcut) {
      auto* button = qobject_cast<QAbstractButton*>(watched);
      if (button == nullptr || static_cast<QShortcutEvent*>(event)->isAmbiguous()) return false;
      button->click();
      return true;
    }
    if (event->type() == QEvent::KeyPress && watched == &m_box) {
      QAbstractButton* button = ButtonOfKey(*static_cast<QKeyEvent*>(event));
      if (button == nullptr) return false;
      button->click();
      return true;
    }
    return false;
  }

 private:
  // The button whose mnemonic the key is, typed without a modifier as the box accepts it.
  QAbstractButton* ButtonOfKey(const QKeyEvent& key) const {
    if (key.modifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier)) return nullptr;
    for (QAbstractButton* button : m_box.buttons()) {
      const QKeySequence mnemonic = button->shortcut();
      if (button->isEnabled() && !mnemonic.isEmpty() && mnemonic[0].key() == key.key()) return button;
    }
    return nullptr;
  }

  QMessageBox& m_box;
};

// Drops every key repeated while held that reaches the box: only a key pressed while it is shown
// answers it. At the end of the program one question follows another at once, and a key held down a
// moment too long at the first (the window system repeats it for as long as it stays down) would
// otherwise answer the next, which the user never saw: by its letter, by Alt and its letter, by Return
// for the default button or by Escape. A repeated shortcut is kept from the toolkit's shortcuts too,
// and so reaches the box as a press, which is dropped. On an X server the toolkit does not mark every
// repeat as one: there the held key guard (HeldKeyGuard.h) keeps the key from every window.
class TakeNoHeldKey final : public QObject {
 public:
  explicit TakeNoHeldKey(QMessageBox& box) : QObject(&box), m_box(box) { qApp->installEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride && type != QEvent::KeyRelease) return false;
    if (!static_cast<QKeyEvent*>(event)->isAutoRepeat() || !IsOfTheBox(watched)) return false;
    event->accept();  // a shortcut override taken: no shortcut fires for the key
    return true;
  }

 private:
  bool IsOfTheBox(QObject* watched) const {
    if (auto* widget = qobject_cast<QWidget*>(watched)) return widget == &m_box || m_box.isAncestorOf(widget);
    return watched == m_box.windowHandle();
  }

  QMessageBox& m_box;
};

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
  new AnswerAtOnce(box);  // owned by the box
  new TakeNoHeldKey(box);  // owned by the box
  const auto chosen = [&box] {
    // The keys down as the box shows, and the one that answers it, act nowhere until they are let go.
    const HeldKeyScope held;
    return static_cast<QMessageBox::StandardButton>(box.exec());
  }();
  for (const int answer : answers)
    if (ButtonOf(answer) == chosen) return answer;
  // Closed without a button (Esc, or cancelled as the program ends): Cancel where the box offers it,
  // so a question whether to save is never taken for No; else No; else its first button.
  for (const int cancelLike : {IDCANCEL, IDNO})
    if (std::find(answers.begin(), answers.end(), cancelLike) != answers.end()) return cancelLike;
  return answers.front();
}

}  // namespace prompt
