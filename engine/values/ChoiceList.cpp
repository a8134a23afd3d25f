/*
 * Reads the chosen name of a choice list and builds a list from a null-terminated array of names
 * with a default choice.
 */
#include "engine/values/ChoiceList.h"

#include <cstddef>

const char16_t* CChoiceList::GetCurrent() const {
  if (m_nCurrent < 0 || m_nCurrent >= Count()) {
    return nullptr;
  }
  return m_vNames[static_cast<std::size_t>(m_nCurrent)];
}

CChoiceList MakeChoiceList(const char16_t* const* names, int defaultIndex) {
  CChoiceList list;
  for (const char16_t* const* name = names; name && *name; ++name) {
    list.AddName(*name);
  }
  list.SetCurrent(defaultIndex < list.Count() ? defaultIndex : -1);
  // A negative default such as -3 passes the first test unchanged and is turned into -1 here.
  if (list.Current() < 0) {
    list.SetCurrent(-1);
  }
  return list;
}
