#pragma once
// The view-update hints a document sends its views, and the hint object that carries one number
// with them (an engine change code, or a group kind).

#include "app/docview/Object.h"

inline constexpr long HINT_FULL_REFRESH = 0;
inline constexpr long HINT_ENGINE_EVENT = 1;     // CUpdateHint: an ENGINE_EVENT_ code
inline constexpr long HINT_SETTING_CHANGED = 2;
inline constexpr long HINT_COLUMNS_CHANGED = 3;  // CUpdateHint: the group kind

class CUpdateHint : public CObject {
 public:
  explicit CUpdateHint(int nValue) : m_nValue(nValue) {}
  int Value() const { return m_nValue; }

 private:
  int m_nValue;
};
