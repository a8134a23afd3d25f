#pragma once
// Rows as an engine instance holds them, for the quote field tests: the asset, options and
// positions groups with every quote field column (and nothing else), real asset and option symbols,
// and the groups' own dependants maps spreading each quote. Calculation requests wait until Serve.

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "columns/registry/ColumnPrototypeRegistry.h"
#include "tests/platform/registry/TempFolder.h"
#include "tests/support/TestGroupsInstance.h"

// What a quote carries; each field set here is present in the quote, every other one absent.
struct QuoteFields {
  std::int32_t time = -1;
  double last = 0.0;
  double bid = 0.0;
  double ask = 0.0;
  std::int32_t totalVolume = 0;
  std::int32_t openInterest = 0;
  std::int32_t askSize = 0;
  std::int32_t bidSize = 0;
  std::uint32_t present = 0;  // FD_ bits
};

class CFieldRows final : public CTestGroupsInstance {
 public:
  CFieldRows();
  ~CFieldRows();

  CQXIndicatorsGroup& Asset() { return Group(0); }
  CQXIndicatorsGroup& Options() { return Group(1); }

  // The asset "IBM" and options of it, active in their groups, with every column active.
  CSymbol& AddAsset(const char16_t* pszName = u"IBM");
  CSymbol& AddOption(const char16_t* pszName, int nOptionType, double dStrike, std::int32_t tExpiration);

  // Merges a quote into the row of that name (in whichever group holds it).
  void Quote(const char16_t* pszSymbol, const QuoteFields& fields);
  // The end of a batch of quotes, as the engine handles it: every active row is scheduled, then the
  // calculation requests are served in posting order.
  void EndOfBatch();

  // The row's record of the column, copied without calculating anything.
  CValueRecord Record(CQXIndicatorsGroup& group, const char16_t* pszSymbol, const char16_t* pszColumn);
  // The same after calculating the column when it is stale.
  CValueRecord Calculated(CQXIndicatorsGroup& group, const char16_t* pszSymbol, const char16_t* pszColumn);

  void ScheduleCalculate(int nKind) override { m_requests.push_back(nKind); }

 private:
  void ActivateAllColumns(CQXIndicatorsGroup& group);

  TempFolder m_registryFolder;  // where the groups look for stored column inputs
  CColumnPrototypeRegistry m_prototypes;
  std::deque<int> m_requests;
};
