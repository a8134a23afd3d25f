#pragma once
// CVolatilitySurfaceRow: one row of the 3D volatility surface: every put (or call) of the view's own
// engine instance with its days to expiration set to the row's number, as (strike, implied
// volatility) points in strike order. The row is computed at once when it starts, on the view's
// thread; options whose days, type, strike or volatility cannot be read add no point.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "charts/whatif/AxisValue.h"
#include "charts/whatif/ChartDataSource.h"
#include "engine/values/HashedStringA.h"

class IDocumentEngine;

class CVolatilitySurfaceRow final : public IChartDataSource,
                                    public std::enable_shared_from_this<CVolatilitySurfaceRow> {
 public:
  static constexpr const char* kDaysColumn = "Days To Expiration";

  // pEngine is the view's instance (not owned); the item is the expiration month's text.
  CVolatilitySurfaceRow(IDocumentEngine* pEngine, const std::string& item, const std::string& valueColumn, bool bPut,
                        int nDays);

  const CAxisValue& ZValue() const { return m_z; }

  std::string& GetItemName(std::string& out) const override { return out = m_item.Str(); }
  std::string& GetSeriesTitle(std::string& out, int, bool) const override { return out = m_item.Str(); }
  bool IsWhatIf() const override { return false; }
  int GetSeriesClass() const override;
  bool GetPoint(int nColumn, int nIndex, double* pX, double* pY) const override;
  bool GetMarker(int, int, double*, double*, int*) const override { return false; }
  int GetMarkerCount(int) const override { return 0; }
  int GetPointCount(int) const override { return static_cast<int>(m_points.size()); }
  int GetColumnCount() const override { return 3; }
  bool Start(CVelmoraDoc* pDoc, std::shared_ptr<CChartWindowHandle> pWindow) override;
  void Destroy() override {}
  void Cancel() override {}
  int GetState() const override { return 0; }

 private:
  void Compute();

  CAxisValueOf<int> m_z;
  std::vector<std::pair<double, double>> m_points;
  CHashedStringA m_item;
  CHashedStringA m_valueColumn;
  bool m_bPut;
  IDocumentEngine* m_pEngine;
};
