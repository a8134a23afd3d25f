#pragma once
// An option chain as the engine holds one, for the tests of the option analytics: an instance with
// the asset and options groups of every quote field column, model selector, model column and option
// output column, an asset row with daily bars, and option rows quoted as the test says. Calculation
// requests are queued and served on request, as the engine thread serves them; inputs the columns
// save go to a registry folder of the fixture's own.

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "marketdata/contract/VendorRecords.h"
#include "tests/platform/registry/TempFolder.h"
#include "tests/support/TestGroupsInstance.h"

// 2026-01-05 00:00 UTC, the day of the asset's newest bar unless a test moves it.
inline constexpr std::int32_t kChainToday = 1767571200;
inline constexpr std::int32_t kSecondsPerDay = 86400;

class COptionChain final : public CTestGroupsInstance {
 public:
  // The groups get the columns of the registry (by default those of OptionChainPrototypes).
  explicit COptionChain(const CColumnPrototypeRegistry* pPrototypes = nullptr);
  ~COptionChain();

  CQXIndicatorsGroup& Assets() { return Group(0); }
  CQXIndicatorsGroup& Options() { return Group(1); }
  CSymbol& Asset();
  CSymbol& Option(const char16_t* pszName);

  // The asset "XYZ" with daily bars, oldest first, the newest on kChainToday (or on nNewestDay).
  void AddAsset(const std::vector<double>& vClosesOldestFirst, std::int32_t nNewestDay = kChainToday);
  // Bars with their own highs and lows, oldest first; their times are set from nNewestDay back, a
  // day apart. With minute bars (resolution 2) the newest bar's time is nNewestDay itself.
  void AddAssetBars(std::vector<tagBAR> vBarsOldestFirst, std::int32_t nNewestDay = kChainToday,
                    int nResolution = RES_DAILY);
  // An option of the chain, daily bars like the asset unless said; nType 0 a call, 1 a put.
  void AddOption(const char16_t* pszName, std::int32_t nExpiration, int nType, double dStrike,
                 int nResolution = RES_DAILY);
  // A quote on the option: the prices given as non-negative (a negative one is left out).
  void QuoteOption(const char16_t* pszName, double dBid, double dAsk, double dLast);
  // A new last price of the asset within its newest bar, as a batch of its own: at its end every
  // active row is scheduled, as the engine does at the end of a data batch.
  void QuoteAsset(double dLast);

  // Makes every row and the named columns active, which schedules every row.
  void Activate(const std::vector<std::u16string>& vColumns);
  // Serves the queued calculation requests; answers how many were served.
  int Serve();

  // The named output (null: the first) of the row's column under the own key, calculated first when
  // stale; false when it has no current value.
  bool Read(const char16_t* pszSymbol, const char16_t* pszColumn, const char16_t* pszOutput, double& dOut);
  double Value(const char16_t* pszSymbol, const char16_t* pszColumn, const char16_t* pszOutput = nullptr);
  bool SelectModel(const char16_t* pszSelector, const char16_t* pszChoice);

  void ScheduleCalculate(int nKind) override { m_requests.push_back(nKind); }

 private:
  TempFolder m_registryFolder;
  std::deque<int> m_requests;
};

// The prototypes of the fixture's groups: the quote field columns and the option analytics.
const CColumnPrototypeRegistry& OptionChainPrototypes();
