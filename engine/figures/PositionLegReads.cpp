/*
 * Reads a position's legs and the legs' values through CSymbol::GetRaw, each read landing in a
 * zeroed union whose int or double member is then taken. CPositionLegs::Read reads the leg count
 * first, then sizes one holding and one symbol pointer per leg before GetRaw fills both arrays,
 * and At pairs them by index. The typed helpers answer false when GetRaw has no value, except
 * LegPointValue, which falls back to 1.0.
 */
#include "engine/figures/PositionLegReads.h"

#include <algorithm>
#include <cstdint>

#include "engine/symbols/Symbol.h"

namespace {

// Room for either answer of a read: an int (32-bit) or a double.
union tagLEGANSWER {
  std::int32_t n;
  double d;
};

}  // namespace

bool tagPOSITIONLEG::IsOption() const { return pSymbol->GetKind() == SYMBOL_KIND_OPTION; }

bool tagPOSITIONLEG::IsStock() const { return pSymbol->GetKind() == SYMBOL_KIND_ASSET; }

bool CPositionLegs::ReadCount(CSymbol& position, int nOwnerKey, int& nCount) {
  tagLEGANSWER answer{};
  if (!position.GetRaw(u"RawPosItemsCount", nullptr, &answer, nOwnerKey)) return false;
  nCount = answer.n;
  return true;
}

bool CPositionLegs::Read(CSymbol& position, int nOwnerKey) {
  int nCount = 0;
  return ReadCount(position, nOwnerKey, nCount) && nCount > 0 && ReadLegs(position, nCount, nOwnerKey);
}

bool CPositionLegs::ReadLegs(CSymbol& position, int nCount, int nOwnerKey) {
  // A negative count clamps to no legs, which answers false; the symbols start as null, so a leg
  // whose symbol the engine does not hold stays null.
  m_vHoldings.assign(static_cast<std::size_t>(std::max(nCount, 0)), CHolding{});
  m_vSymbols.assign(m_vHoldings.size(), nullptr);
  if (m_vHoldings.empty()) return false;
  return position.GetRaw(u"RawPosLegs", nullptr, m_vHoldings.data(), nOwnerKey) &&
         position.GetRaw(u"RawPosItems", nullptr, m_vSymbols.data(), nOwnerKey);
}

bool CPositionLegs::AllHeld() const {
  return std::none_of(m_vSymbols.begin(), m_vSymbols.end(), [](const CSymbol* p) { return p == nullptr; });
}

bool ReadLegDouble(CSymbol& leg, const char16_t* pszName, int nOwnerKey, double& dOut, const char16_t* pszOutput) {
  tagLEGANSWER answer{};
  if (!leg.GetRaw(pszName, pszOutput, &answer, nOwnerKey)) return false;
  dOut = answer.d;
  return true;
}

bool ReadLegInt(CSymbol& leg, const char16_t* pszName, int nOwnerKey, int& nOut) {
  tagLEGANSWER answer{};
  if (!leg.GetRaw(pszName, nullptr, &answer, nOwnerKey)) return false;
  nOut = answer.n;
  return true;
}

double LegPointValue(CSymbol& leg, int nOwnerKey) {
  double dValue = 1.0;
  // A failed read leaves dValue at 1.0, so a leg without a point value counts its money unscaled.
  ReadLegDouble(leg, u"RawPointValue", nOwnerKey, dValue);
  return dValue;
}

bool ReadIsPut(CSymbol& leg, int nOwnerKey, bool& bPut) {
  int nType = 0;
  if (!ReadLegInt(leg, u"OpType", nOwnerKey, nType)) return false;
  // Any nonzero type is taken as a put.
  bPut = nType != 0;
  return true;
}
