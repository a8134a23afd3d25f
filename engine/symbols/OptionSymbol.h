#pragma once
// COptionSymbol: the row of one option contract, with its series, expiration, type and strike.

#include <cstdint>
#include <string>

#include "engine/symbols/Symbol.h"

constexpr int OPTION_TYPE_CALL = 0;
constexpr int OPTION_TYPE_PUT = 1;

class COptionSymbol : public CSymbol {
 public:
  // Throws std::invalid_argument for a bar interval IsValidBarInterval refuses.
  COptionSymbol(const char16_t* pszName, int nBarResolution, int nInterval, ISymbolGroup* pGroup, int nOwnerKey,
                const char16_t* pszSeries, std::int32_t nExpiration, int nOptionType, double dStrike,
                double dPointValue);

  const char16_t* GetSeries() const { return m_strSeries.c_str(); }
  std::int32_t GetExpiration() const { return m_nExpiration; }
  int GetOptionType() const { return m_nOptionType; }
  double GetStrike() const { return m_dStrike; }

  // Adds expiration, option type, strike and the instance's series months to the base answers.
  bool GetRawById(int nId, void* pOut, CRawArgument argument) override;
  // Also true for every query of the asset kind: a change of the asset reaches every option.
  bool IsSymbol(int nKind, const char16_t* pszName) const override;

 protected:
  bool CanAnswer() const override { return GetInstance() != nullptr; }

 private:
  std::u16string m_strSeries;
  std::int32_t m_nExpiration;
  int m_nOptionType;  // OPTION_TYPE_PUT or OPTION_TYPE_CALL
  double m_dStrike;
};
