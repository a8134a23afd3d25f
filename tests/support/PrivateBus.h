#pragma once
// A session bus of a test's own: a dbus-daemon started as the test's child with the environment
// given (so a program it starts on a call finds the test's data and settings folders), stopped when
// the object goes or when the test stops it to see what its clients do without a bus.

#include <sys/types.h>

#include <string>
#include <vector>

class PrivateBus {
 public:
  // environment: "NAME=value" entries for the daemon (and what it starts); PATH is added.
  explicit PrivateBus(std::vector<std::string> environment = {});
  ~PrivateBus();
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;

  // Empty when the daemon did not start.
  const std::string& Address() const { return m_address; }
  // Ends the daemon and waits for it.
  void Stop();

 private:
  pid_t m_pid = -1;
  std::string m_address;
};
