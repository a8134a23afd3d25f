/*
 * Implements the list's lookups: reads fall back to the shared read-only g_UnknownReturn, writes
 * to null, and names match ignoring case with the first match winning. HasChanged and AssignValues
 * walk the values in position order.
 */
#include "engine/values/FieldValueList.h"

#include <string_view>

#include "platform/text/Strings.h"

namespace {

// A null name becomes the empty view, so a nameless value compares as the empty text.
std::u16string_view TextOf(const char16_t* text) {
  return text ? std::u16string_view(text) : std::u16string_view();
}

}  // namespace

const CFieldValue& CFieldValueList::GetAt(int index) const {
  // Casting through unsigned turns a negative index into a huge one (-1 becomes 4294967295), so
  // the one bound check also rejects it.
  const auto position = static_cast<std::size_t>(static_cast<unsigned>(index));
  return position < m_vValues.size() ? m_vValues[position] : g_UnknownReturn;
}

const CFieldValue& CFieldValueList::FindByName(const char16_t* name) const {
  const std::ptrdiff_t index = IndexOfName(name);
  return index < 0 ? g_UnknownReturn : m_vValues[static_cast<std::size_t>(index)];
}

CFieldValue* CFieldValueList::MutableAt(int index) {
  const auto position = static_cast<std::size_t>(static_cast<unsigned>(index));
  return position < m_vValues.size() ? &m_vValues[position] : nullptr;
}

CFieldValue* CFieldValueList::MutableByName(const char16_t* name) {
  const std::ptrdiff_t index = IndexOfName(name);
  return index < 0 ? nullptr : &m_vValues[static_cast<std::size_t>(index)];
}

std::ptrdiff_t CFieldValueList::IndexOfName(const char16_t* name) const {
  if (!name) {
    // A null name picks position 0, which the name lookups then read; an empty list still misses.
    return m_vValues.empty() ? -1 : 0;
  }
  for (std::size_t i = 0; i < m_vValues.size(); ++i) {
    if (plat::EqualsNoCase(TextOf(m_vValues[i].Name()), name)) {
      return static_cast<std::ptrdiff_t>(i);
    }
  }
  return -1;
}

bool CFieldValueList::HasChanged() const {
  for (const CFieldValue& value : m_vValues) {
    // A value no setter has touched lacks the UNCHANGED flag, so it counts as changed.
    if (!value.HasFlag(FIELD_FLAG_UNCHANGED)) {
      return true;
    }
  }
  return false;
}

void CFieldValueList::AssignValues(const CFieldValueList& source) {
  for (std::size_t i = 0; i < m_vValues.size(); ++i) {
    // Positions past the source's end are assigned from g_UnknownReturn, so this list's length
    // never changes.
    m_vValues[i].Assign(i < source.m_vValues.size() ? source.m_vValues[i] : g_UnknownReturn);
  }
}
