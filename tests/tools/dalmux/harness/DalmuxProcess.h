#pragma once
// Starts dalmux.exe for a test on loopback with a private instance, a temporary settings file and a
// universe of the test's choosing, reads the ports it reports, and stops it again.

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace dalmux_test {

struct DalmuxOptions {
  std::string user = "trader";
  std::string password = "Pa55-word";
  int tickMs = 50;
  std::uint64_t seed = 7;
  double activity = 0.3;
  std::string universe;  // text; empty: the embedded default
  std::vector<std::string> extraArguments;
  std::string workingFolder;  // where the program is started; empty: where the test stands
  bool writeCredentials = true;
};

class DalmuxProcess {
 public:
  explicit DalmuxProcess(DalmuxOptions options = {});
  ~DalmuxProcess();
  DalmuxProcess(const DalmuxProcess&) = delete;
  DalmuxProcess& operator=(const DalmuxProcess&) = delete;

  // Starts the program and waits (up to 10 s) until it reports ready; false when it did not. A restart
  // keeps the instance and the bar port. The program stops by itself when the thread that started it
  // ends (so a killed test leaves nothing running): start it from a thread that outlives it.
  bool Start();
  // SIGTERM, then waits up to 5 s (SIGKILL after that); answers the exit status (-1 when killed).
  int Stop();
  // Runs the program to its end without waiting for it to get ready (for start-up failures).
  int RunToEnd();
  // Starts the program and returns at once, without waiting for it to get ready.
  bool Launch() { return Spawn(false); }

  const std::string& Instance() const { return instance_; }
  std::uint16_t BarPort() const { return barPort_; }
  std::uint16_t LookupPort() const { return lookupPort_; }
  std::string BarAddress() const { return "127.0.0.1:" + std::to_string(barPort_); }
  // The host text of a type 1 connection to this instance.
  std::string LocalHost() const { return "localhost/" + instance_; }
  const DalmuxOptions& Options() const { return options_; }
  // Everything the program wrote so far (standard output and error).
  std::string Output() const;
  const std::string& Folder() const { return folder_; }
  bool Running() const { return pid_ > 0; }
  pid_t Pid() const { return pid_; }
  // What the running program holds in memory (kiB) and the processor time it used so far (seconds);
  // -1 when it does not run.
  long ResidentKiB() const;
  double ProcessorSeconds() const;
  // The lowest descriptor number the running program has free (the next one it opens).
  int LowestFreeDescriptor() const;

 private:
  bool Spawn(bool waitReady);

  DalmuxOptions options_;
  std::string instance_;
  std::string folder_;
  std::uint16_t barPort_ = 0;
  std::uint16_t lookupPort_ = 0;
  pid_t pid_ = -1;
};

// Where the built programs are.
std::string DalmuxPath();
std::string KvtapiPath();

}  // namespace dalmux_test
