/*
 * Answers an option's own raw fields: expiration, type, strike and the series month starts. These
 * come either from values fixed at construction or from the instance. Every other id is passed to
 * the base symbol.
 */
#include "engine/symbols/OptionSymbol.h"

#include <algorithm>
#include <vector>

#include "engine/symbols/RawFields.h"
#include "engine/symbols/SymbolInstance.h"

// A null series name is stored as an empty string.
COptionSymbol::COptionSymbol(const char16_t* pszName, int nBarResolution, int nInterval, ISymbolGroup* pGroup,
                             int nOwnerKey, const char16_t* pszSeries, std::int32_t nExpiration, int nOptionType,
                             double dStrike, double dPointValue)
    : CSymbol(pszName, SYMBOL_KIND_OPTION, nBarResolution, nInterval, pGroup, nOwnerKey),
      m_strSeries(pszSeries != nullptr ? pszSeries : u""),
      m_nExpiration(nExpiration),
      m_nOptionType(nOptionType),
      m_dStrike(dStrike) {
  StorePointValue(dPointValue);
}

bool COptionSymbol::GetRawById(int nId, void* pOut, CRawArgument argument) {
  // Nothing is answered while CanAnswer refuses, not even ids that the base would handle.
  if (!CanAnswer()) return false;
  switch (nId) {
    case RAW_EXP_DATE:
      if (pOut == nullptr) return false;
      *static_cast<std::int32_t*>(pOut) = m_nExpiration;
      return true;
    case RAW_OP_TYPE:
      if (pOut == nullptr) return false;
      *static_cast<std::int32_t*>(pOut) = m_nOptionType;
      return true;
    case RAW_STRIKE:
      if (pOut == nullptr) return false;
      *static_cast<double*>(pOut) = m_dStrike;
      return true;
    case RAW_SERIES_COUNT:
    // Both ids read the month starts from the instance. For the dates, the caller's buffer must
    // hold as many int32 values as RAW_SERIES_COUNT reports, because the whole list is copied.
    case RAW_SERIES_EXPIRATION_DATE: {
      if (pOut == nullptr) return false;
      const std::vector<std::int32_t> vMonths = GetInstance()->GetSeriesMonthStarts();
      if (nId == RAW_SERIES_COUNT) {
        *static_cast<std::int32_t*>(pOut) = static_cast<std::int32_t>(vMonths.size());
      } else {
        std::copy(vMonths.begin(), vMonths.end(), static_cast<std::int32_t*>(pOut));
      }
      return true;
    }
    default:
      return CSymbol::GetRawById(nId, pOut, argument);
  }
}

// An option also answers to the asset kind, whatever name is given.
bool COptionSymbol::IsSymbol(int nKind, const char16_t* pszName) const {
  return nKind == SYMBOL_KIND_ASSET || CSymbol::IsSymbol(nKind, pszName);
}
