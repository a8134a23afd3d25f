#include "tests/support/VirtualDisplay.h"

#include "tests/support/LineSpawn.h"

namespace {

constexpr int kDisplayNumberFd = 3;

}  // namespace

VirtualDisplay::VirtualDisplay() {
  // The server writes the display number it chose once it accepts connections.
  std::string number;
  m_pid = SpawnReadingLine({"/usr/bin/Xvfb", "-displayfd", std::to_string(kDisplayNumberFd), "-screen", "0", "1280x1024x24",
                            "-nolisten", "tcp"},
                           {"PATH=/usr/bin:/bin"}, kDisplayNumberFd, number);
  if (m_pid > 0 && !number.empty()) m_name = ":" + number;
}

VirtualDisplay::~VirtualDisplay() { EndChild(m_pid); }
