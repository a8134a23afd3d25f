// One row of the volatility surface: the implied volatility of every put or call at one day count.

#include "charts/view3d/VolatilitySurfaceRow.h"

#include <algorithm>

#include "app/document/DocumentEngine.h"
#include "charts/control/ChartSeriesClasses.h"
#include "charts/whatif/ChartWindowHandle.h"
#include "columns/base/ColumnKinds.h"
#include "engine/values/ValueRecord.h"
#include "platform/text/Strings.h"

namespace {

// An engine answer read up to date that has a current value.
bool IsUsable(int nResult, const CValueRecord& record) {
  return nResult != 0 && record.HasFlag(RECORD_FLAG_HAS_VALUE) && !record.HasFlag(RECORD_FLAG_PENDING) &&
         !record.Values().IsEmpty();
}

double FirstValue(const CValueRecord& record) {
  const CFieldValue& value = record.Values().GetAt(0);
  return value.Type() == FIELD_TYPE_INT ? static_cast<double>(value.IntValue()) : value.DoubleValue();
}

// Two columns of each option, read up to date in one engine round trip: records 2i and 2i + 1.
bool ReadPairs(IDocumentEngine& engine, const std::vector<const std::u16string*>& options,
               const std::u16string& first, const std::u16string& second, std::vector<CValueRecord>& records,
               std::vector<int>& results) {
  std::vector<tagFIELDVALUEKEY> keys;
  keys.reserve(options.size() * 2);
  for (const std::u16string* pOption : options) {
    keys.push_back({pOption->c_str(), first.c_str()});
    keys.push_back({pOption->c_str(), second.c_str()});
  }
  if (engine.GetFieldValues(COLUMN_KIND_OPTION, keys, &records, &results, 1, 0) == 0) return false;
  return records.size() == keys.size() && results.size() == keys.size();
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
  // The row asks the engine in three steps instead of option after option, since each call waits on
  // the engine thread: the days and types of every option at once (an option's type does not
  // depend on its days), the row's days set into each option, then the strikes and values of the
  // options of the row's type at once.
  std::vector<const std::u16string*> all;
  for (const std::u16string& option : options) all.push_back(&option);
  std::vector<CValueRecord> records;
  std::vector<int> results;
  if (!ReadPairs(*m_pEngine, all, days, opType, records, results)) return;
  std::vector<const std::u16string*> ofType;
  for (std::size_t i = 0; i < all.size(); ++i) {
    CValueRecord& record = records[2 * i];
    if (!IsUsable(results[2 * i], record)) continue;
    CFieldValue* pDays = record.Values().MutableAt(0);
    if (pDays == nullptr) continue;
    pDays->SetInt(m_z.Value());
    m_pEngine->SetFieldValue(COLUMN_KIND_OPTION, all[i]->c_str(), days.c_str(), &record, 0);
    const CValueRecord& type = records[2 * i + 1];
    if (IsUsable(results[2 * i + 1], type) && static_cast<int>(FirstValue(type)) == (m_bPut ? 1 : 0))
      ofType.push_back(all[i]);
  }
  if (ofType.empty() || !ReadPairs(*m_pEngine, ofType, strike, value, records, results)) return;
  for (std::size_t i = 0; i < ofType.size(); ++i) {
    if (IsUsable(results[2 * i], records[2 * i]) && IsUsable(results[2 * i + 1], records[2 * i + 1]))
      m_points.emplace_back(FirstValue(records[2 * i]), FirstValue(records[2 * i + 1]));
  }
  std::stable_sort(m_points.begin(), m_points.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
}
