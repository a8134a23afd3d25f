// The in-memory tree of a registry root changes hands by moving and is released without recursing
// once per level, so a tree of any depth costs no stack.

#include "platform/registry/RegistryTree.h"

#include <gtest/gtest.h>

#include <type_traits>
#include <utility>

namespace {

using namespace plat;

static_assert(!std::is_copy_constructible_v<RegistryKeyNode> && !std::is_copy_assignable_v<RegistryKeyNode>);

// Deeper than the stack would hold one frame per level of, as a settings file could once build.
constexpr int kDepth = 100'000;

RegistryKeyNode Chain(int depth) {
  RegistryKeyNode root;
  RegistryKeyNode* node = &root;
  for (int level = 0; level < depth; ++level) node = &node->AddChild(u"K");
  node->SetValue(u"Bottom", RegistryValue::Dword(1));
  return root;
}

TEST(PlatRegistryTree, ADeepTreeIsMovedAndReleasedWithoutRecursion) {
  RegistryKeyNode moved(Chain(kDepth));
  const RegistryKeyNode* bottom = &moved;
  while (bottom->ChildCount() > 0) bottom = bottom->ChildAt(0);
  EXPECT_NE(bottom->FindValue(u"Bottom"), nullptr);

  RegistryKeyNode target = Chain(kDepth);
  target = std::move(moved);  // releases the deep tree target held
  EXPECT_EQ(target.ChildCount(), 1u);
  EXPECT_EQ(moved.ChildCount(), 0u);
  target.RemoveChild(u"K");  // a deep sub-tree is released the same way
  EXPECT_EQ(target.ChildCount(), 0u);
}

}  // namespace
