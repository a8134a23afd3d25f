#pragma once
// The view-update hints a document sends its views, and the hint objects that go with them. A hint
// object lives on the sender's stack for the duration of the update.

#include <QVariant>

#include "uikit/docview/Object.h"

inline constexpr long HINT_FULL_REFRESH = 0;     // no object: everything may have changed
inline constexpr long HINT_ENGINE_EVENT = 1;     // CUpdateHint: an ENGINE_EVENT_ code
inline constexpr long HINT_SETTING_CHANGED = 2;  // CVariantHint: which setting and its new value
inline constexpr long HINT_COLUMNS_CHANGED = 3;  // CUpdateHint: the group kind

class CUpdateHint : public CObject {
 public:
  explicit CUpdateHint(int nValue) : m_nValue(nValue) {}
  int Value() const { return m_nValue; }

 private:
  int m_nValue;
};

// A changed setting: its type and its new value.
class CVariantHint : public CObject {
 public:
  static constexpr int kDecimalDigits = 1;  // the value is the digits, an int

  CVariantHint(int nType, QVariant value) : m_nType(nType), m_value(std::move(value)) {}
  int Type() const { return m_nType; }
  const QVariant& Value() const { return m_value; }

 private:
  int m_nType;
  QVariant m_value;
};
