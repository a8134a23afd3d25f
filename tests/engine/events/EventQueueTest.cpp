/*
 * Tests CEventQueue through a subclass that records every code its Deliver override receives. They
 * pin down the queue's rules: a code posted while it is still pending keeps its first place, code
 * zero is taken out without reaching Deliver, DeliverNext reports whether anything is left, and a
 * code can be posted again once delivered, even from inside its own delivery.
 */
#include "engine/events/EventQueue.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Records every delivered code; optionally posts a code again from inside its own delivery.
class RecordingQueue : public CEventQueue {
 public:
  std::vector<int> delivered;
  // -1 means no repost. It is cleared before Post, so the repost happens only once and draining
  // ends.
  int repostDuringDelivery = -1;

 protected:
  void Deliver(int nCode) override {
    delivered.push_back(nCode);
    if (nCode == repostDuringDelivery) {
      repostDuringDelivery = -1;
      Post(nCode);
    }
  }
};

TEST(EventQueue, DuplicatesKeepTheirFirstPlace) {
  RecordingQueue queue;
  queue.Post(5);
  queue.Post(6);
  // 5 is still pending here, so this post adds nothing.
  queue.Post(5);
  queue.DeliverAll();
  EXPECT_EQ(queue.delivered, (std::vector<int>{5, 6}));
}

TEST(EventQueue, DeliverNextReportsWhetherCodesRemain) {
  RecordingQueue queue;
  EXPECT_FALSE(queue.DeliverNext());
  EXPECT_TRUE(queue.delivered.empty());

  queue.Post(3);
  queue.Post(4);
  EXPECT_TRUE(queue.DeliverNext());
  EXPECT_EQ(queue.delivered, (std::vector<int>{3}));
  EXPECT_FALSE(queue.DeliverNext());
  EXPECT_EQ(queue.delivered, (std::vector<int>{3, 4}));
}

TEST(EventQueue, ZeroIsTakenOutWithoutDelivery) {
  RecordingQueue queue;
  queue.Post(0);
  queue.Post(7);
  // This returns true because 7 still waits, even though taking out 0 delivered nothing.
  EXPECT_TRUE(queue.DeliverNext());
  EXPECT_TRUE(queue.delivered.empty());
  EXPECT_FALSE(queue.DeliverNext());
  EXPECT_EQ(queue.delivered, (std::vector<int>{7}));
}

TEST(EventQueue, ACodeDeliveredCanBePostedAgain) {
  RecordingQueue queue;
  queue.Post(2);
  queue.DeliverAll();
  queue.Post(2);
  queue.DeliverAll();
  EXPECT_EQ(queue.delivered, (std::vector<int>{2, 2}));
}

TEST(EventQueue, ACodePostedDuringItsOwnDeliveryComesOnALaterDrainStep) {
  RecordingQueue queue;
  queue.repostDuringDelivery = 8;
  queue.Post(8);
  EXPECT_TRUE(queue.DeliverNext());  // the code came back while it was being delivered
  EXPECT_FALSE(queue.DeliverNext());
  EXPECT_EQ(queue.delivered, (std::vector<int>{8, 8}));
}

}  // namespace
