/*
 * Drives the fake data library and the adapter's data thread for the tests. Settings files are
 * written into a per-process temporary folder that XDG_CONFIG_HOME is pointed at. The fake's
 * scripting functions are fetched by ordinal from the one loaded libkvtapi.so, and RecordingSink
 * collects the adapter's callbacks. Work reaches the data thread either as a request of a
 * CKorvaneDV (RunAsRequest, Drain) or as a bare APC (RunOnDataThread, PushBatch), with completion
 * handed back through a Signal. Every wait here, polled or signalled, gives up after kPatience, so
 * a broken build fails instead of hanging.
 */
#include "tests/marketdata/adapter/AdapterTestSupport.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <unistd.h>

#include "platform/libraries/DynamicLibrary.h"
#include "platform/text/Strings.h"
#include "platform/threads/Apc.h"
#include "tests/marketdata/adapter/fake_library/FakeKvtScript.h"

namespace adaptertest {
namespace {

constexpr auto kPatience = std::chrono::seconds(60);

plat::HMODULE FakeModule() {
  // Loaded on first use and kept for the rest of the process; every FakeFunction call looks up its
  // ordinal in this one handle.
  static plat::HMODULE hModule = plat::LoadLibrary((FakeLibraryFolder() + "/libkvtapi.so").c_str());
  return hModule;
}

template <class Function>
Function FakeFunction(std::uint16_t ordinal) {
  // A missing ordinal aborts the run at once rather than returning a null function for a later
  // call.
  auto pfn = reinterpret_cast<Function>(plat::GetProcAddress(FakeModule(), ordinal));
  if (pfn == nullptr) std::abort();
  return pfn;
}

}  // namespace

std::string FakeLibraryFolder() { return FAKE_LIBRARY_FOLDER; }

void UseFakeLibrarySettings() { UseStartPath(FakeLibraryFolder() + "/"); }

namespace {

// One folder per process id, so concurrent test processes never share a settings file. It is
// removed by the static object's destructor at exit, and the error_code overload keeps a failed
// removal from throwing.
const std::filesystem::path& SettingsRoot() {
  namespace fs = std::filesystem;
  // Removed when the program ends.
  static const struct SettingsFolder {
    // For example, pid 4242 gives the temporary folder "velmora-adapter-test-4242".
    fs::path path = fs::temp_directory_path() / ("velmora-adapter-test-" + std::to_string(::getpid()));
    ~SettingsFolder() {
      std::error_code error;
      fs::remove_all(path, error);
    }
  } folder;
  return folder.path;
}

}  // namespace

std::string SettingsFolder() { return (SettingsRoot() / "Korvane").string(); }

// Each call truncates and rewrites the whole dalmux.ini under "Korvane", so keys from an earlier
// call do not survive. The environment variable is then overwritten to point at this root.
void WriteSettings(const std::string& strText) {
  const std::filesystem::path& root = SettingsRoot();
  std::filesystem::create_directories(root / "Korvane");
  std::ofstream(root / "Korvane" / "dalmux.ini", std::ios::trunc) << strText;
  ::setenv("XDG_CONFIG_HOME", root.c_str(), 1);
}

void UseStartPath(const std::string& strFolder) { WriteSettings("[dalmux]\nStartPath=" + strFolder + "\n"); }

void FakeReset() { FakeFunction<FakeResetFn>(FAKE_ORD_RESET)(); }

// Two-call protocol: the first call with a null buffer returns the length, and the second fills a
// buffer one byte longer for the terminator. For example, "A\nB" reports 3, fills 4 bytes and
// yields two lines. Building the stream from c_str() stops at the first NUL.
std::vector<std::string> FakeCalls() {
  auto pfnCalls = FakeFunction<FakeCallsFn>(FAKE_ORD_CALLS);
  std::string text(static_cast<std::size_t>(pfnCalls(nullptr, 0)) + 1, '\0');
  pfnCalls(text.data(), static_cast<int>(text.size()));
  std::vector<std::string> vLines;
  std::istringstream stream(text.c_str());
  for (std::string line; std::getline(stream, line);) vLines.push_back(line);
  return vLines;
}

int FakePushMessage(int connectionType, int type, int subtype, const std::string& symbol,
                    const std::vector<unsigned char>& data, int flags) {
  return FakeFunction<FakePushMessageFn>(FAKE_ORD_PUSH_MESSAGE)(connectionType, type, subtype, symbol.c_str(),
                                                                data.data(), static_cast<int>(data.size()), flags);
}

std::string FakePassword() {
  auto pfnPassword = FakeFunction<FakePasswordFn>(FAKE_ORD_PASSWORD);
  // Same length-then-fill protocol as FakeCalls; returning c_str() drops the trailing NUL.
  std::string text(static_cast<std::size_t>(pfnPassword(nullptr, 0)) + 1, '\0');
  pfnPassword(text.data(), static_cast<int>(text.size()));
  return text.c_str();
}

int FakeSetStatus(int connectionType, int status, int logins) {
  return FakeFunction<FakeSetStatusFn>(FAKE_ORD_SET_STATUS)(connectionType, status, logins);
}

void FakeRefuseType(int connectionType) { FakeFunction<FakeRefuseTypeFn>(FAKE_ORD_REFUSE_TYPE)(connectionType); }

std::vector<std::string> CallsSince(std::size_t nFrom) {
  std::vector<std::string> vCalls = FakeCalls();
  // nFrom is clamped to the log size, so starting past the end gives an empty vector, e.g. 4 lines
  // from 10.
  vCalls.erase(vCalls.begin(), vCalls.begin() + static_cast<std::ptrdiff_t>(std::min(nFrom, vCalls.size())));
  return vCalls;
}

bool WaitForCall(const std::string& strLine, std::size_t nFrom) {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  // Polls every 5 ms; a line already logged at or after nFrom returns true at once.
  while (std::chrono::steady_clock::now() < deadline) {
    if (CountCalls(strLine, nFrom) > 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

int CountCalls(const std::string& strLine, std::size_t nFrom) {
  const auto vCalls = CallsSince(nFrom);
  return static_cast<int>(std::count(vCalls.begin(), vCalls.end(), strLine));
}

std::vector<unsigned char> QuoteBytes(char cCategory, std::uint32_t dwFlags) {
  std::vector<unsigned char> vData(202, 0);
  auto store = [&vData](std::size_t nOffset, std::uint32_t dwValue) {
    // Stores least significant byte first. For example, 300 at offset 48 becomes 0x2C, 0x01, 0, 0
    // in bytes 48 to 51; all other bytes stay zero.
    for (int i = 0; i < 4; ++i) vData[nOffset + i] = static_cast<unsigned char>(dwValue >> (8 * i));
  };
  store(0, dwFlags);
  store(8, 15240);
  store(48, 300);
  vData[84] = 2;
  vData[86] = static_cast<unsigned char>(cCategory);
  return vData;
}

std::vector<unsigned char> StatusBytes(const std::string& strText, int nSubtype) {
  std::vector<unsigned char> vData(316, 0);
  std::copy(strText.begin(), strText.end(), vData.begin());
  // The subtype is stored little-endian at 312 to 315, e.g. 5 becomes 05 00 00 00. The text starts
  // at offset 0 on a zeroed buffer.
  for (int i = 0; i < 4; ++i) vData[312 + i] = static_cast<unsigned char>(static_cast<std::uint32_t>(nSubtype) >> (8 * i));
  return vData;
}

bool PushBatch(const std::vector<PushedMessage>& vMessages) {
  // Held on the data thread while the batch is queued, so it is read as one.
  Signal blocked, release;
  // First parks the data thread inside an APC, which sets blocked and then waits for release. If
  // the APC cannot be queued or never starts, nothing is pushed and false is returned.
  if (!plat::QueueUserAPC(
          [&] {
            blocked.Set();
            release.Wait();
          },
          CKorvaneDV::DataThreadId()) ||
      !blocked.Wait()) {
    return false;
  }
  bool bPushed = true;
  // Because of the &&, once one push fails the remaining messages are not pushed at all.
  for (const auto& message : vMessages) {
    bPushed = bPushed && FakePushMessage(KVT_CONN_DATA_MANAGER, message.nType, message.nSubtype, message.strSymbol,
                                         message.vData) == KVT_OK;
  }
  release.Set();
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  // After release, polls every 2 ms until the fake reports nothing pending on the data manager
  // connection, or until kPatience runs out.
  while (FakePending(KVT_CONN_DATA_MANAGER) > 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // Runs once the data thread has finished handling what it took.
  return bPushed && RunOnDataThread([] {});
}

// Queues an empty request and waits for it to run.
bool Drain(CKorvaneDV& dv) { return RunAsRequest(dv, [](CKorvaneDV&) {}); }

void FakeSetResult(int ordinal, int result) { FakeFunction<FakeSetResultFn>(FAKE_ORD_SET_RESULT)(ordinal, result); }

int FakePending(int connectionType) { return FakeFunction<FakePendingFn>(FAKE_ORD_PENDING)(connectionType); }

// --- RecordingSink ---

void RecordingSink::Record(std::string strKind, std::string strText) {
  // Keeps the id of the thread that delivered the callback, so tests can check which thread it
  // was.
  SinkEvent event{std::move(strKind), std::move(strText), plat::GetCurrentThreadId()};
  // The hook runs before the lock is taken. Because m_mutex is not recursive, this lets a hook
  // call the sink's getters without deadlocking.
  if (onEvent) onEvent(event);
  // Recorded last and notified under the lock: a waiter may destroy the sink as soon as it sees the event.
  std::lock_guard lock(m_mutex);
  m_vEvents.push_back(std::move(event));
  m_cv.notify_all();
}

void RecordingSink::OnVendorData(const tagsFundamentalData* pData) {
  {
    std::lock_guard lock(m_mutex);
    // The copy is stored before Record, so a waiter that sees the "Data" event already finds the
    // quote in Quotes().
    m_vQuotes.push_back(*pData);
  }
  Record("Data", plat::Utf16ToUtf8(pData->strSymbol));
}

void RecordingSink::OnVendorLastBars(const char16_t* szSymbol, const tagBAR* pBars, int nCount) {
  {
    std::lock_guard lock(m_mutex);
    // A negative nCount is clamped to zero, giving an empty bar list.
    m_vBarLists.emplace_back(pBars, pBars + std::max(nCount, 0));
  }
  Record("LastBars", plat::Utf16ToUtf8(szSymbol));
}

void RecordingSink::OnVendorEndData() { Record("EndData", {}); }

void RecordingSink::OnVendorNotify(int nCode, void*) { Record("Notify", std::to_string(nCode)); }

void RecordingSink::OnVendorSeriesInfo(const tagSERIESLIST* pList) {
  {
    std::lock_guard lock(m_mutex);
    m_vSeriesLists.push_back(*pList);
  }
  Record("SeriesInfo", plat::Utf16ToUtf8(pList->strSymbol));
}

void RecordingSink::OnVendorOptionSymbols(const tagOPTIONSYMBOL* pSymbols, int nCount) {
  {
    std::lock_guard lock(m_mutex);
    m_vOptionLists.emplace_back(pSymbols, pSymbols + nCount);
  }
  // The event text is the first symbol, or empty for an empty list.
  Record("OptionSymbols", nCount > 0 ? plat::Utf16ToUtf8(pSymbols[0].strSymbol) : std::string());
}

std::vector<SinkEvent> RecordingSink::Events() const {
  // Returns a copy under the lock, so tests can read while callbacks keep arriving on other
  // threads.
  std::lock_guard lock(m_mutex);
  return m_vEvents;
}

std::vector<tagsFundamentalData> RecordingSink::Quotes() const {
  std::lock_guard lock(m_mutex);
  return m_vQuotes;
}

std::vector<tagSERIESLIST> RecordingSink::SeriesLists() const {
  std::lock_guard lock(m_mutex);
  return m_vSeriesLists;
}

std::vector<std::vector<tagBAR>> RecordingSink::BarLists() const {
  std::lock_guard lock(m_mutex);
  return m_vBarLists;
}

std::vector<std::vector<tagOPTIONSYMBOL>> RecordingSink::OptionLists() const {
  std::lock_guard lock(m_mutex);
  return m_vOptionLists;
}

int RecordingSink::Count(const std::string& strKind) const {
  std::lock_guard lock(m_mutex);
  return static_cast<int>(std::count_if(m_vEvents.begin(), m_vEvents.end(),
                                        [&](const SinkEvent& event) { return event.strKind == strKind; }));
}

bool RecordingSink::WaitFor(const std::string& strKind, int nCount) const {
  std::unique_lock lock(m_mutex);
  // Counts events already recorded too. For example, WaitFor("Data", 2) after two Data events
  // returns true at once.
  return m_cv.wait_for(lock, kPatience, [&] {
    return std::count_if(m_vEvents.begin(), m_vEvents.end(),
                         [&](const SinkEvent& event) { return event.strKind == strKind; }) >= nCount;
  });
}

// --- running code on the data thread ---

void RunTestRequest(CKorvaneDV& dv, std::unique_ptr<tagAPCHEAD> pBlock) {
  // The downcast holds only for blocks made by QueueBody. The block is freed when this routine
  // returns, since it owns the unique_ptr.
  static_cast<TestRequest&>(*pBlock).body(dv);
}

int QueueBody(CKorvaneDV& dv, std::function<void(CKorvaneDV& dv)> body) {
  auto pBlock = std::make_unique<TestRequest>();
  pBlock->body = std::move(body);
  // Returns the request number; RunAsRequest treats 0 as "not queued".
  return dv.QueueRequest(&RunTestRequest, std::move(pBlock));
}

bool RunAsRequest(CKorvaneDV& dv, std::function<void(CKorvaneDV& dv)> body) {
  // The Signal is shared with the lambda, so a body that runs after Wait has timed out still sets
  // a live Signal.
  auto pDone = std::make_shared<Signal>();
  const int nRequestId = QueueBody(dv, [pDone, body = std::move(body)](CKorvaneDV& target) {
    body(target);
    pDone->Set();
  });
  return nRequestId != 0 && pDone->Wait();
}

bool RunOnDataThread(std::function<void()> call) {
  // Shared for the same reason as in RunAsRequest. The call runs as a plain APC, outside any
  // request.
  auto pDone = std::make_shared<Signal>();
  const bool bQueued = plat::QueueUserAPC(
      [pDone, call = std::move(call)] {
        call();
        pDone->Set();
      },
      CKorvaneDV::DataThreadId());
  return bQueued && pDone->Wait();
}

// --- Signal ---

void Signal::Set() {
  // Notified under the lock: the waiter may destroy the signal as soon as it sees it set.
  std::lock_guard lock(m_mutex);
  // A latch: it is never cleared, so every later Wait returns true at once.
  m_bSet = true;
  m_cv.notify_all();
}

bool Signal::Wait() const {
  std::unique_lock lock(m_mutex);
  return m_cv.wait_for(lock, kPatience, [this] { return m_bSet; });
}

bool Signal::IsSet() const {
  std::lock_guard lock(m_mutex);
  return m_bSet;
}

}  // namespace adaptertest
