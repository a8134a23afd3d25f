#pragma once
// What the group tests build on: column classes made from a small description each, an engine
// instance that holds the three groups and queues their calculation requests, a position that
// answers net holdings, and a temporary registry for the columns' stored inputs.

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "columns/base/ModelSelectorColumn.h"
#include "columns/registry/ColumnPrototypeRegistry.h"
#include "engine/groups/GroupInstance.h"
#include "engine/groups/IndicatorsGroup.h"
#include "engine/groups/NetPositionSource.h"
#include "engine/symbols/PositionSymbol.h"
#include "tests/support/TestGroupsInstance.h"
#include "tests/platform/registry/TempFolder.h"

// A test column: one output (a double, or an int) read from a raw field or another column with
// CSymbol::GetRaw, times its "Factor" input; up to two dependencies.
struct tagTESTCOLUMN {
  const char16_t* name;
  int kind;
  int id;
  unsigned flags;
  const char16_t* source;  // what the column reads
  int outputType;          // FIELD_TYPE_DOUBLE or FIELD_TYPE_INT
  int dependencyKind[2];
  const char16_t* dependency[2];
};

// Every calculation of a test column, in order: "<symbol>:<column>".
std::vector<std::u16string>& CalculationLog();

class CTestColumn : public CIndicatorColumnBase {
 public:
  const tagTESTCOLUMN& Spec() const { return m_spec; }

 protected:
  CTestColumn(const tagTESTCOLUMN& spec, ColumnDescribeHook describe);
  static void DescribeSpec(CColumnDescriber& describer, const tagTESTCOLUMN& spec);
  bool Compute(CSymbol* pSymbol, int nOwnerKey, CValueRecord* pResult) override;

 private:
  const tagTESTCOLUMN& m_spec;
};

template <const tagTESTCOLUMN& TSpec>
class TTestColumn final : public CTestColumn {
 public:
  TTestColumn() : CTestColumn(TSpec, &Describe) {}
  IIndicatorColumn* CreateInstance() const override { return NewColumnInstance<TTestColumn>(); }

 private:
  static void Describe(CColumnDescriber& describer) { DescribeSpec(describer, TSpec); }
};

// A column with a choice input "Price" (Close, Open) besides its "Factor".
class CChoiceInputColumn final : public CTestColumn {
 public:
  CChoiceInputColumn();
  IIndicatorColumn* CreateInstance() const override { return NewColumnInstance<CChoiceInputColumn>(); }

 private:
  static void Describe(CColumnDescriber& describer);
};

// "Model Price": a hidden option selector between "Model A" and "Model B"; it depends on both and
// mirrors the chosen one's value.
class CTestModelSelector final : public CModelSelectorColumn {
 public:
  CTestModelSelector();
  IIndicatorColumn* CreateInstance() const override { return NewColumnInstance<CTestModelSelector>(); }
  const char16_t* const* GetChoices() const override;
  const char16_t* GetCurrentChoice() const override { return m_pszCurrentChoice; }
  bool SelectChoice(const char16_t* pszName) override;

 protected:
  bool Compute(CSymbol* pSymbol, int nOwnerKey, CValueRecord* pResult) override;

 private:
  static void Describe(CColumnDescriber& describer);
};

// "Total Units": a position column that sums the first output of its own record over every position
// of the group.
class CTestSumColumn final : public CIndicatorColumnBase {
 public:
  CTestSumColumn();
  IIndicatorColumn* CreateInstance() const override { return NewColumnInstance<CTestSumColumn>(); }
  bool Aggregate(CSymbol* pSymbol, CValueRecord* pOut, int nOwnerKey) override;

 protected:
  bool Compute(CSymbol*, int, CValueRecord*) override { return false; }

 private:
  static void Describe(CColumnDescriber& describer);
};

// A position whose net holdings the test sets instead of trades.
class CTestPosition final : public CPositionSymbol {
 public:
  CTestPosition(const char16_t* pszName, ISymbolGroup* pGroup) : CPositionSymbol(pszName, pGroup, 0) {}
  std::map<std::u16string, std::pair<int, double>> holdings;  // symbol -> units, price
  bool GetNetPosition(const char16_t* pszSymbol, CValueRecord* pOut) override;
};

// The column set of the tests, registered once per process.
const CColumnPrototypeRegistry& TestPrototypes();

// An engine instance of the three groups; calculation requests wait in a queue until Serve.
class CTestInstance final : public CTestGroupsInstance {
 public:
  explicit CTestInstance(const CColumnPrototypeRegistry& prototypes = TestPrototypes());
  ~CTestInstance();

  CQXIndicatorsGroup& Asset() { return Group(0); }
  CQXIndicatorsGroup& Options() { return Group(1); }
  CQXIndicatorsGroup& Positions() { return Group(2); }

  // Serves the queued calculation requests in posting order; answers the rows calculated, an empty
  // name for a request that found nothing to do.
  std::vector<std::u16string> Serve();

  std::deque<int> requests;       // kinds, in posting order
  std::vector<int> symbolEvents;  // kinds
  std::vector<int> columnEvents;  // kinds
  int valueNotices = 0;

  void NotifySymbolsChanged(int nKind, bool bReschedule) override;
  void NotifyColumnsChanged(int nKind) override { columnEvents.push_back(nKind); }
  void ScheduleCalculate(int nKind) override { requests.push_back(nKind); }
  void NotifyValuesChanged(int, const char16_t*, const char16_t*, int) override { ++valueNotices; }
};

// Points the registry at a fresh folder for the life of the object.
class CTempRegistry {
 public:
  CTempRegistry();
  ~CTempRegistry();

 private:
  TempFolder m_folder;
};

// A quote of a last price (and optionally a bid) for a symbol.
void Quote(CSymbol& symbol, double dLast, double dBid = 0.0);
// The first output of a row's record of a column under the row's own key, and whether it is current.
double ValueOf(CQXIndicatorsGroup& group, const char16_t* pszSymbol, const char16_t* pszColumn);
unsigned FlagsOf(CQXIndicatorsGroup& group, const char16_t* pszSymbol, const char16_t* pszColumn, int nOwnerKey = -1);
