#pragma once
// CWhatIfSurfaceRow: one row of the 3D position performance surface: a position's column swept
// along the field X while a second field Z is held at one value for every option of the group.
// Six variants: X the price, the days or the volatility, Z a double or an int. Both fields are read
// from the option group (brought up to date); a read that fails leaves the row without points.
// Each step writes the two fields in the order price, days, volatility, whichever is X; a price
// (as X or Z) goes to the asset group as well, so that stock legs follow it. A row that changes
// the days and not the volatility then writes each leg's volatility as the row started, so that
// time passes at the volatility the legs have. On "Theoretical P&L"
// the row shows the complex P&L, as the 2D position chart does.

#include <memory>
#include <string>
#include <vector>

#include "charts/control/ChartSeriesClasses.h"
#include "charts/whatif/AxisValue.h"
#include "charts/whatif/WhatIfDataSource.h"
#include "charts/whatif/WhatIfFields.h"


class CWhatIfSurfaceRowBase {
 public:
  virtual ~CWhatIfSurfaceRowBase() = default;
  virtual const CAxisValue& ZValue() const = 0;
};

template <EWhatIfField X, typename TZ>
class CWhatIfSurfaceRow final : public CWhatIfDataSource<WhatIfValue<X>>, public CWhatIfSurfaceRowBase {
 public:
  using Value = WhatIfValue<X>;

  CWhatIfSurfaceRow(std::string itemName, std::string seriesTitle, std::string columnName, bool bWhatIf, Value start,
                    Value end, Value step, std::string zColumnName, TZ zValue);

  const CAxisValue& ZValue() const override { return m_z; }

 protected:
  bool ReadWhatIfValues() override;
  void ApplyWhatIfValues(Value x) override;

 private:
  // Writes one field's record for the position's option legs (the only options its value reads), a
  // price for the underlying first.
  void WriteRecord(const char16_t* pszColumn, bool bAsset, const CValueRecord& record);
  static bool ChangesDaysOnly(const char16_t* pszZColumn);

  CAxisValueOf<TZ> m_z;
  std::u16string m_zColumn;
  CValueRecord m_xRecord;
  std::vector<std::u16string> m_legs;  // empty: every option of the group
};

extern template class CWhatIfSurfaceRow<EWhatIfField::Asset, double>;
extern template class CWhatIfSurfaceRow<EWhatIfField::Asset, int>;
extern template class CWhatIfSurfaceRow<EWhatIfField::Days, double>;
extern template class CWhatIfSurfaceRow<EWhatIfField::Days, int>;
extern template class CWhatIfSurfaceRow<EWhatIfField::Volatility, double>;
extern template class CWhatIfSurfaceRow<EWhatIfField::Volatility, int>;
