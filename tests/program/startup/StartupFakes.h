#pragma once
// Stand-ins for the start-up tests: an engine that records what start-up and shut-down ask of it, and
// the settings start-up needs.

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "marketdata/contract/IDataVendor.h"
#include "platform/files/ConfigFolder.h"
#include "program/startup/EngineAccess.h"
#include "program/startup/VelmoraApp.h"
#include "tests/support/FakeDataVendor.h"

// One journal for the engine, the data source's deletion and anything else a test wants in order.
using Journal = std::vector<std::string>;

class RecordingEngine final : public IEngineAccess {
 public:
  RecordingEngine(std::shared_ptr<Journal> journal, std::function<void(IDataVendor*)> onRegister = {},
                  std::function<void(IDataVendor*)> onUnregister = {})
      : journal_(std::move(journal)), onRegister_(std::move(onRegister)), onUnregister_(std::move(onUnregister)) {}
  bool Start() override {
    journal_->push_back("engine.Start");
    return true;
  }
  bool RegisterDataSource(IDataVendor* pSource) override {
    tagVENDORINFO info;
    pSource->GetInfo(info);
    journal_->push_back("engine.Register(" + std::string(info.strName.begin(), info.strName.end()) + ")");
    if (onRegister_) onRegister_(pSource);
    return true;
  }
  void UnregisterDataSource(IDataVendor* pSource) override {
    journal_->push_back("engine.Unregister");
    if (onUnregister_) onUnregister_(pSource);
  }

 private:
  std::shared_ptr<Journal> journal_;
  std::function<void(IDataVendor*)> onRegister_;
  std::function<void(IDataVendor*)> onUnregister_;
};

// Writes dalmux.ini with a start path into the settings folder of the test run.
inline void WriteStartPath(const std::string& startPath) {
  std::filesystem::create_directories(plat::ConfigFolder());
  std::ofstream(plat::ConfigFolder() / "dalmux.ini") << "[dalmux]\nStartPath=" << startPath << "\n";
}

inline void RemoveSettingsFile() { std::filesystem::remove(plat::ConfigFolder() / "dalmux.ini"); }
