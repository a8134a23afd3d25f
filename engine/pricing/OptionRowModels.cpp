/*
 * Reads an option row's model inputs by column name and runs the pricing models on them. It also
 * counts days to expiration from the row's expiration date and the last bar of its asset. Every
 * read passes the owner key. A failed read makes the function return false, leaving `out` or
 * `nDays` as it was. The three closed forms share one reader and differ only in the model function
 * passed.
 */
#include "engine/pricing/OptionRowModels.h"

#include "engine/pricing/DaysToExpiration.h"
#include "engine/pricing/OptionModels.h"
#include "engine/pricing/RowReads.h"

bool ReadOptionModelInputs(CSymbol* pRow, int nOwnerKey, COptionModelInputs& in) {
  // The && chain stops at the first failed read, so fields before it are filled and later ones
  // keep their prior values.
  return ReadRowDouble(pRow, u"Strike", nOwnerKey, in.strike) &&
         ReadRowInt(pRow, u"OpType", nOwnerKey, in.opType) &&
         ReadRowDouble(pRow, u"Asset", nOwnerKey, in.asset) &&
         ReadRowDouble(pRow, u"Model Volatility", nOwnerKey, in.volatility) &&
         ReadRowInt(pRow, u"Days To Expiration", nOwnerKey, in.days);
}

namespace {

using ClosedFormModel = COptionModelValues (*)(const COptionModelInputs&, double);

bool ComputeClosedForm(ClosedFormModel model, CSymbol* pRow, int nOwnerKey, double ratePercent,
                       COptionModelValues& out) {
  COptionModelInputs in;
  if (!ReadOptionModelInputs(pRow, nOwnerKey, in)) return false;
  out = model(in, ratePercent);
  return true;
}

}  // namespace

bool ComputeBlackScholes(CSymbol* pRow, int nOwnerKey, double ratePercent,
                         COptionModelValues& out) {
  return ComputeClosedForm(&BlackScholesModel, pRow, nOwnerKey, ratePercent, out);
}

bool ComputeBlack(CSymbol* pRow, int nOwnerKey, double ratePercent, COptionModelValues& out) {
  return ComputeClosedForm(&BlackModel, pRow, nOwnerKey, ratePercent, out);
}

bool ComputeBjerksundStensland(CSymbol* pRow, int nOwnerKey, double ratePercent,
                               COptionModelValues& out) {
  return ComputeClosedForm(&BjerksundStenslandModel, pRow, nOwnerKey, ratePercent, out);
}

bool ComputeBinomial(CSymbol* pRow, int nOwnerKey, bool isEuropean, int branches,
                     double carryPercent, double ratePercent, COptionModelValues& out) {
  COptionModelInputs in;
  if (!ReadOptionModelInputs(pRow, nOwnerKey, in)) return false;
  return BinomialModel(in, isEuropean, branches, carryPercent, ratePercent, out);
}

bool ComputeDaysToExpiration(CSymbol* pRow, int nOwnerKey, bool bAdjust, int& nDays) {
  int nExpiration = 0;
  CSymbol* pAsset = nullptr;
  int nLastBarTime = 0;
  // The order matters: pAsset is set by the second read and the third read takes the last bar time
  // from that asset, not from the row.
  if (!ReadRowInt(pRow, u"Expiration Date", nOwnerKey, nExpiration) ||
      !ReadRowSymbol(pRow, u"RawAssetSymbol", nOwnerKey, pAsset) ||
      !ReadRowInt(pAsset, u"RawLastBarTime", nOwnerKey, nLastBarTime)) {
    return false;
  }
  int nCount = DaysToExpiration(nExpiration, nLastBarTime);
  // Adjusting only from one day on keeps the result from going below 0. The session columns are
  // read only in this case, so a row without them still succeeds when no adjustment is asked for
  // or the count is 0.
  if (bAdjust && nCount >= 1) {
    int nSessionStart = 0;
    int nSessionEnd = 0;
    if (!ReadRowInt(pRow, u"RawSessionStart", nOwnerKey, nSessionStart) ||
        !ReadRowInt(pRow, u"RawSessionEnd", nOwnerKey, nSessionEnd)) {
      return false;
    }
    // Example: a session from minute 570 to minute 960 with the last bar at minute 958 leaves 2 -
    // 2 = 0 minutes, so the adjustment is 1 and 3 days become 2. At minute 955 it leaves 3
    // minutes, so the adjustment is 0.
    nCount -= SessionDayAdjustment(nLastBarTime, nSessionStart, nSessionEnd);
  }
  nDays = nCount;
  return true;
}
