// History bars: the two request operations, the routine that asks a request's first window, and the
// reading of the servers' bar messages, which collects the bars, steps the window back while too few
// arrived and delivers them newest first. The answer to a window whose connection drops is lost with
// it: the window is asked again once the connection has logged in again (the bars that did arrive
// are not taken twice), and the request ends with the bars it has when that ask is refused. A first
// window whose connection is not there waits in the table, never on the data thread.

#include <ctime>

#include "marketdata/adapter/BarMessages.h"
#include "marketdata/adapter/BarWindows.h"
#include "marketdata/adapter/KorvaneDV.h"
#include "marketdata/adapter/RequestBlocks.h"
#include "marketdata/adapter/RequestTexts.h"
#include "marketdata/adapter/SharedState.h"
#include "platform/text/Strings.h"

using namespace korvane;

namespace {

constexpr int BAR_REQUEST_NUMBERS = 0xFFFF;  // the key holds 16 bits of the number; 0 is never used
constexpr int MODE_COUNT = 0;
constexpr int MODE_RANGE = 1;

struct tagBARDELIVERY {
  std::shared_ptr<CVendorEventList> pEvents;
  std::u16string strSymbol;
  std::vector<tagBAR> vBars;
};

tagBARDELIVERY DeliveryOf(const tagBARREQUEST& request, std::shared_ptr<CVendorEventList> pEvents) {
  return {std::move(pEvents), request.strSymbol, request.vBars};
}

void Deliver(const tagBARDELIVERY& delivery) {
  if (delivery.pEvents) {
    delivery.pEvents->OnVendorLastBars(delivery.strSymbol.c_str(), delivery.vBars.data(),
                                       static_cast<int>(delivery.vBars.size()));
  }
}

}  // namespace

// --- the operations ---

int CKorvaneDV::RequestLastBars(const char16_t* szSymbol, enumResolution eResolution, int nInterval, std::int32_t tFrom,
                                std::int32_t tTo) {
  auto pBlock = std::make_unique<tagBARSREQUEST>();
  pBlock->strSymbol = szSymbol != nullptr ? szSymbol : u"";
  pBlock->eResolution = eResolution;
  pBlock->nInterval = nInterval;
  pBlock->tFrom = tFrom;
  pBlock->tTo = tTo;
  pBlock->nMode = MODE_RANGE;
  return QueueRequest(&APCRequestLastBars, std::move(pBlock));
}

int CKorvaneDV::RequestLastBars(const char16_t* szSymbol, enumResolution eResolution, int nInterval, int nCount) {
  auto pBlock = std::make_unique<tagBARSREQUEST>();
  pBlock->strSymbol = szSymbol != nullptr ? szSymbol : u"";
  pBlock->eResolution = eResolution;
  pBlock->nInterval = nInterval;
  pBlock->nCount = nCount;
  pBlock->nMode = MODE_COUNT;
  return QueueRequest(&APCRequestLastBars, std::move(pBlock));
}

// --- asking windows (data thread, gate held) ---

int CKorvaneDV::NextBarRequestNumber() {
  for (int nTried = 0; nTried < BAR_REQUEST_NUMBERS; ++nTried) {
    m_iBarRequestCounter = m_iBarRequestCounter % BAR_REQUEST_NUMBERS + 1;
    auto it = m_mBarRequests.find(m_iBarRequestCounter);
    if (it == m_mBarRequests.end()) return m_iBarRequestCounter;
    // The number of a request that waits for nothing any more is free again.
    if (it->second.bDone != 0 || (!it->second.bWindowOpen && !it->second.bFirstWindowWaits)) {
      m_mBarRequests.erase(it);
      return m_iBarRequestCounter;
    }
  }
  return 0;
}

bool CKorvaneDV::AskBarWindow(KvtHandle hConnection, int nVendorId, int nNumber, tagBARREQUEST& request,
                              const tagBARWINDOW& window) {
  const auto nLogins = CKorvaneConnection::Instance().ConnectedLogins(hConnection);
  if (!nLogins) return false;
  CKvtLibrary& library = CKorvaneConnection::Instance().Library();
  const std::string strSymbol = plat::Utf16ToUtf8(request.strSymbol);
  const std::int32_t nKey = MakeBarKey(nVendorId, nNumber);
  const int nResult =
      request.bIntraday
          ? library.RequestIntradayBars(hConnection, strSymbol.c_str(), window.tStart, window.tEnd, request.nInterval, nKey)
          : library.RequestDailyBars(hConnection, strSymbol.c_str(), window.tStart, window.tEnd, request.nInterval, nKey);
  if (nResult != KVT_OK) return false;
  request.bWindowOpen = true;
  request.tAskedEnd = window.tEnd;
  request.nConnects = *nLogins;
  Shared().m_bBarWindowsOpen = true;
  return true;
}

void CKorvaneDV::APCRequestLastBars(CKorvaneDV& dv, std::unique_ptr<tagAPCHEAD> pBlock) {
  const auto& block = static_cast<const tagBARSREQUEST&>(*pBlock);
  const auto eResolution = static_cast<enumResolution>(block.eResolution);
  auto request = block.nMode == MODE_COUNT
                     ? MakeCountRequest(block.strSymbol, eResolution, block.nInterval, block.nCount, std::time(nullptr))
                     : MakeRangeRequest(block.strSymbol, eResolution, block.nInterval, block.tFrom, block.tTo);
  const std::string strSymbol = plat::Utf16ToUtf8(block.strSymbol);
  if (!request || !IsSendableText(strSymbol)) return;
  // Intraday bars go over the internet connection the library chooses for the symbol.
  const enumConnectionSlot eSlot =
      !request->bIntraday ? CONN_HISTORY
                          : (dv.m_pConnection->Library().ClassifySymbol(strSymbol.c_str()) != 0 ? CONN_INTERNET : CONN_INTERNET2);
  if (!dv.m_pConnection->IsOpen(eSlot)) return;
  request->nSlot = eSlot;
  const int nNumber = dv.NextBarRequestNumber();
  if (nNumber == 0) return;
  // A service that is out, refuses, or accepts and never logs in must not hold the data thread, and
  // with it every quote: the request waits in the object's table and its first window is asked
  // again as the data thread checks the bar requests, until its connection is there.
  if (!AskBarWindow(dv.m_pConnection->Handle(eSlot), dv.m_iVendorId, nNumber, *request, FirstWindow(*request))) {
    request->bFirstWindowWaits = true;
    Shared().m_bBarWindowsOpen = true;
  }
  dv.m_mBarRequests[nNumber] = std::move(*request);
}

// --- answers (data thread) ---

void CKorvaneDV::HandleServerMessage(KvtHandle hConnection, const tagKVTMESSAGE& message) {
  tagBARMESSAGE bars;
  if (!ParseBarMessage(message.nType, message.pData, static_cast<std::size_t>(message.nSize), bars)) return;
  tagBARDELIVERY delivery;
  {
    auto gate = LockAccess();
    CKorvaneDV* pDV = GetKorvaneDV(bars.nVendorId);
    if (pDV == nullptr) return;
    auto it = pDV->m_mBarRequests.find(bars.nBarRequest);
    if (it == pDV->m_mBarRequests.end()) return;
    tagBARREQUEST& request = it->second;
    TakeBars(request, bars.vBars);
    bool bDeliver = false;
    if (request.bDone == 0) {
      if (HasAllBars(request)) {
        request.bDone = 1;
        bDeliver = true;
      } else {
        // An intraday time range shows its bars as each window arrives.
        bDeliver = request.nWanted == -1;
      }
    }
    if (bars.bWindowComplete) {
      request.bWindowOpen = false;
      if (request.bDone == 0) {
        const auto window = StepBack(request);
        if (!window) {
          bDeliver = true;  // gone back as far as it may: what it has
        } else if (!AskBarWindow(hConnection, bars.nVendorId, bars.nBarRequest, request, *window)) {
          // A window that cannot be asked never comes: the request ends with what it has.
          request.bDone = 1;
          bDeliver = true;
        }
      }
    }
    if (bDeliver) delivery = DeliveryOf(request, pDV->m_pEventList);
  }
  Deliver(delivery);
}

void CKorvaneDV::CheckBarWindows() {
  CKorvaneConnection& connection = CKorvaneConnection::Instance();
  // Bars that arrived before a drop still count.
  for (enumConnectionSlot eSlot : {CONN_INTERNET, CONN_INTERNET2, CONN_HISTORY}) {
    if (KvtHandle hConnection = connection.Handle(eSlot)) OnServerMessage(hConnection);
  }
  std::vector<tagBARDELIVERY> vDeliveries;
  bool bOpen = false;
  {
    auto gate = LockAccess();
    for (const auto& [iVendorId, pDV] : Shared().m_mID2Korvane) {
      for (auto& [nNumber, request] : pDV->m_mBarRequests) {
        if (request.bDone != 0) continue;
        const KvtHandle hConnection = connection.Handle(static_cast<enumConnectionSlot>(request.nSlot));
        if (request.bFirstWindowWaits) {
          // Waits until its connection is connected, the adapter shuts down or the object goes.
          request.bFirstWindowWaits = !AskBarWindow(hConnection, iVendorId, nNumber, request, FirstWindow(request));
          bOpen = true;
          continue;
        }
        if (!request.bWindowOpen) continue;
        const auto nLogins = connection.ConnectedLogins(hConnection);
        // Still answered on the login it was asked on, or waiting for the connection to come back.
        if (!nLogins || *nLogins == request.nConnects) {
          bOpen = true;
          continue;
        }
        // Logged in again since the window was asked: its answer was lost with the old login.
        if (AskBarWindow(hConnection, iVendorId, nNumber, request, {request.tWindowStart, request.tAskedEnd})) {
          bOpen = true;
          continue;
        }
        request.bWindowOpen = false;
        request.bDone = 1;
        vDeliveries.push_back(DeliveryOf(request, pDV->m_pEventList));
      }
    }
  }
  Shared().m_bBarWindowsOpen = bOpen;
  for (const auto& delivery : vDeliveries) Deliver(delivery);
}
