/*
 * Holds typed field values and flags each set against the value held before it. The setters mark
 * whether the value stayed the same or went down, but only once a value is held. The first set
 * therefore adds only FIELD_FLAG_HAS_VALUE. Assign copies by this value's own type. The
 * comparisons order ints, doubles and strings. The Make functions write the value member directly,
 * without the setters' change tracking.
 */
#include "engine/values/FieldValue.h"

#include <cmath>
#include <cstring>

constinit const CFieldValue g_UnknownReturn(u"Unknown return", nullptr, 0, 0);

void CFieldValue::TrackChange(bool unchanged) {
  if (!HasFlag(FIELD_FLAG_HAS_VALUE)) {
    return;
  }
  // FIELD_FLAG_COMPARED tells ChangeColourOf that a comparison took place. Without it, no colour
  // is given.
  m_dwFlags = unchanged ? (m_dwFlags | FIELD_FLAG_UNCHANGED) : (m_dwFlags & ~FIELD_FLAG_UNCHANGED);
  m_dwFlags |= FIELD_FLAG_COMPARED;
}

void CFieldValue::TrackNumericChange(bool unchanged, bool wentDown) {
  if (!HasFlag(FIELD_FLAG_HAS_VALUE)) {
    return;
  }
  // For example, SetInt(5) after 7 sets WENT_DOWN, and a second SetInt(5) clears it again and sets
  // UNCHANGED.
  m_dwFlags = wentDown ? (m_dwFlags | FIELD_FLAG_WENT_DOWN) : (m_dwFlags & ~FIELD_FLAG_WENT_DOWN);
  TrackChange(unchanged);
}

int CFieldValue::SetInt(int value) {
  TrackNumericChange(value == m_nValue, value < m_nValue);
  m_nValue = value;
  m_dwFlags |= FIELD_FLAG_HAS_VALUE;
  return 1;
}

int CFieldValue::SetDouble(double value) {
  // Differences within the tolerance count as unchanged, but the drop test is strict. So a drop
  // smaller than the tolerance is marked both unchanged and down.
  TrackNumericChange(std::fabs(value - m_dValue) < kFieldValueDoubleTolerance, value < m_dValue);
  m_dValue = value;
  m_dwFlags |= FIELD_FLAG_HAS_VALUE;
  return 1;
}

int CFieldValue::SetBool(bool value) {
  // The bool is kept as a byte, 0 or 1, and compared in that form.
  const std::uint8_t byte = value ? 1 : 0;
  TrackChange(byte == m_bValue);
  m_bValue = byte;
  m_dwFlags |= FIELD_FLAG_HAS_VALUE;
  return 1;
}

int CFieldValue::SetString(std::u16string_view text) {
  TrackChange(text == m_text);
  m_text.assign(text);
  m_dwFlags |= FIELD_FLAG_HAS_VALUE;
  return 1;
}

int CFieldValue::SetString(const char16_t* text) {
  return SetString(text ? std::u16string_view(text) : std::u16string_view());
}

int CFieldValue::SetBlob(const void* bytes, std::size_t length) {
  // Null bytes store an empty blob.
  if (!bytes) {
    length = 0;
  }
  // A null pointer or an empty stored blob never counts as unchanged. So setting an empty blob
  // twice reports a change both times.
  const bool unchanged = bytes && !m_blob.empty() && m_blob.size() == length &&
                         std::memcmp(m_blob.data(), bytes, length) == 0;
  TrackChange(unchanged);
  const auto* first = static_cast<const std::uint8_t*>(bytes);
  m_blob.assign(first, first + length);
  m_dwFlags |= FIELD_FLAG_HAS_VALUE;
  return 1;
}

int CFieldValue::Assign(const CFieldValue& other) {
  // This reads the field of the other value that matches this value's type, whatever the other's
  // own type is.
  switch (m_nType) {
    case FIELD_TYPE_INT:
      return SetInt(other.m_nValue);
    case FIELD_TYPE_DOUBLE:
      return SetDouble(other.m_dValue);
    case FIELD_TYPE_STRING:
      return SetString(std::u16string_view(other.m_text));
    case FIELD_TYPE_BOOL:
      return SetBool(other.m_bValue != 0);
    case FIELD_TYPE_BLOB:
      return SetBlob(other.m_blob.data(), other.m_blob.size());
    case FIELD_TYPE_CHOICE:
      // Only the index is copied, with no change tracking and no HAS_VALUE flag.
      m_choices.SetCurrent(other.m_choices.Current());
      return 1;
    default:
      return 0;
  }
}

// Any other type answers false here, as it also does in IsGreater and IsEqual.
bool CFieldValue::IsLess(const CFieldValue& other) const {
  switch (m_nType) {
    case FIELD_TYPE_INT:
      return m_nValue < other.m_nValue;
    case FIELD_TYPE_DOUBLE:
      return m_dValue < other.m_dValue;
    case FIELD_TYPE_STRING:
      return m_text < other.m_text;
    default:
      return false;
  }
}

bool CFieldValue::IsGreater(const CFieldValue& other) const {
  switch (m_nType) {
    case FIELD_TYPE_INT:
      return m_nValue > other.m_nValue;
    case FIELD_TYPE_DOUBLE:
      return m_dValue > other.m_dValue;
    case FIELD_TYPE_STRING:
      return m_text > other.m_text;
    default:
      return false;
  }
}

bool CFieldValue::IsEqual(const CFieldValue& other) const {
  switch (m_nType) {
    case FIELD_TYPE_INT:
      return m_nValue == other.m_nValue;
    case FIELD_TYPE_DOUBLE:
      // Doubles compare exactly here, unlike the tolerance that SetDouble uses.
      return m_dValue == other.m_dValue;
    case FIELD_TYPE_STRING:
      return m_text == other.m_text;
    default:
      return false;
  }
}

CFieldValue MakeIntValue(const char16_t* name, const char16_t* description, int value, int format) {
  CFieldValue made(name, description, FIELD_TYPE_INT, format);
  made.m_nValue = value;
  return made;
}

CFieldValue MakeDoubleValue(const char16_t* name, const char16_t* description, double value, int format) {
  CFieldValue made(name, description, FIELD_TYPE_DOUBLE, format);
  made.m_dValue = value;
  return made;
}

CFieldValue MakeBoolValue(const char16_t* name, const char16_t* description, bool value) {
  CFieldValue made(name, description, FIELD_TYPE_BOOL, 0);
  made.m_bValue = value ? 1 : 0;
  return made;
}

CFieldValue MakeChoiceValue(const char16_t* name, const char16_t* description, const CChoiceList& choices) {
  CFieldValue made(name, description, FIELD_TYPE_CHOICE, 0);
  made.m_choices = choices;
  return made;
}
