#pragma once
// CFieldValue: a named, typed value with a display format and change flags. Column inputs and
// outputs, value records and the engine's queries all exchange values in this form; the grids
// colour a cell from the change flags that the last setter recorded.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/values/ChoiceList.h"

// Value types; 0 belongs only to g_UnknownReturn.
constexpr int FIELD_TYPE_INT = 1;
constexpr int FIELD_TYPE_DOUBLE = 2;
constexpr int FIELD_TYPE_CHOICE = 3;
constexpr int FIELD_TYPE_STRING = 4;
constexpr int FIELD_TYPE_BOOL = 5;
constexpr int FIELD_TYPE_BLOB = 6;

// Change flags kept by the setters.
constexpr unsigned FIELD_FLAG_HAS_VALUE = 0x1;  // a setter has stored a value
constexpr unsigned FIELD_FLAG_WENT_DOWN = 0x2;  // the last setter stored a smaller number (int, double)
constexpr unsigned FIELD_FLAG_UNCHANGED = 0x4;  // the last setter stored the value already held
constexpr unsigned FIELD_FLAG_COMPARED = 0x8;   // the last setter had a value to compare with

// Display formats; 0 is the plain form.
constexpr int DISPLAY_FORMAT_DATE = 1;           // int seconds since 1970, local "%Y.%m.%d"
constexpr int DISPLAY_FORMAT_TIME = 2;           // int seconds since 1970, local "%H:%M:%S"
constexpr int DISPLAY_FORMAT_UTC_DATE_TIME = 3;  // int seconds since 1970, UTC "%Y.%m.%d %H:%M:%S"
constexpr int DISPLAY_FORMAT_PERCENT = 4;        // double times 100, "%.*f%%"
constexpr int DISPLAY_FORMAT_CURRENCY = 5;       // double, "$%.*f"
constexpr int DISPLAY_FORMAT_ACCOUNTING = 6;     // double, "$%.*f", negatives "($%.*f)" in red

// Two doubles closer than this (an absolute bound, 2^-52) count as the same value.
constexpr double kFieldValueDoubleTolerance = 2.220446049250313e-16;

class CFieldValue {
 public:
  // Name and description are static texts the value points to, never owns; description may be null.
  constexpr CFieldValue(const char16_t* name, const char16_t* description, int type, int format)
      : m_pszName(name), m_pszDescription(description), m_nType(type), m_nFormat(format) {}

  const char16_t* Name() const { return m_pszName; }
  const char16_t* Description() const { return m_pszDescription; }
  int Type() const { return m_nType; }
  int Format() const { return m_nFormat; }
  unsigned Flags() const { return m_dwFlags; }
  bool HasFlag(unsigned flag) const { return (m_dwFlags & flag) != 0; }

  const CChoiceList& Choices() const { return m_choices; }
  CChoiceList& Choices() { return m_choices; }
  const std::u16string& Text() const { return m_text; }
  const std::vector<std::uint8_t>& Blob() const { return m_blob; }
  int IntValue() const { return m_nValue; }
  double DoubleValue() const { return m_dValue; }
  bool BoolValue() const { return m_bValue != 0; }

  // Setters store a value and record how it compares with the one held before; each returns 1.
  int SetInt(int value);
  int SetDouble(double value);
  int SetBool(bool value);
  int SetString(std::u16string_view text);
  int SetString(const char16_t* text);  // null counts as the empty text
  // A null source stores an empty blob, whatever the length says.
  int SetBlob(const void* bytes, std::size_t length);

  // Takes the other value's content into this value's own type through the setters; a choice
  // takes the current index alone. Returns 1, or 0 (nothing changed) for a value of no known type.
  int Assign(const CFieldValue& other);

  // Compare by this value's type, reading the other value's slot of that type: ints and doubles
  // numerically (a NaN is neither less, greater nor equal), strings by UTF-16 code units. Other
  // types answer false.
  bool IsLess(const CFieldValue& other) const;
  bool IsGreater(const CFieldValue& other) const;
  bool IsEqual(const CFieldValue& other) const;

  // For the makers, which set a default without marking it as a stored value.
  friend CFieldValue MakeIntValue(const char16_t*, const char16_t*, int, int);
  friend CFieldValue MakeDoubleValue(const char16_t*, const char16_t*, double, int);
  friend CFieldValue MakeBoolValue(const char16_t*, const char16_t*, bool);
  friend CFieldValue MakeChoiceValue(const char16_t*, const char16_t*, const CChoiceList&);

 private:
  // Records the comparison of a new value with the held one (when there is one).
  void TrackChange(bool unchanged);
  void TrackNumericChange(bool unchanged, bool wentDown);

  const char16_t* m_pszName;
  const char16_t* m_pszDescription;
  int m_nType;
  int m_nFormat;
  unsigned m_dwFlags = 0;
  CChoiceList m_choices;
  std::u16string m_text;
  std::vector<std::uint8_t> m_blob;
  int m_nValue = 0;
  double m_dValue = 0.0;
  std::uint8_t m_bValue = 0;
};

// The value every lookup that misses answers: named "Unknown return", type 0, no flags, every slot
// zero or empty. It is read-only; callers that write go through lookups that answer null on a miss.
extern const CFieldValue g_UnknownReturn;

// Makers: a value of the given type holding a default, with no flags.
CFieldValue MakeIntValue(const char16_t* name, const char16_t* description, int value, int format = 0);
CFieldValue MakeDoubleValue(const char16_t* name, const char16_t* description, double value,
                            int format = 0);
CFieldValue MakeBoolValue(const char16_t* name, const char16_t* description, bool value);
CFieldValue MakeChoiceValue(const char16_t* name, const char16_t* description, const CChoiceList& choices);
