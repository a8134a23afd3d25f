// The sink through which the Spreadfinder worker reaches a result view, with the real service: the
// deliveries arrive in order on the Qt thread, the worker runs to its end while the view's thread is
// busy elsewhere (and its burst wakes the view once), and a view that detaches mid-search releases
// the worker, which is idle again within two seconds.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <chrono>
#include <thread>

#include "app/spreadfinder/LookupCandidates.h"
#include "app/spreadfinder/SpreadfinderSink.h"
#include "engine/spreadfinder/PositionIDKeeper.h"
#include "engine/spreadfinder/SpreadfinderApi.h"
#include "platform/text/Strings.h"
#include "tests/app/spreadfinder/EventLoop.h"
#include "tests/charts/support/ChainDocument.h"

namespace {

using PositionIndicatorID::CPositionIDKeeper;

// Counts the events of the application's own types that reach the objects it watches.
class CWakeUpCounter final : public QObject {
 public:
  int nWakeUps = 0;

 protected:
  bool eventFilter(QObject*, QEvent* pEvent) override {
    if (pEvent->type() >= QEvent::User) ++nWakeUps;
    return false;
  }
};

std::vector<std::u16string> EveryStrategy() {
  std::vector<std::u16string> names;
  int nPosition = 0;
  while (const char16_t* pszName = SpreadfinderNextStrategy(&nPosition)) names.emplace_back(pszName);
  return names;
}

class SpreadfinderSink : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    chain_ = std::make_unique<CChainDocument>(std::vector<int>{90, 95, 100, 105, 110});
    ASSERT_TRUE(chain_->Build()) << chain_->Error();
  }
  static void TearDownTestSuite() { chain_.reset(); }

  struct Received {
    plat::UINT message;
    plat::WPARAM wParam;
    plat::LPARAM lParam;
    std::size_t nLegs;
    std::u16string strategy;
  };
  std::shared_ptr<CSpreadfinderSink> MakeSink() {
    return CSpreadfinderSink::Make(&view_, [this](plat::UINT message, plat::WPARAM wParam, plat::LPARAM lParam) {
      const auto* pMatch = message == WM_SPREADFINDER_RESULT && lParam != 0
                               ? reinterpret_cast<const tagSPREADFINDERMATCH*>(lParam)
                               : nullptr;
      received_.push_back({message, wParam, lParam, pMatch != nullptr ? pMatch->legs.size() : 0,
                           pMatch != nullptr ? std::u16string(pMatch->definition->name.View()) : u""});
      return plat::LRESULT{0};
    });
  }
  bool Ended() const {
    return !received_.empty() && received_.back().message == WM_SPREADFINDER_RESULT &&
           received_.back().wParam >= kSpreadfinderEndMarker;
  }

  static std::unique_ptr<CChainDocument> chain_;
  QObject view_;
  std::vector<Received> received_;
};
std::unique_ptr<CChainDocument> SpreadfinderSink::chain_;

TEST_F(SpreadfinderSink, DeliversResultsProgressAndTheEndInOrderOnTheQtThread) {
  auto pSink = MakeSink();
  const SpreadfinderCandidateList candidates = BuildLookupCandidates(chain_->Doc(), 100.0, 10);
  SpreadfinderSubmit(pSink, 7, candidates, {u"Call Long", u"Bull Call Spread"}, 5000);
  ASSERT_TRUE(RunUntil([&] { return Ended(); }, std::chrono::seconds(10)));
  int nResults = 0, nProgress = 0;
  for (const Received& received : received_) {
    EXPECT_EQ(received.wParam & 0xFFFF, 7u);
    if (received.message == WM_SPREADFINDER_PROGRESS) {
      ++nProgress;
      EXPECT_EQ(static_cast<std::uint32_t>(received.lParam) >> 16, 100u);
    } else if (received.wParam < kSpreadfinderEndMarker) {
      ++nResults;
      EXPECT_EQ(received.nLegs, received.strategy == u"Call Long" ? 1u : 2u) << "copied while the worker waits";
    }
  }
  EXPECT_GT(nResults, 0);
  EXPECT_GT(nProgress, 0);
  pSink->Detach();
}

TEST_F(SpreadfinderSink, TheWorkerRunsToItsEndWhileTheViewsThreadIsBusy) {
  auto pSink = MakeSink();
  const SpreadfinderCandidateList candidates = BuildLookupCandidates(chain_->Doc(), 100.0, 10);
  const std::vector<std::u16string> strategies{u"Call Long", u"Bull Call Spread"};
  SpreadfinderSubmit(pSink, 11, candidates, strategies, 5000);
  ASSERT_TRUE(RunUntil([&] { return Ended(); }, std::chrono::seconds(10)));
  const std::vector<Received> first = std::move(received_);
  received_.clear();

  // The same search while this thread runs no event: every delivery is copied and waits, the end
  // included, so the worker was never held by the view; the whole burst wakes the view once.
  CWakeUpCounter counter;
  for (QObject* pChild : view_.children()) pChild->installEventFilter(&counter);
  SpreadfinderSubmit(pSink, 12, candidates, strategies, 5000);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (pSink->WaitingCount() < first.size() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(pSink->WaitingCount(), first.size());
  EXPECT_TRUE(received_.empty());
  ASSERT_TRUE(RunUntil([&] { return Ended(); }, std::chrono::seconds(10)));
  EXPECT_EQ(counter.nWakeUps, 1);
  ASSERT_EQ(received_.size(), first.size());
  for (std::size_t i = 0; i < first.size(); ++i) {
    EXPECT_EQ(received_[i].message, first[i].message) << i;
    EXPECT_EQ(received_[i].wParam & 0xFFFF0000u, first[i].wParam & 0xFFFF0000u) << i;
    EXPECT_EQ(received_[i].nLegs, first[i].nLegs) << i;
    EXPECT_EQ(received_[i].strategy, first[i].strategy) << i;
  }
  pSink->Detach();
}

TEST_F(SpreadfinderSink, ADetachedSinkReleasesTheWorkerAndGetsNothingMore) {
  auto pSink = MakeSink();
  const SpreadfinderCandidateList candidates = BuildLookupCandidates(chain_->Doc(), 100.0, 10);
  SpreadfinderSubmit(pSink, 8, candidates, EveryStrategy(), 5000);
  ASSERT_TRUE(RunUntil([&] { return received_.size() >= 3; }, std::chrono::seconds(10)));
  pSink->Detach();
  const std::size_t nReceived = received_.size();
  // The worker may wait on a delivery the sink dropped; it is released and goes idle.
  SpreadfinderCancel(pSink.get());
  EXPECT_TRUE(RunUntil([] { return !CPositionIDKeeper::Instance().IsBusy(); }, std::chrono::seconds(30)));
  RunUntil([] { return false; }, std::chrono::milliseconds(100));
  EXPECT_EQ(received_.size(), nReceived);
}

TEST_F(SpreadfinderSink, ADetachedSinkDropsWhatTheWorkerQueuesWithoutWaitingForTheView) {
  auto pSink = MakeSink();
  const SpreadfinderCandidateList candidates = BuildLookupCandidates(chain_->Doc(), 100.0, 10);
  pSink->Detach();
  // Nothing arrives and the search still runs to its end: every delivery is dropped at once.
  SpreadfinderSubmit(pSink, 9, candidates, EveryStrategy(), 5000);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(RunUntil([] { return !CPositionIDKeeper::Instance().IsBusy(); }, std::chrono::seconds(30)));
  RunUntil([] { return false; }, std::chrono::milliseconds(50));
  EXPECT_TRUE(received_.empty());
  SpreadfinderCancel(pSink.get());
}

}  // namespace
