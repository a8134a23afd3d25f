/*
 * Builds and edits the in-memory registry tree. The factory functions turn numbers and text into
 * little-endian registry bytes. RegistryKeyNode owns its sub-keys through unique_ptr in a map that
 * ignores case, and keeps its values in a vector in the order they were first set, searched one by
 * one ignoring case. Destruction and move assignment free sub-keys through an explicit work list,
 * so a deep tree never means deep recursion. Find walks a path one FindChild at a time.
 */
#include "platform/registry/RegistryTree.h"

#include <algorithm>
#include <utility>

namespace plat {

RegistryValue RegistryValue::Dword(std::uint32_t number) {
  // Least significant byte first: 0x12345678 becomes the bytes 78 56 34 12.
  return {REG_DWORD,
          {static_cast<std::uint8_t>(number), static_cast<std::uint8_t>(number >> 8),
           static_cast<std::uint8_t>(number >> 16), static_cast<std::uint8_t>(number >> 24)}};
}

RegistryValue RegistryValue::String(std::u16string_view text, std::uint32_t type) {
  std::u16string units(text);
  // The terminating zero is stored with the text, so "ab" becomes the six bytes 61 00 62 00 00 00.
  units.push_back(u'\0');
  return {type, Utf16AsRegistryData(units)};
}

RegistryValue RegistryValue::Binary(std::vector<std::uint8_t> bytes) { return {REG_BINARY, std::move(bytes)}; }

std::u16string RegistryDataAsUtf16(const std::vector<std::uint8_t>& data) {
  // Integer division drops an odd last byte: five bytes give two units.
  std::u16string units(data.size() / 2, u'\0');
  for (std::size_t i = 0; i < units.size(); ++i)
    units[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
  return units;
}

std::vector<std::uint8_t> Utf16AsRegistryData(std::u16string_view units) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(units.size() * 2);
  for (char16_t unit : units) {
    bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
  }
  return bytes;
}

RegistryKeyNode& RegistryKeyNode::operator=(RegistryKeyNode&& other) {
  // Without this guard, a self-move would release the very sub-keys it was about to keep.
  if (this != &other) {
    // The current sub-keys are freed through the work list before other's are taken over.
    ReleaseChildren();
    name_ = std::move(other.name_);
    children_ = std::move(other.children_);
    values_ = std::move(other.values_);
  }
  return *this;
}

RegistryKeyNode::~RegistryKeyNode() { ReleaseChildren(); }

void RegistryKeyNode::TakeChildren(std::vector<std::unique_ptr<RegistryKeyNode>>& pending) {
  for (auto& entry : children_) pending.push_back(std::move(entry.second));
  children_.clear();
}

void RegistryKeyNode::ReleaseChildren() {
  std::vector<std::unique_ptr<RegistryKeyNode>> pending;
  TakeChildren(pending);
  // Each popped node hands its sub-keys to pending before it is destroyed. The work list grows
  // with the tree's width, never its depth: a chain of 512 levels holds one entry at a time.
  while (!pending.empty()) {
    std::unique_ptr<RegistryKeyNode> node = std::move(pending.back());
    pending.pop_back();
    node->TakeChildren(pending);
  }  // each node is destroyed here without sub-keys of its own
}

RegistryKeyNode* RegistryKeyNode::FindChild(std::u16string_view name) {
  auto found = children_.find(name);
  return found == children_.end() ? nullptr : found->second.get();
}

const RegistryKeyNode* RegistryKeyNode::FindChild(std::u16string_view name) const {
  auto found = children_.find(name);
  return found == children_.end() ? nullptr : found->second.get();
}

RegistryKeyNode& RegistryKeyNode::AddChild(std::u16string_view name) {
  // A duplicate name ignoring case returns the existing key with its first spelling, so adding
  // "FOO" after "foo" gives back "foo".
  if (RegistryKeyNode* existing = FindChild(name)) return *existing;
  auto child = std::make_unique<RegistryKeyNode>();
  child->name_ = std::u16string(name);
  // The reference stays valid after the move, because the map holds the pointer and the node keeps
  // its heap address.
  RegistryKeyNode& added = *child;
  children_.emplace(std::u16string(name), std::move(child));
  return added;
}

bool RegistryKeyNode::RemoveChild(std::u16string_view name) {
  auto found = children_.find(name);
  if (found == children_.end()) return false;
  children_.erase(found);
  return true;
}

const RegistryKeyNode* RegistryKeyNode::ChildAt(std::size_t index) const {
  if (index >= children_.size()) return nullptr;
  // std::next walks the map one step at a time, so visiting every child through ChildAt costs
  // quadratic time.
  return std::next(children_.begin(), static_cast<std::ptrdiff_t>(index))->second.get();
}

const RegistryValue* RegistryKeyNode::FindValue(std::u16string_view name) const {
  auto found = std::find_if(values_.begin(), values_.end(),
                            [&](const auto& entry) { return EqualsNoCase(entry.first, name); });
  return found == values_.end() ? nullptr : &found->second;
}

void RegistryKeyNode::SetValue(std::u16string_view name, RegistryValue value) {
  auto found = std::find_if(values_.begin(), values_.end(),
                            [&](const auto& entry) { return EqualsNoCase(entry.first, name); });
  if (found != values_.end())
    found->second = std::move(value);
  else
    values_.emplace_back(std::u16string(name), std::move(value));
}

bool RegistryKeyNode::RemoveValue(std::u16string_view name) {
  auto found = std::find_if(values_.begin(), values_.end(),
                            [&](const auto& entry) { return EqualsNoCase(entry.first, name); });
  if (found == values_.end()) return false;
  values_.erase(found);
  return true;
}

const std::pair<std::u16string, RegistryValue>* RegistryKeyNode::ValueAt(std::size_t index) const {
  return index < values_.size() ? &values_[index] : nullptr;
}

// An empty path returns this key itself.
const RegistryKeyNode* RegistryKeyNode::Find(const std::vector<std::u16string>& path) const {
  const RegistryKeyNode* node = this;
  for (const auto& step : path) {
    node = node->FindChild(step);
    if (!node) return nullptr;
  }
  return node;
}

RegistryKeyNode* RegistryKeyNode::Find(const std::vector<std::u16string>& path) {
  // The const walk is reused here, and casting its result back is valid because *this is not const
  // in this overload.
  return const_cast<RegistryKeyNode*>(std::as_const(*this).Find(path));
}

}  // namespace plat
