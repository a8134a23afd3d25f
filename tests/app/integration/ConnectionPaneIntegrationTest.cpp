// The application over the real data source, engine and data manager program: once the data
// source connects to the data manager (which the data source starts itself from "StartPath"), the
// main frame's pane turns to "Connected" on green.

#include <gtest/gtest.h>
#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/frame/ColorStatic.h"
#include "app/frame/ConnectionState.h"
#include "app/frame/MainFrame.h"
#include "uikit/prompt/ScriptedPrompt.h"
#include "marketdata/adapter/KorvaneDV.h"
#include "platform/files/ConfigFolder.h"
#include "program/startup/EngineAccess.h"
#include "program/startup/VelmoraApp.h"
#include "tests/support/Processes.h"

namespace {

namespace fs = std::filesystem;

// The ids of the data managers started from folder whose environment names this test's settings.
std::vector<pid_t> DataManagersOfThisTest(const fs::path& program) {
  return ProcessesWithEnvironment(program, std::string("XDG_CONFIG_HOME=") + std::getenv("XDG_CONFIG_HOME"));
}

class ConnectionPaneIntegration : public ::testing::Test {
 protected:
  void SetUp() override {
    savedPath_ = std::getenv("PATH") ? std::getenv("PATH") : "";
    WriteLoopbackDataManagerSettings(plat::ConfigFolder(), DATA_MANAGER_PROGRAM,
                                     "apptest" + std::to_string(::getpid()));
  }
  void TearDown() override {
    app_.reset();
    for (pid_t pid : DataManagersOfThisTest(DATA_MANAGER_PROGRAM)) ::kill(pid, SIGTERM);
    ::setenv("PATH", savedPath_.c_str(), 1);
    fs::remove(plat::ConfigFolder() / "dalmux.ini");
  }

  std::unique_ptr<CVelmoraApp> app_;
  std::string savedPath_;
};

TEST_F(ConnectionPaneIntegration, ThePaneTurnsToConnectedOnceTheDataManagerAnswers) {
  VelmoraServices services;
  services.createDataSource = [] {
    return DataSourceHandle(new CKorvaneDV, [](IDataVendor* source) { delete static_cast<CKorvaneDV*>(source); });
  };
  services.engine = ProcessEngineAccess();
  services.prompt = std::make_unique<prompt::ScriptedPrompt>();
  app_ = std::make_unique<CVelmoraApp>(std::move(services), std::vector<std::string>{"-Embedding"});
  ASSERT_TRUE(app_->InitInstance()) << app_->StartupError();
  CColorStatic* pane = app_->MainFrame()->ConnectionState();
  EXPECT_EQ(pane->text().toStdString(), "Closed");

  // What a document's engine instance asks of the data source when it selects it.
  ASSERT_NE(app_->DataVendor()->Connect(TS_DATA_MANAGER), 0);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (pane->text() != QStringLiteral("Connected") && std::chrono::steady_clock::now() < deadline)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  EXPECT_EQ(pane->text().toStdString(), "Connected");
  EXPECT_EQ(pane->BackgroundColor(), kConnectionGreen);
  EXPECT_EQ(DataManagersOfThisTest(DATA_MANAGER_PROGRAM).size(), 1u) << "the data source started the data manager";

  app_->Shutdown();
  EXPECT_EQ(app_->DataVendor(), nullptr);
}

}  // namespace
