// The "3D Position Performance" tab: a position's P&L or money greek as a surface over two what-if axes.

#include "charts/view3d/3DPositionChartView.h"

#include <array>

#include "app/document/VelmoraDoc.h"
#include "charts/whatif/WhatIfSurfaceRow.h"
#include "columns/base/ColumnKinds.h"
#include "platform/text/Strings.h"

namespace {

// Indexed by nValue, in the same order as m_valueNames.
constexpr std::array<const char*, 5> kValueColumns = {"Theoretical P&L", "Position Delta$", "Position Gamma$",
                                                      "Position Theta$", "Position Vega$"};
// Units in the order of the axis names (price, days, volatility), indexed by nCode / 65536.
constexpr std::array<const char*, 3> kPositionAxisUnits = {"Points", "Days", "%"};
constexpr const char* kValueUnit = "$";
// Days sweep from 1 to this value, and the Days Z rows stop here unless ReadFarDays replaces it.
constexpr int kDays = 21;

// Start, end and step of the X field's sweep, typed to that field.
template <EWhatIfField F>
struct Sweep {
  WhatIfValue<F> start, end, step;
};

// The field's column name in UTF-8, given to each row as its Z field's name.
std::string FieldName(EWhatIfField eField) { return plat::Utf16ToUtf8(WhatIfColumn(eField)); }

// The rows of one X field over the Z values given, each handed to the view.
template <EWhatIfField X, typename TZ>
void AddRows(CCommon3DChartView& view, const std::string& key, const std::string& name, const std::string& column,
             const Sweep<X>& sweep, EWhatIfField eZ, const std::vector<TZ>& zs) {
  // One surface row per Z value; each row sweeps the whole X range with Z held fixed.
  for (const TZ z : zs) {
    auto pRow = std::make_shared<CWhatIfSurfaceRow<X, TZ>>(key, name, column, false, sweep.start, sweep.end,
                                                           sweep.step, FieldName(eZ), z);
    // The view receives the row together with the address of the row's own Z value.
    view.AddDataSource(pRow, &pRow->ZValue());
  }
}

template <EWhatIfField X>
void AddRowsOf(CCommon3DChartView& view, const std::string& key, const std::string& name, const std::string& column,
               const Sweep<X>& sweep, EWhatIfField eZ, const std::vector<double>& zDoubles,
               const std::vector<int>& zInts) {
  // Days are whole numbers, so a Days Z takes its values from zInts; every other Z takes them from
  // zDoubles.
  if (eZ == EWhatIfField::Days) {
    AddRows<X, int>(view, key, name, column, sweep, eZ, zInts);
  } else {
    AddRows<X, double>(view, key, name, column, sweep, eZ, zDoubles);
  }
}

}  // namespace

C3DPositionChartView::C3DPositionChartView() {
  m_nKind = COLUMN_KIND_POSITION;
  m_strTitle = "3D Position Performance";
  m_valueNames = {"Profit/Loss", "Delta", "Gamma", "Theta", "Vega"};
  m_axisShortNames = {"Und. Price", "Exp. Date", "Volatility"};
  m_axisNames = {"Underlying Price", "Days to Exp", "Volatility"};
}

std::string C3DPositionChartView::DecorateAxisTitle(const std::string& text, int nCode) {
  // nCode packs the field index times 65536 plus the axis number: 131073 gives nIndex 2 and nAxis
  // 1, so the title gets " (%)". Axis 0 is the value axis, always in dollars.
  const int nIndex = nCode / 65536;
  const int nAxis = nCode % 65536;
  if (nAxis == 0) return text + " (" + kValueUnit + ")";
  if ((nAxis == 1 || nAxis == 2) && nIndex >= 0 && nIndex < static_cast<int>(kPositionAxisUnits.size())) {
    return text + " (" + kPositionAxisUnits[static_cast<std::size_t>(nIndex)] + ")";
  }
  return text;
}

double C3DPositionChartView::AxisDisplayScale(int nCode) const {
  const int nAxis = nCode % 65536;
  const bool bVolatility = nCode / 65536 == static_cast<int>(EWhatIfField::Volatility);
  // A volatility axis shows percent, so a swept 0.25 appears as 25.
  return (nAxis == 1 || nAxis == 2) && bVolatility ? 100.0 : CCommon3DChartView::AxisDisplayScale(nCode);
}

bool C3DPositionChartView::ReadLastPrice(double& dLast) {
  CVelmoraDoc* pDoc = GetDocument();
  return pDoc != nullptr && pDoc->GetOutputDouble(COLUMN_KIND_ASSET, pDoc->GetAssetSymbol().c_str(), "Last", "Last",
                                                  &dLast, 0, true);
}

bool C3DPositionChartView::ReadFarDays(const std::string& itemKey, int& nDays) {
  CVelmoraDoc* pDoc = GetDocument();
  return pDoc != nullptr && pDoc->GetOutputInt(COLUMN_KIND_POSITION, itemKey.c_str(), "Days to Far Expiration",
                                               "Days to Far Expiration", &nDays, 0, true);
}

bool C3DPositionChartView::CreateDataSources(const std::string& itemKey, const std::string& itemName, int,
                                             int nValue, int nX, int nZ) {
  // Only the five value columns and the three axis fields are accepted.
  if (nValue < 0 || nValue >= static_cast<int>(kValueColumns.size()) || nX < 0 || nX > 2 || nZ < 0 || nZ > 2) {
    return false;
  }
  const std::string column = kValueColumns[static_cast<std::size_t>(nValue)];
  double dLast = 0.0;
  // The last price is read only when price is the X or the Z axis; otherwise dLast stays 0.
  if ((nX == 0 || nZ == 0) && !ReadLastPrice(dLast)) return false;
  // The step is 5% of the span from 1% to 200% of the last price: for a last price of 100 it is
  // 9.95, so price rows run 1, 10.95, 20.9 and so on up to 200.
  const double dPriceStep = 0.05 * (2.0 * dLast - 0.01 * dLast);

  std::vector<double> zDoubles;
  std::vector<int> zInts;
  const auto eZ = static_cast<EWhatIfField>(nZ);
  switch (eZ) {
    case EWhatIfField::Asset:
      // The rows also stop at kMaxSources.
      for (double z = 0.01 * dLast; z <= 2.0 * dLast && zDoubles.size() < kMaxSources; z += dPriceStep) {
        zDoubles.push_back(z);
      }
      break;
    case EWhatIfField::Days: {
      int nLast = kDays;
      // With X at index 2, the Days rows run to the position's farthest expiration instead of
      // kDays.
      if (nX == 2 && !ReadFarDays(itemKey, nLast)) return false;
      for (int d = 1; d <= std::min(nLast, kMaxSources); ++d) zInts.push_back(d);
      break;
    }
    case EWhatIfField::Volatility:
      // From 0.1: at no volatility every option is worth nothing, a row no market ever shows.
      for (double z = 0.1; z <= 2.0 && zDoubles.size() < kMaxSources; z += 0.1) zDoubles.push_back(z);
      break;
  }

  switch (static_cast<EWhatIfField>(nX)) {
    case EWhatIfField::Asset:
      // X sweeps price over the same 1% to 200% range and step as a price Z.
      AddRowsOf<EWhatIfField::Asset>(*this, itemKey, itemName, column, {0.01 * dLast, 2.0 * dLast, dPriceStep}, eZ,
                                     zDoubles, zInts);
      break;
    case EWhatIfField::Days:
      // Days sweep from 1 to 21 in whole days.
      AddRowsOf<EWhatIfField::Days>(*this, itemKey, itemName, column, {1, kDays, 1}, eZ, zDoubles, zInts);
      break;
    case EWhatIfField::Volatility:
      // Volatility sweeps from 0 to 2.0 in steps of 0.01, shown as 0% to 200%.
      AddRowsOf<EWhatIfField::Volatility>(*this, itemKey, itemName, column, {0.0, 2.0, 0.01}, eZ, zDoubles, zInts);
      break;
  }
  return true;
}
