/*
 * Hashes a call's scope key exactly as its printf-style text would fold, without building that
 * text, and opens and closes call scopes on the context's store. The string overload parses the
 * format on every call. The CKeyFormat overload walks pieces parsed as the library is compiled,
 * and takes the first "%s" from a name hashed beforehand. Given the name as the first argument to
 * the string overload, both give the same hash. A CSeriesScope enters in its constructor and
 * leaves in its destructor, so scopes nest and unwind in reverse order.
 */
#include "engine/indicators/SeriesScope.h"

#include <bit>

#include "engine/indicators/CalcContext.h"
#include "engine/indicators/SeriesStore.h"

namespace {

std::uint32_t FoldDouble(std::uint32_t h, double value) {
  // Four 16-bit units of the double's bits, lowest first; 0.0 and -0.0 fold differently because
  // their bits differ.
  const auto bits = std::bit_cast<std::uint64_t>(value);
  for (int shift = 0; shift < 64; shift += 16) h = FoldHash(h, static_cast<std::uint32_t>((bits >> shift) & 0xFFFFu));
  return h;
}

}  // namespace

std::uint32_t HashScopeKey(std::uint32_t h, std::u16string_view format, std::initializer_list<CScopeKeyArg> args) {
  const CScopeKeyArg none(0);
  auto next = args.begin();
  // Arguments that run out read as 0 and empty text; extra arguments are ignored.
  auto take = [&]() -> const CScopeKeyArg& { return next == args.end() ? none : *next++; };
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != u'%') {
      h = FoldHash(h, format[i]);
      continue;
    }
    // A lone '%' at the very end of the format ends the fold.
    if (++i == format.size()) break;
    switch (format[i]) {
      case u's': h = FoldHash(h, take().Text()); break;
      case u'd': {
        const std::uint32_t bits = take().Bits();
        // Example: 70000 (0x11170) folds 0x1170, then 0x1.
        h = FoldHash(FoldHash(h, bits & 0xFFFFu), bits >> 16);
        break;
      }
      case u'f': h = FoldDouble(h, take().Real()); break;
      case u'c': h = FoldHash(h, take().Bits() & 0xFFFFu); break;
      case u'%':
        // A '%' right after another starts a new conversion.
        --i;
        break;
      default: break;
    }
  }
  return h;
}

std::uint32_t HashScopeKey(std::uint32_t h, const CKeyFormat& format, const CSeriesName& firstText,
                           std::initializer_list<CScopeKeyArg> args) {
  const CScopeKeyArg none(0);
  auto next = args.begin();
  auto take = [&]() -> const CScopeKeyArg& { return next == args.end() ? none : *next++; };
  bool nameFolded = false;
  for (const CKeyFormat::Piece& piece : format.Pieces()) {
    switch (piece.step) {
      // This is the same as folding the run unit by unit: from h, a run of length L folds to h x
      // 33^L plus its fold from 0.
      case CKeyFormat::Step::kText: h = h * piece.scale + piece.hash; break;
      case CKeyFormat::Step::kString:
        if (nameFolded) {
          h = FoldHash(h, take().Text());
        } else {
          // The first %s is the name and consumes no argument; later ones take arguments in order.
          h = firstText.FoldInto(h);
          nameFolded = true;
        }
        break;
      case CKeyFormat::Step::kInt: {
        const std::uint32_t bits = take().Bits();
        h = FoldHash(FoldHash(h, bits & 0xFFFFu), bits >> 16);
        break;
      }
      case CKeyFormat::Step::kReal: h = FoldDouble(h, take().Real()); break;
      case CKeyFormat::Step::kChar: h = FoldHash(h, take().Bits() & 0xFFFFu); break;
    }
  }
  return h;
}

CSeriesScope::CSeriesScope(const CCalcContext* context, std::u16string_view format,
                           std::initializer_list<CScopeKeyArg> args)
    : m_pContext(context) {
  // The key is hashed from 0, and the store mixes it into its current seed, so the same call
  // nested under different scopes gets different seeds.
  m_pContext->m_pStore->EnterScope(HashScopeKey(0, format, args));
}

CSeriesScope::CSeriesScope(const CCalcContext* context, std::uint32_t keyHash) : m_pContext(context) {
  m_pContext->m_pStore->EnterScope(keyHash);
}

CSeriesScope::~CSeriesScope() { m_pContext->m_pStore->LeaveScope(); }
