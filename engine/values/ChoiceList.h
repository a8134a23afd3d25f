#pragma once
// CChoiceList: the choice part of a value, an index into a list of offered names.

#include <vector>

class CChoiceList {
 public:
  CChoiceList() = default;

  int Current() const { return m_nCurrent; }  // -1 when nothing is chosen
  void SetCurrent(int index) { m_nCurrent = index; }
  const std::vector<const char16_t*>& Names() const { return m_vNames; }
  int Count() const { return static_cast<int>(m_vNames.size()); }
  void AddName(const char16_t* name) { m_vNames.push_back(name); }

  // The chosen name, or null when the index lies outside the list.
  const char16_t* GetCurrent() const;

 private:
  int m_nCurrent = -1;
  std::vector<const char16_t*> m_vNames;  // static texts, not owned, in the order offered
};

// A choice list of the names of a null-terminated array (null itself gives an empty list). The
// default index is chosen when it lies inside the list, else nothing is chosen.
CChoiceList MakeChoiceList(const char16_t* const* names, int defaultIndex);
