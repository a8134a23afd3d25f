#pragma once
// What the instance tests build on: an engine (its own manager and thread) with the test columns
// registered, a fake data source registered under "Fake", one instance whose events go to a
// recording queue, and helpers that wait until the engine thread has handled what was posted.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/events/CalcContinuousSink.h"
#include "engine/events/EventQueue.h"
#include "engine/instance/EngineInstance.h"
#include "engine/manager/EngineManager.h"
#include "tests/support/ColumnsScope.h"
#include "tests/support/FakeDataVendor.h"

// Records the codes it delivers, in order; drained on the test thread.
class CRecordingQueue final : public CEventQueue {
 public:
  std::vector<int> Drain();
  int PostCount() const;
  void Post(int nCode) override;

 protected:
  void Deliver(int nCode) override { m_vDelivered.push_back(nCode); }

 private:
  std::vector<int> m_vDelivered;  // the draining thread only
  mutable std::mutex m_mutex;
  int m_nPosts = 0;
};

// A continuous-calculation sink that counts its calls and can run a hook in Begin.
class CCountingSink final : public ICalcContinuousSink {
 public:
  ~CCountingSink() { ++s_nDestroyed; }
  bool Begin(int nOwnerKey) override;
  bool OnValue(int nOwnerKey, CValueRecord* pRecord, bool bOk) override;
  void End(int nOwnerKey) override;

  std::function<void()> onBegin;
  std::function<void()> onEnd;
  std::atomic<int> nBegins{0};
  std::atomic<int> nValues{0};
  std::atomic<int> nEnds{0};
  std::atomic<int> nLastOwnerKey{0};
  double dLastValue = 0.0;
  static inline std::atomic<int> s_nDestroyed{0};
};

// A quote of a last price (and a bid) at a time, with their presence bits.
tagsFundamentalData MakeQuote(const char16_t* pszSymbol, double dLast, std::int32_t tTime = 1'700'000'000,
                              double dBid = 0.0);

class InstanceTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Returns once the engine thread has handled everything posted to the instance window before.
  void Flush() const;
  // The instance's data source clone (the fake's latest), null without one.
  FakeDataVendor* Clone() const { return m_source.LastClone(); }
  // Raises the callbacks, waits until the clone delivered them, then until the engine handled them.
  void Deliver(const std::function<void(FakeDataVendor&)>& raise) const;
  // The first output of a column's record under the owner key, calculated first when asked.
  CValueRecord FieldRecord(int nKind, const char16_t* pszSymbol, const char16_t* pszColumn, int nFlag = 1,
                           int nOwnerKey = -1) const;

  static void SetUpTestSuite();
  static void TearDownTestSuite();

  std::unique_ptr<CEngineManager> m_pManager;
  FakeDataVendor m_source{u"Fake"};
  CRecordingQueue m_queue;
  CEngineInstance* m_pInstance = nullptr;
  static inline std::unique_ptr<CColumnsScope> s_pColumns;
};
