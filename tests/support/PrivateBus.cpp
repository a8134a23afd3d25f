#include "tests/support/PrivateBus.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

PrivateBus::PrivateBus(std::vector<std::string> environment) {
  environment.push_back("PATH=/usr/bin:/bin");
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  int out[2];
  if (::pipe(out) != 0) return;
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  ::posix_spawn_file_actions_addclose(&actions, out[0]);
  std::string program = "/usr/bin/dbus-daemon", session = "--session", nofork = "--nofork", print = "--print-address";
  char* argv[] = {program.data(), session.data(), nofork.data(), print.data(), nullptr};
  const int spawned = ::posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv, envp.data());
  ::posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  if (spawned != 0) {
    m_pid = -1;
    ::close(out[0]);
    return;
  }
  // The daemon writes its address as one line once it listens.
  char c = 0;
  while (::read(out[0], &c, 1) == 1 && c != '\n') m_address += c;
  ::close(out[0]);
}

PrivateBus::~PrivateBus() { Stop(); }

void PrivateBus::Stop() {
  if (m_pid <= 0) return;
  ::kill(m_pid, SIGTERM);
  ::waitpid(m_pid, nullptr, 0);
  m_pid = -1;
}
