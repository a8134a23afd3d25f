#pragma once
// The mark the test libraries' initialisers leave when they run: VELMORA_LOAD_MARK names a file of a
// fresh folder while the object lives, so a test tells whether a library it expects refused ran.

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/platform/registry/TempFolder.h"

class LoadMark {
 public:
  explicit LoadMark(std::string name) : name_(std::move(name)) { ::setenv("VELMORA_LOAD_MARK", Mark().c_str(), 1); }
  ~LoadMark() { ::unsetenv("VELMORA_LOAD_MARK"); }
  LoadMark(const LoadMark&) = delete;
  LoadMark& operator=(const LoadMark&) = delete;

  std::filesystem::path Mark() const { return temp_.Path() / name_; }
  bool Made() const { return std::filesystem::exists(Mark()); }
  // Whether the mark appears within the time given (a started program runs on its own).
  bool MadeWithin(std::chrono::milliseconds limit) const {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!Made() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return Made();
  }
  const std::filesystem::path& Folder() const { return temp_.Path(); }

 private:
  TempFolder temp_;
  std::string name_;
};
