/*
 * Answers each prompt with the next queued answer and records every request; with the queue empty,
 * the type's default answer.
 */
#include "app/prompt/ScriptedPrompt.h"

namespace prompt {

int ScriptedPrompt::Ask(const PromptRequest& request) {
  requests_.push_back(request);
  if (answers_.empty()) return DefaultAnswer(request.type);
  const int answer = answers_.front();
  answers_.pop_front();
  return answer;
}

}  // namespace prompt
