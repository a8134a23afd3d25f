#pragma once
// The interactive prompt: a modal message box with the request's caption, icon and buttons, owned by
// the active window.

#include "uikit/prompt/Prompt.h"

namespace prompt {

class MessageBoxPrompt final : public IPrompt {
 public:
  int Ask(const PromptRequest& request) override;
};

}  // namespace prompt
