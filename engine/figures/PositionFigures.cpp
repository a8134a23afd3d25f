// The money figures, the money greeks and the days to expiration of a position.

#include <climits>

#include "engine/figures/PositionFigures.h"
#include "engine/figures/PositionLegReads.h"
#include "engine/symbols/Symbol.h"

namespace {

// Visits every leg with fLeg(leg, point value, amount); false as soon as a leg has no symbol or
// fLeg answers false.
template <class TLeg>
bool SumOverLegs(CSymbol& position, int nOwnerKey, double& dOut, TLeg fLeg) {
  // Cleared before the legs are read, so unreadable legs answer false with 0; a failure at a later
  // leg leaves the earlier legs already summed in.
  dOut = 0.0;
  CPositionLegs legs;
  // Read also answers false for a position with no legs, so an empty position has no figure.
  if (!legs.Read(position, nOwnerKey)) return false;
  for (int i = 0; i < legs.Count(); ++i) {
    const tagPOSITIONLEG leg = legs.At(i);
    if (leg.pSymbol == nullptr) return false;
    double dAmount = 0.0;
    // fLeg gives the leg's money before point value; 300 at a point value of 50 then adds 15000.
    if (!fLeg(leg, dAmount)) return false;
    dOut += dAmount * LegPointValue(*leg.pSymbol, nOwnerKey);
  }
  return true;
}

// The intrinsic value a holding of the option is worth: positive for a long leg, negative for a
// short one.
double HoldingIntrinsicValue(bool bPut, bool bLong, double dAsset, double dStrike) {
  // A put with strike 50 on an asset at 45 gives 5, held short -5; a call at the same prices is
  // out of the money and gives 0.
  const double dIntrinsic = bPut ? dStrike - dAsset : dAsset - dStrike;
  if (dIntrinsic <= 0.0) return 0.0;
  return bLong ? dIntrinsic : -dIntrinsic;
}

// Reads a figure the position already holds in its own column; the P/L figures build on the gross
// figures this way.
bool ReadOwnValue(CSymbol& position, const char16_t* pszColumn, int nOwnerKey, double& dOut) {
  return ReadLegDouble(position, pszColumn, nOwnerKey, dOut);
}

bool ComputeMoneyGreek(CSymbol& position, int nOwnerKey, const char16_t* pszGreek, bool bStockCounts,
                       double& dOut) {
  dOut = 0.0;
  CPositionLegs legs;
  if (!legs.Read(position, nOwnerKey)) return false;
  // Tracks whether any leg added to the sum, so a position whose legs were all skipped answers
  // false instead of 0.
  bool bContributed = false;
  for (int i = 0; i < legs.Count(); ++i) {
    const tagPOSITIONLEG leg = legs.At(i);
    if (leg.pSymbol == nullptr) return false;
    double dPerUnit = 0.0;
    if (leg.IsOption()) {
      // An option whose greek has no value yet is skipped rather than failing the figure; the
      // other legs still count.
      if (!ReadLegDouble(*leg.pSymbol, pszGreek, nOwnerKey, dPerUnit)) continue;
      dPerUnit *= kSharesPerContract;
    } else if (leg.IsStock() && bStockCounts) {
      dPerUnit = 1.0;  // a share moves one for one with the underlying
    } else {
      continue;
    }
    // A long leg of 2 contracts with a delta of 0.5 at point value 1 adds 2 * 50 = 100; a short
    // stock leg of 300 shares adds -300 to the delta.
    const double dAmount = leg.Units() * dPerUnit * LegPointValue(*leg.pSymbol, nOwnerKey);
    dOut += leg.IsLong() ? dAmount : -dAmount;
    bContributed = true;
  }
  return bContributed;
}

enum class EExpirationEnd { Nearest, Farthest };

bool ComputeDaysToExpiration(CSymbol& position, int nOwnerKey, EExpirationEnd end, int& nDays) {
  nDays = INT_MAX;
  CPositionLegs legs;
  if (!legs.Read(position, nOwnerKey)) return false;
  // 0 marks that no leg has counted yet; INT_MAX remains only when the legs cannot be read at all.
  nDays = 0;  // none yet
  for (int i = 0; i < legs.Count(); ++i) {
    const tagPOSITIONLEG leg = legs.At(i);
    if (leg.pSymbol == nullptr) return false;
    int nLegDays = 0;
    if (leg.Units() == 0 || !leg.IsOption()) continue;
    // An option that expires today counts as none, whichever leg it is: taking it would make the
    // answer depend on the order of the legs.
    if (!ReadLegInt(*leg.pSymbol, u"Days To Expiration", nOwnerKey, nLegDays) || nLegDays == 0) continue;
    const bool bBetter = end == EExpirationEnd::Nearest ? nLegDays < nDays : nLegDays > nDays;
    // The first counted leg is taken whatever its value; with legs of 30, 10 and 45 days the
    // nearest end answers 10 and the farthest 45.
    if (nDays == 0 || bBetter) nDays = nLegDays;
  }
  return nDays != 0;
}

}  // namespace

bool ComputeGrossInActual(CSymbol& position, int nOwnerKey, double& dOut) {
  return SumOverLegs(position, nOwnerKey, dOut, [nOwnerKey](const tagPOSITIONLEG& leg, double& dAmount) {
    // An option leg whose type cannot be read is not priced yet; its lots are not counted as known.
    bool bPut = false;
    if (leg.IsOption() && !ReadIsPut(*leg.pSymbol, nOwnerKey, bPut)) return false;
    const double dScale = leg.IsOption() ? kSharesPerContract : 1.0;
    // Summed lot by lot at each lot's own price: a long leg of 1 contract at 1.50 and 2 at 2.00
    // adds -(150 + 400) = -550.
    for (const tagTRADELOT& lot : leg.pHolding->GetLots()) {
      const double dPaid = lot.dPrice * dScale * lot.nUnits;
      dAmount += leg.IsLong() ? -dPaid : dPaid;
    }
    return true;
  });
}

bool ComputeGrossOutActual(CSymbol& position, int nOwnerKey, double& dOut) {
  return SumOverLegs(position, nOwnerKey, dOut, [nOwnerKey](const tagPOSITIONLEG& leg, double& dAmount) {
    double dPrice = 0.0;
    // A long holding is closed by selling at the bid, a short one by buying at the ask.
    if (!ReadLegDouble(*leg.pSymbol, leg.IsLong() ? u"Bid" : u"Ask", nOwnerKey, dPrice)) return false;
    bool bPut = false;
    if (leg.IsOption() && !ReadIsPut(*leg.pSymbol, nOwnerKey, bPut)) return false;
    if (leg.IsOption()) dPrice *= kSharesPerContract;
    // A long leg of 3 contracts with a bid of 2.00 brings 600; a short leg of 100 shares with an
    // ask of 50 gives -5000.
    dAmount = (leg.IsLong() ? dPrice : -dPrice) * leg.Units();
    return true;
  });
}

bool ComputeGrossOutSimple(CSymbol& position, int nOwnerKey, double& dOut) {
  return SumOverLegs(position, nOwnerKey, dOut, [nOwnerKey](const tagPOSITIONLEG& leg, double& dAmount) {
    double dValue = 0.0;
    // A leg that is neither stock nor option keeps a value of 0 and adds nothing, without failing
    // the figure.
    if (leg.IsStock()) {
      if (!ReadLegDouble(*leg.pSymbol, u"Asset", nOwnerKey, dValue)) return false;
      if (!leg.IsLong()) dValue = -dValue;
    } else if (leg.IsOption()) {
      bool bPut = false;
      double dStrike = 0.0;
      double dAsset = 0.0;
      if (!ReadIsPut(*leg.pSymbol, nOwnerKey, bPut) || !ReadLegDouble(*leg.pSymbol, u"Strike", nOwnerKey, dStrike) ||
          !ReadLegDouble(*leg.pSymbol, u"Asset", nOwnerKey, dAsset)) {
        return false;
      }
      // Only the intrinsic part counts: a short call of 2 contracts, strike 100, asset at 110 adds
      // -10 * 100 * 2 = -2000.
      dValue = HoldingIntrinsicValue(bPut, leg.IsLong(), dAsset, dStrike) * kSharesPerContract;
    }
    dAmount = leg.Units() * dValue;
    return true;
  });
}

bool ComputeGrossOutComplex(CSymbol& position, int nOwnerKey, double& dOut) {
  return SumOverLegs(position, nOwnerKey, dOut, [nOwnerKey](const tagPOSITIONLEG& leg, double& dAmount) {
    double dValue = 0.0;
    if (leg.IsStock()) {
      if (!ReadLegDouble(*leg.pSymbol, u"Asset", nOwnerKey, dValue)) return false;
    } else if (leg.IsOption()) {
      bool bPut = false;
      if (!ReadIsPut(*leg.pSymbol, nOwnerKey, bPut) ||
          !ReadLegDouble(*leg.pSymbol, u"Model Price", nOwnerKey, dValue, u"Theoretical Value")) {
        return false;
      }
      dValue *= kSharesPerContract;
    }
    // Here the side's sign is applied once for stock and option legs alike, after the per-contract
    // scaling.
    dAmount = leg.Units() * (leg.IsLong() ? dValue : -dValue);
    return true;
  });
}

bool ComputeGrossPL(CSymbol& position, int nOwnerKey, double& dOut) {
  double dIn = 0.0;
  double dOutActual = 0.0;
  if (!ReadOwnValue(position, u"Gross In Actual", nOwnerKey, dIn) ||
      !ReadOwnValue(position, u"Gross Out Actual", nOwnerKey, dOutActual)) {
    return false;
  }
  // The gross in is already negative for what long lots cost, so the sum is the net: in -300 and
  // out 450 answer 150.
  dOut = dIn + dOutActual;
  return true;
}

bool ComputeTheoreticalPL(CSymbol& position, int nOwnerKey, double& dSimple, double& dComplex) {
  double dIn = 0.0;
  double dOutSimple = 0.0;
  double dOutComplex = 0.0;
  if (!ReadOwnValue(position, u"Gross In Actual", nOwnerKey, dIn) ||
      !ReadOwnValue(position, u"Gross Out Simple", nOwnerKey, dOutSimple) ||
      !ReadOwnValue(position, u"Gross Out Complex", nOwnerKey, dOutComplex)) {
    return false;
  }
  // Both theoretical figures share the same cost and differ only in how the holdings are valued.
  dSimple = dOutSimple + dIn;
  dComplex = dOutComplex + dIn;
  return true;
}

bool ComputePositionDelta(CSymbol& position, int nOwnerKey, double& dOut) {
  // Only the delta lets stock legs count, one per share.
  return ComputeMoneyGreek(position, nOwnerKey, u"Delta", true, dOut);
}

bool ComputePositionGamma(CSymbol& position, int nOwnerKey, double& dOut) {
  return ComputeMoneyGreek(position, nOwnerKey, u"Gamma", false, dOut);
}

bool ComputePositionTheta(CSymbol& position, int nOwnerKey, double& dOut) {
  return ComputeMoneyGreek(position, nOwnerKey, u"Theta", false, dOut);
}

bool ComputePositionVega(CSymbol& position, int nOwnerKey, double& dOut) {
  return ComputeMoneyGreek(position, nOwnerKey, u"Vega", false, dOut);
}

bool ComputeDaysToNearExpiration(CSymbol& position, int nOwnerKey, int& nDays) {
  return ComputeDaysToExpiration(position, nOwnerKey, EExpirationEnd::Nearest, nDays);
}

bool ComputeDaysToFarExpiration(CSymbol& position, int nOwnerKey, int& nDays) {
  return ComputeDaysToExpiration(position, nOwnerKey, EExpirationEnd::Farthest, nDays);
}
