#pragma once
// A real data source registered with a real engine manager, for tests of documents and pages on live
// data: the settings written into this process's settings folder name the data manager program on
// loopback, which the data source starts on its first connection. Stop ends that data manager.

#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/manager/EngineManager.h"
#include "marketdata/adapter/KorvaneDV.h"
#include "platform/files/ConfigFolder.h"
#include "tests/support/Processes.h"

class LiveDataManagerEngine {
 public:
  void Start(const std::filesystem::path& program, const std::string& instance) {
    program_ = program;
    WriteLoopbackDataManagerSettings(plat::ConfigFolder(), program, instance);
    ASSERT_EQ(source_.Initialize("Velmora", 1, 0), 1);
    ASSERT_EQ(manager_.Initialize(), 1);
    ASSERT_EQ(manager_.RegisterDataSource(&source_), 1);
  }
  // After the documents on the engine are gone.
  void Stop() {
    manager_.UnregisterDataSource(&source_);
    source_.Uninitialize();
    const char* home = std::getenv("XDG_CONFIG_HOME");
    const std::string entry = std::string("XDG_CONFIG_HOME=") + (home != nullptr ? home : "");
    for (pid_t pid : ProcessesWithEnvironment(program_, entry)) ::kill(pid, SIGTERM);
    std::filesystem::remove(plat::ConfigFolder() / "dalmux.ini");
  }

  CKorvaneDV& Source() { return source_; }
  CEngineManager& Manager() { return manager_; }

 private:
  std::filesystem::path program_;
  CKorvaneDV source_;
  CEngineManager manager_;
};
