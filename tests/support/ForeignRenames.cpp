// The other user's renames in a folder it shares with this user.

#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/ForeignUser.h"

namespace foreignuser {
namespace {

// Swaps between two looks at the test's question: few enough that an answer never waits long.
constexpr int kSwapsBetweenLooks = 64;

bool TestAsks(const int askFd) {
  pollfd asked{askFd, POLLIN, 0};
  return ::poll(&asked, 1, 0) > 0;
}

}  // namespace

ForeignSwapper::ForeignSwapper(const std::string& sharedFolder, const std::string& name, const std::string& linkName,
                               const std::string& linkTo, const std::string& ownFolder) {
  const Setup setup{&sharedFolder, &name, &linkName, &linkTo, &ownFolder};
  Start(&ForeignSwapper::Swap, &setup);
}

void ForeignSwapper::Swap(Channel& channel, const void* data) {
  const auto& setup = *static_cast<const Setup*>(data);
  const std::string name = *setup.name, linkName = *setup.linkName;
  bool ready = setup.ownFolder->empty() || ::mkdir(setup.ownFolder->c_str(), 0755) == 0;
  ready = ready && ::symlink(setup.linkTo->c_str(), (*setup.sharedFolder + "/" + linkName).c_str()) == 0;
  const int shared = ::open(setup.sharedFolder->c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  channel.Ready(ready && shared >= 0);
  long swapped = 0, failed = 0;
  for (;;) {
    for (int i = 0; i < kSwapsBetweenLooks; ++i) {
      if (::renameat2(shared, name.c_str(), shared, linkName.c_str(), RENAME_EXCHANGE) == 0) ++swapped;
      else ++failed;
    }
    if (!TestAsks(channel.AskFd())) continue;
    if (!channel.Asked()) return;
    channel.Answer(swapped, failed);
  }
}

}  // namespace foreignuser
