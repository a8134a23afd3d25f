#pragma once
// A program started as the program starts the data manager, watched from a script that the start
// runs in its place: the script runs the program, keeping its standard error (where its loader says
// what it passed by) and its exit code, which a started program's own standard error never shows.

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/system/ShellExecute.h"
#include "tests/platform/registry/TempFolder.h"

// What came of the start: the start's answer; then, once the program ended, its exit code (127 when
// its loader could not load it, and none of its code ran) and what it said on standard error.
struct WatchedStart {
  std::intptr_t answer = 0;
  bool ended = false;
  int code = -1;
  std::string said;
};

// Starts program (with its arguments) in folder, through a script in notes, where what it said and
// its exit code are kept; waits a generous while for it to end. environment, when given, is the
// variables ("NAME=value") the script sets for the program, where nothing of this program judges
// them beforehand.
inline WatchedStart StartWatched(const std::filesystem::path& program, const std::filesystem::path& notes,
                                 const std::filesystem::path& folder = {}, const std::string& environment = {}) {
  const std::filesystem::path script = notes / "watch.sh", said = notes / "said", code = notes / "code";
  WriteWholeFile(script, "#!/bin/sh\n" + environment + " \"$1\" 2> \"$2\"\necho $? > \"$3.tmp\"\nmv \"$3.tmp\" \"$3\"\n");
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  WatchedStart started;
  started.answer = plat::StartProgram(script, {program.string(), said.string(), code.string()}, folder);
  if (started.answer != plat::SE_STARTED) return started;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!std::filesystem::exists(code) && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  started.ended = std::filesystem::exists(code);
  if (started.ended) started.code = std::stoi(ReadWholeFile(code));
  started.said = ReadWholeFile(said);
  return started;
}
