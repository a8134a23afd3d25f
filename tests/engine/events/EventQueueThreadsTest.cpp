#include "engine/events/EventQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

class RecordingQueue : public CEventQueue {
 public:
  std::vector<int> delivered;  // written only by the draining thread

 protected:
  void Deliver(int nCode) override { delivered.push_back(nCode); }
};

// Several engine-side threads post codes while the owner drains: every code posted is delivered,
// each code's deliveries never outnumber its posts, and after the last drain nothing waits.
TEST(EventQueue, PostersAndDrainerOnDifferentThreads) {
  constexpr int kPosters = 4;
  constexpr int kRounds = 2000;
  constexpr int kCodes = 9;  // codes 2 to 10
  RecordingQueue queue;
  std::atomic<int> running{kPosters};
  std::vector<std::thread> posters;
  std::vector<std::vector<int>> posted(kPosters, std::vector<int>(kCodes + 2, 0));
  for (int p = 0; p < kPosters; ++p) {
    posters.emplace_back([&, p] {
      for (int i = 0; i < kRounds; ++i) {
        const int code = 2 + (i + p) % kCodes;
        queue.Post(code);
        ++posted[p][code];
      }
      --running;
    });
  }
  while (running.load() > 0) queue.DeliverNext();
  for (auto& t : posters) t.join();
  queue.DeliverAll();
  EXPECT_FALSE(queue.DeliverNext());

  std::vector<int> deliveredCount(kCodes + 2, 0);
  for (int code : queue.delivered) {
    ASSERT_GE(code, 2);
    ASSERT_LE(code, 10);
    ++deliveredCount[code];
  }
  for (int code = 2; code <= 10; ++code) {
    int postedCount = 0;
    for (const auto& perPoster : posted) postedCount += perPoster[code];
    EXPECT_GE(deliveredCount[code], 1) << code;
    EXPECT_LE(deliveredCount[code], postedCount) << code;
  }
}

}  // namespace
