#pragma once
// A data-source sink for lookup tests: records every lookup row that reaches it (texts as UTF-8,
// "-" for a null text), with its id and thread, and waits for end rows.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "marketdata/contract/IDataVendorEvent.h"
#include "platform/threads/Thread.h"

namespace lookuptest {

struct DeliveredRow {
  std::string symbol, link, description;
  long nId = 0;
  bool bEnd = false;
  plat::ThreadId idThread = 0;
};

class LookupRowSink final : public IDataVendorEvent {
 public:
  LookupRowSink() = default;
  ~LookupRowSink() override = default;

  void OnVendorData(const tagsFundamentalData*) override {}
  void OnVendorLastBars(const char16_t*, const tagBAR*, int) override {}
  void OnVendorEndData() override {}
  void OnVendorSeriesInfo(const tagSERIESLIST*) override {}
  void OnVendorOptionSymbols(const tagOPTIONSYMBOL*, int) override {}
  void OnVendorNotify(int nCode, void* pData) override;

  // Waits (at most limit) until nEnds end rows arrived, then briefly for anything after them;
  // answers every row so far.
  std::vector<DeliveredRow> WaitEnds(std::size_t nEnds, std::chrono::milliseconds limit = std::chrono::seconds(10));
  std::vector<DeliveredRow> Rows() const;

 private:
  std::size_t CountEnds() const;

  mutable std::mutex m_mutex;
  std::condition_variable m_cv;
  std::vector<DeliveredRow> m_rows;
};

}  // namespace lookuptest
