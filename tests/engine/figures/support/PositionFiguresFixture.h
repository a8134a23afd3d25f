#pragma once
// An engine instance of the three groups for the tests of the position figures and columns: the
// asset and option rows show their quote fields ("Last", "Bid", "Ask", "Asset", and the option's
// "OpType", "Strike", "Expiration Date") through columns of their own, and an option's analytics
// ("Delta", "Gamma", "Theta", "Vega", "Days To Expiration" and "Model Price" with its "Theoretical
// Value") come from figures the test sets per option. The positions group holds the real position
// columns. Every column and row is active; calculation requests are queued and counted.

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "engine/positions/PositionsGroup.h"
#include "engine/positions/Trade.h"
#include "tests/support/TestGroupsInstance.h"
#include "tests/support/TestTrades.h"

class CColumnPrototypeRegistry;

// An option's analytics as its model would give them.
struct tagOPTIONFIGURES {
  double delta = 0.0;
  double gamma = 0.0;
  double theta = 0.0;
  double vega = 0.0;
  double theoretical = 0.0;
  int days = 0;
};

// 2026-03-20 12:00 UTC: the middle of a day in every time zone.
inline constexpr std::int32_t kMarchExpiry = 1774008000;

class CFiguresEngine final : public CTestGroupsInstance {
 public:
  // The groups get the columns of the registry (by default those of FiguresTestPrototypes).
  explicit CFiguresEngine(const CColumnPrototypeRegistry* pPrototypes = nullptr);
  ~CFiguresEngine();

  CQXIndicatorsGroup& Assets() { return Group(0); }
  CQXIndicatorsGroup& Options() { return Group(1); }
  CQXIndicatorsGroup& Positions() { return Group(2); }
  CPositionsGroup& PositionOps() { return *m_pPositionOps; }

  void AddAsset(const char16_t* pszName, double dPointValue = 1.0);
  // nType 0 a call, 1 a put.
  void AddOption(const char16_t* pszName, int nType, double dStrike, std::int32_t nExpiration = kMarchExpiry,
                 double dPointValue = 1.0);
  // A quote of last, bid and ask.
  void Quote(const char16_t* pszName, double dLast, double dBid, double dAsk);
  // Sets the option's analytics and marks them changed, as a new model value would.
  void SetFigures(const char16_t* pszOption, const tagOPTIONFIGURES& figures);
  // A new position of the trades; answers its row.
  CSymbol& AddPosition(const char16_t* pszName, const std::vector<tagTRADE>& vTrades);

  // The named output (null: the first) of the row's column under the own key, calculated first
  // when stale; false when there is no current value.
  bool Read(CQXIndicatorsGroup& group, const char16_t* pszSymbol, const char16_t* pszColumn,
            const char16_t* pszOutput, CFieldValue& out);
  // The record's flags without calculating (0xDEAD for none).
  unsigned Flags(CQXIndicatorsGroup& group, const char16_t* pszSymbol, const char16_t* pszColumn);

  void ScheduleCalculate(int nKind) override { m_requests.push_back(nKind); }

 private:
  std::unique_ptr<CPositionsGroup> m_pPositionOps;
  std::deque<int> m_requests;
};

// The registry of the fixture's groups: the leg columns above and the position columns.
const CColumnPrototypeRegistry& FiguresTestPrototypes();
// Only the leg columns, for a registry of the engine's own.
void RegisterLegTestColumns(CColumnPrototypeRegistry& registry);
// The option figures the leg columns read, shared by every fixture of the process.
void SetOptionFigures(const std::u16string& strOption, const tagOPTIONFIGURES& figures);
