// Quote subscriptions, option series requests and strike list requests: the operations that queue
// them and the routines that send their texts from the data thread.

#include <algorithm>

#include "marketdata/adapter/KorvaneDV.h"
#include "marketdata/adapter/RequestBlocks.h"
#include "marketdata/adapter/RequestTexts.h"
#include "marketdata/adapter/SharedState.h"
#include "marketdata/adapter/VendorTime.h"
#include "platform/text/Strings.h"

using namespace korvane;

namespace {

std::u16string TextOf(const char16_t* szText) { return szText != nullptr ? std::u16string(szText) : std::u16string(); }

}  // namespace

// --- the operations ---

int CKorvaneDV::AdviseSymbol(const char16_t* szSymbol, int nFlag) {
  auto pBlock = std::make_unique<tagADVISEREQUEST>();
  pBlock->strSymbol = TextOf(szSymbol);
  pBlock->nFlag = nFlag;
  return QueueRequest(&APCAdviseSymbol, std::move(pBlock));
}

int CKorvaneDV::UnadviseSymbol(const char16_t* szSymbol) {
  auto pBlock = std::make_unique<tagUNADVISEREQUEST>();
  pBlock->strText = TextOf(szSymbol);
  pBlock->bRetry = 1;
  return QueueRequest(&APCUnadviseSymbol, std::move(pBlock));
}

int CKorvaneDV::RequestOptions(const char16_t* szUnderlying) {
  auto pBlock = std::make_unique<tagOPTIONSREQUEST>();
  pBlock->strUnderlying = TextOf(szUnderlying);
  return QueueRequest(&APCRequestOptions, std::move(pBlock));
}

int CKorvaneDV::GetOptionStrikes(const char16_t* szSeries, double dLowStrike, double dHighStrike) {
  auto pBlock = std::make_unique<tagSTRIKESREQUEST>();
  pBlock->strSeries = TextOf(szSeries);
  pBlock->dLowStrike = dLowStrike;
  pBlock->dHighStrike = dHighStrike;
  return QueueRequest(&APCGetOptionStrikes, std::move(pBlock));
}

int CKorvaneDV::UnadviseAllSymbols() {
  std::vector<std::u16string> vTexts;
  for (const auto& [strText, setIds] : Shared().m_mAdviseSymbol2SetDV) {
    if (setIds.count(m_iVendorId) != 0) vTexts.push_back(strText);
  }
  for (const auto& strText : vTexts) EndSubscription(m_iVendorId, strText, false);
  return 1;
}

// --- sending ---

bool CKorvaneDV::SendWithRetry(int nVendorId, const std::string& strText, int nKind) {
  CKorvaneConnection& connection = CKorvaneConnection::Instance();
  for (;;) {
    // The connection that exists now: one that is not open yet refuses like any other failure.
    KvtHandle hConnection = connection.Handle(CONN_DATA_MANAGER);
    if (hConnection != nullptr && connection.Library().SendRequest(hConnection, strText.c_str(), nKind) == KVT_OK) {
      return true;
    }
    if (APCIdle(nVendorId) == 0) return false;
  }
}

void CKorvaneDV::EndSubscription(int nVendorId, const std::u16string& strText, bool bRetry) {
  auto& table = Shared().m_mAdviseSymbol2SetDV;
  auto it = table.find(strText);
  if (it == table.end() || it->second.erase(nVendorId) == 0 || !it->second.empty()) return;
  table.erase(it);
  CKorvaneConnection& connection = CKorvaneConnection::Instance();
  const std::string strNarrow = plat::Utf16ToUtf8(strText);
  for (;;) {
    // Nothing was subscribed at the data manager before its connection was open.
    KvtHandle hConnection = connection.Handle(CONN_DATA_MANAGER);
    if (hConnection == nullptr || connection.Library().CancelRequest(hConnection, strNarrow.c_str()) == KVT_OK) return;
    if (!bRetry || APCIdle(nVendorId) == 0) return;
  }
}

// --- the routines (data thread, gate held) ---

void CKorvaneDV::APCAdviseSymbol(CKorvaneDV& dv, std::unique_ptr<tagAPCHEAD> pBlock) {
  const auto& request = static_cast<const tagADVISEREQUEST&>(*pBlock);
  const int nVendorId = dv.m_iVendorId;
  const tagSUBSCRIPTION subscription = MakeSubscription(request.strSymbol, request.nFlag);
  const std::string strText = plat::Utf16ToUtf8(subscription.strText);
  if (!IsSendableText(strText)) return;
  const std::string strSnapshot = SNAPSHOT_PREFIX + strText;
  auto& table = Shared().m_mAdviseSymbol2SetDV;
  for (;;) {
    // A further subscriber asks the current values again, which reach every subscriber.
    if (table.count(subscription.strText) != 0 && subscription.bSnapshotFirst && IsSendableText(strSnapshot) &&
        !SendWithRetry(nVendorId, strSnapshot, KVT_KIND_LIST)) {
      return;
    }
    dv.AddAdviseSymbol(subscription.strText);
    KvtHandle hConnection = dv.m_pConnection->Handle(CONN_DATA_MANAGER);
    if (hConnection != nullptr &&
        dv.m_pConnection->Library().SendRequest(hConnection, strText.c_str(), KVT_KIND_SUBSCRIPTION) == KVT_OK) {
      return;
    }
    if (APCIdle(nVendorId) == 0) {
      // Given up: the object (which may be gone) leaves no subscriber entry behind.
      EndSubscription(nVendorId, subscription.strText, false);
      return;
    }
  }
}

void CKorvaneDV::APCUnadviseSymbol(CKorvaneDV& dv, std::unique_ptr<tagAPCHEAD> pBlock) {
  const auto& request = static_cast<const tagUNADVISEREQUEST&>(*pBlock);
  EndSubscription(dv.m_iVendorId, request.strText, request.bRetry != 0);
}

void CKorvaneDV::APCRequestOptions(CKorvaneDV& dv, std::unique_ptr<tagAPCHEAD> pBlock) {
  const std::u16string strUnderlying = static_cast<const tagOPTIONSREQUEST&>(*pBlock).strUnderlying;
  const std::string strNarrow = plat::Utf16ToUtf8(strUnderlying);
  const std::string strCategoryText = CATEGORY_PREFIX + strNarrow;
  const int nVendorId = dv.m_iVendorId;
  auto& categories = Shared().m_mSymbolCategory;
  auto it = categories.find(strUnderlying);

  if (it == categories.end()) {
    // First pass: ask the underlying's quote, whose category letter decides the request's form.
    if (!IsSendableText(strNarrow)) return;
    tagSYMBOLCATEGORY& entry = categories[strUnderlying];
    entry.pfnRoutine = &APCRequestOptions;
    entry.vWaitingBlocks.push_back(std::move(pBlock));
    if (!SendWithRetry(nVendorId, strNarrow, KVT_KIND_LIST)) {
      // Never asked: forget the underlying, so a later request starts again.
      categories.erase(strUnderlying);
      return;
    }
    dv.RegisterRequest(strCategoryText);
    RememberListRequest(strNarrow, strCategoryText);
    return;
  }
  if (it->second.cCategory == SYMBOL_CATEGORY_UNKNOWN) {
    // Already being asked: wait with the first requester, and get an empty list with it when the
    // underlying turns out to be unknown.
    dv.RegisterRequest(strCategoryText);
    it->second.vWaitingBlocks.push_back(std::move(pBlock));
    return;
  }

  // Second pass: the category is known.
  dv.ProcessRequest(strCategoryText);
  const tagOPTIONSERIESREQUEST request = MakeOptionSeriesRequest(it->second.cCategory, strNarrow);
  if (!IsSendableText(request.strRequest)) return;
  dv.RegisterRequest(request.strPending);
  if (SendWithRetry(nVendorId, request.strRequest, KVT_KIND_LIST)) RememberListRequest(request.strRequest, request.strPending);
}

void CKorvaneDV::APCGetOptionStrikes(CKorvaneDV& dv, std::unique_ptr<tagAPCHEAD> pBlock) {
  const auto& block = static_cast<const tagSTRIKESREQUEST&>(*pBlock);
  const std::string strSeries = plat::Utf16ToUtf8(block.strSeries);
  const auto request = MakeStrikeRequest(strSeries, block.dLowStrike, block.dHighStrike, CurrentUtcYear());
  if (!request || !IsSendableText(request->strRequest)) return;
  if (request->bFutures) {
    // Its options come as quotes, collected until the list ends.
    Shared().m_setGetStrikeFuture.insert(strSeries);
    Shared().m_mRequest2Options[request->strRequest] = strSeries;
  }
  const int nVendorId = dv.m_iVendorId;
  KvtHandle hConnection = nullptr;
  for (;;) {
    dv.RegisterRequest(request->strRequest);
    hConnection = dv.m_pConnection->Handle(CONN_DATA_MANAGER);
    if (hConnection != nullptr &&
        dv.m_pConnection->Library().SendRequest(hConnection, request->strRequest.c_str(), KVT_KIND_LIST) == KVT_OK) {
      RememberListRequest(request->strRequest, request->strRequest);
      return;
    }
    if (APCIdle(nVendorId) == 0) return;
  }
}

// --- list requests lost with a connection ---

namespace {

constexpr std::size_t SENT_LISTS_KEPT = 64;  // above this many, the answered ones are forgotten

bool AwaitedByAny(const std::map<int, CKorvaneDV*>& mObjects, const std::string& strPending) {
  return std::any_of(mObjects.begin(), mObjects.end(), [&](const auto& entry) { return entry.second->AwaitsAnswer(strPending); });
}

}  // namespace

void CKorvaneDV::RememberListRequest(const std::string& strText, const std::string& strPending) {
  auto& shared = Shared();
  auto& sent = shared.m_mSentLists;
  if (sent.size() >= SENT_LISTS_KEPT) {
    std::erase_if(sent, [&](const auto& entry) {
      return !AwaitedByAny(shared.m_mID2Korvane, entry.second.strPending);
    });
  }
  CKorvaneConnection& connection = CKorvaneConnection::Instance();
  const auto nLogins = connection.ConnectedLogins(connection.Handle(CONN_DATA_MANAGER));
  sent[strText] = {strPending, nLogins.value_or(0)};
}

void CKorvaneDV::ResendLostListRequests() {
  auto& shared = Shared();
  CKorvaneConnection& connection = CKorvaneConnection::Instance();
  const KvtHandle hConnection = connection.Handle(CONN_DATA_MANAGER);
  const auto nLogins = connection.ConnectedLogins(hConnection);
  if (!nLogins) return;
  auto gate = LockAccess();
  for (auto it = shared.m_mSentLists.begin(); it != shared.m_mSentLists.end();) {
    if (!AwaitedByAny(shared.m_mID2Korvane, it->second.strPending)) {
      it = shared.m_mSentLists.erase(it);
      continue;
    }
    if (it->second.nLogins != *nLogins) {
      // What arrived of the lost answer is collected again from the new one.
      shared.m_mOptionSymbols.erase(it->first);
      if (connection.Library().SendRequest(hConnection, it->first.c_str(), KVT_KIND_LIST) == KVT_OK) {
        it->second.nLogins = *nLogins;
      }
    }
    ++it;
  }
}
