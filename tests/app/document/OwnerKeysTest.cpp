// Owner keys: one allocator for the process; keys are unique while held, never 0 (the document's
// own values) or -1, given back when their holder goes, and safe to take from several threads.

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "app/document/OwnerKeys.h"

namespace {

TEST(OwnerKeys, HeldKeysAreDistinctNeverZeroOrMinusOneAndGoBackWithTheirHolder) {
  const std::size_t nBefore = COwnerKey::HeldCount();
  std::set<int> keys;
  int nFirst = 0;
  {
    std::vector<std::unique_ptr<COwnerKey>> held;
    for (int i = 0; i < 1000; ++i) held.push_back(std::make_unique<COwnerKey>());
    for (const auto& pKey : held) {
      EXPECT_NE(pKey->Value(), 0);
      EXPECT_NE(pKey->Value(), -1);
      EXPECT_TRUE(keys.insert(pKey->Value()).second) << "key " << pKey->Value() << " handed out twice";
    }
    EXPECT_EQ(COwnerKey::HeldCount(), nBefore + 1000);
    nFirst = held.front()->Value();
    EXPECT_TRUE(COwnerKey::IsHeld(nFirst));
  }
  EXPECT_EQ(COwnerKey::HeldCount(), nBefore);
  EXPECT_FALSE(COwnerKey::IsHeld(nFirst));
}

TEST(OwnerKeys, ThreadsTakingKeysAtOnceNeverShareOne) {
  constexpr int kThreads = 4;
  constexpr int kEach = 500;
  std::vector<std::vector<std::unique_ptr<COwnerKey>>> taken(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&taken, t] {
      for (int i = 0; i < kEach; ++i) taken[t].push_back(std::make_unique<COwnerKey>());
    });
  }
  for (std::thread& thread : threads) thread.join();
  std::set<int> keys;
  for (const auto& list : taken) {
    for (const auto& pKey : list) keys.insert(pKey->Value());
  }
  EXPECT_EQ(keys.size(), static_cast<std::size_t>(kThreads * kEach));
}

}  // namespace
