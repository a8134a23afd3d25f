// The data manager's messages: the ready message, quotes in both layouts, futures option quotes of
// awaited strike lists, category answers and the ends of option lists.

#include <cstring>

#include "marketdata/adapter/KorvaneDV.h"
#include "marketdata/adapter/RequestTexts.h"
#include "marketdata/adapter/SeriesRecords.h"
#include "marketdata/adapter/SharedState.h"
#include "marketdata/adapter/VendorTime.h"
#include "platform/text/Strings.h"

using namespace korvane;

namespace {

enum enumDataManagerMessage : int {
  MSG_READY = 0,
  MSG_GENERAL_LONG = 19,
  MSG_INTERNATIONAL_LONG = 23,
  MSG_RECORD = 28,
  MSG_STATUS = 29,
};
constexpr std::size_t INTERNATIONAL_LONG_MESSAGE_SIZE = 202;
constexpr std::size_t STATUS_SIZE = 316;
constexpr std::size_t STATUS_SUBTYPE = 312;
constexpr int STATUS_CATEGORY_ERROR = 2;
constexpr int STATUS_CATEGORY = 3;
constexpr int STATUS_LIST_END = 4;
constexpr int STATUS_LIST_END_OTHER = 10;
constexpr char CATEGORY_FUTURES_OPTION = 'I';
constexpr char ERROR_MARK = '{';
constexpr plat::DWORD RESEND_PAUSE_MS = 1000;
constexpr int FIRST_VENDOR_ID = 1;

double ConvertPrice(std::int32_t nPacked, unsigned char nBaseCode) {
  return CKorvaneConnection::Instance().Library().PriceToDouble(nPacked, nBaseCode);
}

std::int32_t StatusSubtype(const unsigned char* pData) {
  std::int32_t nSubtype = 0;
  std::memcpy(&nSubtype, pData + STATUS_SUBTYPE, sizeof nSubtype);
  return nSubtype;
}

// The text a status message begins with, bounded by the subtype that follows it.
std::string StatusText(const unsigned char* pData) {
  const auto* szText = reinterpret_cast<const char*>(pData);
  return std::string(szText, ::strnlen(szText, STATUS_SUBTYPE));
}

}  // namespace

void CKorvaneDV::HandleDataManagerMessage(const tagKVTMESSAGE& message) {
  const auto nSize = static_cast<std::size_t>(message.nSize);
  switch (message.nType) {
    case MSG_READY:
      if (message.nSubtype == 0) OnReady();
      break;
    case MSG_GENERAL_LONG:
      if (nSize >= CLongQuote::GENERAL_SIZE) ProcessGeneralLong(message.strSymbol, message.pData, nSize);
      break;
    case MSG_INTERNATIONAL_LONG:
      if (nSize >= INTERNATIONAL_LONG_MESSAGE_SIZE) {
        const CLongQuote quote(message.pData, nSize);
        if (quote.Category() == CATEGORY_FUTURES_OPTION && TakeFuturesOption(message.strSymbol)) break;
        ProcessInternationalLong(message.strSymbol, quote);
      }
      break;
    case MSG_RECORD: ProcessLrt(message.strSymbol, message.pData, nSize); break;
    case MSG_STATUS:
      if (nSize >= STATUS_SIZE) {
        const std::int32_t nSubtype = StatusSubtype(message.pData);
        if (nSubtype == STATUS_CATEGORY_ERROR || nSubtype == STATUS_CATEGORY) {
          OnCategoryAnswer(message, StatusText(message.pData));
        } else if (nSubtype == STATUS_LIST_END || nSubtype == STATUS_LIST_END_OTHER) {
          OnListEnd(message, StatusText(message.pData));
        }
      }
      break;
    default: break;
  }
}

void CKorvaneDV::OnReady() {
  CKorvaneConnection& connection = CKorvaneConnection::Instance();
  KvtHandle hConnection = connection.Handle(CONN_DATA_MANAGER);
  if (hConnection == nullptr) return;
  connection.Library().SendRequest(hConnection, READY_COMMAND, KVT_KIND_COMMAND);
  connection.Library().SendRequest(hConnection, MONITOR_SUBSCRIPTION, KVT_KIND_SUBSCRIPTION);
  // A data manager that is ready again after its connection dropped never got (or never finished
  // answering) what was asked over the lost login.
  ResendLostListRequests();
}

void CKorvaneDV::ProcessGeneralLong(const std::string& strSymbol, const unsigned char* pData, std::size_t nSize) {
  ProcessInternationalLong(strSymbol, CLongQuote(pData, std::min(nSize, CLongQuote::GENERAL_SIZE)));
}

void CKorvaneDV::ProcessInternationalLong(const std::string& strSymbol, const CLongQuote& quote) {
  const tagsFundamentalData data = quote.ToFundamentalData(plat::Utf8ToUtf16(strSymbol), &ConvertPrice);
  if (data.dwMask != 0) {
    FNIDCall(FNID_VENDOR_DATA, strSymbol, [&data](IDataVendorEvent& events) { events.OnVendorData(&data); });
  }
  // The quote of an underlying whose option series wait for its category.
  auto& categories = Shared().m_mSymbolCategory;
  auto it = categories.find(data.strSymbol);
  if (it == categories.end() || it->second.cCategory != SYMBOL_CATEGORY_UNKNOWN) return;
  it->second.cCategory = quote.Category();
  for (auto& pWaiting : it->second.vWaitingBlocks) {
    pWaiting->pfnRoutine = it->second.pfnRoutine;
    RequeueRequest(std::move(pWaiting));
  }
  it->second.vWaitingBlocks.clear();
}

bool CKorvaneDV::TakeFuturesOption(const std::string& strSymbol) {
  auto& shared = Shared();
  const auto strSeries = FuturesSeriesOf(strSymbol);
  if (!strSeries || shared.m_setGetStrikeFuture.count(*strSeries) == 0) return false;
  auto option = ParseFuturesOption(strSymbol, CurrentUtcYear());
  if (!option) return false;
  // Collected under the request whose answer it is.
  for (const auto& [strRequest, strAwaited] : shared.m_mRequest2Options) {
    if (strAwaited != *strSeries) continue;
    shared.m_mOptionSymbols[strRequest].push_back(std::move(*option));
    return true;
  }
  return false;
}

void CKorvaneDV::OnCategoryAnswer(const tagKVTMESSAGE& message, const std::string& strText) {
  std::u16string strSymbol = plat::Utf8ToUtf16(strText);
  const std::size_t nMark = strSymbol.find(static_cast<char16_t>(ERROR_MARK));
  const bool bErrorMark = nMark != std::u16string::npos;
  if (bErrorMark) strSymbol.resize(nMark);
  auto& categories = Shared().m_mSymbolCategory;
  auto it = categories.find(strSymbol);
  if (it == categories.end() || it->second.cCategory != SYMBOL_CATEGORY_UNKNOWN) return;
  if (!it->second.bErrorSeen) {
    it->second.bErrorSeen = bErrorMark ? 1 : 0;
    return;
  }
  // The underlying is unknown: every object that asked its series gets an empty list, and the
  // underlying is forgotten, so a later request asks again.
  categories.erase(it);
  tagSERIESLIST list;
  list.strSymbol = strSymbol;
  FNIDCall(FNID_SERIES_INFO, CATEGORY_PREFIX + message.strSymbol,
           [&list](IDataVendorEvent& events) { events.OnVendorSeriesInfo(&list); });
}

void CKorvaneDV::OnListEnd(const tagKVTMESSAGE& message, const std::string& strText) {
  auto& shared = Shared();
  // The contracts collected for the request, possibly none: an empty list ends the request too.
  std::vector<tagOPTIONSYMBOL> vOptions;
  if (auto it = shared.m_mOptionSymbols.find(message.strSymbol); it != shared.m_mOptionSymbols.end()) {
    vOptions = std::move(it->second);
    shared.m_mOptionSymbols.erase(it);
  }
  FNIDCall(FNID_OPTION_SYMBOLS, message.strSymbol, [&vOptions](IDataVendorEvent& events) {
    events.OnVendorOptionSymbols(vOptions.data(), static_cast<int>(vOptions.size()));
  });

  // A futures list is asked once more: its quotes, no longer collected, then reach the options'
  // subscribers as ordinary quotes.
  auto itRequest = shared.m_mRequest2Options.find(strText);
  if (itRequest == shared.m_mRequest2Options.end() || shared.m_setGetStrikeFuture.erase(itRequest->second) == 0) return;
  CKorvaneConnection& connection = CKorvaneConnection::Instance();
  plat::Event* pEndEvent = shared.m_hEndQueueUserAPCEvent.get();
  for (;;) {
    KvtHandle hConnection = connection.Handle(CONN_DATA_MANAGER);
    if (hConnection != nullptr && connection.Library().SendRequest(hConnection, strText.c_str(), KVT_KIND_LIST) == KVT_OK) {
      return;
    }
    if (pEndEvent == nullptr || pEndEvent->Wait(RESEND_PAUSE_MS)) return;
    auto gate = LockAccess();
    if (GetKorvaneDV(FIRST_VENDOR_ID) == nullptr) return;
  }
}
