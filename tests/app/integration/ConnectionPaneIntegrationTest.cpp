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
#include "app/prompt/ScriptedPrompt.h"
#include "app/startup/EngineAccess.h"
#include "app/startup/VelmoraApp.h"
#include "marketdata/adapter/KorvaneDV.h"
#include "platform/system/ConfigFolder.h"

namespace {

namespace fs = std::filesystem;

std::string FileText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The ids of the data managers started from folder whose environment names this test's settings.
std::vector<pid_t> DataManagersOfThisTest(const fs::path& program) {
  const std::string marker = std::string("XDG_CONFIG_HOME=") + std::getenv("XDG_CONFIG_HOME");
  std::vector<pid_t> found;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code error;
    if (fs::read_symlink(entry.path() / "exe", error) != program) continue;
    const std::string environment = FileText(entry.path() / "environ");
    std::size_t start = 0;
    while (start < environment.size()) {
      const std::size_t end = environment.find('\0', start);
      if (environment.compare(start, end - start, marker) == 0) found.push_back(std::stoi(name));
      if (end == std::string::npos) break;
      start = end + 1;
    }
  }
  return found;
}

class ConnectionPaneIntegration : public ::testing::Test {
 protected:
  void SetUp() override {
    savedPath_ = std::getenv("PATH") ? std::getenv("PATH") : "";
    fs::create_directories(plat::ConfigFolder());
    std::random_device random;
    std::ofstream(plat::ConfigFolder() / "dalmux.ini")
        << "[dalmux]\nStartPath=" << fs::path(DATA_MANAGER_PROGRAM).parent_path().string() << "/\n"
        << "Instance=apptest" << ::getpid() << "\nInternetAddress=127.0.0.1:0\nLookupAddress=127.0.0.1:0\n"
        << "InternetUserName=trader\nInternetPassword=pw" << random() << "\nTickMilliseconds=250\n";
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
