#pragma once
// A document on the real engine, fed by the fake data source as the data manager would feed it:
// the underlying "XYZ" at 100 with 30 daily bars, one expiration 45 days after the newest bar with a
// call and a put at each strike (of the root "XYZ QQ": "XYZ QQC100", "XYZ QQP95", ...), quoted at a 0.25 volatility, and
// the Black-Scholes model at a zero rate. Positions are added through the document. A second
// expiration, when asked, comes 35 days later, its options named with the root "XYZ QR".

#include <QObject>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/document/VelmoraDoc.h"
#include "charts/whatif/ChartWindowHandle.h"
#include "engine/manager/EngineManager.h"
#include "tests/support/ColumnsScope.h"
#include "tests/support/FakeDataVendor.h"

class IChartDataSource;

class CChainDocument {
 public:
  static constexpr double kAssetPrice = 100.0;
  static constexpr double kQuotedVolatility = 0.25;
  static constexpr const char* kSeries = "XYZ QQ";

  explicit CChainDocument(std::vector<int> strikes, int nExpirations = 1);
  ~CChainDocument();
  CChainDocument(const CChainDocument&) = delete;
  CChainDocument& operator=(const CChainDocument&) = delete;

  // Builds the chain; false (with what failed in Error()) when the engine did not take it.
  bool Build();
  const std::string& Error() const { return m_error; }

  CVelmoraDoc& Doc() { return *m_pDoc; }
  // The engine manager the document's instance came from; another document can take one from it too.
  CEngineManager& Manager() { return m_manager; }
  // The registered source; the document's instance and every chart instance hold clones of it.
  FakeDataVendor& Source() { return m_source; }
  IDocumentEngine& Engine() { return *m_pDoc->Engine(); }
  const std::vector<std::string>& Options() const { return m_options; }
  static std::string OptionName(bool bPut, int nStrike, int nExpiration = 0);
  std::int32_t Today() const { return m_tToday; }

  // Returns once the engine thread has handled everything posted to it before.
  void Flush();
  // A column's output as calculated under the key; NaN when the engine has no current value.
  double Value(int nKind, const std::string& symbol, const std::string& column, int nOwnerKey = 0, int nOutput = 0);
  // Whether the engine holds a value of the column under the key, as stored (nothing calculated).
  bool HasStoredValue(int nKind, const std::string& symbol, const std::string& column, int nOwnerKey);

  // A new last price of the underlying (bid and ask around it), delivered as the data source would.
  void TickAsset(double dLast);
  // New quotes for every option of an expiration, each its Black-Scholes value at the volatility.
  void QuoteExpiration(int nExpiration, double dVolatility);
  // Raises callbacks on the document's clone of the source and waits until the engine handled them.
  void Deliver(const std::function<void(FakeDataVendor&)>& raise);
  // The first expiration's month.
  tagEXPIRYMONTH Month() const;
  // Feeds another instance's clone of the source (a chart's own instance, which was given a series
  // selection of the first expiration) what the document's got of it: the underlying's bars and
  // quote, the option definitions its strike requests ask for, and their quotes. Each step waits
  // until the clone delivered it and the engine handled it.
  void FeedClone(FakeDataVendor& clone);

  // Closes the document: its engine instance goes, with whatever was queued to it.
  void CloseDocument() { m_pDoc.reset(); }

 private:
  bool Fail(const std::string& what) {
    m_error = what;
    return false;
  }
  // The underlying's bars and quote.
  void RaiseAsset(FakeDataVendor& clone) const;
  // Quotes for every option of an expiration at the volatility.
  void RaiseOptionQuotes(FakeDataVendor& clone, int nExpiration, double dVolatility) const;

  CColumnsScope m_columns;
  CEngineManager m_manager;
  FakeDataVendor m_source{u"Fake"};
  std::unique_ptr<CVelmoraDoc> m_pDoc;
  std::vector<int> m_strikes;
  int m_nExpirations;
  std::vector<std::string> m_options;
  std::int32_t m_tToday;
  std::string m_error;
};

// Runs a source on the document and waits (running the Qt event loop) for its delivery.
class CSweepRunner {
 public:
  CSweepRunner();
  ~CSweepRunner();
  // Starts the source and waits up to ten seconds; the delivered source, or null.
  std::shared_ptr<IChartDataSource> Run(CVelmoraDoc& doc, const std::shared_ptr<IChartDataSource>& pSource);
  std::shared_ptr<CChartWindowHandle> Window() const { return m_pWindow; }
  // Runs the Qt event loop until done answers true or a minute passed.
  static bool WaitUntil(const std::function<bool()>& done);
  const std::vector<std::shared_ptr<IChartDataSource>>& Delivered() const { return m_delivered; }

 private:
  QObject m_receiver;
  std::shared_ptr<CChartWindowHandle> m_pWindow;
  std::vector<std::shared_ptr<IChartDataSource>> m_delivered;
};
