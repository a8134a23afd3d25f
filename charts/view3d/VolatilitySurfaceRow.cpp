#include "charts/view3d/VolatilitySurfaceRow.h"

#include <algorithm>

#include "app/document/DocumentEngine.h"
#include "charts/control/ChartSeriesClasses.h"
#include "charts/whatif/ChartWindowHandle.h"
#include "columns/base/ColumnKinds.h"
#include "engine/values/ValueRecord.h"
#include "platform/text/Strings.h"

namespace {

// The option's column read up to date; false when the value is missing or stale.
bool ReadRecord(IDocumentEngine& engine, const std::u16string& symbol, const std::u16string& column,
                CValueRecord& record) {
  if (engine.GetFieldValue(COLUMN_KIND_OPTION, symbol.c_str(), column.c_str(), &record, 1, 0) == 0) return false;
  return record.HasFlag(RECORD_FLAG_HAS_VALUE) && !record.HasFlag(RECORD_FLAG_PENDING) && !record.Values().IsEmpty();
}

double FirstValue(const CValueRecord& record) {
  const CFieldValue& value = record.Values().GetAt(0);
  return value.Type() == FIELD_TYPE_INT ? static_cast<double>(value.IntValue()) : value.DoubleValue();
}

}  // namespace

CVolatilitySurfaceRow::CVolatilitySurfaceRow(IDocumentEngine* pEngine, const std::string& item,
                                             const std::string& valueColumn, bool bPut, int nDays)
    : m_z(kDaysColumn, nDays), m_item(item), m_valueColumn(valueColumn), m_bPut(bPut), m_pEngine(pEngine) {}

int CVolatilitySurfaceRow::GetSeriesClass() const { return CHART_SERIES_SURFACE; }

bool CVolatilitySurfaceRow::GetPoint(int, int nIndex, double* pX, double* pY) const {
  if (nIndex < 0 || nIndex >= static_cast<int>(m_points.size())) return false;
  *pX = m_points[static_cast<std::size_t>(nIndex)].first;
  *pY = m_points[static_cast<std::size_t>(nIndex)].second;
  return true;
}

bool CVolatilitySurfaceRow::Start(CVelmoraDoc* pDoc, std::shared_ptr<CChartWindowHandle> pWindow) {
  if (pDoc == nullptr || !pWindow || m_pEngine == nullptr) return false;
  Compute();
  return pWindow->PostDataReady(shared_from_this(), 0);
}

void CVolatilitySurfaceRow::Compute() {
  const std::u16string days = plat::Utf8ToUtf16(kDaysColumn);
  const std::u16string opType = u"OpType";
  const std::u16string strike = u"Strike";
  const std::u16string value = plat::Utf8ToUtf16(m_valueColumn.View());
  const EngineNameList columns = {opType, strike, value};
  m_pEngine->SetActiveIndicators(COLUMN_KIND_OPTION, &columns);
  EngineNameList options;
  m_pEngine->GetSymbolList(COLUMN_KIND_OPTION, &options, 0, 0, nullptr);
  m_pEngine->SetActiveSymbols(COLUMN_KIND_OPTION, &options);
  m_points.clear();
  for (const std::u16string& option : options) {
    CValueRecord record;
    if (!ReadRecord(*m_pEngine, option, days, record)) continue;
    CFieldValue* pDays = record.Values().MutableAt(0);
    if (pDays == nullptr) continue;
    pDays->SetInt(m_z.Value());
    m_pEngine->SetFieldValue(COLUMN_KIND_OPTION, option.c_str(), days.c_str(), &record, 0);
    CValueRecord type;
    if (!ReadRecord(*m_pEngine, option, opType, type) || static_cast<int>(FirstValue(type)) != (m_bPut ? 1 : 0)) {
      continue;
    }
    CValueRecord x;
    CValueRecord y;
    if (!ReadRecord(*m_pEngine, option, strike, x) || !ReadRecord(*m_pEngine, option, value, y)) continue;
    m_points.emplace_back(FirstValue(x), FirstValue(y));
  }
  std::stable_sort(m_points.begin(), m_points.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
}
