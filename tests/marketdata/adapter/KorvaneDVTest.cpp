// The adapter objects, their requests on the data thread and the routing of results, over the fake
// data library. The adapter is initialised once for the whole program and shut down at its end.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <thread>
#include <type_traits>

#include "marketdata/adapter/KorvaneDV.h"
#include "platform/threads/Apc.h"
#include "tests/marketdata/adapter/AdapterFixture.h"
#include "tests/marketdata/adapter/fake_library/FakeKvtScript.h"

using adaptertest::RecordingSink;
using adaptertest::RunAsRequest;
using adaptertest::RunOnDataThread;
using adaptertest::Signal;

namespace {

// Drives CKorvaneDV objects made by the Clone helper from one static source object, over the fake
// library that the global environment sets up once. DataThreadHold blocks the data thread with a
// queued APC so that requests or messages pile up and then run as one batch. RunAsRequest and
// RunOnDataThread run code on that thread and also serve as barriers after such a batch; FNIDCall
// delivers events by hand. Sinks are stack objects, so each test removes the ones it added before
// they go out of scope.
const auto* const g_pEnvironment =
    testing::AddGlobalTestEnvironment(new adaptertest::AdapterEnvironment(0x01000101, nullptr));

// A clone that is given back when the test ends.
struct Clone {
  // Each Clone is a fresh clone of Source, so every test object gets its own vendor id.
  Clone() : pDV(static_cast<CKorvaneDV*>(Source().Clone())) {}
  ~Clone() {
    // Destroys whatever pDV points to when the scope ends, including a pointer a test assigned in
    // place of the first.
    if (pDV) pDV->DestroyClone();
  }
  CKorvaneDV* operator->() const { return pDV; }
  CKorvaneDV& operator*() const { return *pDV; }
  static CKorvaneDV& Source() {
    // A function-local static, built on first use and kept until the program ends, so every clone
    // in every test comes from the same object.
    static CKorvaneDV source;
    return source;
  }
  CKorvaneDV* pDV;
};

// Holds the data thread (outside the access gate) from Hold until Release, so that whatever is
// queued meanwhile waits and then runs together.
class DataThreadHold {
 public:
  // Queues an APC that signals m_blocked and then waits on m_release, and returns once the data
  // thread is inside it. It returns false without waiting if queuing fails. Release must be called
  // before the hold goes out of scope, since the APC waits on a member.
  bool Hold() {
    const bool bQueued = plat::QueueUserAPC(
        [this] {
          m_blocked.Set();
          m_release.Wait();
        },
        CKorvaneDV::DataThreadId());
    return bQueued && m_blocked.Wait();
  }
  void Release() { m_release.Set(); }

 private:
  Signal m_blocked;
  Signal m_release;
};

// An empty event list counts as false, so a sink that was never called cannot pass.
bool AllOnDataThread(const RecordingSink& sink) {
  const auto vEvents = sink.Events();
  return !vEvents.empty() && std::all_of(vEvents.begin(), vEvents.end(), [](const adaptertest::SinkEvent& event) {
    return event.idThread == CKorvaneDV::DataThreadId();
  });
}

}  // namespace

static_assert(!std::is_copy_constructible_v<CKorvaneDV> && !std::is_copy_assignable_v<CKorvaneDV>,
              "an adapter object is never copied: a copy would share its registry entry and sinks");

// Ids rise by one per clone, and destroying the second does not free its id: the third gets
// nSecond + 1.
TEST(KorvaneDV, ObjectsGetRisingVendorIdsThatAreNeverReused) {
  Clone first;
  const int nFirst = first->GetVendorId();
  auto* pSecond = first->Clone();
  ASSERT_NE(pSecond, nullptr);
  const int nSecond = static_cast<CKorvaneDV*>(pSecond)->GetVendorId();
  EXPECT_GT(nFirst, 0);
  EXPECT_EQ(nSecond, nFirst + 1);
  // DestroyClone answers 1 on success; pSecond is not held by a Clone helper, so it is destroyed
  // here.
  EXPECT_EQ(pSecond->DestroyClone(), 1);
  Clone third;
  EXPECT_EQ(third->GetVendorId(), nSecond + 1);
}

TEST(KorvaneDV, AnswersItsNameAndWhatItSupports) {
  Clone dv;
  tagVENDORINFO info;
  dv->GetInfo(info);
  EXPECT_EQ(info.strName, u"Korvane");

  // The single-bit values 1 through 32 must answer 1; 0, the two-bit value 3 and 64 must answer 0.
  const std::map<int, int> mAnswers = {{1, 1}, {2, 1}, {4, 1}, {8, 1}, {16, 1}, {32, 1}, {0, 0}, {3, 0}, {64, 0}};
  for (const auto& [nFeature, nAnswer] : mAnswers) {
    EXPECT_EQ(dv->IsSupported(static_cast<enumSupport>(nFeature)), nAnswer) << "feature " << nFeature;
  }
  enumTypeServer eServers = TS_HISTORY;
  dv->GetSupportedServers(eServers);
  EXPECT_EQ(eServers, TS_HISTORY);
  // The data manager is neither disconnected nor reported connected, and a symbol request answers
  // 0.
  EXPECT_EQ(dv->Disconnect(TS_DATA_MANAGER), 0);
  EXPECT_EQ(dv->IsServerConnected(TS_DATA_MANAGER), 0);
  EXPECT_EQ(dv->RequestSymbol(u"IBM", 0), 0);
}

TEST(KorvaneDV, ACloneStartsWithoutTheSinksOfTheObjectItWasClonedFrom) {
  Clone source;
  RecordingSink sink;
  source->AddEventObject(&sink);
  Clone copy;
  // Clones source after the sink was added, so a copied event list would show up here.
  copy.pDV = static_cast<CKorvaneDV*>(source->Clone());
  EXPECT_TRUE(copy->GetEventList()->IsEmpty());
  EXPECT_EQ(copy->RemoveEventObject(&sink), 0);
  EXPECT_EQ(source->RemoveEventObject(&sink), 1);
}

// 200 requests come from four threads at once. Each thread's numbers must rise, none may repeat,
// all must be positive, and every body must run on the data thread. vRan and vRanOn need no lock
// because only the data thread appends.
TEST(KorvaneDV, RequestsFromSeveralThreadsGetDistinctNumbersAndRunOnTheDataThreadInThatOrder) {
  constexpr int kThreads = 4;
  constexpr int kRequestsEach = 50;
  Clone dvs[kThreads];
  std::vector<int> vRan;  // only the data thread appends
  std::vector<plat::ThreadId> vRanOn;
  std::vector<int> vAnswered[kThreads];
  Signal allRan;

  std::vector<std::thread> vThreads;
  for (int t = 0; t < kThreads; ++t) {
    vThreads.emplace_back([&, t] {
      for (int i = 0; i < kRequestsEach; ++i) {
        const int nId = adaptertest::QueueBody(*dvs[t], [&, t](CKorvaneDV& dv) {
          EXPECT_EQ(&dv, dvs[t].pDV);
          vRanOn.push_back(plat::GetCurrentThreadId());
          vRan.push_back(0);
          // The 200th body to run sets allRan, so the wait below covers every body, not just the
          // last to be queued.
          if (vRan.size() == static_cast<std::size_t>(kThreads * kRequestsEach)) allRan.Set();
        });
        // Each vAnswered[t] is written only by thread t, so no lock is needed here either.
        vAnswered[t].push_back(nId);
      }
    });
  }
  for (auto& thread : vThreads) thread.join();
  ASSERT_TRUE(allRan.Wait());

  std::vector<int> vAll;
  for (const auto& vIds : vAnswered) {
    EXPECT_TRUE(std::is_sorted(vIds.begin(), vIds.end()));
    vAll.insert(vAll.end(), vIds.begin(), vIds.end());
  }
  std::sort(vAll.begin(), vAll.end());
  EXPECT_EQ(std::adjacent_find(vAll.begin(), vAll.end()), vAll.end()) << "a request number was given twice";
  EXPECT_GT(vAll.front(), 0);
  EXPECT_TRUE(std::all_of(vRanOn.begin(), vRanOn.end(),
                          [](plat::ThreadId id) { return id == CKorvaneDV::DataThreadId(); }));
}

TEST(KorvaneDV, RequestsRunInTheOrderOfTheirNumbers) {
  Clone first, second;
  std::vector<int> vRan;
  std::vector<int> vQueued;
  // Hold the data thread (outside the gate) so that every request below is queued before any runs.
  DataThreadHold hold;
  ASSERT_TRUE(hold.Hold());
  for (int i = 0; i < 20; ++i) {
    // Every third request goes to second, mixing objects in one queue.
    CKorvaneDV& dv = i % 3 == 0 ? *second : *first;
    // The number is known only after QueueBody returns, so the body reads it through a shared
    // pointer. The data thread is held, so the number is stored before the body can run.
    auto pNumber = std::make_shared<int>(0);
    *pNumber = adaptertest::QueueBody(dv, [&vRan, pNumber](CKorvaneDV&) { vRan.push_back(*pNumber); });
    vQueued.push_back(*pNumber);
  }
  hold.Release();
  // Queued after the release, this request runs after the 20, so vRan is complete when it returns.
  ASSERT_TRUE(RunAsRequest(*first, [](CKorvaneDV&) {}));
  EXPECT_EQ(vRan, vQueued);
  EXPECT_TRUE(std::is_sorted(vQueued.begin(), vQueued.end()));
}

TEST(KorvaneDV, ARequestOfAnObjectDestroyedBeforeItRunsIsDropped) {
  Clone keeper;
  auto* pDoomed = static_cast<CKorvaneDV*>(keeper->Clone());
  std::atomic<bool> bRan{false};
  DataThreadHold hold;
  ASSERT_TRUE(hold.Hold());
  EXPECT_GT(adaptertest::QueueBody(*pDoomed, [&](CKorvaneDV&) { bRan = true; }), 0);
  // Destroyed while its request still waits behind the hold; keeper's request afterwards shows the
  // queue has passed it.
  pDoomed->DestroyClone();
  hold.Release();
  ASSERT_TRUE(RunAsRequest(*keeper, [](CKorvaneDV&) {}));
  EXPECT_FALSE(bRan);
}

// Delivery order follows vendor ids, not subscription order. The text must match exactly, so "IBM
// *" is not sent the IBM quote.
TEST(KorvaneDV, AQuoteGoesToEverySubscriberOfExactlyItsTextInVendorIdOrder) {
  Clone first, second, other;
  std::vector<std::string> vOrder;
  RecordingSink firstSink("first"), secondSink("second"), otherSink("other");
  for (RecordingSink* pSink : {&firstSink, &secondSink, &otherSink}) {
    pSink->onEvent = [&vOrder, pSink](const adaptertest::SinkEvent&) { vOrder.push_back(pSink->Name()); };
  }
  first->AddEventObject(&firstSink);
  second->AddEventObject(&secondSink);
  other->AddEventObject(&otherSink);
  // Subscribed in the opposite order of the vendor ids: delivery still follows the ids.
  ASSERT_TRUE(RunAsRequest(*second, [](CKorvaneDV& dv) { EXPECT_TRUE(dv.AddAdviseSymbol(u"IBM")); }));
  ASSERT_TRUE(RunAsRequest(*first, [](CKorvaneDV& dv) { EXPECT_FALSE(dv.AddAdviseSymbol(u"IBM")); }));
  ASSERT_TRUE(RunAsRequest(*other, [](CKorvaneDV& dv) { dv.AddAdviseSymbol(u"IBM *"); }));

  ASSERT_TRUE(RunOnDataThread([] {
    tagsFundamentalData quote;
    quote.strSymbol = u"IBM";
    quote.dwMask = FD_LAST;
    CKorvaneDV::FNIDCall(FNID_VENDOR_DATA, "IBM", [&](IDataVendorEvent& events) { events.OnVendorData(&quote); });
  }));
  EXPECT_EQ(vOrder, (std::vector<std::string>{"first", "second"}));
  EXPECT_TRUE(AllOnDataThread(firstSink));

  // One subscriber leaving keeps the other's subscription.
  ASSERT_TRUE(RunAsRequest(*first, [](CKorvaneDV& dv) { EXPECT_FALSE(dv.RemoveAdviseSymbol(u"IBM")); }));
  ASSERT_TRUE(RunAsRequest(*second, [](CKorvaneDV& dv) {
    EXPECT_EQ(dv.IsAdviseSymbol(u"IBM"), 1);
    EXPECT_TRUE(dv.RemoveAdviseSymbol(u"IBM"));
    EXPECT_EQ(dv.IsAdviseSymbol(u"IBM"), 0);
  }));
  ASSERT_TRUE(RunAsRequest(*other, [](CKorvaneDV& dv) { dv.RemoveAdviseSymbol(u"IBM *"); }));
  // The sinks were declared after the clones, so they are destroyed first; they are removed here
  // so no clone keeps them.
  first->RemoveEventObject(&firstSink);
  second->RemoveEventObject(&secondSink);
  other->RemoveEventObject(&otherSink);
}

TEST(KorvaneDV, AnAnswerToAPendingTextReachesOnlyTheObjectThatAskedAndOnlyOnce) {
  Clone asker, bystander;
  RecordingSink askerSink, bystanderSink;
  asker->AddEventObject(&askerSink);
  bystander->AddEventObject(&bystanderSink);
  // Registered on the data thread as the asker's request, so the answer below is routed by this
  // text.
  ASSERT_TRUE(RunAsRequest(*asker, [](CKorvaneDV& dv) { dv.RegisterRequest("MUXCOMMAND_OPT(IBM)"); }));

  ASSERT_TRUE(RunOnDataThread([] {
    tagSERIESLIST list;
    list.strSymbol = u"IBM";
    // The same answer twice: the first reaches the asker, the second reaches no one.
    for (int i = 0; i < 2; ++i) {
      CKorvaneDV::FNIDCall(FNID_SERIES_INFO, "MUXCOMMAND_OPT(IBM)",
                           [&](IDataVendorEvent& events) { events.OnVendorSeriesInfo(&list); });
    }
  }));
  EXPECT_EQ(askerSink.Count("SeriesInfo"), 1);
  EXPECT_EQ(bystanderSink.Count("SeriesInfo"), 0);
  EXPECT_TRUE(AllOnDataThread(askerSink));
  asker->RemoveEventObject(&askerSink);
  bystander->RemoveEventObject(&bystanderSink);
}

TEST(KorvaneDV, EveryBatchOfDataManagerMessagesEndsWithOneEndOfDataToEveryObject) {
  ASSERT_TRUE(RunOnDataThread([] {
    // The data manager connection is opened on the data thread before any message is pushed on it.
    EXPECT_EQ(CKorvaneConnection::Instance().Open(CONN_DATA_MANAGER, "localhost", "trader", "secret"), KVT_OK);
  }));
  Clone subscriber, idle;
  RecordingSink subscriberSink, idleSink;
  subscriber->AddEventObject(&subscriberSink);
  idle->AddEventObject(&idleSink);

  // Hold the data thread so the three messages form one batch.
  DataThreadHold hold;
  ASSERT_TRUE(hold.Hold());
  // Three messages pushed while the thread is held form one batch, including a 9000-byte one.
  ASSERT_EQ(adaptertest::FakePushMessage(KVT_CONN_DATA_MANAGER, 0, 0, "", {}), KVT_OK);
  ASSERT_EQ(adaptertest::FakePushMessage(KVT_CONN_DATA_MANAGER, 23, 0, "IBM", std::vector<unsigned char>(202)), KVT_OK);
  ASSERT_EQ(adaptertest::FakePushMessage(KVT_CONN_DATA_MANAGER, 28, 0, "", std::vector<unsigned char>(9000)), KVT_OK);
  hold.Release();

  ASSERT_TRUE(subscriberSink.WaitFor("EndData", 1));
  ASSERT_TRUE(idleSink.WaitFor("EndData", 1));
  // A barrier: any second EndData still queued would have run by now.
  ASSERT_TRUE(RunOnDataThread([] {}));
  EXPECT_EQ(subscriberSink.Count("EndData"), 1);
  EXPECT_EQ(idleSink.Count("EndData"), 1);
  // No message is left pending, so the 9000-byte message was consumed.
  EXPECT_EQ(adaptertest::FakePending(KVT_CONN_DATA_MANAGER), 0) << "the large message was not read";
  EXPECT_TRUE(AllOnDataThread(subscriberSink));
  EXPECT_TRUE(AllOnDataThread(idleSink));

  subscriber->RemoveEventObject(&subscriberSink);
  idle->RemoveEventObject(&idleSink);
}

TEST(KorvaneDV, ASinkMayCallBackIntoTheAdapterWhileItIsCalled) {
  Clone dv;
  auto* pSelfDestroying = static_cast<CKorvaneDV*>(dv->Clone());
  RecordingSink sink, destroyer, afterDestroyer;
  std::vector<int> vQueued;
  // On its first call the sink clones and destroys, queues a request and removes itself. The
  // second END_DATA must then not reach it, so both counts stay 1.
  sink.onEvent = [&](const adaptertest::SinkEvent&) {
    IDataVendor* pClone = dv->Clone();
    ASSERT_NE(pClone, nullptr);
    EXPECT_EQ(pClone->DestroyClone(), 1);
    vQueued.push_back(adaptertest::QueueBody(*dv, [](CKorvaneDV&) {}));
    EXPECT_EQ(dv->RemoveEventObject(&sink), 1);
  };
  // Destroys the object whose sink it is, in the middle of that object's delivery.
  destroyer.onEvent = [&](const adaptertest::SinkEvent&) { EXPECT_EQ(pSelfDestroying->DestroyClone(), 1); };
  dv->AddEventObject(&sink);
  pSelfDestroying->AddEventObject(&destroyer);
  pSelfDestroying->AddEventObject(&afterDestroyer);
  ASSERT_TRUE(RunOnDataThread([] {
    CKorvaneDV::FNIDCall(FNID_END_DATA, {}, [](IDataVendorEvent& events) { events.OnVendorEndData(); });
    CKorvaneDV::FNIDCall(FNID_END_DATA, {}, [](IDataVendorEvent& events) { events.OnVendorEndData(); });
  }));
  EXPECT_EQ(sink.Count("EndData"), 1);
  ASSERT_EQ(vQueued.size(), 1u);
  EXPECT_GT(vQueued[0], 0);
  EXPECT_EQ(destroyer.Count("EndData"), 1);
  EXPECT_EQ(afterDestroyer.Count("EndData"), 0) << "a sink of a destroyed object was called";
}

TEST(KorvaneDV, DestroyingAnObjectWaitsForDeliveriesToItsSinksUnderWayOnOtherThreads) {
  // Not wrapped in Clone because the test destroys it itself, mid-delivery.
  auto* pDV = static_cast<CKorvaneDV*>(Clone::Source().Clone());
  RecordingSink sink;
  Signal entered;
  std::atomic<bool> bReturned{false};
  sink.onEvent = [&](const adaptertest::SinkEvent&) {
    entered.Set();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    bReturned = true;
  };
  pDV->AddEventObject(&sink);
  // The shared pointer keeps the event list alive for the other thread even after the object is
  // destroyed.
  std::shared_ptr<CVendorEventList> pEvents = pDV->GetEventList();
  std::thread lookup([pEvents] { pEvents->OnVendorNotify(VENDOR_NOTIFY_LOOKUP_RESULT, nullptr); });
  ASSERT_TRUE(entered.Wait());
  // Called while the sink sleeps 50 ms on the lookup thread; bReturned must already be true when
  // it returns.
  pDV->DestroyClone();
  EXPECT_TRUE(bReturned) << "DestroyClone returned while a sink of the object was running";
  lookup.join();
}

TEST(MessageReader, ReadsEveryMessageAndBoundsWhatTheLibraryHandsBack) {
  CKvtLibrary& library = CKorvaneConnection::Instance().Library();
  ASSERT_TRUE(library.Load());
  KvtHandle hConnection = nullptr;
  plat::Event event;
  // Opens a history connection directly on the library, bypassing the adapter, to read its
  // messages by hand.
  ASSERT_EQ(library.OpenConnection("localhost", "trader", "secret", KVT_CONN_HISTORY, &hConnection, &event), KVT_OK);

  std::vector<unsigned char> vLarge(300);
  // Each byte holds its position modulo 256, so a shifted or cut copy fails the comparison.
  for (std::size_t i = 0; i < vLarge.size(); ++i) vLarge[i] = static_cast<unsigned char>(i);
  ASSERT_EQ(adaptertest::FakePushMessage(KVT_CONN_HISTORY, 3, 1, "SPX", std::vector<unsigned char>(16, 7)), KVT_OK);
  ASSERT_EQ(adaptertest::FakePushMessage(KVT_CONN_HISTORY, 7, 2, "IBM", vLarge), KVT_OK);
  // The fake's flags leave the symbol unterminated and claim more data than was sent.
  ASSERT_EQ(adaptertest::FakePushMessage(KVT_CONN_HISTORY, 3, 3, "", std::vector<unsigned char>(8),
                                         FAKE_MESSAGE_UNTERMINATED_SYMBOL | FAKE_MESSAGE_OVERSTATED_SIZE),
            KVT_OK);

  struct Seen {
    int nType, nSubtype;
    std::string strSymbol;
    std::vector<unsigned char> vData;
  };
  std::vector<Seen> vSeen;
  // 64 is smaller than the 300-byte second message, so that read must make the buffer grow. The
  // bytes are copied out in the callback because they are compared after ReadAll returns.
  const int nRead = CMessageReader(library, 64).ReadAll(hConnection, [&](const tagKVTMESSAGE& message) {
    vSeen.push_back({message.nType, message.nSubtype, message.strSymbol,
                     std::vector<unsigned char>(message.pData, message.pData + message.nSize)});
  });

  ASSERT_EQ(nRead, 3);
  EXPECT_EQ(vSeen[0].nType, 3);
  EXPECT_EQ(vSeen[0].strSymbol, "SPX");
  EXPECT_EQ(vSeen[0].vData, std::vector<unsigned char>(16, 7));
  EXPECT_EQ(vSeen[1].nType, 7);
  EXPECT_EQ(vSeen[1].strSymbol, "IBM");
  EXPECT_EQ(vSeen[1].vData, vLarge) << "the buffer did not grow to the size the library asked for";
  // An unterminated symbol is cut to SYMBOL_BUFFER_SIZE characters.
  EXPECT_EQ(vSeen[2].strSymbol, std::string(CMessageReader::SYMBOL_BUFFER_SIZE, 'S'));
  // The buffer grew to 300 for the second message; the third's overstated size is cut to that.
  EXPECT_EQ(vSeen[2].vData.size(), 300u) << "an overstated size must stay within the buffer";
  // Closed here because this connection was opened outside the adapter.
  library.CloseConnection(hConnection);
}
