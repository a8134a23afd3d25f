// A sweep outlives its view and its document safely: held inside a value while the view lets go
// and detaches its window, it still removes its key, delivers nothing and is freed; a request still
// queued when the document closes is dropped and freed with its key. Run in the sanitizer build.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <chrono>
#include <future>
#include <thread>

#include "charts/whatif/OptionSources.h"
#include "columns/base/ColumnKinds.h"
#include "tests/charts/support/ChainDocument.h"

namespace {

// A price sweep that stops inside its second value until released.
class CHeldSweep final : public COptionAssetSource {
 public:
  CHeldSweep() : COptionAssetSource("XYZ QQC100", "", "Theoretical Value", true, 90.0, 110.0, 1.0) {}
  std::future<void> Entered() { return m_entered.get_future(); }
  void Release() { m_release.set_value(); }

 protected:
  void ApplyWhatIfValues(double x) override {
    if (++m_nApplied == 2) {
      m_entered.set_value();
      m_release.get_future().wait();
    }
    COptionAssetSource::ApplyWhatIfValues(x);
  }

 private:
  int m_nApplied = 0;
  std::promise<void> m_entered;
  std::promise<void> m_release;
};

class SweepLifetime : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(chain_.Build()) << chain_.Error(); }

  CChainDocument chain_{{95, 100, 105}};
  CSweepRunner runner_;
};

TEST_F(SweepLifetime, ASweepWhoseViewWentRemovesItsKeyDeliversNothingAndIsFreed) {
  auto pSource = std::make_shared<CHeldSweep>();
  std::future<void> entered = pSource->Entered();
  const int nKey = pSource->OwnerKey();
  ASSERT_TRUE(pSource->Start(&chain_.Doc(), runner_.Window()));
  ASSERT_EQ(entered.wait_for(std::chrono::seconds(10)), std::future_status::ready);

  // The view goes while the engine thread is inside the sweep.
  std::weak_ptr<CHeldSweep> watch = pSource;
  CHeldSweep* pHeld = pSource.get();
  pSource->Destroy();
  pSource.reset();
  runner_.Window()->Detach();
  pHeld->Release();

  ASSERT_TRUE(CSweepRunner::WaitUntil([&] { return watch.expired() && !COwnerKey::IsHeld(nKey); }))
      << "the source was not freed with its key";
  QCoreApplication::processEvents();
  EXPECT_TRUE(runner_.Delivered().empty());
  for (const std::string& option : chain_.Options()) {
    EXPECT_FALSE(chain_.HasStoredValue(COLUMN_KIND_OPTION, option, "Asset", nKey)) << option;
  }
  chain_.Doc().RemoveOwnerKey(nKey);
}

TEST_F(SweepLifetime, ClosingTheDocumentWithARequestRunningAndOthersQueuedFreesThemAllAndDeliversNothing) {
  auto pRunning = std::make_shared<CHeldSweep>();
  std::future<void> entered = pRunning->Entered();
  ASSERT_TRUE(pRunning->Start(&chain_.Doc(), runner_.Window()));
  ASSERT_EQ(entered.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  std::vector<int> keys = {pRunning->OwnerKey()};
  std::vector<std::weak_ptr<CWhatIfDataSourceBase>> watch = {pRunning};
  // Several behind it, so that some are still queued when the instance goes.
  for (int i = 0; i < 4; ++i) {
    auto pQueued = std::make_shared<COptionAssetSource>("XYZ QQP95", "", "Theoretical Value", false, 90.0, 110.0, 1.0);
    ASSERT_TRUE(pQueued->Start(&chain_.Doc(), runner_.Window()));
    keys.push_back(pQueued->OwnerKey());
    watch.push_back(pQueued);
  }

  // The document's views go first, then the document: its engine instance waits for the running
  // sweep, which is let go from another thread meanwhile; the queued ones run or are dropped.
  CHeldSweep* pHeld = pRunning.get();
  runner_.Window()->Detach();
  pRunning.reset();
  std::thread releaser([pHeld] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    pHeld->Release();
  });
  chain_.CloseDocument();
  releaser.join();

  for (std::size_t i = 0; i < keys.size(); ++i) {
    EXPECT_TRUE(CSweepRunner::WaitUntil([&] { return watch[i].expired() && !COwnerKey::IsHeld(keys[i]); }))
        << "source " << i << " was not freed with its key";
  }
  QCoreApplication::processEvents();
  EXPECT_TRUE(runner_.Delivered().empty());
}

}  // namespace
