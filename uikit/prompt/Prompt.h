#pragma once
// One way for the whole program to put a question or a message to the user. Every message box goes
// through an IPrompt, so tests and hidden (automation) runs answer without a modal loop while an
// interactive run shows a real box.

#include <string>
#include <vector>

namespace prompt {

// Buttons (low four bits of the type flags).
inline constexpr unsigned MB_OK = 0x0;
inline constexpr unsigned MB_OKCANCEL = 0x1;
inline constexpr unsigned MB_ABORTRETRYIGNORE = 0x2;
inline constexpr unsigned MB_YESNOCANCEL = 0x3;
inline constexpr unsigned MB_YESNO = 0x4;
inline constexpr unsigned MB_RETRYCANCEL = 0x5;
inline constexpr unsigned MB_TYPEMASK = 0xF;
// Icons (bits 4 to 7).
inline constexpr unsigned MB_ICONHAND = 0x10;
inline constexpr unsigned MB_ICONQUESTION = 0x20;
inline constexpr unsigned MB_ICONEXCLAMATION = 0x30;
inline constexpr unsigned MB_ICONASTERISK = 0x40;
inline constexpr unsigned MB_ICONMASK = 0xF0;
// Default button (bits 8 to 11): the first, second or third.
inline constexpr unsigned MB_DEFBUTTON2 = 0x100;
inline constexpr unsigned MB_DEFBUTTON3 = 0x200;
inline constexpr unsigned MB_DEFMASK = 0xF00;

// Answers.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

struct PromptRequest {
  std::string text;     // UTF-8
  std::string caption;  // UTF-8
  unsigned type = MB_OK;
  unsigned promptId = 0;  // the string id of the text, 0 when none
};

class IPrompt {
 public:
  virtual ~IPrompt() = default;
  // Shows (or answers) the request and returns the button chosen (IDOK, IDYES...).
  virtual int Ask(const PromptRequest& request) = 0;
};

// The answers of a type's buttons, in the order the buttons appear, and the one that is the default.
std::vector<int> AnswersOf(unsigned type);
int DefaultAnswer(unsigned type);

}  // namespace prompt
