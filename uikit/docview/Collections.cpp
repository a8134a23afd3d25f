// The collections that store themselves in an archive.

#include "uikit/docview/Collections.h"

#include <limits>

namespace {

std::uint32_t CountOf(std::size_t size) {
  if (size > std::numeric_limits<std::uint32_t>::max())
    throw CArchiveException(CArchiveException::generic, "too many elements to store");
  return static_cast<std::uint32_t>(size);
}

}  // namespace

void CStringList::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar.WriteCount(CountOf(m_items.size()));
    for (const std::string& text : m_items) ar << text;
    return;
  }
  // Loading fills a local list and moves it in only at the end, so an exception thrown while
  // reading leaves m_items as it was.
  std::list<std::string> items;
  for (std::string& text : ar.ReadStringArray()) items.push_back(std::move(text));
  m_items = std::move(items);
}

void CStringArray::Serialize(CArchive& ar) {
  if (ar.IsStoring())
    ar.WriteStringArray(m_items);
  else
    m_items = ar.ReadStringArray();
}

template <typename T>
void CNumberArray<T>::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar.WriteCount(CountOf(m_items.size()));
    for (T value : m_items) ar << value;
    return;
  }
  // The element width is passed so that the count can be bounded by the bytes left before a vector
  // of that many elements is allocated; for a CDWordArray each element counts as 4 bytes.
  const std::uint32_t count = ar.ReadBoundedCount(sizeof(T));
  std::vector<T> items(count);
  for (T& value : items) ar >> value;
  m_items = std::move(items);
}

// Serialize is defined only in this file, so only these three widths, which the header declares
// extern, can be used.
template class CNumberArray<std::uint8_t>;
template class CNumberArray<std::uint16_t>;
template class CNumberArray<std::uint32_t>;

void CObList::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar.WriteCount(CountOf(m_items.size()));
    // Each element writes itself with no type mark, so loading works only if m_make makes objects
    // that read back the same layout.
    for (const auto& object : m_items) object->Serialize(ar);
    return;
  }
  // Elements that store nothing at all are not kept, so each takes a byte at least.
  const std::uint32_t count = ar.ReadBoundedCount(1);
  // Without a factory only an empty list can be loaded; the throw comes before any element is
  // made, so m_items is kept.
  if (count > 0 && !m_make) throw CArchiveException(CArchiveException::generic, "the list cannot make its elements");
  std::list<std::unique_ptr<CObject>> items;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::unique_ptr<CObject> object = m_make();
    object->Serialize(ar);
    items.push_back(std::move(object));
  }
  m_items = std::move(items);
}
