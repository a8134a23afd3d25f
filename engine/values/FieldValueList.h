#pragma once
// CFieldValueList: an ordered list of values (a column's inputs, its outputs, a record's values).
// Order matters: values are addressed by position as well as by name.

#include <cstddef>
#include <vector>

#include "engine/values/FieldValue.h"

class CFieldValueList {
 public:
  using Storage = std::vector<CFieldValue>;

  int Size() const { return static_cast<int>(m_vValues.size()); }
  bool IsEmpty() const { return m_vValues.empty(); }
  void Add(const CFieldValue& value) { m_vValues.push_back(value); }
  void Clear() { m_vValues.clear(); }
  Storage::const_iterator begin() const { return m_vValues.begin(); }
  Storage::const_iterator end() const { return m_vValues.end(); }
  Storage::iterator begin() { return m_vValues.begin(); }
  Storage::iterator end() { return m_vValues.end(); }

  // Reading lookups: a miss answers the read-only g_UnknownReturn, so there is always a value to read.
  // The index is taken as unsigned: a negative index misses.
  const CFieldValue& GetAt(int index) const;
  // The first value whose name equals the given one ignoring case; a null name asks for the first.
  const CFieldValue& FindByName(const char16_t* name) const;

  // Writing lookups, same rules: a miss answers null, never the shared value.
  CFieldValue* MutableAt(int index);
  CFieldValue* MutableByName(const char16_t* name);

  // True when any value's last setter did not report it unchanged; false for an empty list.
  bool HasChanged() const;

  // Assigns each value from the source value at the same position (g_UnknownReturn past the end
  // of a shorter source). This list keeps its own length, names, types and formats.
  void AssignValues(const CFieldValueList& source);

 private:
  std::ptrdiff_t IndexOfName(const char16_t* name) const;  // -1 when none matches

  Storage m_vValues;
};
