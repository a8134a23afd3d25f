#pragma once
// The data manager's settings: dalmux.ini (section "dalmux") and the command line, which wins.
//   InternetAddress   host:port of the bar service (a loopback address; port 0 picks a free one)
//   InternetUserName  the user name every connection must log in with
//   InternetPassword  its password (never printed)
//   Instance          private instance name: its own local socket and presence marker
//   LookupAddress     host:port of the lookup page (loopback; default 127.0.0.1:0)
//   UniverseFile      the universe to simulate; a relative name is the settings file's folder's
//   TickMilliseconds, Seed, Activity, MinuteHistoryDays
// Command line: --config FILE --instance NAME --tick-ms N --seed N --universe FILE --lookup HOST:PORT
//               --bars HOST:PORT --activity X --login-timeout-ms N --minute-days N --exit-with-parent 1
//               (a relative file name typed there is the caller's, taken from the current folder)

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dalmux {

struct Settings {
  std::string configFile = "dalmux.ini";
  std::string barAddress = "127.0.0.1:0";
  std::string lookupAddress = "127.0.0.1:0";
  std::string user;
  std::string password;
  std::string instance = "default";
  std::string universeFile;  // named from the root; empty: the embedded default
  int tickMs = 250;
  std::uint64_t seed = 20240101;
  double activity = 0.3;
  int minuteDays = 60;  // days of minute bars in each history, as if it had run that long
  int loginTimeoutMs = 10000;  // a connection must log in (or send its lookup request) within this
  bool exitWithParent = false;  // stop when the process that started it ends (for test runs)
};

// Reads the command line, then the settings file it names; on failure error says what is wrong.
std::optional<Settings> LoadSettings(const std::vector<std::string>& arguments, std::string& error);
std::string UsageText();

// The presence marker's title: "Brisklane DataManager", followed by the instance in parentheses for a
// private instance.
std::string MarkerTitle(const std::string& instance);

// Which data manager these settings make (see plat::kvt::DataManagerKey): the scope of its presence
// marker and the name of its local socket.
std::string DataManagerKeyOf(const Settings& settings);

}  // namespace dalmux
