// The position performance chart's sources: one position's column swept along a what-if axis.

#include "charts/whatif/PositionSources.h"

CPositionAssetSource::CPositionAssetSource(std::string itemName, std::string seriesTitle, std::string columnName,
                                           bool bWhatIf, double dStart, double dEnd, double dStep)
    : CWhatIfPositionSource(std::move(itemName), std::move(seriesTitle), std::move(columnName), bWhatIf, dStart, dEnd,
                            dStep) {}

// Every read here uses flag 0, where the days sweep uses 1; the price comes from the asset group,
// and the fixed days and volatility from the option group, each only when set.
bool CPositionAssetSource::ReadWhatIfValues() {
  Read(EWhatIfField::Asset, COLUMN_KIND_ASSET, 0);
  if (Has(EWhatIfField::Days)) Read(EWhatIfField::Days, COLUMN_KIND_OPTION, 0);
  if (Has(EWhatIfField::Volatility)) Read(EWhatIfField::Volatility, COLUMN_KIND_OPTION, 0);
  // Each option leg of the item is held on its own, so legs of different strikes keep their own
  // volatilities; the read returns true whatever happened.
  if (HoldsVolatilities()) HoldVolatilities(ItemOptionLegs());
  return true;
}

// Write sends a price to the asset group and then the option group; the held volatilities are the
// last values written each step, after the days.
void CPositionAssetSource::ApplyWhatIfValues(double x) {
  if (PutAxisValue(x)) Write(EWhatIfField::Asset);
  WriteIfSet(EWhatIfField::Days);
  WriteIfSet(EWhatIfField::Volatility);
  WriteHeldVolatilities();
}

CPositionDaysSource::CPositionDaysSource(std::string itemName, std::string seriesTitle, std::string columnName,
                                         bool bWhatIf, int nStart, int nEnd, int nStep)
    : CWhatIfPositionSource(std::move(itemName), std::move(seriesTitle), std::move(columnName), bWhatIf, nStart, nEnd,
                            nStep) {}

// All three reads bring the values up to date (flag 1); the days are read unconditionally because
// they are the swept field.
bool CPositionDaysSource::ReadWhatIfValues() {
  if (Has(EWhatIfField::Asset)) Read(EWhatIfField::Asset, COLUMN_KIND_ASSET, 1);
  Read(EWhatIfField::Days, COLUMN_KIND_OPTION, 1);
  if (Has(EWhatIfField::Volatility)) Read(EWhatIfField::Volatility, COLUMN_KIND_OPTION, 1);
  if (HoldsVolatilities()) HoldVolatilities(ItemOptionLegs());
  return true;
}

void CPositionDaysSource::ApplyWhatIfValues(int x) {
  // Unlike the option days sweep, the fixed price is written with every value, not only on the
  // first.
  WriteIfSet(EWhatIfField::Asset);
  if (PutAxisValue(x)) Write(EWhatIfField::Days);
  WriteIfSet(EWhatIfField::Volatility);
  WriteHeldVolatilities();
}

CPositionVolatilitySource::CPositionVolatilitySource(std::string itemName, std::string seriesTitle,
                                                     std::string columnName, bool bWhatIf, double dStart, double dEnd,
                                                     double dStep)
    : CWhatIfPositionSource(std::move(itemName), std::move(seriesTitle), std::move(columnName), bWhatIf, dStart, dEnd,
                            dStep) {}

// No volatilities are held, since the volatility itself is swept and written after the fixed price
// and days.
bool CPositionVolatilitySource::ReadWhatIfValues() {
  if (Has(EWhatIfField::Asset)) Read(EWhatIfField::Asset, COLUMN_KIND_OPTION, 0);
  if (Has(EWhatIfField::Days)) Read(EWhatIfField::Days, COLUMN_KIND_OPTION, 0);
  Read(EWhatIfField::Volatility, COLUMN_KIND_OPTION, 0);
  return true;
}

void CPositionVolatilitySource::ApplyWhatIfValues(double x) {
  WriteIfSet(EWhatIfField::Asset);
  WriteIfSet(EWhatIfField::Days);
  if (PutAxisValue(x)) Write(EWhatIfField::Volatility);
}
