#pragma once
// The money figures of a position: what its open lots cost, what its holdings would bring at market,
// at intrinsic value and at model value, its greeks in money, the most it can gain and lose at
// expiration, the days to its nearest and farthest expiration, whether every traded symbol is held
// by the engine, a text of its legs and the name of the strategy it forms.
//
// Every figure reads the position's legs through its raw fields ("RawPosItemsCount", "RawPosLegs",
// "RawPosItems") and the legs' own values under the owner key, and answers false when something it
// needs has no value yet; the out parameters are then not to be used. Money paid out is negative,
// money received positive; per-share option amounts count 100 shares per contract, and every amount
// is scaled by the leg's point value. The largest double stands for an unlimited gain or loss.
// Engine thread only.

#include <string>

class CSymbol;

bool ComputeGrossInActual(CSymbol& position, int nOwnerKey, double& dOut);
bool ComputeGrossOutActual(CSymbol& position, int nOwnerKey, double& dOut);
bool ComputeGrossOutSimple(CSymbol& position, int nOwnerKey, double& dOut);
bool ComputeGrossOutComplex(CSymbol& position, int nOwnerKey, double& dOut);
// From the position's own "Gross In Actual" and "Gross Out Actual" values.
bool ComputeGrossPL(CSymbol& position, int nOwnerKey, double& dOut);
// From the position's own "Gross In Actual", "Gross Out Simple" and "Gross Out Complex" values.
bool ComputeTheoreticalPL(CSymbol& position, int nOwnerKey, double& dSimple, double& dComplex);

// The option legs' greek times 100 per contract, negated for a short leg; the position delta also
// counts each stock leg's signed units. False when no leg contributed.
bool ComputePositionDelta(CSymbol& position, int nOwnerKey, double& dOut);
bool ComputePositionGamma(CSymbol& position, int nOwnerKey, double& dOut);
bool ComputePositionTheta(CSymbol& position, int nOwnerKey, double& dOut);
bool ComputePositionVega(CSymbol& position, int nOwnerKey, double& dOut);

// The highest and lowest value of the legs' payoff at expiration less what they cost; a loss is
// negative.
bool ComputeMaxGainLoss(CSymbol& position, int nOwnerKey, double& dMaxGain, double& dMaxLoss);

// Over the open option legs with a "Days To Expiration" above 0; false when there is none.
bool ComputeDaysToNearExpiration(CSymbol& position, int nOwnerKey, int& nDays);
bool ComputeDaysToFarExpiration(CSymbol& position, int nOwnerKey, int& nDays);

// "Active" when the engine holds every traded symbol, "Inoperative" otherwise.
bool ComputePositionStatus(CSymbol& position, int nOwnerKey, std::u16string& strOut);
// One line per leg: side, units, symbol, the option's terms and the last price.
bool ComputePositionDescription(CSymbol& position, int nOwnerKey, std::u16string& strOut);
// The name of the strategy the legs form, or "complex".
bool ComputePositionId(CSymbol& position, int nOwnerKey, std::u16string& strOut);
