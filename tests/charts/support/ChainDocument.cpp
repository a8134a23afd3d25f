/*
 * Builds a test document over a fake data vendor: an underlying "XYZ" with 30 daily bars and a
 * quote, and a chain of every strike as call and put for one or more expirations, quoted at
 * zero-rate Black-Scholes values, with the model's Rate input set to zero. Data always reaches the
 * engine through a vendor clone: raise the data, wait for the clone to go idle, then Flush, which
 * posts an empty continuous calculation whose Begin proves the engine thread has handled
 * everything before it. Build must run before TickAsset, QuoteExpiration or Value. CSweepRunner
 * starts a chart data source and pumps Qt events until its window handle hands back a result.
 */
#include "tests/charts/support/ChainDocument.h"

#include <QCoreApplication>
#include <chrono>
#include <cmath>
#include <ctime>
#include <future>

#include "app/document/ManagerEngine.h"
#include "charts/whatif/ChartDataSource.h"
#include "columns/base/ColumnKinds.h"
#include "engine/events/CalcContinuousSink.h"
#include "engine/values/ValueRecord.h"
#include "platform/text/Strings.h"
#include "tests/engine/volatility/ChainTestSupport.h"

namespace {

constexpr std::int32_t kSecondsPerDay = 86400;
constexpr int kExpirationDays = 45;
// Expiration n lies 45 + 35n days out: 45, 80, 115 days for n = 0, 1, 2.
constexpr int kFurtherExpirationDays = 35;  // between one expiration and the next

// Runs nothing: its Begin, on the engine thread, says that everything posted before was handled.
class CFlushSink final : public ICalcContinuousSink {
 public:
  // Fulfils the promise that Flush waits on; it is reached only after everything posted earlier on
  // the engine thread.
  bool Begin(int) override {
    m_reached.set_value();
    return false;
  }
  bool OnValue(int, CValueRecord*, bool) override { return false; }
  void End(int) override {}
  // A promise gives out its future once, so Flush takes it before handing the sink to the engine.
  std::future<void> Reached() { return m_reached.get_future(); }

 private:
  std::promise<void> m_reached;
};

// Bid and ask sit 0.05 either side of the last, with the bid floored at 0.01: a last of 0.03 gives
// a bid of 0.01 and an ask of 0.08. The mask marks the four fields that are set.
tagsFundamentalData Quote(const std::u16string& symbol, double dLast, std::int32_t tTime) {
  tagsFundamentalData quote;
  quote.strSymbol = symbol;
  quote.tTime = tTime;
  quote.dLast = dLast;
  quote.dBid = std::max(0.01, dLast - 0.05);
  quote.dAsk = dLast + 0.05;
  quote.dwMask = FD_TIME | FD_LAST | FD_BID | FD_ASK;
  return quote;
}

}  // namespace

// Today is the current time cut to a whole day: 90061 s (1 day 1 h 1 min 1 s) becomes 86400.
CChainDocument::CChainDocument(std::vector<int> strikes, int nExpirations)
    : m_strikes(std::move(strikes)),
      m_nExpirations(nExpirations),
      m_tToday(static_cast<std::int32_t>(std::time(nullptr) / kSecondsPerDay * kSecondsPerDay)) {}

// The document goes first, then the source is waited on until idle, and only then is it taken from
// the manager.
CChainDocument::~CChainDocument() {
  m_pDoc.reset();
  m_source.WaitIdle();
  m_manager.UnregisterDataSource(&m_source);
}

// Shifts the root's last character by the expiration index, so each expiration has a root of its
// own: expiration 1, put, strike 95 gives "XYZ QRP95" where expiration 0 gives "XYZ QQP95".
std::string CChainDocument::OptionName(bool bPut, int nStrike, int nExpiration) {
  std::string root = kSeries;
  root.back() = static_cast<char>(root.back() + nExpiration);
  return root + (bPut ? "P" : "C") + std::to_string(nStrike);
}

// A zero result means no calculation was posted, so there is nothing to wait for. Dropping the
// local pointer leaves the engine holding the sink. The wait gives up silently after 10 s.
void CChainDocument::Flush() {
  auto pSink = std::make_shared<CFlushSink>();
  std::future<void> reached = pSink->Reached();
  if (Engine().CalculateContinuous(0, u"", u"", pSink, 0) == 0) return;
  pSink.reset();
  reached.wait_for(std::chrono::seconds(10));
}

// Does nothing until the source has made a clone for the engine. Waiting for the clone, then
// flushing the engine, makes the data visible on return.
void CChainDocument::Deliver(const std::function<void(FakeDataVendor&)>& raise) {
  FakeDataVendor* pClone = m_source.LastClone();
  if (pClone == nullptr) return;
  raise(*pClone);
  pClone->WaitIdle();
  Flush();
}

// Thirty bars, today and 29 days back; the older closes swing up to 1.5 around the asset price
// (day 1: 1.5 sin 0.8 ≈ 1.08).
void CChainDocument::RaiseAsset(FakeDataVendor& clone) const {
  std::vector<tagBAR> bars;  // newest first, the newest at the asset's price
  for (int i = 0; i < 30; ++i) {
    tagBAR bar;
    bar.tTime = m_tToday - i * kSecondsPerDay;
    bar.dOpen = bar.dHigh = bar.dLow = bar.dClose = i == 0 ? kAssetPrice : kAssetPrice + 1.5 * std::sin(i * 0.8);
    bars.push_back(bar);
  }
  clone.RaiseLastBars(u"XYZ", bars);
  clone.RaiseData(Quote(u"XYZ", kAssetPrice, m_tToday));
  clone.RaiseEndData();
}

// gmtime_r reads the time as UTC, matching the day cut of today. tm_year counts from 1900 and
// tm_mon from 0.
tagEXPIRYMONTH CChainDocument::Month() const {
  const std::time_t tExpirationTime = m_tToday + kExpirationDays * kSecondsPerDay;
  std::tm expiry{};
  gmtime_r(&tExpirationTime, &expiry);
  return {static_cast<std::uint16_t>(expiry.tm_year + 1900), static_cast<std::uint16_t>(expiry.tm_mon + 1)};
}

// Feeds a clone made by a reopened document's engine. It uses the given clone rather than the last
// one and only the first expiration: asset, option definitions, then quotes, each delivery waited
// on.
void CChainDocument::FeedClone(FakeDataVendor& clone) {
  const auto deliver = [&](const std::function<void(FakeDataVendor&)>& raise) {
    raise(clone);
    clone.WaitIdle();
    Flush();
  };
  deliver([&](FakeDataVendor& target) { RaiseAsset(target); });
  std::vector<tagOPTIONSYMBOL> definitions;
  for (const int nStrike : m_strikes) {
    for (const bool bPut : {false, true}) {
      tagOPTIONSYMBOL definition;
      definition.strSymbol = plat::Utf8ToUtf16(OptionName(bPut, nStrike));
      definition.strSeries = u"XYZ";
      definition.tExpiration = m_tToday + kExpirationDays * kSecondsPerDay;
      definition.fStrike = static_cast<float>(nStrike);
      definition.nPut = bPut ? 1 : 0;
      definitions.push_back(definition);
    }
  }
  deliver([&](FakeDataVendor& target) { target.RaiseOptionSymbols(definitions); });
  deliver([&](FakeDataVendor& target) {
    for (const int nStrike : m_strikes) {
      for (const bool bPut : {false, true}) {
        const double dPrice = ZeroRateValue(bPut, kAssetPrice, nStrike, kExpirationDays, kQuotedVolatility);
        target.RaiseData(Quote(plat::Utf8ToUtf16(OptionName(bPut, nStrike)), dPrice, m_tToday));
      }
    }
    target.RaiseEndData();
  });
}

void CChainDocument::TickAsset(double dLast) {
  Deliver([&](FakeDataVendor& clone) {
    clone.RaiseData(Quote(u"XYZ", dLast, m_tToday));
    clone.RaiseEndData();
  });
}

// Quotes every option of one expiration at the given volatility and ends the batch.
void CChainDocument::QuoteExpiration(int nExpiration, double dVolatility) {
  Deliver([&](FakeDataVendor& clone) {
    RaiseOptionQuotes(clone, nExpiration, dVolatility);
    clone.RaiseEndData();
  });
}

// Expiration 2 is priced with 45 + 2 × 35 = 115 days.
void CChainDocument::RaiseOptionQuotes(FakeDataVendor& clone, int nExpiration, double dVolatility) const {
  const int nDays = kExpirationDays + nExpiration * kFurtherExpirationDays;
  for (const int nStrike : m_strikes) {
    for (const bool bPut : {false, true}) {
      const double dPrice = ZeroRateValue(bPut, kAssetPrice, nStrike, nDays, dVolatility);
      clone.RaiseData(Quote(plat::Utf8ToUtf16(OptionName(bPut, nStrike, nExpiration)), dPrice, m_tToday));
    }
  }
}

bool CChainDocument::Build() {
  // The source must be registered before the document's engine is created. The asset is then set
  // and its bars delivered before the chain is requested.
  if (m_manager.Initialize() != 1 || m_manager.RegisterDataSource(&m_source) != 1) return Fail("no engine");
  m_pDoc = std::make_unique<CVelmoraDoc>(
      std::make_shared<CManagerEngineProvider>([this] { return &m_manager; }, [] { return std::u16string(u"Fake"); }));
  if (!m_pDoc->CreateEngine()) return Fail("no engine instance");
  if (Engine().SetAsset(u"XYZ", RES_DAILY, 1, 1.0) != 1) return Fail("the asset was refused");

  Deliver([&](FakeDataVendor& clone) { RaiseAsset(clone); });

  // A horizon keeps the nearest month alone; without one every month of the selection stays.
  const int nHorizon = m_nExpirations > 1 ? 0 : 1;
  if (Engine().RequestOptionChain(SERIES_ALL_STRIKES, nHorizon) != 1) return Fail("the chain request was refused");
  tagSERIESLIST list;
  list.strSymbol = u"XYZ";
  std::vector<tagOPTIONSYMBOL> definitions;
  for (int nExpiration = 0; nExpiration < m_nExpirations; ++nExpiration) {
    const std::int32_t tExpiration =
        m_tToday + (kExpirationDays + nExpiration * kFurtherExpirationDays) * kSecondsPerDay;
    const std::time_t tExpirationTime = tExpiration;
    std::tm expiry{};
    gmtime_r(&tExpirationTime, &expiry);
    // Each expiration is a root of its own ("XYZ QQ", "XYZ QR", ...) trading that one month.
    std::string root = OptionName(false, 0, nExpiration);
    // Cuts the call name at its 'C': "XYZ QRC0" leaves the root "XYZ QR".
    root.resize(root.find('C'));
    tagSERIESSELECTION series;
    series.strName = plat::Utf8ToUtf16(root);
    series.nStrikes = SERIES_ALL_STRIKES;  // what the horizon's choice of the nearest month would set
    series.nReserved1 = 1;
    series.setMonths = {{static_cast<std::uint16_t>(expiry.tm_year + 1900), static_cast<std::uint16_t>(expiry.tm_mon + 1)}};
    list.Add(series);
    for (const int nStrike : m_strikes) {
      for (const bool bPut : {false, true}) {
        tagOPTIONSYMBOL definition;
        definition.strSymbol = plat::Utf8ToUtf16(OptionName(bPut, nStrike, nExpiration));
        definition.strSeries = u"XYZ";  // the underlying the root belongs to
        definition.tExpiration = tExpiration;
        definition.fStrike = static_cast<float>(nStrike);
        definition.nPut = bPut ? 1 : 0;
        definitions.push_back(definition);
        m_options.push_back(OptionName(bPut, nStrike, nExpiration));
      }
    }
  }
  Deliver([&](FakeDataVendor& clone) { clone.RaiseSeriesInfo(list); });
  Deliver([&](FakeDataVendor& clone) { clone.RaiseOptionSymbols(definitions); });
  StringArray rows;
  // Every defined option must be a row. Otherwise the failure names the calls the last clone
  // recorded.
  if (!m_pDoc->GetSymbolList(COLUMN_KIND_OPTION, rows, 0, nullptr) || rows.size() != m_options.size()) {
    std::string calls;
    if (m_source.LastClone() != nullptr) {
      for (const std::string& call : m_source.LastClone()->Calls()) calls += call + "; ";
    }
    return Fail("the chain has " + std::to_string(rows.size()) + " rows; the source saw " + calls);
  }
  // Quotes go out only after the rows exist.
  Deliver([&](FakeDataVendor& clone) {
    for (int nExpiration = 0; nExpiration < m_nExpirations; ++nExpiration)
      RaiseOptionQuotes(clone, nExpiration, kQuotedVolatility);
    clone.RaiseEndData();
  });

  // A zero rate makes the engine's values match ZeroRateValue; the Flush waits for the
  // recalculation it triggers.
  CFieldValueList inputs;
  if (!m_pDoc->GetColumnInputs(COLUMN_KIND_OPTION, "Black-Scholes Model", inputs)) return Fail("no model inputs");
  CFieldValue* pRate = inputs.MutableByName(u"Rate");
  if (pRate == nullptr) return Fail("no rate input");
  pRate->SetDouble(0.0);
  m_pDoc->SetIndicatorInput(COLUMN_KIND_OPTION, "Black-Scholes Model", inputs);
  Flush();
  return true;
}

// NaN when the field cannot be read or its record is not current. An integer output comes back as
// a double.
double CChainDocument::Value(int nKind, const std::string& symbol, const std::string& column, int nOwnerKey,
                             int nOutput) {
  CValueRecord record;
  if (!m_pDoc->GetFieldValue(nKind, symbol.c_str(), column.c_str(), record, nOwnerKey, true) || !record.IsCurrent()) {
    return std::nan("");
  }
  const CFieldValue& value = record.Values().GetAt(nOutput);
  return value.Type() == FIELD_TYPE_INT ? value.IntValue() : value.DoubleValue();
}

// Unlike Value, reads with the final flag false and asks only whether the record carries a stored
// value.
bool CChainDocument::HasStoredValue(int nKind, const std::string& symbol, const std::string& column, int nOwnerKey) {
  CValueRecord record;
  return m_pDoc->GetFieldValue(nKind, symbol.c_str(), column.c_str(), record, nOwnerKey, false) &&
         record.HasFlag(RECORD_FLAG_HAS_VALUE);
}

// Each source the window handle delivers is appended to m_delivered.
CSweepRunner::CSweepRunner()
    : m_pWindow(CChartWindowHandle::Make(&m_receiver, [this](const std::shared_ptr<IChartDataSource>& pSource, int) {
        m_delivered.push_back(pSource);
      })) {}

// Detach runs while m_receiver and m_delivered still exist.
CSweepRunner::~CSweepRunner() { m_pWindow->Detach(); }

// Polls with processEvents, at most 5 ms a pass, until done holds or 60 s pass.
bool CSweepRunner::WaitUntil(const std::function<bool()>& done) {
  // Long enough for a sanitizer build on a loaded machine; only a wait that fails uses it up.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

// Only a delivery after the count taken before Start counts. The newest is returned, or null if
// Start refuses or the wait times out.
std::shared_ptr<IChartDataSource> CSweepRunner::Run(CVelmoraDoc& doc, const std::shared_ptr<IChartDataSource>& pSource) {
  const std::size_t nBefore = m_delivered.size();
  if (!pSource->Start(&doc, m_pWindow)) return nullptr;
  if (!WaitUntil([&] { return m_delivered.size() > nBefore; })) return nullptr;
  return m_delivered.back();
}
