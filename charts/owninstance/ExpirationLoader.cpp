// The expiration months a chart view offers, asked of a clone of the document's data source.

#include "charts/owninstance/ExpirationLoader.h"

#include <QDate>
#include <QLocale>
#include <stdexcept>

#include "uikit/docview/Archive.h"
#include "app/document/VelmoraDoc.h"
#include "charts/whatif/ChartWindowHandle.h"
#include "marketdata/contract/IDataVendor.h"
#include "platform/text/Strings.h"

namespace {

// The fewest bytes a stored entry takes (an empty name, no month), and a month.
constexpr std::uint64_t kMinEntryBytes = 1 + 5 * 4 + 4 + 4;
// The divisor for month counts: with 10 bytes left, at most 2 months can be stored.
constexpr std::uint64_t kMonthBytes = 2 + 2;

// Reads a signed 32-bit count and throws before any loop runs when the count is negative or more
// entries than the remaining bytes could hold.
std::uint32_t ReadBoundedCount(CArchive& ar, std::uint64_t nMinBytes, const char* what) {
  std::int32_t nCount = 0;
  ar >> nCount;
  if (nCount < 0 || static_cast<std::uint64_t>(nCount) > ar.BytesLeft() / nMinBytes)
    throw CArchiveException(CArchiveException::endOfFile, std::string(what) + " count larger than the state");
  return static_cast<std::uint32_t>(nCount);
}

// The field order must match LoadEntry exactly. The name is stored as UTF-8, and each month as its
// year followed by its month.
void StoreEntry(CArchive& ar, const tagSERIESSELECTION& entry) {
  ar << plat::Utf16ToUtf8(entry.strName);
  ar << entry.nStrikes << entry.nElMarker << entry.fFirstValue << entry.fSecondValue << entry.nReserved1;
  ar << entry.nReserved2;
  ar << static_cast<std::int32_t>(entry.setMonths.size());
  for (const tagEXPIRYMONTH& month : entry.setMonths) ar << month.wYear << month.wMonth;
}

// Reads the fields in StoreEntry's order; the months go into a set, so a repeated month is kept
// once.
tagSERIESSELECTION LoadEntry(CArchive& ar) {
  tagSERIESSELECTION entry;
  std::string name;
  ar >> name;
  entry.strName = plat::Utf8ToUtf16(name);
  ar >> entry.nStrikes >> entry.nElMarker >> entry.fFirstValue >> entry.fSecondValue >> entry.nReserved1;
  ar >> entry.nReserved2;
  const std::uint32_t nMonths = ReadBoundedCount(ar, kMonthBytes, "expiration month");
  for (std::uint32_t i = 0; i < nMonths; ++i) {
    tagEXPIRYMONTH month;
    ar >> month.wYear >> month.wMonth;
    entry.setMonths.insert(month);
  }
  return entry;
}

}  // namespace

// The sink hands each series list to OnSeriesArrived together with the request number it was armed
// with.
CExpirationLoader::CExpirationLoader(QObject* pView)
    : m_sink(pView, [this](int nRequest, const tagSERIESLIST& list) { OnSeriesArrived(nRequest, list); }) {}

// The clone is released first, which unregisters the sink from it; the sink is detached after
// that.
CExpirationLoader::~CExpirationLoader() {
  ReleaseClone();
  m_sink.Detach();
}

// m_pSource is reset only after the clone is destroyed, so the document's source stays held for as
// long as its clone exists.
void CExpirationLoader::ReleaseClone() {
  if (m_pClone == nullptr) return;
  m_pClone->RemoveEventObject(&m_sink);
  m_pClone->DestroyClone();
  m_pClone = nullptr;
  m_pSource.reset();
}

bool CExpirationLoader::LoadItems(CVelmoraDoc* pDoc, std::shared_ptr<CChartWindowHandle> pWindow) {
  // A window means the page is being built, so any clone still present is dropped and the months
  // are asked for again.
  if (pWindow && m_pClone != nullptr) ReleaseClone();
  // A null window with a live clone only polls: the months are rebuilt only once a list has
  // arrived.
  if (m_pClone != nullptr) {
    if (!m_bArrived) return false;
    RebuildMonths();
    return true;
  }
  m_received.clear();
  m_bArrived = false;
  m_pWindow = std::move(pWindow);
  IDocumentEngine* pEngine = pDoc != nullptr ? pDoc->Engine() : nullptr;
  if (pEngine == nullptr || pEngine->GetDataSource(m_pSource) == 0 || !m_pSource) return false;
  m_pClone = m_pSource->Clone();
  if (m_pClone == nullptr) {
    m_pSource.reset();
    return false;
  }
  // The request is numbered before the sink is registered, so a late list from an earlier clone
  // fails the check in OnSeriesArrived.
  m_sink.Arm(++m_nRequest);
  m_pClone->AddEventObject(&m_sink);
  m_asset = pDoc->GetAssetSymbol();
  pDoc->GetBarResolution(&m_nBarResolution, &m_nBarInterval);
  m_pClone->RequestOptions(plat::Utf8ToUtf16(m_asset).c_str());
  // Always false at this point: the list arrives later, the page is told through its window and
  // then calls again.
  return false;
}

void CExpirationLoader::OnSeriesArrived(int nRequest, const tagSERIESLIST& list) {
  // A list from a clone dropped meanwhile, or one after the month was chosen, is not the page's.
  if (nRequest != m_nRequest || m_pClone == nullptr) return;
  m_received = list.mSeries;
  m_bArrived = true;
  // The page's window is only told that data is ready; the months are built when the page calls
  // LoadItems again.
  if (m_pWindow) m_pWindow->PostDataReady(nullptr, 1);
}

void CExpirationLoader::RebuildMonths() {
  m_months.clear();
  // Merging into a set lists each month once, in the set's ascending order, however many roots
  // trade it.
  for (const auto& [name, series] : m_received) m_months.insert(series.setMonths.begin(), series.setMonths.end());
  m_texts.clear();
  // m_texts runs parallel to m_months, so index i names the same month in both.
  for (const tagEXPIRYMONTH& month : m_months) m_texts.push_back(MonthText(month));
}

const std::string& CExpirationLoader::ItemText(int nIndex) const {
  if (nIndex < 0 || nIndex >= ItemCount()) throw std::invalid_argument("expiration month index out of range");
  return m_texts[static_cast<std::size_t>(nIndex)];
}

bool CExpirationLoader::SelectMonth(int nIndex) {
  if (nIndex < 0 || nIndex >= static_cast<int>(m_months.size())) return false;
  // std::next walks the set from its start to reach the month at that position.
  m_selection = SelectionForMonth(m_received, *std::next(m_months.begin(), nIndex));
  return true;
}

std::string CExpirationLoader::MonthText(const tagEXPIRYMONTH& month) {
  // The user's locale (the system's, unless the program set another default).
  return QLocale().toString(QDate(month.wYear, month.wMonth, 1), QStringLiteral("MMMM yyyy")).toStdString();
}

SeriesSelectionMap CExpirationLoader::SelectionForMonth(const SeriesSelectionMap& series, const tagEXPIRYMONTH& month) {
  SeriesSelectionMap selection;
  for (const auto& [name, entry] : series) {
    // Roots that do not trade the month are left out. For example, A trading {Jan, Feb}, B trading
    // {Feb} and month Jan give only A, narrowed to {Jan}.
    if (entry.setMonths.count(month) == 0) continue;
    tagSERIESSELECTION narrowed = entry;
    narrowed.nStrikes = -1;  // every strike
    narrowed.fFirstValue = 0.0f;
    narrowed.fSecondValue = 0.0f;
    narrowed.setMonths = {month};
    selection.emplace(name, std::move(narrowed));
  }
  return selection;
}

void CExpirationLoader::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    // Resolution and interval are written as 32-bit values whatever the width of int.
    ar << m_asset << static_cast<std::int32_t>(m_nBarResolution) << static_cast<std::int32_t>(m_nBarInterval);
    ar << static_cast<std::int32_t>(m_selection.size());
    // Only each entry is stored, not its map key; loading uses the entry's own name as the key.
    for (const auto& [name, entry] : m_selection) StoreEntry(ar, entry);
    return;
  }
  std::int32_t nResolution = 0;
  std::int32_t nInterval = 0;
  // These fields are replaced before the count is checked, so a fault afterwards leaves the new
  // asset and bars together with a partly read selection.
  ar >> m_asset >> nResolution >> nInterval;
  m_nBarResolution = nResolution;
  m_nBarInterval = nInterval;
  m_selection.clear();
  const std::uint32_t nEntries = ReadBoundedCount(ar, kMinEntryBytes, "option series");
  for (std::uint32_t i = 0; i < nEntries; ++i) {
    tagSERIESSELECTION entry = LoadEntry(ar);
    const std::u16string name = entry.strName;
    // Two stored entries with the same name leave only the later one.
    m_selection.insert_or_assign(name, std::move(entry));
  }
}
