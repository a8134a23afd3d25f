#pragma once
// A prompt that never shows anything: it keeps every request and answers from a script of answers,
// or with the box's default button when the script is used up. Hidden starts use it with an empty
// script (every box takes its default button); tests script the answers and read what was asked.

#include <cstdio>
#include <deque>
#include <vector>

#include "uikit/prompt/Prompt.h"

namespace prompt {

class ScriptedPrompt final : public IPrompt {
 public:
  // echo, when given, gets each box's caption and text as a line (a hidden run's only trace of them).
  explicit ScriptedPrompt(std::FILE* echo = nullptr) : echo_(echo) {}
  int Ask(const PromptRequest& request) override;

  void QueueAnswer(int answer) { answers_.push_back(answer); }
  const std::vector<PromptRequest>& Requests() const { return requests_; }

 private:
  std::FILE* echo_;
  std::deque<int> answers_;
  std::vector<PromptRequest> requests_;
};

}  // namespace prompt
