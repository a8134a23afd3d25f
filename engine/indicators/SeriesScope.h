#pragma once
// The scope of one indicator-function call. Entering mixes the hash of the call's key (the function's
// name, its inputs' name hashes and its parameters) into the store's seed, so the series the call
// names are its own; leaving, also by an exception, restores the seed.

#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "engine/indicators/CalcValue.h"
#include "engine/indicators/SeriesStore.h"

class CCalcContext;

// One argument of a scope key: text for "%s", an int for "%d" and "%c", a double for "%f".
class CScopeKeyArg {
 public:
  CScopeKeyArg(std::u16string_view text) : m_text(text) {}  // NOLINT: implicit by design
  CScopeKeyArg(const char16_t* text) : m_text(text) {}      // NOLINT
  CScopeKeyArg(int value) : m_uBits(static_cast<std::uint32_t>(value)), m_dValue(value) {}  // NOLINT
  CScopeKeyArg(std::uint32_t value) : m_uBits(value), m_dValue(value) {}                      // NOLINT
  CScopeKeyArg(double value)  // NOLINT
      : m_uBits(static_cast<std::uint32_t>(CCalcValue(value).ToInt())), m_dValue(value) {}

  std::u16string_view Text() const { return m_text; }
  std::uint32_t Bits() const { return m_uBits; }
  double Real() const { return m_dValue; }

 private:
  std::u16string_view m_text;
  std::uint32_t m_uBits = 0;
  double m_dValue = 0.0;
};

// Folds into h the units that the printf-style key would print, without printing it: characters
// outside conversions; "%s" the string's units; "%d" the low then the high 16 bits; "%f" the four
// 16-bit units of the double from the lowest; "%c" the low 16 bits; any other conversion nothing.
std::uint32_t HashScopeKey(std::uint32_t h, std::u16string_view format, std::initializer_list<CScopeKeyArg> args);
// The same with the text of the format's first "%s" hashed beforehand (the function's name).
std::uint32_t HashScopeKey(std::uint32_t h, std::u16string_view format, const CSeriesName& firstText,
                           std::initializer_list<CScopeKeyArg> args);

class CSeriesScope {
 public:
  CSeriesScope(const CCalcContext* context, std::u16string_view format, std::initializer_list<CScopeKeyArg> args);
  // A scope whose key hash is known already.
  CSeriesScope(const CCalcContext* context, std::uint32_t keyHash);
  virtual ~CSeriesScope();
  CSeriesScope(const CSeriesScope&) = delete;
  CSeriesScope& operator=(const CSeriesScope&) = delete;

  const CCalcContext* Context() const { return m_pContext; }

 private:
  const CCalcContext* m_pContext;
};
