#pragma once
// The class library's collections that store themselves in an archive: a string list, a string
// array, arrays of bytes, words and DWORDs, and a list of owned objects. Each is stored as its element
// count (the archive's count form) followed by its elements; loading replaces the content and is
// bounded by the bytes left, raising CArchiveException for data that end early (the content is then
// left as it was).

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "uikit/docview/Archive.h"
#include "uikit/docview/Object.h"

class CStringList : public CObject {
 public:
  void AddTail(std::string text) { m_items.push_back(std::move(text)); }
  void RemoveAll() { m_items.clear(); }
  int GetCount() const { return static_cast<int>(m_items.size()); }
  const std::list<std::string>& Items() const { return m_items; }
  void Serialize(CArchive& ar) override;

 private:
  std::list<std::string> m_items;
};

class CStringArray : public CObject {
 public:
  // Cuts the array or pads it with empty strings.
  void SetSize(int size) { m_items.resize(static_cast<std::size_t>(size < 0 ? 0 : size)); }
  int GetSize() const { return static_cast<int>(m_items.size()); }
  void Add(std::string text) { m_items.push_back(std::move(text)); }
  std::string& operator[](int index) { return m_items.at(static_cast<std::size_t>(index)); }
  const std::vector<std::string>& Items() const { return m_items; }
  void Serialize(CArchive& ar) override;

 private:
  std::vector<std::string> m_items;
};

// An array of unsigned integers of one width, each stored little-endian.
template <typename T>
class CNumberArray : public CObject {
 public:
  // Cuts the array or pads it with zeros.
  void SetSize(int size) { m_items.resize(static_cast<std::size_t>(size < 0 ? 0 : size)); }
  int GetSize() const { return static_cast<int>(m_items.size()); }
  void Add(T value) { m_items.push_back(value); }
  T& operator[](int index) { return m_items.at(static_cast<std::size_t>(index)); }
  const std::vector<T>& Items() const { return m_items; }
  void Serialize(CArchive& ar) override;

 private:
  std::vector<T> m_items;
};

using CByteArray = CNumberArray<std::uint8_t>;
using CWordArray = CNumberArray<std::uint16_t>;
using CDWordArray = CNumberArray<std::uint32_t>;

extern template class CNumberArray<std::uint8_t>;
extern template class CNumberArray<std::uint16_t>;
extern template class CNumberArray<std::uint32_t>;

// A list that owns its objects. Loading makes each element with the factory given at construction
// and lets it load itself.
class CObList : public CObject {
 public:
  using Factory = std::function<std::unique_ptr<CObject>()>;
  explicit CObList(Factory make = {}) : m_make(std::move(make)) {}

  void AddTail(std::unique_ptr<CObject> object) { m_items.push_back(std::move(object)); }
  // Deletes every element.
  void RemoveAll() { m_items.clear(); }
  int GetCount() const { return static_cast<int>(m_items.size()); }
  const std::list<std::unique_ptr<CObject>>& Items() const { return m_items; }
  void Serialize(CArchive& ar) override;

 private:
  Factory m_make;
  std::list<std::unique_ptr<CObject>> m_items;
};
