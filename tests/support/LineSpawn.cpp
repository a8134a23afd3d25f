/*
 * Starts a child program with posix_spawn so that one of its descriptors is the writing end of a
 * pipe, then reads its first line from the reading end a byte at a time. EndChild ends such a
 * child with SIGTERM and waits for it.
 */
#include "tests/support/LineSpawn.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

pid_t SpawnReadingLine(std::vector<std::string> arguments, std::vector<std::string> environment, int nLineFd,
                       std::string& line) {
  // argv and envp point into the function's own copies of arguments and environment, which stay
  // alive until the spawn has returned.
  std::vector<char*> argv, envp;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  int out[2];
  if (::pipe(out) != 0) return -1;
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_adddup2(&actions, out[1], nLineFd);
  ::posix_spawn_file_actions_addclose(&actions, out[0]);
  pid_t pid = -1;
  const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  ::posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  // A failed spawn leaves pid at -1, which skips the read loop.
  if (spawned != 0) pid = -1;
  char c = 0;
  while (pid > 0 && ::read(out[0], &c, 1) == 1 && c != '\n') line += c;
  ::close(out[0]);
  return pid;
}

void EndChild(pid_t& pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  ::waitpid(pid, nullptr, 0);
  pid = -1;
}
