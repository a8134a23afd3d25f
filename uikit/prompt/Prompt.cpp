// The process's prompt, through which every message box goes.

#include "uikit/prompt/Prompt.h"

#include <vector>

namespace prompt {

// Only the low four bits choose the buttons, so icon and default-button bits never change the
// list; for example MB_YESNO | MB_ICONQUESTION (0x24) masks to 4 and gives {IDYES, IDNO}. MB_OK
// and any unlisted value (6 to 15) give a lone OK.
std::vector<int> AnswersOf(unsigned type) {
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
    default: return {IDOK};
  }
}

int DefaultAnswer(unsigned type) {
  const std::vector<int> buttons = AnswersOf(type);
  std::size_t index = 0;
  // Only 0x100 and 0x200 move the default off the first button; an index past the buttons falls
  // back to the first, so MB_YESNO | MB_DEFBUTTON3 (0x204) yields IDYES.
  if ((type & MB_DEFMASK) == MB_DEFBUTTON2) index = 1;
  if ((type & MB_DEFMASK) == MB_DEFBUTTON3) index = 2;
  return buttons[index < buttons.size() ? index : 0];
}

}  // namespace prompt
