// The adapter frame over the real data library and a running data manager on loopback.

#include <gtest/gtest.h>

#include <filesystem>

#include "DalmuxProcess.h"
#include "marketdata/adapter/KorvaneDV.h"
#include "tests/marketdata/adapter/AdapterTestSupport.h"

using adaptertest::RecordingSink;

TEST(AdapterIntegration, TheDataThreadReadsTheDataManagerAndEndsEachBatchAtEveryObject) {
  dalmux_test::DalmuxProcess dalmux;
  ASSERT_TRUE(dalmux.Start()) << dalmux.Output();
  adaptertest::UseStartPath(std::filesystem::path(dalmux_test::KvtapiPath()).parent_path().string() + "/");

  CKorvaneDV source;
  ASSERT_EQ(source.Initialize("Velmora", 1, 0), 1);
  // The source and its clone each get their own sink, so the test sees whether every object
  // receives the batch end.
  IDataVendor* pClone = source.Clone();
  ASSERT_NE(pClone, nullptr);
  RecordingSink sourceSink, cloneSink;
  source.AddEventObject(&sourceSink);
  pClone->AddEventObject(&cloneSink);

  int nOpened = -1;
  // The connection is opened on the adapter's data thread, and its result is copied out through
  // the captured nOpened.
  ASSERT_TRUE(adaptertest::RunOnDataThread([&] {
    nOpened = CKorvaneConnection::Instance().Open(CONN_DATA_MANAGER, dalmux.LocalHost().c_str(),
                                                  dalmux.Options().user.c_str(), dalmux.Options().password.c_str());
  }));
  ASSERT_EQ(nOpened, KVT_OK);

  // The data manager greets a new connection with its ready message: one batch, one end of data each.
  EXPECT_TRUE(sourceSink.WaitFor("EndData", 1)) << dalmux.Output();
  EXPECT_TRUE(cloneSink.WaitFor("EndData", 1));
  // Every event either sink recorded must have been delivered on the data thread, not on the
  // test's thread.
  for (const RecordingSink* pSink : {&sourceSink, &cloneSink}) {
    for (const auto& event : pSink->Events()) EXPECT_EQ(event.idThread, CKorvaneDV::DataThreadId());
  }
  // Asks the library directly for the data manager handle's status, apart from the adapter's
  // events.
  std::int32_t aInfo[KVT_INFO_SIZE] = {};
  auto& connection = CKorvaneConnection::Instance();
  ASSERT_EQ(connection.Library().GetConnectionInfo(connection.Handle(CONN_DATA_MANAGER), aInfo), KVT_OK);
  EXPECT_EQ(aInfo[KVT_INFO_STATUS], CS_CONNECTED);

  // Sinks are removed and the clone destroyed before Uninitialize, which is expected to leave the
  // data manager connection closed.
  source.RemoveEventObject(&sourceSink);
  pClone->RemoveEventObject(&cloneSink);
  pClone->DestroyClone();
  source.Uninitialize();
  EXPECT_FALSE(connection.IsOpen(CONN_DATA_MANAGER));
  dalmux.Stop();
}
