// The option performance chart's sources: one option's column swept along a what-if axis.

#include "charts/whatif/OptionSources.h"

COptionAssetSource::COptionAssetSource(std::string itemName, std::string seriesTitle, std::string columnName,
                                       bool bWhatIf, double dStart, double dEnd, double dStep)
    : CWhatIfOptionSource(std::move(itemName), std::move(seriesTitle), std::move(columnName), bWhatIf, dStart, dEnd,
                          dStep) {}

// The price goes in only when PutAxisValue accepts x; the fixed days and volatility, and then the
// held volatilities, are still written on every step, the held ones after the days write.
void COptionAssetSource::ApplyWhatIfValues(double x) {
  if (PutAxisValue(x)) Write(EWhatIfField::Asset);
  WriteIfSet(EWhatIfField::Days);
  WriteIfSet(EWhatIfField::Volatility);
  WriteHeldVolatilities();
}

COptionVolatilitySource::COptionVolatilitySource(std::string itemName, std::string seriesTitle,
                                                 std::string columnName, bool bWhatIf, double dStart, double dEnd,
                                                 double dStep)
    : CWhatIfOptionSource(std::move(itemName), std::move(seriesTitle), std::move(columnName), bWhatIf, dStart, dEnd,
                          dStep) {}

// TakeFirstValue runs before IsWhatIf, so the first-value flag clears on the first step even for a
// source that is not what-if; only that step can write the fixed price and days.
void COptionVolatilitySource::ApplyWhatIfValues(double x) {
  if (TakeFirstValue() && IsWhatIf()) {
    WriteIfSet(EWhatIfField::Asset);
    WriteIfSet(EWhatIfField::Days);
  }
  if (PutAxisValue(x)) Write(EWhatIfField::Volatility);
}

COptionDaysSource::COptionDaysSource(std::string itemName, std::string seriesTitle, std::string columnName,
                                     bool bWhatIf, int nStart, int nEnd, int nStep)
    : CWhatIfOptionSource(std::move(itemName), std::move(seriesTitle), std::move(columnName), bWhatIf, nStart, nEnd,
                          nStep) {}

// This follows the volatility sweep's first-step rule for the fixed price; the volatility and held
// volatilities follow the days write on every step, even when PutAxisValue refused x.
void COptionDaysSource::ApplyWhatIfValues(int x) {
  if (TakeFirstValue() && IsWhatIf()) WriteIfSet(EWhatIfField::Asset);
  if (PutAxisValue(x)) Write(EWhatIfField::Days);
  WriteIfSet(EWhatIfField::Volatility);
  WriteHeldVolatilities();
}
