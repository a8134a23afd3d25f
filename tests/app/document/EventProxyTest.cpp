// The event proxy: codes posted from the engine's side wait in the document's queue until the
// proxy's timer ticks, and each tick turns every waiting code into one update of the document's
// views with the engine-event hint.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <functional>
#include <memory>
#include <thread>

#include "app/document/QXEventProxy.h"
#include "app/document/VelmoraDoc.h"
#include "engine/protocol/EngineEvents.h"
#include "tests/app/document/RecordingView.h"

namespace {

// Ticks only when the test says so, and remembers how it was armed.
class HandTimer final : public IDrainTimer {
 public:
  // The timer writes its own address through self, so the test can still reach it after ownership
  // has moved into the document.
  explicit HandTimer(HandTimer** self) { *self = this; }
  // The flag lives in a shared_ptr, so it outlives the timer and can be read after the document
  // destroys the timer.
  ~HandTimer() override { *destroyed = true; }
  // Start only records the delays and keeps the callback; nothing is scheduled.
  void Start(int nFirstMs, int nPeriodMs, std::function<void()> tick) override {
    firstMs = nFirstMs;
    periodMs = nPeriodMs;
    tick_ = std::move(tick);
  }
  void Tick() { tick_(); }

  int firstMs = 0;
  int periodMs = 0;
  std::shared_ptr<bool> destroyed = std::make_shared<bool>(false);

 private:
  std::function<void()> tick_;
};

class EventProxy : public ::testing::Test {
 protected:
  // timer_ is declared before doc_. If it came after, its nullptr initializer would run after the
  // HandTimer constructor had set it, and wipe it out.
  EventProxy() : doc_(nullptr, std::make_unique<HandTimer>(&timer_)) { view_.SetDocument(&doc_); }

  HandTimer* timer_ = nullptr;
  CVelmoraDoc doc_;
  RecordingView view_;
};

// The document arms its timer while it is being constructed.
TEST_F(EventProxy, TheDrainIsArmedFromTheDocumentsConstructionFirstAfterOneSecondThenEveryHalfSecond) {
  EXPECT_EQ(timer_->firstMs, 1000);
  EXPECT_EQ(timer_->periodMs, 500);
}

// The posts come from another thread, and processEvents shows that no Qt event delivers them. The
// first tick turns the ten equal codes into one update, and the second finds the queue empty.
TEST_F(EventProxy, TenPostsOfOneCodeBeforeATickReachTheViewsOnceWithHintOne) {
  std::thread engine([this] {
    for (int i = 0; i < 10; ++i) doc_.EventProxy().Post(ENGINE_EVENT_OPTION_VALUES);
  });
  engine.join();
  QCoreApplication::processEvents();
  EXPECT_TRUE(view_.updates.empty()) << "nothing reaches the views before the timer's first tick";

  timer_->Tick();
  EXPECT_EQ(view_.updates, (std::vector<std::pair<long, int>>{{HINT_ENGINE_EVENT, ENGINE_EVENT_OPTION_VALUES}}));
  timer_->Tick();
  EXPECT_EQ(view_.updates.size(), 1u) << "an empty queue delivers nothing";
}

// The repeated asset code, posted while an equal one still waits, adds nothing, so three updates
// arrive in the order the codes were first posted.
TEST_F(EventProxy, DifferentCodesArriveInTheOrderTheyWerePostedEachOnce) {
  for (int code : {ENGINE_EVENT_ASSET_VALUES, ENGINE_EVENT_OPTION_SYMBOLS, ENGINE_EVENT_ASSET_VALUES,
                   ENGINE_EVENT_POSITION_VALUES})
    doc_.EventProxy().Post(code);
  timer_->Tick();
  EXPECT_EQ(view_.updates, (std::vector<std::pair<long, int>>{{1, ENGINE_EVENT_ASSET_VALUES},
                                                              {1, ENGINE_EVENT_OPTION_SYMBOLS},
                                                              {1, ENGINE_EVENT_POSITION_VALUES}}));
}

// The document owns its timer: destroying the document destroys the timer, which the shared flag
// shows.
TEST(EventProxyLifetime, TheTimerEndsWithItsDocument) {
  HandTimer* timer = nullptr;
  auto doc = std::make_unique<CVelmoraDoc>(nullptr, std::make_unique<HandTimer>(&timer));
  const std::shared_ptr<bool> destroyed = timer->destroyed;
  doc.reset();
  EXPECT_TRUE(*destroyed);
}

TEST(EventProxyLifetime, AProxyWithoutDocumentDropsItsCodes) {
  HandTimer* timer = nullptr;
  CQXEventProxy proxy(nullptr, std::make_unique<HandTimer>(&timer));
  proxy.Post(ENGINE_EVENT_ASSET_VALUES);
  timer->Tick();
  EXPECT_FALSE(proxy.DeliverNext()) << "the code was taken out, delivered to nobody";
}

// The first delay is used as the interval of a repeating timer. The first timeout counts one tick
// and switches the interval to the period.
TEST(DrainTimer, TheQtTimerTicksFirstAfterTheFirstDelayThenAtThePeriod) {
  CQtDrainTimer timer;
  int ticks = 0;
  timer.Start(1000, 500, [&ticks] { ++ticks; });
  EXPECT_TRUE(timer.Timer().isActive());
  EXPECT_EQ(timer.Timer().interval(), 1000);
  EXPECT_FALSE(timer.Timer().isSingleShot());
  // The first timeout switches to the period; emitting it by hand stands in for the wait.
  QMetaObject::invokeMethod(const_cast<QTimer*>(&timer.Timer()), "timeout", Qt::DirectConnection);
  EXPECT_EQ(ticks, 1);
  EXPECT_EQ(timer.Timer().interval(), 500);
}

}  // namespace
