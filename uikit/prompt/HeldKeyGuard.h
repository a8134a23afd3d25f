#pragma once
// Keeps a key that is held down from acting on anything after a message box. A key that answered a
// box, or that was down when a box came up, presses nothing more, in any window, until the user
// lets it go; a key pressed afresh after that acts at once.
//
// On an X server a held key is repeated as a release and a press, and the toolkit marks them as
// repeats only when both reach it together, which depends on timing: a repeat can look like the
// user's own release and press. So the guard asks the server whether a released key is really up,
// and takes a press that comes with the release's time stamp (the other half of a repeat) for a
// repeat still. Without an X server (offscreen, Wayland) there is no guard: the box drops what the
// toolkit marks as repeats (MessageBoxPrompt).

#include <QObject>
#include <QtGlobal>
#include <map>
#include <optional>
#include <set>

class QKeyEvent;

namespace prompt {

class HeldKeyGuard final : public QObject {
 public:
  // The application's guard, made on first use; null without an X server.
  static HeldKeyGuard* OfApplication();

  void BoxShown();   // every key down now is held
  void BoxClosed();  // every key pressed while the boxes were up, and not released, is held

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  explicit HeldKeyGuard(QObject* parent);

  enum class Kind { press, release };
  struct Held {
    // Set once the server confirmed a release: the release's time stamp, which a repeat's press shares.
    std::optional<quint32> releasedAt;
  };

  bool Swallows(Kind kind, quint32 code, quint32 time);
  bool SwallowsPress(quint32 code, quint32 time);
  bool SwallowsRelease(quint32 code, quint32 time);
  void Hold(quint32 code);

  std::map<quint32, Held> m_held;  // by X key code
  std::set<quint32> m_pressedInBox;
  int m_nBoxes = 0;
  // One key stroke reaches the filter several times (a shortcut override, then a press to the
  // window, to the widget, to its parents): it is judged once.
  struct Judged {
    Kind kind;
    quint32 code;
    quint32 time;
    bool swallowed;
  };
  std::optional<Judged> m_last;
};

// Holds the guard's watch over one box for as long as it lives.
class HeldKeyScope {
 public:
  HeldKeyScope();
  ~HeldKeyScope();
  HeldKeyScope(const HeldKeyScope&) = delete;
  HeldKeyScope& operator=(const HeldKeyScope&) = delete;

 private:
  HeldKeyGuard* m_pGuard;
};

}  // namespace prompt
