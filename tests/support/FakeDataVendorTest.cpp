/*
 * Checks the fake against its header: one test raises all six callbacks and checks their order,
 * thread and sink bookkeeping; the other checks that a clone has its own sinks and journal, that
 * the journal outlives DestroyClone, and that the scripting switches change answers.
 */
#include "tests/support/FakeDataVendor.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/text/Strings.h"

namespace {

// Writes down every callback with the thread it came on.
class RecordingSink : public IDataVendorEvent {
 public:
  // Each callback writes what it got as one line; the bars and option callbacks read the first
  // element, so the tests pass at least one.
  void OnVendorData(const tagsFundamentalData* pData) override { Note("Data " + Utf8(pData->strSymbol)); }
  void OnVendorLastBars(const char16_t* szSymbol, const tagBAR* pBars, int nCount) override {
    // std::to_string prints a double with six decimals, hence 1.500000 in the expectation.
    Note("LastBars " + Utf8(szSymbol) + " " + std::to_string(nCount) + " " + std::to_string(pBars[0].dClose));
  }
  void OnVendorEndData() override { Note("EndData"); }
  void OnVendorNotify(int nCode, void* pData) override {
    if (nCode == VENDOR_NOTIFY_ADVISE_AGAIN) Note("AdviseAgain " + Utf8(*static_cast<std::u16string*>(pData)));
    if (nCode == VENDOR_NOTIFY_LOOKUP_RESULT) {
      const auto* pRow = static_cast<const tagLOOKUPRESULT*>(pData);
      // The expectations take an all-empty row as LookupEnd and a row with a symbol as Lookup.
      Note(pRow->IsEnd() ? "LookupEnd" : "Lookup " + Utf8(pRow->szSymbol));
    }
  }
  void OnVendorSeriesInfo(const tagSERIESLIST* pList) override {
    Note("SeriesInfo " + Utf8(pList->strSymbol) + " " + std::to_string(pList->mSeries.size()));
  }
  void OnVendorOptionSymbols(const tagOPTIONSYMBOL* pSymbols, int nCount) override {
    Note("OptionSymbols " + std::to_string(nCount) + " " + Utf8(pSymbols[0].strSymbol));
  }

  std::vector<std::string> Events() const {
    std::lock_guard lock(m_mutex);
    return m_vEvents;
  }
  std::vector<std::thread::id> Threads() const {
    std::lock_guard lock(m_mutex);
    return m_vThreads;
  }

 private:
  static std::string Utf8(const std::u16string& text) { return plat::Utf16ToUtf8(text); }
  // Callbacks arrive on the delivery thread while the test thread reads Events and Threads, so
  // both sides lock m_mutex.
  void Note(std::string strEvent) {
    std::lock_guard lock(m_mutex);
    m_vEvents.push_back(std::move(strEvent));
    m_vThreads.push_back(std::this_thread::get_id());
  }

  mutable std::mutex m_mutex;
  std::vector<std::string> m_vEvents;
  std::vector<std::thread::id> m_vThreads;
};

// Every raise goes into the family's single queue, so the twice-added sink must see each event
// once and in raise order.
TEST(FakeDataVendorTest, RaisesEveryCallbackOnItsOwnThreadInOrder) {
  FakeDataVendor source(u"Korvane");
  RecordingSink sink;
  source.AddEventObject(&sink);
  source.AddEventObject(&sink);  // kept once

  tagsFundamentalData quote;
  quote.strSymbol = u"IBM";
  quote.dwMask = FD_LAST;
  source.RaiseData(quote);
  source.RaiseLastBars(u"IBM", {tagBAR{100, 1, 2, 0.5, 1.5, 10}, tagBAR{}});
  source.RaiseEndData();
  source.RaiseAdviseAgain(u"IBM 24 C100");
  source.RaiseLookupResult(u"IBM", u"", u"Calvexa", 4);
  source.RaiseLookupResult(u"", u"", u"", 4);
  tagSERIESLIST list;
  list.strSymbol = u"IBM";
  tagSERIESSELECTION selection;
  selection.strName = u"IBM";
  list.Add(selection);
  source.RaiseSeriesInfo(list);
  source.RaiseOptionSymbols({tagOPTIONSYMBOL{u"IBM 24 C100", u"IBM", 0, 100.0f, 0}});
  // Without this wait the expectations could run before the delivery thread has called the sink.
  source.WaitIdle();

  EXPECT_EQ(sink.Events(), (std::vector<std::string>{"Data IBM", "LastBars IBM 2 1.500000", "EndData",
                                                      "AdviseAgain IBM 24 C100", "Lookup IBM", "LookupEnd",
                                                      "SeriesInfo IBM 1", "OptionSymbols 1 IBM 24 C100"}));
  // Every callback must come on the family's delivery thread, never on the test's.
  for (std::thread::id id : sink.Threads()) {
    EXPECT_EQ(id, source.DeliveryThreadId());
    EXPECT_NE(id, std::this_thread::get_id());
  }
  EXPECT_EQ(source.RemoveEventObject(&sink), 1);
  EXPECT_EQ(source.RemoveEventObject(&sink), 0);
}

// The clone is reached through LastClone to use its scripting and inspection methods.
TEST(FakeDataVendorTest, ClonesHaveSinksAndJournalsOfTheirOwn) {
  FakeDataVendor source(u"Korvane");
  RecordingSink sourceSink;
  RecordingSink cloneSink;
  source.AddEventObject(&sourceSink);
  IDataVendor* pClone = source.Clone();
  ASSERT_NE(pClone, nullptr);
  FakeDataVendor* pFake = source.LastClone();
  ASSERT_EQ(pFake, pClone);
  const int nCloneId = pFake->Id();
  pClone->AddEventObject(&cloneSink);

  // Request ids continue the family counter: the source made no requests, so AdviseSymbol gets 1
  // and Connect 2.
  EXPECT_EQ(pClone->AdviseSymbol(u"IBM", 0), 1);
  EXPECT_EQ(pClone->Connect(SERVER_MASK_ENGINE), 2);
  // Raised on the clone, the event reaches only the clone's sink.
  pFake->RaiseEndData();
  pFake->WaitIdle();
  EXPECT_EQ(cloneSink.Events(), std::vector<std::string>{"EndData"});
  EXPECT_TRUE(sourceSink.Events().empty());

  // Afterwards the clone has left the clone order, yet its journal is still readable by id.
  EXPECT_EQ(pClone->DestroyClone(), 1);
  EXPECT_EQ(source.LastClone(), nullptr);
  EXPECT_EQ(source.CallsOf(nCloneId),
            (std::vector<std::string>{"AddEventObject()", "AdviseSymbol(IBM, 0)", "Connect(7)", "DestroyClone()"}));

  // Switches set through the source hold for the whole family.
  source.SetCloneFails(true);
  EXPECT_EQ(source.Clone(), nullptr);
  source.SetRequestsRefused(true);
  EXPECT_EQ(source.AdviseSymbol(u"IBM", 0), 0);
  source.SetSupportedMask(SUPPORT_ADVISE);
  EXPECT_EQ(source.IsSupported(SUPPORT_ADVISE), 1);
  EXPECT_EQ(source.IsSupported(SUPPORT_STRIKES), 0);
}

}  // namespace
