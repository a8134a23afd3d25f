// The adapter's process-wide life: before Initialize, initialised, shut down. Each case runs in a
// process of its own, since initialisation happens once per process.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>

#include "marketdata/adapter/KorvaneDV.h"
#include "platform/messages/Window.h"
#include "platform/files/SearchPath.h"
#include "platform/threads/Apc.h"
#include "tests/marketdata/adapter/AdapterTestSupport.h"

using adaptertest::RecordingSink;
using adaptertest::RunAsRequest;
using adaptertest::RunOnDataThread;
using adaptertest::Signal;

namespace {

// Runs scenario in a fresh process; the case fails when any expectation inside it failed.
void RunAlone(void (*scenario)()) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        adaptertest::UseFakeLibrarySettings();
        scenario();
        std::exit(testing::Test::HasFailure() ? 1 : 0);
      },
      testing::ExitedWithCode(0), "");
}

bool Contains(const std::vector<std::string>& vLines, const std::string& strLine) {
  return std::find(vLines.begin(), vLines.end(), strLine) != vLines.end();
}

void BeforeInitialize() {
  CKorvaneDV source;
  RecordingSink sink;
  source.AddEventObject(&sink);
  IDataVendor* pClone = source.Clone();
  ASSERT_NE(pClone, nullptr);
  pClone->AddEventObject(&sink);
  std::atomic<bool> bRan{false};
  EXPECT_EQ(adaptertest::QueueBody(source, [&](CKorvaneDV&) { bRan = true; }), 0);
  EXPECT_EQ(CKorvaneDV::DataThreadId(), 0u);
  EXPECT_EQ(pClone->RemoveEventObject(&sink), 1);
  EXPECT_EQ(pClone->DestroyClone(), 1);
  source.Uninitialize();  // harmless when nothing was started
  EXPECT_FALSE(CKorvaneConnection::Instance().Library().IsLoaded());
  EXPECT_FALSE(bRan);
  EXPECT_EQ(source.RemoveEventObject(&sink), 1);
}

void InitializeOnce() {
  CKorvaneDV source;
  ASSERT_EQ(source.Initialize("Velmora", 1, 0), 1);
  const plat::ThreadId idDataThread = CKorvaneDV::DataThreadId();
  EXPECT_NE(idDataThread, 0u);
  CKorvaneDV other;
  EXPECT_EQ(other.Initialize("Velmora", 1, 0), 1);
  EXPECT_EQ(CKorvaneDV::DataThreadId(), idDataThread);
  EXPECT_FALSE(CKorvaneConnection::Instance().Library().IsLoaded()) << "the library is loaded on first use only";
  EXPECT_EQ(source.UsesProxy(), 0);
  plat::ThreadId idRanOn = 0;
  EXPECT_TRUE(RunAsRequest(other, [&](CKorvaneDV&) { idRanOn = plat::GetCurrentThreadId(); }));
  EXPECT_EQ(idRanOn, idDataThread);
  source.Uninitialize();
}

void ShutDown() {
  CKorvaneDV source;
  ASSERT_EQ(source.Initialize("Velmora", 1, 0), 1);
  adaptertest::FakeReset();
  ASSERT_TRUE(RunOnDataThread([] {
    auto& connection = CKorvaneConnection::Instance();
    EXPECT_EQ(connection.Open(CONN_DATA_MANAGER, "localhost", "trader", "secret"), KVT_OK);
    EXPECT_EQ(connection.Open(CONN_HISTORY, "127.0.0.1:9", "trader", "secret"), KVT_OK);
  }));
  // A request retrying a refused call: the shut-down must end its pauses.
  Signal retrying;
  std::atomic<int> nLastAnswer{-1};
  EXPECT_GT(adaptertest::QueueBody(source,
                                   [&](CKorvaneDV& dv) {
                                     retrying.Set();
                                     int nAnswer = 0;
                                     while ((nAnswer = CKorvaneDV::APCIdle(dv.GetVendorId())) == 1) {
                                     }
                                     nLastAnswer = nAnswer;
                                   }),
            0);
  ASSERT_TRUE(retrying.Wait());

  source.Uninitialize();

  EXPECT_EQ(nLastAnswer, 0);
  const auto vCalls = adaptertest::FakeCalls();
  EXPECT_TRUE(Contains(vCalls, "CloseConnection 1"));
  EXPECT_TRUE(Contains(vCalls, "CloseConnection 4"));
  ASSERT_FALSE(vCalls.empty());
  EXPECT_EQ(vCalls.back(), "Shutdown");
  EXPECT_FALSE(CKorvaneConnection::Instance().IsOpen(CONN_DATA_MANAGER));
  EXPECT_FALSE(CKorvaneConnection::Instance().IsOpen(CONN_HISTORY));
  EXPECT_EQ(adaptertest::QueueBody(source, [](CKorvaneDV&) {}), 0) << "a request after shut-down was queued";
}

// A shut-down adapter is initialised again for real: a new data thread runs the requests, the
// connections open again, and a subscription of an object that outlived the shut-down is sent anew.
void InitializeAfterUninitializeStartsAgain() {
  CKorvaneDV survivor;
  RecordingSink sink;
  survivor.AddEventObject(&sink);
  for (int nRound = 0; nRound < 3; ++nRound) {
    SCOPED_TRACE("round " + std::to_string(nRound));
    CKorvaneDV source;
    ASSERT_EQ(source.Initialize("Velmora", 1, 0), 1);
    const plat::ThreadId idDataThread = CKorvaneDV::DataThreadId();
    ASSERT_NE(idDataThread, 0u);
    plat::ThreadId idRanOn = 0;
    ASSERT_TRUE(RunAsRequest(source, [&](CKorvaneDV&) { idRanOn = plat::GetCurrentThreadId(); }))
        << "a request after a new Initialize was not run";
    EXPECT_EQ(idRanOn, idDataThread);
    ASSERT_TRUE(RunOnDataThread([] {
      EXPECT_EQ(CKorvaneConnection::Instance().Open(CONN_DATA_MANAGER, "localhost", "trader", "secret"), KVT_OK);
    }));
    const std::size_t nMark = adaptertest::FakeCalls().size();
    EXPECT_GT(survivor.AdviseSymbol(u"IBM", 0), 0);
    ASSERT_TRUE(adaptertest::Drain(survivor));
    EXPECT_EQ(adaptertest::CountCalls("SendRequest 1 IBM", nMark), 1);
    // A quote of the symbol reaches the object that subscribed it.
    const std::size_t nQuotes = sink.Count("Data");
    ASSERT_TRUE(adaptertest::PushBatch({{23, 0, "IBM", adaptertest::QuoteBytes('E', 1u << 31)}}));
    EXPECT_TRUE(sink.WaitFor("Data", static_cast<int>(nQuotes) + 1)) << "no quote came after a new Initialize";
    source.Uninitialize();
    EXPECT_EQ(CKorvaneDV::DataThreadId(), 0u);
    EXPECT_EQ(adaptertest::QueueBody(source, [](CKorvaneDV&) {}), 0) << "a request after shut-down was queued";
    EXPECT_FALSE(CKorvaneConnection::Instance().IsOpen(CONN_DATA_MANAGER));
  }
  survivor.RemoveEventObject(&sink);
}

void RetryEndsWithItsObject() {
  CKorvaneDV source;
  ASSERT_EQ(source.Initialize("Velmora", 1, 0), 1);
  auto* pDoomed = static_cast<CKorvaneDV*>(source.Clone());
  Signal retrying, gaveUp;
  EXPECT_GT(adaptertest::QueueBody(*pDoomed,
                                   [&](CKorvaneDV& dv) {
                                     const int nVendorId = dv.GetVendorId();
                                     retrying.Set();
                                     while (CKorvaneDV::APCIdle(nVendorId) == 1) {
                                     }
                                     gaveUp.Set();
                                   }),
            0);
  ASSERT_TRUE(retrying.Wait());
  pDoomed->DestroyClone();
  EXPECT_TRUE(gaveUp.Wait());
  source.Uninitialize();
}

void ProxyIsSetWhenConfigured() {
  ::setenv("FAKE_PROXY_HOST", "socks.example", 1);
  CKorvaneDV source;
  ASSERT_EQ(source.Initialize("Velmora", 1, 0), 1);
  EXPECT_EQ(source.UsesProxy(), 1);
  EXPECT_TRUE(Contains(adaptertest::FakeCalls(), "SetProxy socks.example 1080 5"));
  source.Uninitialize();
}

void RefusedProxyLeavesTheAdapterUninitialised() {
  ::setenv("FAKE_PROXY_HOST", "socks.example", 1);
  CKorvaneDV source;
  adaptertest::FakeSetResult(KVT_ORD_SET_PROXY, KVT_ERR_ARGUMENT);
  EXPECT_EQ(source.Initialize("Velmora", 1, 0), 0);
  EXPECT_EQ(source.UsesProxy(), 0);
  EXPECT_EQ(CKorvaneDV::DataThreadId(), 0u);
  EXPECT_EQ(adaptertest::QueueBody(source, [](CKorvaneDV&) {}), 0);
  adaptertest::FakeSetResult(KVT_ORD_SET_PROXY, KVT_OK);
  EXPECT_EQ(source.Initialize("Velmora", 1, 0), 1) << "a later Initialize tries again";
  source.Uninitialize();
}

// The objects leave the search path as it was (one for each document would lengthen it, and a
// change made while other threads read the environment is unsafe); the libraries are found in the
// folder the settings name all the same.
void ObjectsLeaveTheSearchPathAlone() {
  ::setenv("FAKE_PROXY_HOST", "socks.example", 1);
  const std::string strBefore = plat::GetSearchPath();
  CKorvaneDV first;
  CKorvaneDV second;
  EXPECT_EQ(plat::GetSearchPath(), strBefore);
  ASSERT_EQ(first.Initialize("Velmora", 1, 0), 1);
  EXPECT_EQ(first.UsesProxy(), 1) << "the proxy settings library in the settings' folder was not found";
  EXPECT_TRUE(Contains(adaptertest::FakeCalls(), "SetProxy socks.example 1080 5")) << "the data library was not found";
  EXPECT_EQ(plat::GetSearchPath(), strBefore);
  first.Uninitialize();
}

// Started in a folder holding a proxy settings library (and another in its subfolder "lib"), with
// the search path naming the current folder in every way it can, the adapter loads neither: the
// library would run its code as this user.
void NoProxyLibraryIsLoadedFromTheCurrentFolder() {
  namespace fs = std::filesystem;
  const fs::path root = adaptertest::SettingsFolder();
  const fs::path start = root / "start", here = root / "here", mark = root / "loaded";
  fs::create_directories(start);
  fs::create_symlink(fs::path(adaptertest::FakeLibraryFolder()) / "libkvtapi.so", start / "libkvtapi.so");
  for (const fs::path& folder : {here, here / "lib"}) {
    fs::create_directories(folder);
    fs::copy_file(LOAD_MARK_LIBRARY, folder / "libproxydll.so");
  }
  adaptertest::UseStartPath(start.string() + "/");
  ::setenv("VELMORA_LOAD_MARK", mark.c_str(), 1);
  ::setenv("PATH", ("lib:.:" + plat::GetSearchPath() + ":").c_str(), 1);
  fs::current_path(here);
  CKorvaneDV source;
  ASSERT_EQ(source.Initialize("Velmora", 1, 0), 1);
  EXPECT_FALSE(fs::exists(mark)) << "a proxy settings library was loaded from under the current folder";
  EXPECT_EQ(source.UsesProxy(), 0);
  source.Uninitialize();
}

// The data manager's folder holds the data library and, unless empty is asked, a proxy settings
// library that cannot load: it needs a library that is in no folder.
void StartWithAProxyLibraryThatCannotLoad(bool bNone) {
  namespace fs = std::filesystem;
  const fs::path start = fs::path(adaptertest::SettingsFolder()) / "start";
  fs::create_directories(start);
  fs::create_symlink(fs::path(adaptertest::FakeLibraryFolder()) / "libkvtapi.so", start / "libkvtapi.so");
  if (!bNone) fs::copy_file(NEEDING_BESIDE_LIBRARY, start / "libproxydll.so");
  adaptertest::UseStartPath(start.string() + "/");
  ::setenv("PATH", "/usr/bin:/bin", 1);
  CKorvaneDV source;
  ASSERT_EQ(source.Initialize("Velmora", 1, 0), 1) << "no proxy settings are no reason not to start";
  EXPECT_EQ(source.UsesProxy(), 0);
  source.Uninitialize();
}

void UninitializeFromASinkOnTheDataThread() {
  CKorvaneDV source;
  ASSERT_EQ(source.Initialize("Velmora", 1, 0), 1);
  RecordingSink sink;
  sink.onEvent = [&](const adaptertest::SinkEvent&) { source.Uninitialize(); };
  source.AddEventObject(&sink);
  EXPECT_TRUE(RunOnDataThread(
      [] { CKorvaneDV::FNIDCall(FNID_END_DATA, {}, [](IDataVendorEvent& events) { events.OnVendorEndData(); }); }));
  source.RemoveEventObject(&sink);
  source.Uninitialize();  // waits for the data thread, which has ended by now
  EXPECT_EQ(adaptertest::QueueBody(source, [](CKorvaneDV&) {}), 0);
}

void ShutDownServesTheMessagesOfARunningSink() {
  const auto pfnProc = [](plat::HWND, plat::UINT message, plat::WPARAM, plat::LPARAM) -> plat::LRESULT {
    return message == plat::WM_USER ? 42 : 0;
  };
  ASSERT_NE(plat::RegisterClass(std::string_view("AdapterShutDownWindow"), pfnProc), 0);
  plat::HWND hwnd = plat::CreateWindow(std::string_view("AdapterShutDownWindow"));
  CKorvaneDV source;
  ASSERT_EQ(source.Initialize("Velmora", 1, 0), 1);
  RecordingSink sink;
  Signal entered;
  plat::LRESULT answer = 0;
  sink.onEvent = [&](const adaptertest::SinkEvent&) {
    entered.Set();
    answer = plat::SendMessage(hwnd, plat::WM_USER, 0, 0);
  };
  source.AddEventObject(&sink);
  ASSERT_TRUE(plat::QueueUserAPC(
      [] { CKorvaneDV::FNIDCall(FNID_END_DATA, {}, [](IDataVendorEvent& events) { events.OnVendorEndData(); }); },
      CKorvaneDV::DataThreadId()));
  ASSERT_TRUE(entered.Wait());
  source.Uninitialize();  // the sink waits for this thread while this thread waits for the data thread
  EXPECT_EQ(answer, 42);
  source.RemoveEventObject(&sink);
  plat::DestroyWindow(hwnd);
}

}  // namespace

TEST(AdapterLifecycle, BeforeInitializeObjectsWorkAndRequestsAnswerZero) { RunAlone(&BeforeInitialize); }
TEST(AdapterLifecycle, InitializeStartsOneDataThreadForAllObjects) { RunAlone(&InitializeOnce); }
TEST(AdapterLifecycle, UninitializeEndsRetriesTheDataThreadConnectionsAndLibrary) { RunAlone(&ShutDown); }
TEST(AdapterLifecycle, AnInitializeAfterUninitializeStartsAgain) { RunAlone(&InitializeAfterUninitializeStartsAgain); }
TEST(AdapterLifecycle, ARetryingRequestGivesUpWhenItsObjectIsDestroyed) { RunAlone(&RetryEndsWithItsObject); }
TEST(AdapterLifecycle, AConfiguredProxyIsGivenToTheLibrary) { RunAlone(&ProxyIsSetWhenConfigured); }
TEST(AdapterLifecycle, ARefusedProxyFailsInitialize) { RunAlone(&RefusedProxyLeavesTheAdapterUninitialised); }
TEST(AdapterLifecycle, ObjectsLeaveTheSearchPathAloneAndFindTheLibrariesInTheSettingsFolder) {
  RunAlone(&ObjectsLeaveTheSearchPathAlone);
}
TEST(AdapterLifecycle, NoProxySettingsLibraryIsLoadedFromTheCurrentFolder) {
  RunAlone(&NoProxyLibraryIsLoadedFromTheCurrentFolder);
}
// A proxy settings library that is there but does not load leaves the adapter without a proxy, as
// no library does, but says why on standard error; without one nothing is said.
TEST(AdapterLifecycle, AProxySettingsLibraryThatCannotLoadIsNamedWithTheReason) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const bool bNone : {false, true}) {
    SCOPED_TRACE(bNone ? "no proxy settings library" : "one that cannot load");
    const auto said = bNone ? testing::Matcher<const std::string&>(testing::Not(testing::HasSubstr("proxy")))
                            : testing::Matcher<const std::string&>(testing::AllOf(
                                  testing::HasSubstr("no proxy is used: the library "),
                                  testing::HasSubstr("/start/libproxydll.so cannot be loaded: libneededbeside.so: "
                                                     "cannot open shared object file")));
    EXPECT_EXIT(
        {
          adaptertest::UseFakeLibrarySettings();
          StartWithAProxyLibraryThatCannotLoad(bNone);
          std::exit(testing::Test::HasFailure() ? 1 : 0);
        },
        testing::ExitedWithCode(0), said);
  }
}
TEST(AdapterLifecycle, ASinkMayShutTheAdapterDown) { RunAlone(&UninitializeFromASinkOnTheDataThread); }
TEST(AdapterLifecycle, ShutDownServesTheMessagesASinkSendsToTheWaitingThread) {
  RunAlone(&ShutDownServesTheMessagesOfARunningSink);
}
