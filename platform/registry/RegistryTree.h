#pragma once
// The in-memory form of one registry root: a tree of keys, each with typed values. Key and value
// names compare ignoring case and keep the case they were created with.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/Strings.h"

namespace plat {

// Value types, numbered as the registry numbers them (they appear as hex(N) in the saved file).
enum RegistryValueType : std::uint32_t {
  REG_NONE = 0,
  REG_SZ = 1,
  REG_EXPAND_SZ = 2,
  REG_BINARY = 3,
  REG_DWORD = 4,
  REG_MULTI_SZ = 7,
  REG_QWORD = 11,
};

// A value is its type and its raw bytes, as the registry keeps them: strings are UTF-16
// little-endian with their terminating zero, a DWORD is 4 little-endian bytes. The type does not
// constrain the bytes (a REG_DWORD of 3 bytes is legal and is kept as it is).
struct RegistryValue {
  std::uint32_t type = REG_NONE;
  std::vector<std::uint8_t> data;

  static RegistryValue Dword(std::uint32_t number);
  static RegistryValue String(std::u16string_view text, std::uint32_t type = REG_SZ);
  static RegistryValue Binary(std::vector<std::uint8_t> bytes);

  bool operator==(const RegistryValue&) const = default;
};

// The UTF-16 code units held in a string value's bytes (an odd last byte is dropped), terminator included.
std::u16string RegistryDataAsUtf16(const std::vector<std::uint8_t>& data);
// The little-endian bytes of UTF-16 code units.
std::vector<std::uint8_t> Utf16AsRegistryData(std::u16string_view units);

// The registry's own limits, kept by every way into the tree: a key name of at most 255 characters
// and a key at most 512 levels below its root.
inline constexpr std::size_t kMaxRegistryKeyNameLength = 255;
inline constexpr std::size_t kMaxRegistryKeyDepth = 512;

class RegistryKeyNode {
 public:
  RegistryKeyNode() = default;
  // A tree changes hands by moving; it is never copied.
  RegistryKeyNode(RegistryKeyNode&& other) = default;
  RegistryKeyNode& operator=(RegistryKeyNode&& other);
  RegistryKeyNode(const RegistryKeyNode&) = delete;
  RegistryKeyNode& operator=(const RegistryKeyNode&) = delete;
  // Releases the sub-keys one at a time, whatever the depth of the tree: no recursion per level.
  ~RegistryKeyNode();

  // Sub-keys by name ignoring case; each keeps its own spelling.
  RegistryKeyNode* FindChild(std::u16string_view name);
  const RegistryKeyNode* FindChild(std::u16string_view name) const;
  RegistryKeyNode& AddChild(std::u16string_view name);  // the existing child when there is one
  bool RemoveChild(std::u16string_view name);
  std::size_t ChildCount() const { return children_.size(); }
  // The i-th sub-key in name order (ignoring case), or null past the end.
  const RegistryKeyNode* ChildAt(std::size_t index) const;

  const RegistryValue* FindValue(std::u16string_view name) const;
  // Sets the value; a new value keeps the given spelling, an existing one keeps its first spelling.
  void SetValue(std::u16string_view name, RegistryValue value);
  bool RemoveValue(std::u16string_view name);
  std::size_t ValueCount() const { return values_.size(); }
  // The i-th value in the order values were first set; null past the end.
  const std::pair<std::u16string, RegistryValue>* ValueAt(std::size_t index) const;

  const std::u16string& Name() const { return name_; }

  // Walks a path of key names from this key; null when any step is missing.
  const RegistryKeyNode* Find(const std::vector<std::u16string>& path) const;
  RegistryKeyNode* Find(const std::vector<std::u16string>& path);

 private:
  // Moves every sub-key out into pending, leaving this key without any.
  void TakeChildren(std::vector<std::unique_ptr<RegistryKeyNode>>& pending);
  void ReleaseChildren();

  std::u16string name_;
  std::map<std::u16string, std::unique_ptr<RegistryKeyNode>, LessNoCase> children_;
  std::vector<std::pair<std::u16string, RegistryValue>> values_;
};

}  // namespace plat
