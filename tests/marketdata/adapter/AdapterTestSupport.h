#pragma once
// What the adapter tests share: settings that point the adapter at the fake data library, the fake's
// scripting calls, a sink that records what reaches it and on which thread, and ways to run code on
// the data thread (as a request of an object, or as a bare call outside the access gate).

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "marketdata/adapter/KorvaneDV.h"
#include "platform/threads/Thread.h"

namespace adaptertest {

// Writes a dalmux.ini whose StartPath is the fake library's folder into a fresh settings folder and
// points XDG_CONFIG_HOME at it. Call before the first adapter object is made.
void UseFakeLibrarySettings();
// The same with StartPath naming folder (which ends with '/').
void UseStartPath(const std::string& strFolder);
std::string FakeLibraryFolder();
// Writes dalmux.ini (section lines included) into the settings folder UseStartPath made.
void WriteSettings(const std::string& strText);
// The settings folder XDG_CONFIG_HOME points at.
std::string SettingsFolder();

// The fake library's scripting calls (the same loaded file the adapter uses).
void FakeReset();
std::vector<std::string> FakeCalls();
int FakePushMessage(int connectionType, int type, int subtype, const std::string& symbol,
                    const std::vector<unsigned char>& data, int flags = 0);
void FakeSetResult(int ordinal, int result);
int FakePending(int connectionType);
std::string FakePassword();
// Refuses opening connections of that library type from now on (0: none).
void FakeRefuseType(int connectionType);
// The status and login count the open connection of that library type reports from now on.
int FakeSetStatus(int connectionType, int status, int logins);
// The fake's call log from line nFrom on.
std::vector<std::string> CallsSince(std::size_t nFrom);
// Waits (at most a generous minute) until the log holds the line at or after nFrom.
bool WaitForCall(const std::string& strLine, std::size_t nFrom = 0);
// How often the line stands in the log from nFrom on.
int CountCalls(const std::string& strLine, std::size_t nFrom = 0);

// Message data as the data manager sends it: a 202-byte quote with the given flag word, category,
// last price 152.40 (price code 2) and volume 300; a 316-byte status message.
std::vector<unsigned char> QuoteBytes(char cCategory, std::uint32_t dwFlags);
std::vector<unsigned char> StatusBytes(const std::string& strText, int nSubtype);
// Queues the messages on the data manager connection as one batch and waits until the data thread
// has handled them.
struct PushedMessage {
  int nType;
  int nSubtype;
  std::string strSymbol;
  std::vector<unsigned char> vData;
};
bool PushBatch(const std::vector<PushedMessage>& vMessages);
// Waits until every request queued so far by dv has run.
bool Drain(CKorvaneDV& dv);

struct SinkEvent {
  std::string strKind;  // "Data", "LastBars", "EndData", "Notify", "SeriesInfo", "OptionSymbols"
  std::string strText;  // the symbol, series list symbol or notify code, as UTF-8
  plat::ThreadId idThread = 0;
};

// Records every callback; optional hooks run inside a callback.
class RecordingSink : public IDataVendorEvent {
 public:
  explicit RecordingSink(std::string strName = {}) : m_strName(std::move(strName)) {}
  ~RecordingSink() override = default;

  void OnVendorData(const tagsFundamentalData* pData) override;
  void OnVendorLastBars(const char16_t* szSymbol, const tagBAR* pBars, int nCount) override;
  void OnVendorEndData() override;
  void OnVendorNotify(int nCode, void* pData) override;
  void OnVendorSeriesInfo(const tagSERIESLIST* pList) override;
  void OnVendorOptionSymbols(const tagOPTIONSYMBOL* pSymbols, int nCount) override;

  std::vector<SinkEvent> Events() const;
  // Copies of what arrived.
  std::vector<tagsFundamentalData> Quotes() const;
  std::vector<tagSERIESLIST> SeriesLists() const;
  std::vector<std::vector<tagOPTIONSYMBOL>> OptionLists() const;
  std::vector<std::vector<tagBAR>> BarLists() const;
  int Count(const std::string& strKind) const;
  // Waits (at most a generous minute, so a broken build fails instead of hanging) until nCount
  // events of that kind have arrived; false when they did not.
  bool WaitFor(const std::string& strKind, int nCount) const;
  const std::string& Name() const { return m_strName; }

  // Runs inside every callback, before it is recorded.
  std::function<void(const SinkEvent&)> onEvent;

 private:
  void Record(std::string strKind, std::string strText);

  std::string m_strName;
  mutable std::mutex m_mutex;
  mutable std::condition_variable m_cv;
  std::vector<SinkEvent> m_vEvents;
  std::vector<tagsFundamentalData> m_vQuotes;
  std::vector<tagSERIESLIST> m_vSeriesLists;
  std::vector<std::vector<tagOPTIONSYMBOL>> m_vOptionLists;
  std::vector<std::vector<tagBAR>> m_vBarLists;
};

// A request block that carries its body.
struct TestRequest : tagAPCHEAD {
  std::function<void(CKorvaneDV& dv)> body;
};
// The routine of TestRequest: runs the body.
void RunTestRequest(CKorvaneDV& dv, std::unique_ptr<tagAPCHEAD> pBlock);
// Queues body as a request of dv; the request number.
int QueueBody(CKorvaneDV& dv, std::function<void(CKorvaneDV& dv)> body);
// Queues body as a request of dv and waits until it ran; false when it was not queued or did not run.
bool RunAsRequest(CKorvaneDV& dv, std::function<void(CKorvaneDV& dv)> body);
// Runs call on the data thread outside any request (so without the gate) and waits for it.
bool RunOnDataThread(std::function<void()> call);

// A latch for handing a moment from one thread to another.
class Signal {
 public:
  void Set();
  bool Wait() const;  // false after a generous minute without Set
  bool IsSet() const;

 private:
  mutable std::mutex m_mutex;
  mutable std::condition_variable m_cv;
  bool m_bSet = false;
};

}  // namespace adaptertest
