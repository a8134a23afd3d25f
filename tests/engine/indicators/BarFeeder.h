#pragma once
// Feeds bars into a series store one at a time, the way the technical indicator columns do, and
// runs an indicator on each bar that has enough history.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/indicators/IndicatorLibrary.h"

struct TestBar {
  double open = 0.0;
  double high = 0.0;
  double low = 0.0;
  double close = 0.0;
  int volume = 0;
};

using Indicator = std::function<CCalcValue(const CCalcContext*)>;

class CBarFeeder {
 public:
  explicit CBarFeeder(CCalcValue maxBarsBack = CCalcValue(0)) {
    m_context.m_pStore = &m_store;
    m_context.m_cvMaxBarsBack = maxBarsBack;
  }

  CSeriesStore& Store() { return m_store; }
  CCalcContext& Context() { return m_context; }

  // A base series standing at the newest bar.
  CBarSeries* Base(const char16_t* name) { return m_store.GetSeries(name)->BarsAgo(m_context.m_iBarsAgo); }

  // Appends a bar (trimming the window as the columns do) and writes its prices.
  void Append(const TestBar& bar) {
    m_store.AdvanceBar();
    ++m_context.m_iTotalBars;
    ++m_context.m_iBarCount;
    const int maxBars = m_context.m_iMaxBars;
    if (m_context.m_iBarCount > maxBars + maxBars / 4) {
      m_context.m_iBarCount = maxBars;
      m_store.Trim(maxBars);
    }
    Overwrite(bar);
  }

  // Rewrites the newest bar in place (a quote within the bar).
  void Overwrite(const TestBar& bar) {
    *Base(u"Open") = CCalcValue(bar.open);
    *Base(u"High") = CCalcValue(bar.high);
    *Base(u"Low") = CCalcValue(bar.low);
    *Base(u"Close") = CCalcValue(bar.close);
    *Base(u"Volume") = CCalcValue(bar.volume);
  }

  // Runs the indicator on the newest bar when enough bars are held; nothing when it threw or did
  // not run.
  std::optional<CCalcValue> Compute(const Indicator& indicator) {
    if (!(CCalcValue(m_context.m_iBarCount) > m_context.m_cvMaxBarsBack)) return std::nullopt;
    try {
      return indicator(&m_context);
    } catch (...) {
      return std::nullopt;
    }
  }

  // Feeds every bar and returns the indicator's value after each.
  std::vector<std::optional<CCalcValue>> FeedAll(const std::vector<TestBar>& bars, const Indicator& indicator) {
    std::vector<std::optional<CCalcValue>> results;
    for (const TestBar& bar : bars) {
      Append(bar);
      results.push_back(Compute(indicator));
    }
    return results;
  }

 private:
  CSeriesStore m_store;
  CCalcContext m_context;
};

// Bars from closes alone: open = previous close, high and low around the two.
inline std::vector<TestBar> BarsFromCloses(const std::vector<double>& closes, const std::vector<int>& volumes = {}) {
  std::vector<TestBar> bars;
  for (std::size_t i = 0; i < closes.size(); ++i) {
    TestBar bar;
    bar.close = closes[i];
    bar.open = i == 0 ? closes[i] : closes[i - 1];
    bar.high = std::max(bar.open, bar.close) + 1.0;
    bar.low = std::min(bar.open, bar.close) - 1.0;
    bar.volume = i < volumes.size() ? volumes[i] : 1000;
    bars.push_back(bar);
  }
  return bars;
}
