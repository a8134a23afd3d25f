// The application-wide filter that keeps held keys from acting after a message box.

#include "uikit/prompt/HeldKeyGuard.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>

#include "uikit/prompt/ServerKeymap.h"

namespace prompt {

namespace {

// The X server sends a repeat's release and press with one time stamp; the guard allows them this
// far apart. A program that sends keys lets one go and presses the next a few milliseconds later,
// and no hand is that fast.
constexpr quint32 kRepeatPairSpreadMs = 2;

bool IsKeyEvent(QEvent::Type type) {
  return type == QEvent::KeyPress || type == QEvent::KeyRelease || type == QEvent::ShortcutOverride;
}

}  // namespace

HeldKeyGuard::HeldKeyGuard(QObject* parent) : QObject(parent) { parent->installEventFilter(this); }

HeldKeyGuard* HeldKeyGuard::OfApplication() {
  static QPointer<HeldKeyGuard> guard;
  if (guard == nullptr && QCoreApplication::instance() != nullptr && OnXServer())
    guard = new HeldKeyGuard(QCoreApplication::instance());  // owned by the application
  return guard;
}

void HeldKeyGuard::BoxShown() {
  ++m_nBoxes;
  const std::optional<KeyCodes> down = KeysDownOnServer();
  if (!down) return;
  for (std::size_t code = 0; code < down->size(); ++code)
    if (down->test(code)) Hold(static_cast<quint32>(code));
}

void HeldKeyGuard::BoxClosed() {
  if (m_nBoxes > 0) --m_nBoxes;
  for (const quint32 code : m_pressedInBox) Hold(code);
  m_pressedInBox.clear();
}

void HeldKeyGuard::Hold(quint32 code) { m_held[code].releasedAt.reset(); }

bool HeldKeyGuard::eventFilter(QObject* /*watched*/, QEvent* event) {
  if (!IsKeyEvent(event->type())) return false;
  const auto* key = static_cast<QKeyEvent*>(event);
  const quint32 code = key->nativeScanCode();
  if (code == 0) return false;  // made by the program, not the keyboard
  const Kind kind = event->type() == QEvent::KeyRelease ? Kind::release : Kind::press;
  const auto time = static_cast<quint32>(key->timestamp());
  if (!Swallows(kind, code, time)) {
    if (m_nBoxes > 0) {
      if (kind == Kind::press)
        m_pressedInBox.insert(code);
      else
        m_pressedInBox.erase(code);
    }
    return false;
  }
  event->accept();  // a shortcut override taken: no shortcut fires for the key
  return true;
}

bool HeldKeyGuard::Swallows(Kind kind, quint32 code, quint32 time) {
  if (m_last && m_last->kind == kind && m_last->code == code && m_last->time == time) return m_last->swallowed;
  const bool bSwallowed = kind == Kind::press ? SwallowsPress(code, time) : SwallowsRelease(code, time);
  m_last = Judged{kind, code, time, bSwallowed};
  return bSwallowed;
}

// A press of a held key is a repeat, and so is the press that comes with a confirmed release's time
// stamp (the repeat's release was taken after the user let go, its press behind it); any other
// press after a confirmed release is the user's own.
bool HeldKeyGuard::SwallowsPress(quint32 code, quint32 time) {
  const auto held = m_held.find(code);
  if (held == m_held.end()) return false;
  const std::optional<quint32> releasedAt = held->second.releasedAt;
  if (!releasedAt) return true;
  if (time - *releasedAt <= kRepeatPairSpreadMs) {  // unsigned: a time before the release is far off
    held->second.releasedAt.reset();
    return true;
  }
  m_held.erase(held);
  return false;
}

// A release of a held key counts once the server says the key is up (a repeat's release comes while
// it is down). The release itself goes nowhere: its press went nowhere either.
bool HeldKeyGuard::SwallowsRelease(quint32 code, quint32 time) {
  const auto held = m_held.find(code);
  if (held == m_held.end()) return false;
  const std::optional<KeyCodes> down = KeysDownOnServer();
  // A server that no longer answers cannot confirm a release; the key is let go rather than kept dead.
  if (!down || code >= down->size() || !down->test(code)) held->second.releasedAt = time;
  return true;
}

HeldKeyScope::HeldKeyScope() : m_pGuard(HeldKeyGuard::OfApplication()) {
  if (m_pGuard != nullptr) m_pGuard->BoxShown();
}

HeldKeyScope::~HeldKeyScope() {
  if (m_pGuard != nullptr) m_pGuard->BoxClosed();
}

}  // namespace prompt
