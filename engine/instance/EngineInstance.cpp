// The engine instance: construction and destruction, the data events, the change notifications,
// the refresh timer, the data source and the asset.

#include "engine/instance/EngineInstance.h"

#include <algorithm>
#include <climits>
#include <ctime>

#include "columns/base/ColumnKinds.h"
#include "engine/events/EventQueue.h"
#include "engine/groups/IndicatorsGroup.h"
#include "engine/protocol/EngineEvents.h"
#include "engine/symbols/RawFields.h"
#include "engine/symbols/Symbol.h"
#include "platform/text/Strings.h"

namespace {

// One event code per kind for each sort of change, indexed by kind - 1.
constexpr int kSymbolEvents[] = {ENGINE_EVENT_ASSET_SYMBOLS, ENGINE_EVENT_OPTION_SYMBOLS, ENGINE_EVENT_POSITION_SYMBOLS};
constexpr int kValueEvents[] = {ENGINE_EVENT_ASSET_VALUES, ENGINE_EVENT_OPTION_VALUES, ENGINE_EVENT_POSITION_VALUES};
constexpr int kColumnEvents[] = {ENGINE_EVENT_ASSET_COLUMNS, ENGINE_EVENT_OPTION_COLUMNS,
                                 ENGINE_EVENT_POSITION_COLUMNS};

// Only a kind in the asset-to-position range passes, so the kind - 1 index into the three-entry
// tables above stays in bounds. Kind 0, which KindOfSymbol returns for an unknown name, is
// rejected here and raises no event.
bool IsKind(int nKind) { return nKind >= COLUMN_KIND_ASSET && nKind <= COLUMN_KIND_POSITION; }

// Hands a heap payload to the window; the poster keeps (and here frees) it when the post fails.
template <typename T>
void PostPayload(plat::HWND hWnd, plat::UINT nMessage, std::unique_ptr<T> pPayload, plat::LPARAM lParam = 0) {
  // PostMessage returns nonzero only when the message is queued. Only then is ownership released;
  // the dispatcher takes the pointer back with TakePayload and frees it after its handler. On
  // failure the unique_ptr deletes the copy when this function returns.
  if (plat::PostMessage(hWnd, nMessage, PayloadArgument(pPayload.get()), lParam)) pPayload.release();
}

}  // namespace

CEngineInstance::CEngineInstance(plat::HWND hWnd, DataSourceCloner cloneDataSource)
    : CEngineCalls(hWnd),
      m_cloneDataSource(cloneDataSource),
      m_pAssetGroup(std::make_unique<CQXIndicatorsGroup>(u"Asset", COLUMN_KIND_ASSET, this)),
      m_pOptionsGroup(std::make_unique<CQXIndicatorsGroup>(u"Options", COLUMN_KIND_OPTION, this)),
      m_pPositionsGroup(std::make_unique<CQXIndicatorsGroup>(u"Positions", COLUMN_KIND_POSITION, this)) {
  // All three groups are initialized before any dependency pass, so a pass over one group can see
  // the columns of the other two.
  m_pAssetGroup->Initialize();
  m_pOptionsGroup->Initialize();
  m_pPositionsGroup->Initialize();
  // A column may depend on a column of another kind, so the transitive map needs whole passes over
  // all three groups until a pass adds nothing: stopping at the first group that adds nothing would
  // leave chains across groups (asset -> option -> position) incomplete.
  for (bool bAdded = true; bAdded;) {
    bAdded = false;
    // The call comes before the || so that every group resolves on every pass. Written as bAdded
    // || ResolveDependencies(), the groups after the first one that added something would be
    // skipped for that pass.
    for (CQXIndicatorsGroup* pGroup : {m_pAssetGroup.get(), m_pOptionsGroup.get(), m_pPositionsGroup.get()})
      bAdded = pGroup->ResolveDependencies() || bAdded;
  }
}

CEngineInstance::~CEngineInstance() {
  // The clone must never call a sink that is gone, whoever still holds it.
  OnReleaseDataSource();
  // Rows and columns are removed positions first and asset last, the reverse of the order in which
  // the groups were created.
  for (CQXIndicatorsGroup* pGroup : {m_pPositionsGroup.get(), m_pOptionsGroup.get(), m_pAssetGroup.get()}) {
    pGroup->RemoveAllSymbols();
    pGroup->RemoveAllColumns();
  }
  // The groups are reset inside the body, in the same reverse order. They are therefore destroyed
  // while every other member and both base classes still exist.
  m_pPositionsGroup.reset();
  m_pOptionsGroup.reset();
  m_pAssetGroup.reset();
}

// --- data events, on the data source's threads: copy, hand over, return ---

void CEngineInstance::OnVendorData(const tagsFundamentalData* pData) {
  if (pData == nullptr) return;
  // The quote is copied on the data source's thread. The copy is freed on the engine thread once
  // OnData has used it, whether or not its symbol is found.
  PostPayload(GetWindow(), WM_ENGINE_DATA, std::make_unique<tagsFundamentalData>(*pData));
}

void CEngineInstance::OnVendorLastBars(const char16_t* szSymbol, const tagBAR* pBars, int nCount) {
  // A null symbol is sent as an empty string, so the receiver always gets both payloads it
  // requires.
  auto pSymbol = std::make_unique<std::u16string>(szSymbol != nullptr ? szSymbol : u"");
  auto pBarsCopy = std::make_unique<tagLASTBARSPAYLOAD>();
  // The bars are copied only for a non-null pointer and a positive count. A null pointer or a
  // count of zero or less leaves the vector empty.
  if (pBars != nullptr && nCount > 0) pBarsCopy->vBars.assign(pBars, pBars + nCount);
  // The count is recomputed from the copy, so it always equals the vector's size. For example, a
  // count of -3 travels as 0.
  pBarsCopy->nCount = static_cast<int>(pBarsCopy->vBars.size());
  // Both copies travel in one message, symbol in wParam and bars in lParam. Both are released only
  // when the post succeeds; otherwise both are freed here.
  if (plat::PostMessage(GetWindow(), WM_ENGINE_LAST_BARS, PayloadArgument(pSymbol.get()),
                        static_cast<plat::LPARAM>(PayloadArgument(pBarsCopy.get())))) {
    pSymbol.release();
    pBarsCopy.release();
  }
}

// The end-of-data event carries no payload, so there is nothing to free if the post fails.
void CEngineInstance::OnVendorEndData() { plat::PostMessage(GetWindow(), WM_ENGINE_END_DATA, 0, 0); }

void CEngineInstance::OnVendorNotify(int nCode, void* pData) {
  // The data belongs to the notifier, who waits here until the engine thread has used it.
  plat::SendMessage(GetWindow(), WM_ENGINE_SYMBOL_NOTIFY, static_cast<plat::WPARAM>(nCode),
                    reinterpret_cast<plat::LPARAM>(pData));
}

void CEngineInstance::OnVendorSeriesInfo(const tagSERIESLIST* pList) {
  if (pList == nullptr) return;
  // The series list is copied whole. The dispatcher frees the copy after OnSeriesInfo.
  PostPayload(GetWindow(), WM_ENGINE_SERIES_INFO, std::make_unique<tagSERIESLIST>(*pList));
}

void CEngineInstance::OnVendorOptionSymbols(const tagOPTIONSYMBOL* pSymbols, int nCount) {
  auto pDefinitions = std::make_unique<std::vector<tagOPTIONSYMBOL>>();
  if (pSymbols != nullptr && nCount > 0) pDefinitions->assign(pSymbols, pSymbols + nCount);
  // The count is read before the call because the unique_ptr argument is moved. Reading
  // pDefinitions->size() among the same call's arguments could see an already emptied pointer,
  // since argument evaluation order is unspecified.
  const auto nCopied = static_cast<plat::LPARAM>(pDefinitions->size());
  PostPayload(GetWindow(), WM_ENGINE_OPTION_SYMBOLS, std::move(pDefinitions), nCopied);
}

// --- data events, on the engine thread ---

void CEngineInstance::OnData(const tagsFundamentalData& quote) {
  // The name is searched in the asset, positions and options groups in turn. A quote for a name
  // held by none of them is dropped.
  CSymbol* pSymbol = FindSymbol(quote.strSymbol.c_str());
  if (pSymbol == nullptr) return;
  pSymbol->UpdateData(quote);
  // Only an asset quote can satisfy ApplyPendingSelection, which waits for the asset's last price.
  if (pSymbol->GetKind() == COLUMN_KIND_ASSET) ApplyPendingSelection();
}

void CEngineInstance::OnLastBars(const std::u16string& strSymbol, const tagBAR* pBars, int nCount) {
  CSymbol* pAsset = GetAssetSymbol();
  // Bars are accepted only for the current asset, with the name compared case-insensitively. Late
  // bars for an asset that has since been replaced are dropped.
  if (pAsset == nullptr || !plat::EqualsNoCase(pAsset->GetName(), strSymbol)) return;
  pAsset->MergeBars(pBars, nCount);
  ApplyPendingSelection();
}

void CEngineInstance::ApplyPendingSelection() {
  if (!m_bSelectionPending) return;
  CSymbol* pAsset = GetAssetSymbol();
  double dLast = 0.0;
  // Without an asset or a RAW_LAST value the selection stays pending. It is retried on the next
  // asset quote or on the asset's bars.
  if (pAsset == nullptr || !pAsset->GetRawById(RAW_LAST, &dLast, nullptr)) return;
  // The flag and the map are cleared before the send, so the selection is applied once even if its
  // handler leads back here.
  m_bSelectionPending = 0;
  // The map is moved into a local, and a moved-from map has unspecified contents. The clear on the
  // next line therefore guarantees the member map is empty.
  const SeriesSelectionMap mSelection = std::move(m_mPendingSelection);
  m_mPendingSelection.clear();
  // SendMessage to the instance's own window on its own thread runs the handler before returning,
  // so the address of the local stays valid for the whole call.
  plat::SendMessage(GetWindow(), WM_ENGINE_SET_SERIES_SELECTION, reinterpret_cast<plat::WPARAM>(&mSelection), 0);
}

void CEngineInstance::OnSymbolNotify(int nCode, void* pData) {
  // Only the advise-again notice is acted on. For it, pData is read as the name string owned by
  // the notifier, which is blocked in SendMessage until this returns.
  if (nCode != VENDOR_NOTIFY_ADVISE_AGAIN || m_pDataSource == nullptr || pData == nullptr) return;
  m_pDataSource->AdviseSymbol(static_cast<const std::u16string*>(pData)->c_str(), 1);
}

void CEngineInstance::OnEndData() {
  // A null symbol schedules every row of each group.
  m_pAssetGroup->ScheduleCalculation(nullptr);
  m_pOptionsGroup->ScheduleCalculation(nullptr);
  m_pPositionsGroup->ScheduleCalculation(nullptr);
}

// --- change notifications ---

void CEngineInstance::PostEvent(int nCode) {
  // Before SetEventSink, or with a null sink, the event is dropped.
  if (CEventQueue* pSink = GetEventSink()) pSink->Post(nCode);
}

void CEngineInstance::NotifyValuesChanged(int nKind, const char16_t*, const char16_t*, int) {
  // Only the kind is used, so any value change within a kind raises the same single event,
  // whatever its symbol, column or owner key.
  if (IsKind(nKind)) PostEvent(kValueEvents[nKind - 1]);
}

void CEngineInstance::NotifyColumnsChanged(int nKind) {
  if (IsKind(nKind)) PostEvent(kColumnEvents[nKind - 1]);
}

void CEngineInstance::NotifySymbolsChanged(int nKind, bool bReschedule) {
  // bReschedule schedules all three groups, not only the group of nKind.
  if (bReschedule) OnEndData();  // every active row of the three groups
  if (IsKind(nKind)) PostEvent(kSymbolEvents[nKind - 1]);
}

// A null name asks OnCalculate to calculate the whole group of that kind.
void CEngineInstance::ScheduleCalculate(int nKind) { PostCalculate(nullptr, nKind); }

bool CEngineInstance::PostCalculate(const char16_t* pszSymbol, int nKind) {
  std::unique_ptr<std::u16string> pName;
  // The name is copied because the caller's string need not outlive the posted message.
  if (pszSymbol != nullptr) pName = std::make_unique<std::u16string>(pszSymbol);
  if (!plat::PostMessage(GetWindow(), WM_ENGINE_CALCULATE, static_cast<plat::WPARAM>(nKind),
                         static_cast<plat::LPARAM>(PayloadArgument(pName.get())))) {
    // When the post fails, pName still owns the copy and frees it here.
    return false;
  }
  pName.release();
  return true;
}

// --- rows and groups ---

CQXIndicatorsGroup* CEngineInstance::GetIndicatorsGroup(int nKind) const {
  // Any other kind yields null, which every handler treats as "nothing done".
  switch (nKind) {
    case COLUMN_KIND_ASSET:
      return m_pAssetGroup.get();
    case COLUMN_KIND_OPTION:
      return m_pOptionsGroup.get();
    case COLUMN_KIND_POSITION:
      return m_pPositionsGroup.get();
    default:
      return nullptr;
  }
}

ISymbolGroup* CEngineInstance::GetGroup(int nKind) const { return GetIndicatorsGroup(nKind); }

CSymbol* CEngineInstance::FindSymbol(const char16_t* pszName) const {
  // The order decides which row wins when groups hold the same name: asset, then positions, then
  // options. A null group pointer is skipped.
  for (const CQXIndicatorsGroup* pGroup : {m_pAssetGroup.get(), m_pPositionsGroup.get(), m_pOptionsGroup.get()}) {
    if (pGroup == nullptr) continue;
    if (CSymbol* pSymbol = pGroup->FindSymbol(pszName)) return pSymbol;
  }
  return nullptr;
}

CSymbol* CEngineInstance::GetAssetSymbol() const {
  // The first row is the asset, because OnSetAsset empties this group before adding the single
  // asset row.
  return m_pAssetGroup != nullptr ? m_pAssetGroup->GetFirstSymbol() : nullptr;
}

int CEngineInstance::KindOfSymbol(const char16_t* pszSymbol) const {
  const CSymbol* pSymbol = FindSymbol(pszSymbol);
  // 0 stands for "no such symbol" and lies outside the range accepted by IsKind.
  return pSymbol != nullptr ? pSymbol->GetKind() : 0;
}

// --- refresh timer ---

int CEngineInstance::OnSetRefreshInterval(int nSeconds) {
  // A negative interval is refused and leaves any running timer untouched, whereas 0 stops the
  // timer.
  if (nSeconds < 0) return 0;
  // The old timer is killed first, so a new interval replaces it instead of running beside it.
  plat::KillTimer(GetWindow(), ENGINE_REFRESH_TIMER);
  m_nRefreshInterval = nSeconds;
  if (nSeconds > 0) {
    // Milliseconds are computed in 64 bits and capped at UINT_MAX. For example, 5 seconds gives
    // 5000, while 5,000,000 seconds would give 5,000,000,000 and is capped at 4294967295.
    const auto nPeriod = std::min<unsigned long long>(static_cast<unsigned long long>(nSeconds) * 1000u, UINT_MAX);
    plat::SetTimer(GetWindow(), ENGINE_REFRESH_TIMER, static_cast<plat::UINT>(nPeriod));
  }
  return 1;
}

void CEngineInstance::OnRefreshTimer() {
  m_pAssetGroup->PropagateAllChanges();
  m_pPositionsGroup->PropagateAllChanges();
  m_pOptionsGroup->PropagateAllChanges();
}

// --- data source ---

int CEngineInstance::OnSelectDataSource(const char16_t* pszName) {
  // The current clone is released before the new name is even checked. A failed selection
  // therefore leaves the instance without a data source and returns 0.
  OnReleaseDataSource();
  if (m_cloneDataSource == nullptr || pszName == nullptr) return 0;
  IDataVendor* pClone = m_cloneDataSource(GetWindow(), pszName);
  if (pClone == nullptr) return 0;
  // The deleter gives the clone back with DestroyClone instead of deleting it. It runs when the
  // last shared_ptr goes, including copies handed out by WM_ENGINE_GET_DATA_SOURCE.
  m_pDataSource = std::shared_ptr<IDataVendor>(pClone, [](IDataVendor* pDone) { pDone->DestroyClone(); });
  // The instance is registered as sink before Connect, so events raised while connecting already
  // reach it.
  m_pDataSource->AddEventObject(this);
  m_pDataSource->Connect(SERVER_MASK_ENGINE);
  return 1;
}

int CEngineInstance::OnReleaseDataSource() {
  if (m_pDataSource != nullptr) {
    // The sink is removed before the reference is dropped, so a clone kept alive by other holders
    // no longer calls this instance.
    m_pDataSource->RemoveEventObject(this);
    m_pDataSource.reset();  // given back now, or by the last caller that still holds it
  }
  return 1;
}

// --- asset ---

int CEngineInstance::OnSetAsset(const char16_t* pszName, int nBarResolution, int nInterval, double dPointValue) {
  if (pszName == nullptr) return 0;
  if (m_pDataSource != nullptr) {
    // The asset and option rows are unsubscribed from the current source; position rows are not
    // unadvised here.
    std::vector<CSymbol*> vSubscribed;
    m_pAssetGroup->GetSymbols(vSubscribed);
    m_pOptionsGroup->GetSymbols(vSubscribed);
    for (const CSymbol* pSymbol : vSubscribed) m_pDataSource->UnadviseSymbol(pSymbol->GetName());
  }
  const CSymbol* pOldAsset = GetAssetSymbol();
  // When the same name comes again, compared case-insensitively, the positions, the pending
  // selection and the option definitions are kept; only the asset and option rows are rebuilt
  // below.
  if (pOldAsset == nullptr || !plat::EqualsNoCase(pOldAsset->GetName(), pszName)) {
    ResetPositions();
    // What was waiting for, or filed for, the old underlying's chain must not be applied to the new one.
    m_bSelectionPending = 0;
    m_mPendingSelection.clear();
    m_mOptionDefinitions.clear();
  }
  // Both groups are emptied even for the same name, so the asset is always re-added with the new
  // bar resolution, interval and point value.
  m_pAssetGroup->RemoveAllSymbols();
  m_pOptionsGroup->RemoveAllSymbols();
  // If the row cannot be added, the function returns 0 with both groups empty and nothing advised.
  if (!m_pAssetGroup->AddAssetSymbol(pszName, nBarResolution, nInterval, true, true, 0, dPointValue)) return 0;
  // The subscription is requested only from a source that reports advise support.
  if (m_pDataSource != nullptr && m_pDataSource->IsSupported(SUPPORT_ADVISE)) m_pDataSource->AdviseSymbol(pszName, 0);
  return 1;
}

// --- option series months ---

std::int32_t CEngineInstance::MonthStart(int nYear, int nMonth) {
  // The value-initialized tm has hour, minute and second at 0, which makes the result midnight.
  std::tm local{};
  local.tm_year = nYear - 1900;
  local.tm_mon = nMonth - 1;
  local.tm_mday = 1;
  local.tm_isdst = -1;  // whatever daylight saving time says for that midnight
  // mktime normalizes out-of-range fields; month 13 of a year, for example, becomes January of the
  // next year. The result is then narrowed to 32 bits.
  return static_cast<std::int32_t>(std::mktime(&local));
}

std::vector<std::int32_t> CEngineInstance::GetSeriesMonthStarts() const {
  // The set merges months shared by several roots, so each month yields one start, in the set's
  // order.
  std::set<tagEXPIRYMONTH> setMonths;
  for (const auto& [strRoot, series] : m_SeriesList.mSeries) setMonths.insert(series.setMonths.begin(), series.setMonths.end());
  std::vector<std::int32_t> vStarts;
  for (const tagEXPIRYMONTH& month : setMonths) vStarts.push_back(MonthStart(month.wYear, month.wMonth));
  return vStarts;
}
