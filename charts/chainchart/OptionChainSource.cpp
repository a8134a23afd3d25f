// The option chain chart's source: one value of every option of the loaded month against the strike.

#include "charts/chainchart/OptionChainSource.h"

#include <algorithm>
#include <numeric>

#include "app/document/DocumentEngine.h"
#include "charts/whatif/ChartWindowHandle.h"
#include "columns/base/ColumnKinds.h"
#include "engine/values/ValueRecord.h"
#include "platform/text/Strings.h"

namespace {

// The first output of a column of the option, read up to date; false when it is not usable.
bool ReadFirstOutput(IDocumentEngine& engine, const std::u16string& symbol, const std::u16string& column,
                     double& dValue) {
  CValueRecord record;
  // A zero return from GetFieldValue counts as no value.
  if (engine.GetFieldValue(COLUMN_KIND_OPTION, symbol.c_str(), column.c_str(), &record, 1, 0) == 0) return false;
  // A value not there yet, or still pending, leaves the option out until the next replot reads it
  // again.
  if (!record.HasFlag(RECORD_FLAG_HAS_VALUE) || record.HasFlag(RECORD_FLAG_PENDING)) return false;
  if (record.Values().IsEmpty()) return false;
  const CFieldValue& value = record.Values().GetAt(0);
  // Integer fields are widened. Every other field is read as a double.
  dValue = value.Type() == FIELD_TYPE_INT ? static_cast<double>(value.IntValue()) : value.DoubleValue();
  return true;
}

}  // namespace

COptionChainSource::COptionChainSource(std::string item, std::string column, IDocumentEngine* pEngine)
    : m_item(std::move(item)), m_column(std::move(column)), m_pEngine(pEngine) {}

std::string& COptionChainSource::GetItemName(std::string& out) const {
  out = m_item;
  return out;
}

std::string& COptionChainSource::GetSeriesTitle(std::string& out, int nColumn, bool) const {
  // For example, item "MAR" and column kPuts give "MAR - put". The view matches these suffixes to
  // colour the curves.
  out = m_item + (nColumn == kPuts ? kPutSuffix : kCallSuffix);
  return out;
}

const COptionChainSource::Series* COptionChainSource::SeriesOf(int nColumn) const {
  // Only columns 0 and 1 have a series. Any other column gets null, which GetPoint and
  // GetPointCount treat as empty.
  return nColumn == kPuts || nColumn == kCalls ? &m_series[nColumn] : nullptr;
}

bool COptionChainSource::GetPoint(int nColumn, int nIndex, double* pX, double* pY) const {
  const Series* pSeries = SeriesOf(nColumn);
  if (pSeries == nullptr || nIndex < 0 || nIndex >= static_cast<int>(pSeries->x.size())) return false;
  *pX = pSeries->x[static_cast<std::size_t>(nIndex)];
  *pY = pSeries->y[static_cast<std::size_t>(nIndex)];
  return true;
}

int COptionChainSource::GetPointCount(int nColumn) const {
  const Series* pSeries = SeriesOf(nColumn);
  return pSeries != nullptr ? static_cast<int>(pSeries->x.size()) : 0;
}

bool COptionChainSource::Start(CVelmoraDoc*, std::shared_ptr<CChartWindowHandle> pWindow) {
  if (!pWindow || m_pEngine == nullptr) return false;
  ReadChain();
  // shared_from_this requires the source to be owned by a shared_ptr, as CreateDataSources does.
  return pWindow->PostDataReady(shared_from_this(), 0);
}

void COptionChainSource::ReadChain() {
  const std::u16string opType = u"OpType";
  const std::u16string strike = u"Strike";
  const std::u16string column = plat::Utf8ToUtf16(m_column);
  const EngineNameList columns = {opType, strike, column};
  // Only the type, strike and chosen columns are made active. After that every listed option
  // becomes an active symbol, so each can be read.
  m_pEngine->SetActiveIndicators(COLUMN_KIND_OPTION, &columns);
  EngineNameList options;
  m_pEngine->GetSymbolList(COLUMN_KIND_OPTION, &options, 0, 0, nullptr);
  m_pEngine->SetActiveSymbols(COLUMN_KIND_OPTION, &options);
  // Clearing first keeps a second Start from appending to the old points.
  for (Series& series : m_series) series = Series{};
  for (const std::u16string& option : options) {
    double dType = 0.0;
    double dStrike = 0.0;
    double dValue = 0.0;
    if (!ReadFirstOutput(*m_pEngine, option, opType, dType)) continue;
    if (!ReadFirstOutput(*m_pEngine, option, strike, dStrike)) continue;
    if (!ReadFirstOutput(*m_pEngine, option, column, dValue)) continue;
    // A nonzero type files the option as a put, and zero as a call.
    Series& series = static_cast<int>(dType) != 0 ? m_series[kPuts] : m_series[kCalls];
    series.x.push_back(dStrike);
    series.y.push_back(dValue);
  }
  // In strike order, whatever order the instance lists its options in.
  for (Series& series : m_series) {
    // Sorts an index permutation, then rebuilds both vectors, so each strike stays paired with its
    // value. For x {110, 90, 100} the order is {1, 2, 0}. The stable sort keeps the listing order
    // of equal strikes.
    std::vector<std::size_t> order(series.x.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return series.x[a] < series.x[b]; });
    Series sorted;
    for (const std::size_t i : order) {
      sorted.x.push_back(series.x[i]);
      sorted.y.push_back(series.y[i]);
    }
    series = std::move(sorted);
  }
}
