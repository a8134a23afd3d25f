// One row of the position performance surface: a column swept along X with Z held at one value.

#include "charts/whatif/WhatIfSurfaceRow.h"

#include "columns/base/ColumnKinds.h"
#include "platform/text/Strings.h"

namespace {

// Where a field stands in the write order; a field that is none of the three comes last.
int WriteRank(const char16_t* pszColumn) {
  EWhatIfField eField;
  // The enum value is the rank, so a column that is none of the three gets 3 and is written after
  // them all.
  return FindWhatIfField(pszColumn, eField) ? static_cast<int>(eField) : 3;
}

bool IsField(const char16_t* pszColumn, EWhatIfField eWanted) {
  EWhatIfField eField;
  return FindWhatIfField(pszColumn, eField) && eField == eWanted;
}

bool IsAsset(const char16_t* pszColumn) { return IsField(pszColumn, EWhatIfField::Asset); }

}  // namespace

template <EWhatIfField X, typename TZ>
CWhatIfSurfaceRow<X, TZ>::CWhatIfSurfaceRow(std::string itemName, std::string seriesTitle, std::string columnName,
                                            bool bWhatIf, Value start, Value end, Value step, std::string zColumnName,
                                            TZ zValue)
    : CWhatIfDataSource<Value>(std::move(itemName), std::move(seriesTitle), columnName, bWhatIf, start, end, step,
                               CHART_SERIES_SURFACE, PositionOutputFor(columnName.c_str()), COLUMN_KIND_POSITION),
      m_z(zColumnName, zValue),
      m_zColumn(plat::Utf8ToUtf16(zColumnName)) {}

// A row whose X or Z is the days and neither the volatility holds each leg at its volatility.
template <EWhatIfField X, typename TZ>
bool CWhatIfSurfaceRow<X, TZ>::ChangesDaysOnly(const char16_t* pszZColumn) {
  const bool bDays = X == EWhatIfField::Days || IsField(pszZColumn, EWhatIfField::Days);
  const bool bVolatility = X == EWhatIfField::Volatility || IsField(pszZColumn, EWhatIfField::Volatility);
  return bDays && !bVolatility;
}

template <EWhatIfField X, typename TZ>
bool CWhatIfSurfaceRow<X, TZ>::ReadWhatIfValues() {
  // The legs are read first, so HoldVolatilities below reads each leg's own volatility; either
  // record read failing stops the sweep before any write.
  m_legs = this->ItemOptionLegs();
  if (!this->ReadField(COLUMN_KIND_OPTION, nullptr, WhatIfColumn(X), m_xRecord, 1) ||
      !this->ReadField(COLUMN_KIND_OPTION, nullptr, m_zColumn.c_str(), m_z.Record(), 1))
    return false;
  if (ChangesDaysOnly(m_zColumn.c_str())) this->HoldVolatilities(m_legs);
  return true;
}

template <EWhatIfField X, typename TZ>
void CWhatIfSurfaceRow<X, TZ>::ApplyWhatIfValues(Value x) {
  // The Z value is put back at every step, as the X value is; a Z column that is none of the three
  // fields takes the value in its first output.
  const bool bXSet = SetWhatIfOutput(m_xRecord, X, static_cast<double>(x));
  EWhatIfField eZ;
  const bool bZSet = FindWhatIfField(m_zColumn.c_str(), eZ) ? SetWhatIfOutput(m_z.Record(), eZ, m_z.GetValue())
                                                            : SetFirstOutput(m_z.Record(), m_z.GetValue());
  const auto writeX = [&] {
    if (bXSet) WriteRecord(WhatIfColumn(X), X == EWhatIfField::Asset, m_xRecord);
  };
  const auto writeZ = [&] {
    if (bZSet) WriteRecord(m_zColumn.c_str(), IsAsset(m_zColumn.c_str()), m_z.Record());
  };
  // Z goes first only when it ranks before X: with X the volatility (2) and Z the days (1), the
  // days are written and then the volatility; with X the price (0) and an unknown Z (3), the price
  // comes first.
  if (WriteRank(m_zColumn.c_str()) < static_cast<int>(X)) {
    writeZ();
    writeX();
  } else {
    writeX();
    writeZ();
  }
  // Last, after any days write at this step; when the row holds nothing the list is empty and
  // nothing is written.
  this->WriteHeldVolatilities();
}

template <EWhatIfField X, typename TZ>
void CWhatIfSurfaceRow<X, TZ>::WriteRecord(const char16_t* pszColumn, bool bAsset, const CValueRecord& record) {
  // The price reaches the asset group before any option leg.
  if (bAsset) this->WriteField(COLUMN_KIND_ASSET, nullptr, pszColumn, record);
  if (m_legs.empty()) {
    this->WriteField(COLUMN_KIND_OPTION, nullptr, pszColumn, record);
    return;
  }
  // A null symbol writes every option of the group; otherwise each leg is written on its own.
  for (const std::u16string& leg : m_legs) this->WriteField(COLUMN_KIND_OPTION, leg.c_str(), pszColumn, record);
}

// These six match the extern declarations, so the member definitions are compiled only in this
// file.
template class CWhatIfSurfaceRow<EWhatIfField::Asset, double>;
template class CWhatIfSurfaceRow<EWhatIfField::Asset, int>;
template class CWhatIfSurfaceRow<EWhatIfField::Days, double>;
template class CWhatIfSurfaceRow<EWhatIfField::Days, int>;
template class CWhatIfSurfaceRow<EWhatIfField::Volatility, double>;
template class CWhatIfSurfaceRow<EWhatIfField::Volatility, int>;
