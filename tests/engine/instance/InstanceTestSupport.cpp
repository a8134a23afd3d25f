/*
 * Implements the fixture's helpers. The recording queue counts every post under its mutex before
 * handing it on, and gathers the delivered codes when drained. The counting sink tallies its calls
 * and runs the optional hooks. Each test gets its own manager and thread, the fake source and one
 * instance, all taken down in TearDown. Flush and Deliver block the test thread until the engine
 * thread has handled earlier posts.
 */
#include "tests/engine/instance/InstanceTestSupport.h"

#include "columns/registry/ColumnPrototypeRegistry.h"
#include "engine/protocol/EngineMessages.h"
#include "platform/threads/Event.h"
#include "tests/engine/instance/InstanceTestColumns.h"

std::vector<int> CRecordingQueue::Drain() {
  // Cleared first, so each Drain returns only the codes delivered during this call.
  m_vDelivered.clear();
  DeliverAll();
  return m_vDelivered;
}

int CRecordingQueue::PostCount() const {
  std::lock_guard lock(m_mutex);
  return m_nPosts;
}

void CRecordingQueue::Post(int nCode) {
  {
    std::lock_guard lock(m_mutex);
    // The count goes up before the base Post runs, so every post is counted even when delivery
    // later folds repeated codes.
    ++m_nPosts;
  }
  CEventQueue::Post(nCode);
}

bool CCountingSink::Begin(int nOwnerKey) {
  ++nBegins;
  nLastOwnerKey = nOwnerKey;
  if (onBegin) onBegin();
  return true;
}

bool CCountingSink::OnValue(int, CValueRecord* pRecord, bool bOk) {
  ++nValues;
  // dLastValue only changes on a successful record that has at least one value.
  if (bOk && pRecord != nullptr && pRecord->Values().Size() > 0) {
    dLastValue = pRecord->Values().GetAt(0).DoubleValue();
  }
  return false;
}

void CCountingSink::End(int nOwnerKey) {
  nLastOwnerKey = nOwnerKey;
  // onEnd runs before nEnds is incremented, so a waiter woken by it, as in Flush, may still read
  // the old count.
  if (onEnd) onEnd();
  ++nEnds;
}

tagsFundamentalData MakeQuote(const char16_t* pszSymbol, double dLast, std::int32_t tTime, double dBid) {
  tagsFundamentalData quote;
  quote.strSymbol = pszSymbol;
  quote.tTime = tTime;
  quote.dLast = dLast;
  quote.dBid = dBid;
  // FD_BID is set only for a nonzero bid: MakeQuote(u"IBM", 100.0) carries FD_TIME and FD_LAST
  // only.
  quote.dwMask = FD_TIME | FD_LAST | (dBid != 0.0 ? FD_BID : 0u);
  return quote;
}

void InstanceTest::SetUpTestSuite() { s_pColumns = std::make_unique<CColumnsScope>(RegisterInstanceTestColumns); }

void InstanceTest::TearDownTestSuite() { s_pColumns.reset(); }

void InstanceTest::SetUp() {
  m_pManager = std::make_unique<CEngineManager>();
  // Only the thread: the columns are the tests' own, registered for the suite.
  ASSERT_EQ(m_pManager->StartThread(), 1);
  ASSERT_EQ(m_pManager->RegisterDataSource(&m_source), 1);
  m_pInstance = m_pManager->CreateInstance();
  ASSERT_NE(m_pInstance, nullptr);
  // The sink is set last, after the instance exists, so anything the instance reported earlier
  // never reaches the queue.
  m_pInstance->SetEventSink(&m_queue);
}

void InstanceTest::TearDown() {
  // Null when the test has already destroyed the instance itself.
  if (m_pInstance != nullptr) {
    m_pInstance->ReleaseDataSource();
    m_source.WaitIdle();
    EXPECT_EQ(m_pManager->DestroyInstance(m_pInstance), 1);
  }
  m_pManager->UnregisterDataSource(&m_source);
  m_pManager.reset();
}

void InstanceTest::Flush() const {
  plat::Event done(true, false);
  auto pSink = std::make_shared<CCountingSink>();
  // End is the sink's last call, and Flush waits only when CalculateContinuous returns 1; any
  // other result makes Flush return at once.
  pSink->onEnd = [&done] { done.Set(); };
  // Kind 0 reaches no group: Begin and End only, in the queue's order.
  if (CEngineCalls(m_pInstance->GetWindow()).CalculateContinuous(0, u"", u"", pSink, 0) == 1) done.Wait();
}

void InstanceTest::Deliver(const std::function<void(FakeDataVendor&)>& raise) const {
  FakeDataVendor* pClone = Clone();
  ASSERT_NE(pClone, nullptr);
  raise(*pClone);
  pClone->WaitIdle();
  Flush();
}

CValueRecord InstanceTest::FieldRecord(int nKind, const char16_t* pszSymbol, const char16_t* pszColumn, int nFlag,
                                       int nOwnerKey) const {
  CValueRecord record;
  // The result of GetFieldValue is ignored; the caller gets whatever the call left in the record.
  m_pInstance->GetFieldValue(nKind, pszSymbol, pszColumn, &record, nFlag, nOwnerKey);
  return record;
}
