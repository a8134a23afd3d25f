// Opening the connections from the settings file, starting the data manager program when it does
// not run, and the connection status. Each case runs in a process of its own: the program is started
// at most once per process.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "marketdata/adapter/KorvaneDV.h"
#include "platform/kvtapi/wire/Endpoints.h"
#include "platform/files/PresenceMarker.h"
#include "platform/files/SearchPath.h"
#include "tests/marketdata/adapter/AdapterTestSupport.h"
#include "tests/support/StandardErrorCapture.h"

using adaptertest::CallsSince;
using adaptertest::CountCalls;
using adaptertest::Drain;

namespace fs = std::filesystem;

namespace {

const std::string kInstance = "adaptertest-" + std::to_string(::getpid());

void RunAlone(void (*scenario)()) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        scenario();
        std::exit(testing::Test::HasFailure() ? 1 : 0);
      },
      testing::ExitedWithCode(0), "");
}

// Settings naming the folder of the data library and the data manager program (startpath and
// StartPath are one key: names ignore case).
void WriteSettings(const std::string& strStartPath, bool bWithAddress = true) {
  std::string strText = "[dalmux]\nStartPath=" + strStartPath + "\nInternetUserName=trader\n"
                        "InternetPassword=Pa55-word\nInstance=" + kInstance + "\n";
  if (bWithAddress) strText += "InternetAddress=127.0.0.1:9\n";
  adaptertest::WriteSettings(strText);
}

// A folder holding the fake library and a stand-in program that notes each start in "started", and
// the folder it was started in in "working-folder".
std::string ProgramFolder() {
  const fs::path folder = fs::path(adaptertest::SettingsFolder()) / "program";
  fs::create_directories(folder);
  fs::create_symlink(fs::path(adaptertest::FakeLibraryFolder()) / "libkvtapi.so", folder / "libkvtapi.so");
  const fs::path program = folder / "dalmux.exe";
  std::ofstream(program) << "#!/bin/sh\nhere=\"$(dirname \"$0\")\"\npwd -P > \"$here/working-folder\"\n"
                            "echo started >> \"$here/started\"\n";
  fs::permissions(program, fs::perms::owner_all);
  return folder.string() + "/";
}

int Starts(const std::string& strFolder) {
  std::ifstream in(strFolder + "started");
  return static_cast<int>(std::count(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>(), '\n'));
}

bool WaitForStarts(const std::string& strFolder, int nStarts) {
  for (int i = 0; i < 1000 && Starts(strFolder) < nStarts; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return Starts(strFolder) >= nStarts;
}

std::string DataManagerTitle() { return "Brisklane DataManager (" + kInstance + ")"; }
// The marker of a named instance is the same for every settings file of the user.
std::string DataManagerScope() { return plat::kvt::DataManagerKey(kInstance, {}); }

void OpensEveryServerOfTheMaskOnce() {
  WriteSettings(adaptertest::FakeLibraryFolder() + "/");
  plat::PresenceMarker running(DataManagerTitle(), DataManagerScope());
  ASSERT_TRUE(running.Held());
  CKorvaneDV source;
  ASSERT_EQ(source.Initialize("Velmora", 1, 0), 1);
  enumConnectionStatus eStatus = CS_SHUTDOWN;
  EXPECT_EQ(source.GetConnectionStatus(TS_DATA_MANAGER, eStatus), 0);
  EXPECT_EQ(eStatus, CS_SHUTDOWN) << "no connection: the status is left alone";

  EXPECT_GT(source.Connect(7), 0);
  ASSERT_TRUE(Drain(source));
  EXPECT_EQ(CallsSince(0), (std::vector<std::string>{"OpenConnection 1 localhost trader",
                                                     "OpenConnection 2 127.0.0.1:9 trader",
                                                     "OpenConnection 32 127.0.0.1:9 trader",
                                                     "OpenConnection 4 127.0.0.1:9 trader"}));
  EXPECT_EQ(adaptertest::FakePassword(), "Pa55-word");
  IDataVendor* pClone = source.Clone();
  pClone->Connect(7);
  pClone->Connect(1);
  ASSERT_TRUE(Drain(source));
  EXPECT_EQ(CallsSince(0).size(), 4u) << "an open connection is not opened again";

  for (enumTypeServer eServer : {TS_DATA_MANAGER, TS_INTERNET, TS_HISTORY}) {
    eStatus = CS_SHUTDOWN;
    EXPECT_EQ(pClone->GetConnectionStatus(eServer, eStatus), 1) << eServer;
    EXPECT_EQ(eStatus, CS_CONNECTED) << eServer;
  }
  EXPECT_EQ(source.GetConnectionStatus(static_cast<enumTypeServer>(8), eStatus), 0);
  pClone->DestroyClone();
  source.Uninitialize();
}

void MissingSettingsOpenNothing() {
  WriteSettings(adaptertest::FakeLibraryFolder() + "/", false);
  CKorvaneDV source;
  ASSERT_EQ(source.Initialize("Velmora", 1, 0), 1);
  EXPECT_GT(source.Connect(1), 0);
  ASSERT_TRUE(Drain(source));
  EXPECT_EQ(CountCalls("OpenConnection 1 localhost trader"), 0);
  EXPECT_FALSE(CKorvaneConnection::Instance().IsOpen(CONN_DATA_MANAGER));
  source.Uninitialize();
}

void StartsTheProgramOnceWhenItDoesNotRun() {
  const std::string strFolder = ProgramFolder();
  WriteSettings(strFolder);
  CKorvaneDV source;
  ASSERT_EQ(source.Initialize("Velmora", 1, 0), 1);
  adaptertest::FakeSetResult(KVT_ORD_OPEN_CONNECTION, KVT_ERR_ARGUMENT);
  source.Connect(1);
  ASSERT_TRUE(Drain(source));
  ASSERT_TRUE(WaitForStarts(strFolder, 1));
  // Started in its own folder, not in the one this process happens to stand in.
  std::ifstream workingFolder(strFolder + "working-folder");
  std::string strWorkingFolder;
  std::getline(workingFolder, strWorkingFolder);
  EXPECT_EQ(strWorkingFolder + "/", strFolder);
  // Refused: a later Connect tries the connection again but never starts the program twice.
  source.Connect(1);
  ASSERT_TRUE(Drain(source));
  EXPECT_EQ(CountCalls("OpenConnection 1 localhost trader"), 2);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(Starts(strFolder), 1);
  adaptertest::FakeSetResult(KVT_ORD_OPEN_CONNECTION, KVT_OK);
  source.Connect(1);
  ASSERT_TRUE(Drain(source));
  EXPECT_TRUE(CKorvaneConnection::Instance().IsOpen(CONN_DATA_MANAGER));
  source.Uninitialize();
}

void DoesNotStartARunningProgram() {
  const std::string strFolder = ProgramFolder();
  WriteSettings(strFolder);
  plat::PresenceMarker running(DataManagerTitle(), DataManagerScope());
  CKorvaneDV source;
  ASSERT_EQ(source.Initialize("Velmora", 1, 0), 1);
  source.Connect(1);
  ASSERT_TRUE(Drain(source));
  EXPECT_EQ(CountCalls("OpenConnection 1 localhost trader"), 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(Starts(strFolder), 0);
  source.Uninitialize();
}

void AMissingProgramStillLeavesTheConnectionAttempted() {
  // No separator at the end: the program path names no file.
  WriteSettings(adaptertest::FakeLibraryFolder());
  CKorvaneDV source;
  ASSERT_EQ(source.Initialize("Velmora", 1, 0), 1);
  source.Connect(1);
  ASSERT_TRUE(Drain(source));
  EXPECT_EQ(CountCalls("OpenConnection 1 localhost trader"), 1);
  source.Uninitialize();
}

void TheSecondInternetConnectionStandsInForTheFirst() {
  WriteSettings(adaptertest::FakeLibraryFolder() + "/");
  CKorvaneDV source;
  ASSERT_EQ(source.Initialize("Velmora", 1, 0), 1);
  ASSERT_TRUE(adaptertest::RunOnDataThread([] {
    EXPECT_EQ(CKorvaneConnection::Instance().Open(CONN_INTERNET2, "127.0.0.1:9", "trader", "x"), KVT_OK);
  }));
  enumConnectionStatus eStatus = CS_SHUTDOWN;
  EXPECT_EQ(source.GetConnectionStatus(TS_INTERNET, eStatus), 1);
  EXPECT_EQ(eStatus, CS_CONNECTED);
  EXPECT_EQ(source.GetConnectionStatus(TS_HISTORY, eStatus), 0);
  source.Uninitialize();
}

void AHalfOpenedInternetPairIsCompletedWithoutOpeningItsFirstHalfAgain() {
  WriteSettings(adaptertest::FakeLibraryFolder() + "/");
  CKorvaneDV source;
  ASSERT_EQ(source.Initialize("Velmora", 1, 0), 1);
  adaptertest::FakeRefuseType(KVT_CONN_INTERNET2);
  source.Connect(TS_INTERNET);
  ASSERT_TRUE(Drain(source));
  EXPECT_TRUE(CKorvaneConnection::Instance().IsOpen(CONN_INTERNET));
  EXPECT_FALSE(CKorvaneConnection::Instance().IsOpen(CONN_INTERNET2));
  adaptertest::FakeRefuseType(0);
  source.Connect(TS_INTERNET);
  ASSERT_TRUE(Drain(source));
  EXPECT_EQ(CountCalls("OpenConnection 2 127.0.0.1:9 trader"), 1) << "the open first connection was opened again";
  EXPECT_EQ(CountCalls("OpenConnection 32 127.0.0.1:9 trader"), 2);
  EXPECT_TRUE(CKorvaneConnection::Instance().IsOpen(CONN_INTERNET2));
  source.Uninitialize();
}

// The settings name the data library's folder only after the object was made (the data manager set
// up meanwhile, say): connecting looks for the library there all the same, and neither the objects nor
// connecting change the search path, which other threads read.
void AStartFolderNamedAfterTheObjectWasMadeIsSearchedWhenConnecting() {
  adaptertest::WriteSettings("[dalmux]\nInternetUserName=trader\nInternetPassword=Pa55-word\n");
  const std::string strPathBefore = plat::GetSearchPath();
  CKorvaneDV source;
  ASSERT_EQ(source.Initialize("Velmora", 1, 0), 1);
  const std::string strStartPath = adaptertest::FakeLibraryFolder() + "/";
  WriteSettings(strStartPath);
  source.Connect(1);
  ASSERT_TRUE(Drain(source));
  EXPECT_TRUE(CKorvaneConnection::Instance().IsOpen(CONN_DATA_MANAGER)) << "the data library was not found";
  EXPECT_EQ(plat::GetSearchPath(), strPathBefore);
  CKorvaneDV clone;
  source.Connect(1);
  source.Connect(1);
  ASSERT_TRUE(Drain(source));
  EXPECT_EQ(plat::GetSearchPath(), strPathBefore);
  EXPECT_EQ(CountCalls("OpenConnection 1 localhost trader"), 1);
  source.Uninitialize();
}

// A start folder that another user could change (its mode lets others write) is refused for code:
// nothing is loaded from it, and the refusal is said once on standard error, not at every attempt to
// connect.
void ARefusedStartFolderIsSaidOnce() {
  const fs::path folder = fs::path(adaptertest::SettingsFolder()) / "shared";
  fs::create_directories(folder);
  fs::create_symlink(fs::path(adaptertest::FakeLibraryFolder()) / "libkvtapi.so", folder / "libkvtapi.so");
  ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
  WriteSettings(folder.string() + "/");
  plat::PresenceMarker running(DataManagerTitle(), DataManagerScope());
  ASSERT_TRUE(running.Held());
  StandardErrorCapture said(adaptertest::SettingsFolder() + "/stderr.txt");
  CKorvaneDV source;
  ASSERT_EQ(source.Initialize("Velmora", 1, 0), 1);
  for (int nAttempt = 0; nAttempt < 4; ++nAttempt) {
    source.Connect(1);
    ASSERT_TRUE(Drain(source));
  }
  EXPECT_FALSE(CKorvaneConnection::Instance().IsOpen(CONN_DATA_MANAGER)) << "the library was loaded from the folder";
  const std::string strSaid = said.Text();
  std::size_t nLines = 0;
  for (std::size_t at = 0; (at = strSaid.find("libkvtapi.so is not run or loaded", at)) != std::string::npos; ++at) ++nLines;
  EXPECT_EQ(nLines, 1u) << "standard error: " << strSaid;
  source.Uninitialize();
}

}  // namespace

TEST(AdapterConnections, ARefusedStartFolderIsSaidOnceNotAtEveryAttempt) { RunAlone(&ARefusedStartFolderIsSaidOnce); }
TEST(AdapterConnections, ConnectOpensEveryServerOfTheMaskOnceWithTheSettings) { RunAlone(&OpensEveryServerOfTheMaskOnce); }
TEST(AdapterConnections, WithoutTheInternetAddressNothingIsOpened) { RunAlone(&MissingSettingsOpenNothing); }
TEST(AdapterConnections, TheDataManagerIsStartedOnceWhenItDoesNotRun) { RunAlone(&StartsTheProgramOnceWhenItDoesNotRun); }
TEST(AdapterConnections, ARunningDataManagerIsNotStartedAgain) { RunAlone(&DoesNotStartARunningProgram); }
TEST(AdapterConnections, AProgramThatCannotStartStillLeavesTheConnectionAttempted) {
  RunAlone(&AMissingProgramStillLeavesTheConnectionAttempted);
}
TEST(AdapterConnections, TheInternetStatusComesFromTheSecondConnectionWhenTheFirstIsClosed) {
  RunAlone(&TheSecondInternetConnectionStandsInForTheFirst);
}
TEST(AdapterConnections, AStartFolderNamedAfterTheObjectWasMadeIsSearchedWhenConnecting) {
  RunAlone(&AStartFolderNamedAfterTheObjectWasMadeIsSearchedWhenConnecting);
}
TEST(AdapterConnections, AHalfOpenedInternetPairIsCompletedWithoutOpeningItsFirstHalfAgain) {
  RunAlone(&AHalfOpenedInternetPairIsCompletedWithoutOpeningItsFirstHalfAgain);
}
