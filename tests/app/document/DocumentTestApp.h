#pragma once
// What document tests stand the document in: an application object whose profile is a registry key
// of its own (so every test starts from an empty profile), whose message boxes are answered from a
// script, and a drain timer that never ticks.

#include <functional>
#include <memory>
#include <string>

#include "uikit/docview/Application.h"
#include "app/document/DrainTimer.h"
#include "uikit/prompt/ScriptedPrompt.h"

class DocumentTestApp final : public CApplication {
 public:
  DocumentTestApp() : CApplication(FreshName()) {
    SetRegistryKey("KorvaneTests");
    auto scripted = std::make_unique<prompt::ScriptedPrompt>();
    prompt = scripted.get();
    SetPrompt(std::move(scripted));
  }
  bool InitInstance() override { return true; }

  prompt::ScriptedPrompt* prompt = nullptr;

 private:
  static std::string FreshName() {
    static int count = 0;
    return "DocumentTest" + std::to_string(++count);
  }
};

// The drain is not under test: a timer that never ticks.
class StillTimer final : public IDrainTimer {
 public:
  void Start(int, int, std::function<void()>) override {}
};
