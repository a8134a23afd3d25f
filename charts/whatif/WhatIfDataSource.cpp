// The sweep shared by the what-if chart sources: the engine's callbacks gathered into a series.

#include "charts/whatif/WhatIfDataSource.h"

#include "app/document/DocumentEngine.h"
#include "app/document/VelmoraDoc.h"
#include "charts/whatif/ChartWindowHandle.h"
#include "charts/whatif/WhatIfFields.h"
#include "columns/base/ColumnKinds.h"
#include "platform/text/Strings.h"

namespace {

// Appended by GetSeriesTitle only when the source is a what-if source and the caller asks for
// decoration; an item "ABC" with no column title becomes "ABC - what if".
constexpr const char* kWhatIfSuffix = " - what if";

// The value of an output as a double; the shared empty value past the record's outputs.
double OutputDouble(const CValueRecord& record, int nOutput) {
  const CFieldValue& value = record.Values().GetAt(nOutput);
  // A whole-number output is widened to double; an output of any other type is read through
  // DoubleValue.
  return value.Type() == FIELD_TYPE_INT ? static_cast<double>(value.IntValue()) : value.DoubleValue();
}

// A null, valueless or pending record adds no point, but OnValue still moves the axis on, so that
// value is simply missing from the series.
bool IsUsable(const CValueRecord* pRecord) {
  return pRecord != nullptr && pRecord->HasFlag(RECORD_FLAG_HAS_VALUE) && !pRecord->HasFlag(RECORD_FLAG_PENDING);
}

}  // namespace

// The source starts with one title and one output, so it has one column; m_item is the UTF-16 form
// of the name that engine lookups such as GetPositionSymbols take.
CWhatIfDataSourceBase::CWhatIfDataSourceBase(std::string itemName, std::string seriesTitle, std::string columnName,
                                             bool bWhatIf, int nSeriesClass, int nOutput, int nKind)
    : m_itemName(std::move(itemName)),
      m_item(plat::Utf8ToUtf16(m_itemName)),
      m_columnName(std::move(columnName)),
      m_vTitles{std::move(seriesTitle)},
      m_vOutputs{nOutput},
      m_bWhatIf(bWhatIf),
      m_nSeriesClass(nSeriesClass),
      m_nKind(nKind) {}

CWhatIfDataSourceBase::~CWhatIfDataSourceBase() = default;

// The three vectors stay the same length; GetMarker serves these after the sweep's markers, and
// only for column 0.
void CWhatIfDataSourceBase::AddMarker(double dX, double dY, int nTag) {
  m_vFixedX.push_back(dX);
  m_vFixedY.push_back(dY);
  m_vFixedTag.push_back(nTag);
}

std::string& CWhatIfDataSourceBase::GetItemName(std::string& out) const {
  out = m_itemName;
  return out;
}

std::string& CWhatIfDataSourceBase::GetSeriesTitle(std::string& out, int nColumn, bool bDecorate) const {
  const bool bTitled = nColumn >= 0 && nColumn < static_cast<int>(m_vTitles.size()) &&
                       !m_vTitles[static_cast<std::size_t>(nColumn)].empty();
  // The column's own title when it is in range and not empty, else the item name; with one title,
  // column 5 falls back to the item name.
  out = bTitled ? m_vTitles[static_cast<std::size_t>(nColumn)] : m_itemName;
  if (m_bWhatIf && bDecorate) out += kWhatIfSuffix;
  return out;
}

int CWhatIfDataSourceBase::GetPointCount(int) const {
  // StorePoint grows every series vector together, so the X vector's length is the count for each
  // column; before Start the store is empty and the count is 0.
  return m_vSeries.empty() ? 0 : static_cast<int>(m_vSeries.front().size());
}

bool CWhatIfDataSourceBase::GetPoint(int nColumn, int nIndex, double* pX, double* pY) const {
  // Every column shares the X values in element 0; column c reads its Y values from element 1 + c.
  if (nIndex < 0 || nIndex >= GetPointCount(nColumn) || nColumn < 0 || nColumn >= GetColumnCount()) return false;
  *pX = m_vSeries[0][static_cast<std::size_t>(nIndex)];
  *pY = m_vSeries[static_cast<std::size_t>(1 + nColumn)][static_cast<std::size_t>(nIndex)];
  return true;
}

int CWhatIfDataSourceBase::GetMarkerCount(int) const { return static_cast<int>(m_vSweepMarkerAt.size()); }

bool CWhatIfDataSourceBase::GetMarker(int nColumn, int nIndex, double* pX, double* pY, int* pTag) const {
  if (nIndex < 0) return false;
  const int nSweepMarkers = static_cast<int>(m_vSweepMarkerAt.size());
  if (nIndex < nSweepMarkers) {
    // Below the sweep-marker count, an index names a marker and maps to a stored point; above it,
    // it names a fixed marker. With 2 sweep markers, index 3 is fixed marker 1.
    if (!GetPoint(nColumn, m_vSweepMarkerAt[static_cast<std::size_t>(nIndex)], pX, pY)) return false;
    *pTag = m_vSweepMarkerTag[static_cast<std::size_t>(nIndex)];
    return true;
  }
  const auto nFixed = static_cast<std::size_t>(nIndex - nSweepMarkers);
  if (nColumn != 0 || nFixed >= m_vFixedX.size()) return false;
  *pX = m_vFixedX[nFixed];
  *pY = m_vFixedY[nFixed];
  *pTag = m_vFixedTag[nFixed];
  return true;
}

bool CWhatIfDataSourceBase::Start(CVelmoraDoc* pDoc, std::shared_ptr<CChartWindowHandle> pWindow) {
  // Once only: a second start would reset the store while the engine thread may be writing it.
  if (m_bStarted || pDoc == nullptr || pWindow == nullptr || pDoc->Engine() == nullptr) return false;
  // The engine's request shares the source with the view: a source not held by a shared
  // pointer cannot be handed over.
  std::shared_ptr<CWhatIfDataSourceBase> pSelf = weak_from_this().lock();
  if (pSelf == nullptr) return false;
  // The store is sized before the request goes out, since once the engine holds the source its
  // thread may call StorePoint.
  m_vSeries.assign(1 + m_vOutputs.size(), {});
  m_pEngine = pDoc->Engine();
  m_pWindow = std::move(pWindow);
  // A request the document refuses leaves m_bStarted false.
  m_bStarted = pDoc->CalculateContinuous(m_nKind, m_itemName.c_str(), m_columnName.c_str(), std::move(pSelf),
                                         OwnerKey()) != 0;
  return m_bStarted;
}

bool CWhatIfDataSourceBase::Begin(int) {
  // Set before any early return, so End removes what a partly run Begin may have written under the
  // key.
  m_bBegun = true;
  if (IsCancelled() || HasZeroStep() || m_pEngine == nullptr) return false;
  ResetAxis();
  if (!ReadWhatIfValues()) return false;
  // The first NextAxisValue gives the first value, and ApplyCurrentValue writes it; the engine's
  // calculation of that value comes back through OnValue.
  if (!NextAxisValue()) return false;
  ApplyCurrentValue();
  return true;
}

bool CWhatIfDataSourceBase::OnValue(int, CValueRecord* pRecord, bool) {
  if (IsCancelled()) return false;
  // Stored before the axis moves, because StorePoint reads CurrentAxisValue for the value whose
  // result this is; false from NextAxisValue ends the sweep.
  if (IsUsable(pRecord)) StorePoint(*pRecord);
  if (!NextAxisValue()) return false;
  ApplyCurrentValue();
  return true;
}

void CWhatIfDataSourceBase::StorePoint(const CValueRecord& record) {
  std::vector<double>& vX = m_vSeries[0];
  if (CurrentIsExtra()) {
    // An axis value the iterator flags as extra becomes a sweep marker at the index of the point
    // about to be pushed.
    m_vSweepMarkerAt.push_back(static_cast<int>(vX.size()));
    m_vSweepMarkerTag.push_back(CurrentTag());
  }
  vX.push_back(CurrentAxisValue());
  for (std::size_t i = 0; i < m_vOutputs.size(); ++i) m_vSeries[1 + i].push_back(OutputDouble(record, m_vOutputs[i]));
}

// The source's own key, whatever the engine passed: it is the key the source wrote under. An End
// without a Begin is the engine dropping the request as its instance goes: nothing was written
// under the key, and the instance must not be called back.
void CWhatIfDataSourceBase::End(int) {
  if (m_bBegun && m_pEngine != nullptr) m_pEngine->RemoveOwnerKey(OwnerKey());
  // The view gets an owning pointer to the source even when Begin never ran, so it hears back from
  // every request.
  if (m_pWindow != nullptr) m_pWindow->PostDataReady(shared_from_this(), OwnerKey());
}

bool CWhatIfDataSourceBase::ReadField(int nKind, const char16_t* pszSymbol, const char16_t* pszColumn,
                                      CValueRecord& record, int nFlag) {
  // A failed read leaves the copy empty, never what an earlier read left in it.
  record = CValueRecord();
  // The engine's nonzero result becomes true; on failure the record stays default-constructed.
  return m_pEngine->GetFieldValue(nKind, pszSymbol, pszColumn, &record, nFlag, OwnerKey()) != 0;
}

std::vector<std::u16string> CWhatIfDataSourceBase::ItemOptionLegs() {
  EngineNameList symbols;
  // A failed engine query gives no legs, which the callers treat as the whole option group.
  if (m_pEngine->GetPositionSymbols(m_item.c_str(), &symbols) == 0) return {};
  // Only symbols the engine reports as options are kept; other legs are dropped.
  std::erase_if(symbols, [this](const std::u16string& symbol) {
    return m_pEngine->GetSymbolKind(symbol.c_str()) != COLUMN_KIND_OPTION;
  });
  return symbols;
}

void CWhatIfDataSourceBase::HoldVolatilities(const std::vector<std::u16string>& options) {
  m_heldVolatilities.clear();
  const std::vector<std::u16string> group = {std::u16string()};
  // Without legs, a single entry with an empty symbol stands for the group: it is read with a null
  // symbol, from the group's first symbol, and written with a null symbol, to every symbol of the
  // group.
  for (const std::u16string& option : options.empty() ? group : options) {
    auto& [symbol, record] = m_heldVolatilities.emplace_back(option, CValueRecord());
    ReadField(COLUMN_KIND_OPTION, symbol.empty() ? nullptr : symbol.c_str(), WhatIfColumn(EWhatIfField::Volatility), record, 1);
  }
}

void CWhatIfDataSourceBase::WriteHeldVolatilities() {
  // Writes in the order the records were read; a record whose read failed is empty and WriteField
  // skips it.
  for (const auto& [symbol, record] : m_heldVolatilities)
    WriteField(COLUMN_KIND_OPTION, symbol.empty() ? nullptr : symbol.c_str(), WhatIfColumn(EWhatIfField::Volatility), record);
}

void CWhatIfDataSourceBase::WriteField(int nKind, const char16_t* pszSymbol, const char16_t* pszColumn,
                                       const CValueRecord& record) {
  if (record.Values().IsEmpty()) return;
  m_pEngine->SetFieldValue(nKind, pszSymbol, pszColumn, &record, OwnerKey());
}
