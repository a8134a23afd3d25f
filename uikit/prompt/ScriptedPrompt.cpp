// A prompt that shows nothing: it keeps each request and answers from its script.

#include "uikit/prompt/ScriptedPrompt.h"

namespace prompt {

int ScriptedPrompt::Ask(const PromptRequest& request) {
  requests_.push_back(request);
  if (echo_) std::fprintf(echo_, "%s: %s\n", request.caption.c_str(), request.text.c_str());
  if (answers_.empty()) return DefaultAnswer(request.type);
  const int answer = answers_.front();
  answers_.pop_front();
  return answer;
}

}  // namespace prompt
