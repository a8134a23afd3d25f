// Every test of a program that links this runs with a private runtime folder of its own (see
// TemporaryRuntimeScope), so the data managers it starts and the presence markers it takes never
// meet the user's own or another test's, and must be gone by its end: the scope checks that they
// removed their files.

#include <gtest/gtest.h>

#include <memory>

#include "tests/support/TemporaryRuntimeScope.h"

namespace {

class PrivateRuntimeEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { m_pScope = std::make_unique<TemporaryRuntimeScope>(); }
  void TearDown() override { m_pScope.reset(); }

 private:
  std::unique_ptr<TemporaryRuntimeScope> m_pScope;
};

[[maybe_unused]] ::testing::Environment* const g_pPrivateRuntime =
    ::testing::AddGlobalTestEnvironment(new PrivateRuntimeEnvironment);

}  // namespace
