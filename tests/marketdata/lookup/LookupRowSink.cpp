#include "tests/marketdata/lookup/LookupRowSink.h"

#include <algorithm>

#include "marketdata/contract/VendorEnums.h"
#include "platform/text/Strings.h"

namespace lookuptest {

void LookupRowSink::OnVendorNotify(int nCode, void* pData) {
  if (nCode != VENDOR_NOTIFY_LOOKUP_RESULT) return;
  const auto* pRow = static_cast<const tagLOOKUPRESULT*>(pData);
  auto text = [](const char16_t* sz) { return sz != nullptr ? plat::Utf16ToUtf8(sz) : std::string("-"); };
  std::lock_guard lock(m_mutex);
  m_rows.push_back({text(pRow->szSymbol), text(pRow->szLink), text(pRow->szDescription), pRow->nLookupId, pRow->IsEnd(),
                    plat::GetCurrentThreadId()});
  m_cv.notify_all();
}

std::size_t LookupRowSink::CountEnds() const {
  return static_cast<std::size_t>(std::count_if(m_rows.begin(), m_rows.end(), [](const auto& row) { return row.bEnd; }));
}

std::vector<DeliveredRow> LookupRowSink::WaitEnds(std::size_t nEnds, std::chrono::milliseconds limit) {
  std::unique_lock lock(m_mutex);
  m_cv.wait_for(lock, limit, [&] { return CountEnds() >= nEnds; });
  const std::size_t nSeen = m_rows.size();
  m_cv.wait_for(lock, std::chrono::milliseconds(100), [&] { return m_rows.size() > nSeen; });
  return m_rows;
}

std::vector<DeliveredRow> LookupRowSink::Rows() const {
  std::lock_guard lock(m_mutex);
  return m_rows;
}

}  // namespace lookuptest
