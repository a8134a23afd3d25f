#pragma once
// Runs a scope under an unprivileged effective user, so that a missing write permission holds also
// when the tests run as root (who may write anywhere). Without root it changes nothing.

#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/support/ForeignUser.h"

class UnprivilegedScope {
 public:
  UnprivilegedScope() : switched_(::geteuid() == 0 && ::seteuid(foreignuser::kNobody) == 0) {}
  ~UnprivilegedScope() {
    if (switched_) {
      EXPECT_EQ(::seteuid(0), 0);
    }
  }
  UnprivilegedScope(const UnprivilegedScope&) = delete;
  UnprivilegedScope& operator=(const UnprivilegedScope&) = delete;

 private:
  bool switched_;
};
