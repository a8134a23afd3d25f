// The "Option Performance" tab: the chosen options' value or greek along a what-if axis.

#include "charts/performance/OptionChartView2.h"

#include <memory>

#include "app/document/VelmoraDoc.h"
#include "charts/performance/RealValues.h"
#include "charts/whatif/OptionSources.h"
#include "columns/base/ColumnKinds.h"

// Each engine column matches a Y index and, by position, the display name in m_valueNames, so
// "Theoretical Value" is shown as "Option Price".
COptionChartView2::COptionChartView2() : CPerformanceChartView({std::begin(kColumns), std::end(kColumns)}) {
  m_nItemKind = COLUMN_KIND_OPTION;
  m_strTitle = "Option Performance";
  m_valueNames = {"Option Price", "Delta", "Gamma", "Theta", "Vega"};
  // The greeks read as plain numbers, as in the grid.
  m_valueUnits = {"Points", "", "", "", ""};
}

// The price axis is centred on the option's strike. A strike of 50 gives 40 to 60 in steps of (60
// - 40) * 0.01 = 0.2. If the strike cannot be read, no source is made and the call returns false.
// The Y index is not needed here.
bool COptionChartView2::CreatePriceSource(const std::string& item, const char* pszColumn, int nFlag, int) {
  CVelmoraDoc& doc = *GetDocument();
  double dStrike = 0.0;
  if (!doc.GetOutputDouble(COLUMN_KIND_OPTION, item.c_str(), "Strike", "Strike", &dStrike, 0, true)) return false;
  const double dStart = kPriceLow * dStrike;
  const double dEnd = kPriceHigh * dStrike;
  auto pSource = MakeSweepSource<COptionAssetSource>(item, pszColumn, nFlag, kPrice, dStart, dEnd,
                                                     (dEnd - dStart) * kStepsFraction);
  double dAsset = 0.0;
  // Flags 0 and -1 mark the option's current underlying price, read from its "Asset" output, as
  // the real value. A failed read only leaves that mark out.
  if (MarksRealValue(nFlag) && doc.GetOutputDouble(COLUMN_KIND_OPTION, item.c_str(), "Asset", "Asset", &dAsset, 0, true)) {
    pSource->Axis().AddValue(dAsset, WHATIF_TAG_REAL);
  }
  return StartDataSource(pSource);
}

bool COptionChartView2::CreateDaysSource(const std::string& item, const char* pszColumn, int nFlag) {
  CVelmoraDoc& doc = *GetDocument();
  int nDays = 0;
  if (!doc.GetOutputInt(COLUMN_KIND_OPTION, item.c_str(), "Days To Expiration", "Days To Expiration", &nDays, 0,
                        true)) {
    return false;
  }
  // The days axis runs from 0 to the option's current days in whole days; 30 days gives 0 to 30 by
  // 1.
  auto pSource = MakeSweepSource<COptionDaysSource>(item, pszColumn, nFlag, kDays, 0, nDays, 1);
  // The real mark is the axis end itself, the option's days today.
  if (MarksRealValue(nFlag)) pSource->Axis().AddValue(nDays, WHATIF_TAG_REAL);
  return StartDataSource(pSource);
}

bool COptionChartView2::CreateVolatilitySource(const std::string& item, const char* pszColumn, int nFlag) {
  CVelmoraDoc& doc = *GetDocument();
  // The volatility range is fixed, so this source needs nothing read from the document and can
  // always be made. The document is used only for the mark.
  auto pSource =
      MakeSweepSource<COptionVolatilitySource>(item, pszColumn, nFlag, kVolatility, 0.0, kVolatilityEnd, kVolatilityStep);
  double dVolatility = 0.0;
  // Flags 0 and -1 mark the option's current model volatility, when it can be read.
  if (MarksRealValue(nFlag) && doc.GetOutputDouble(COLUMN_KIND_OPTION, item.c_str(), "Model Volatility", "Volatility",
                                                   &dVolatility, 0, true)) {
    pSource->Axis().AddValue(dVolatility, WHATIF_TAG_REAL);
  }
  return StartDataSource(pSource);
}

// The base fills the grid first; failure there, no selected series, or no document returns false.
bool COptionChartView2::FillParameterGrid(int nY, int nX) {
  if (!CCommonChartView::FillParameterGrid(nY, nX)) return false;
  const std::string item = GetSelectedSeriesName();
  CVelmoraDoc* pDoc = GetDocument();
  if (item.empty() || pDoc == nullptr) return false;
  // The keys are listed in parameter order (price, days, volatility), so index i below is also the
  // parameter row. With false, pending values are still shown.
  const std::vector<std::optional<double>> values = ReadRealValues(
      *pDoc,
      {{COLUMN_KIND_ASSET, pDoc->GetAssetSymbol(), "Last", "Last"},
       {COLUMN_KIND_OPTION, item, "Days To Expiration", "Days To Expiration"},
       {COLUMN_KIND_OPTION, item, "Model Volatility", "Volatility"}},
      false);
  // A value that cannot be read leaves its cell as it was.
  for (int i = 0; i < static_cast<int>(values.size()); ++i) {
    // SetRealCell converts the value to the axis unit before writing it.
    if (values[static_cast<std::size_t>(i)]) SetRealCell(i, values[static_cast<std::size_t>(i)]);
  }
  // The grid is redrawn once, after all three cells are written.
  if (CNotifyGridWnd* pGrid = ParameterGrid()) pGrid->Redraw();
  return true;
}
