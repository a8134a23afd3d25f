#pragma once
// How the position figures read a position's legs and the legs' values: the leg count, one holding
// and one symbol per leg (null when the engine holds no symbol of that name), and typed reads of a
// leg's raw fields and column values under an owner key. Engine thread only.

#include <vector>

#include "engine/positions/Holding.h"

class CSymbol;

// Shares one option contract stands for: option prices and greeks are per share.
inline constexpr double kSharesPerContract = 100.0;

struct tagPOSITIONLEG {
  const CHolding* pHolding = nullptr;
  CSymbol* pSymbol = nullptr;

  bool IsLong() const { return pHolding->IsLong(); }
  // Every open unit, also of a holding read from a file past the largest count, as its cost counts them.
  double Units() const { return static_cast<double>(pHolding->CountUnits()); }
  bool IsOption() const;
  bool IsStock() const;
};

class CPositionLegs {
 public:
  // The leg count alone; false when it cannot be read.
  static bool ReadCount(CSymbol& position, int nOwnerKey, int& nCount);
  // Reads the count, then the holdings and symbols when there is at least one leg. False when a
  // read fails or the position has no legs.
  bool Read(CSymbol& position, int nOwnerKey);
  // Holdings and symbols for a count read just before.
  bool ReadLegs(CSymbol& position, int nCount, int nOwnerKey);

  int Count() const { return static_cast<int>(m_vHoldings.size()); }
  tagPOSITIONLEG At(int nIndex) const { return {&m_vHoldings[nIndex], m_vSymbols[nIndex]}; }
  bool AllHeld() const;

 private:
  std::vector<CHolding> m_vHoldings;
  std::vector<CSymbol*> m_vSymbols;
};

// A leg's raw field or column value (by output name when given); false when it has none.
bool ReadLegDouble(CSymbol& leg, const char16_t* pszName, int nOwnerKey, double& dOut,
                   const char16_t* pszOutput = nullptr);
bool ReadLegInt(CSymbol& leg, const char16_t* pszName, int nOwnerKey, int& nOut);
// "RawPointValue", or 1.0 when the leg has none.
double LegPointValue(CSymbol& leg, int nOwnerKey);
// "OpType" of an option leg: true for a put.
bool ReadIsPut(CSymbol& leg, int nOwnerKey, bool& bPut);
