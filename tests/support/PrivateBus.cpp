#include "tests/support/PrivateBus.h"

#include "tests/support/LineSpawn.h"

PrivateBus::PrivateBus(std::vector<std::string> environment) {
  environment.push_back("PATH=/usr/bin:/bin");
  // The daemon writes its address as one line once it listens.
  m_pid = SpawnReadingLine({"/usr/bin/dbus-daemon", "--session", "--nofork", "--print-address"}, std::move(environment), 1,
                           m_address);
}

PrivateBus::~PrivateBus() { Stop(); }

void PrivateBus::Stop() { EndChild(m_pid); }
