// dalmux.exe: the data manager. Serves a simulated market to the data library on loopback until it
// gets SIGINT, SIGTERM or SIGHUP, holding its presence marker the whole time. Its messages go to
// standard error and to its log beside its settings file.

#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/files/PresenceMarker.h"
#include "platform/files/RuntimeFolder.h"
#include "tools/dalmux/Calendar.h"
#include "tools/dalmux/Market.h"
#include "tools/dalmux/ErrorLog.h"
#include "tools/dalmux/Server.h"
#include "tools/dalmux/Settings.h"
#include "tools/dalmux/UniverseFile.h"

namespace {

int Fail(const std::string& error, int code) {
  std::fprintf(stderr, "dalmux: %s\n", error.c_str());
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  // However early a stop request comes, it waits for the server to read it: taken at once, it would end
  // the process between taking the presence marker and serving, leaving the marker's file behind.
  dalmux::HoldStopRequests();
  std::vector<std::string> arguments(argv + 1, argv + argc);
  if (!arguments.empty() && (arguments[0] == "--help" || arguments[0] == "-h")) {
    std::fputs(dalmux::UsageText().c_str(), stdout);
    return 0;
  }
  plat::MessageLog log(dalmux::MessageLogPath(arguments));
  const dalmux::StandardErrorCopy messages(log);
  std::string error;
  const auto settings = dalmux::LoadSettings(arguments, error);
  if (!settings) return Fail(error + "\n" + dalmux::UsageText(), 2);
  if (settings->exitWithParent) {
    // The parent's end arrives as SIGTERM, which the server treats as any other stop request.
    const pid_t parent = ::getppid();
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent) return Fail("the starting process has already ended", 2);
  }
  const auto universe = dalmux::LoadUniverseFile(settings->universeFile, error);
  if (!universe) return Fail(error, 2);

  if (!plat::PrivateRuntimeFolder()) {
    return Fail("no private folder for the local socket (XDG_RUNTIME_DIR, TMPDIR or the settings folder)", 4);
  }
  const std::string title = dalmux::MarkerTitle(settings->instance);
  plat::PresenceMarker marker(title, dalmux::DataManagerKeyOf(*settings));
  if (!marker.Held()) return Fail("another data manager already runs as \"" + title + "\"", 3);

  dalmux::Market market(*universe, settings->seed, dalmux::LocalNow(), settings->activity, settings->minuteDays);
  dalmux::Server server(*settings, market);
  if (!server.Open(error)) return Fail(error, 4);
  const std::string ready = "dalmux ready instance=" + settings->instance + " bars=" + std::to_string(server.BarPort()) +
                            " lookup=" + std::to_string(server.LookupPort()) + "\n";
  std::fputs(ready.c_str(), stdout);
  std::fflush(stdout);
  log.Append(ready);
  if (!server.Run(error)) return Fail(error, 5);
  std::fprintf(stderr, "dalmux: stopped\n");
  return 0;
}
