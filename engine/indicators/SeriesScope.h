#pragma once
// The scope of one indicator-function call. Entering mixes the hash of the call's key (the function's
// name, its inputs' name hashes and its parameters) into the store's seed, so the series the call
// names are its own; leaving, also by an exception, restores the seed.

#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>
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
// A key format read as the library is compiled: the runs of characters outside conversions folded
// beforehand, and the conversions between them, in order, as HashScopeKey reads the format.
class CKeyFormat {
 public:
  enum class Step : std::uint8_t { kText, kString, kInt, kReal, kChar };
  struct Piece {
    Step step = Step::kText;
    std::uint32_t hash = 0;   // a run of text: its fold from 0
    std::uint32_t scale = 1;  // a run of text: 33 to the power of its length
  };
  static constexpr std::size_t kMaxPieces = 12;

  template <std::size_t N>
  consteval explicit CKeyFormat(const char16_t (&format)[N]) {
    const std::u16string_view text(format, N - 1);
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] != u'%') {
        AddUnit(text[i]);
        continue;
      }
      if (++i == text.size()) break;
      switch (text[i]) {
        case u's': Add(Step::kString); break;
        case u'd': Add(Step::kInt); break;
        case u'f': Add(Step::kReal); break;
        case u'c': Add(Step::kChar); break;
        case u'%': --i; break;  // the second '%' starts the conversion
        default: break;
      }
    }
  }

  std::span<const Piece> Pieces() const { return {m_aPieces.data(), m_uCount}; }

 private:
  constexpr void Add(Step step) {
    if (m_uCount == kMaxPieces) throw "a key format of more pieces than a CKeyFormat holds";
    m_aPieces[m_uCount++] = Piece{step, 0, 1};
  }
  constexpr void AddUnit(char16_t unit) {
    if (m_uCount == 0 || m_aPieces[m_uCount - 1].step != Step::kText) Add(Step::kText);
    Piece& piece = m_aPieces[m_uCount - 1];
    piece.hash = FoldHash(piece.hash, static_cast<std::uint32_t>(unit));
    piece.scale *= 33u;
  }

  std::array<Piece, kMaxPieces> m_aPieces{};
  std::size_t m_uCount = 0;
};

// A key format literal as a template argument, so that each format is read once, as the library is
// compiled, into one constant: kKeyFormat<u"%s~%d">.
template <std::size_t N>
struct CKeyFormatText {
  consteval CKeyFormatText(const char16_t (&text)[N]) {  // NOLINT: implicit from a literal by design
    for (std::size_t i = 0; i < N; ++i) units[i] = text[i];
  }
  char16_t units[N] = {};
};
template <CKeyFormatText Text>
inline constexpr CKeyFormat kKeyFormat{Text.units};

// The same as HashScopeKey over the format's text, with the text of the format's first "%s" (the
// function's name) hashed beforehand instead of taken from the arguments.
std::uint32_t HashScopeKey(std::uint32_t h, const CKeyFormat& format, const CSeriesName& firstText,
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
