#pragma once
// Small column classes for the column and registry tests.

#include <cstdio>

#include "columns/base/BarIndicatorColumn.h"
#include "columns/base/ModelSelectorColumn.h"

// Live column objects of the classes below, to see which ones the code under test destroys.
inline int g_nLiveTestColumns = 0;
// When set, every test column writes "column destroyed" to stderr in its destructor.
inline bool g_bReportColumnDestruction = false;

struct LiveCount {
  LiveCount() { ++g_nLiveTestColumns; }
  LiveCount(const LiveCount&) = delete;
  ~LiveCount() {
    --g_nLiveTestColumns;
    if (g_bReportColumnDestruction) std::fputs("column destroyed\n", stderr);
  }
};

// A column of a given kind, name, id and flags with one int input "Length" (9), one double output
// "Value" and the dependencies on "RawLast" and "RawBid" of its own kind. Its calculation answers
// what the test set in nextOk and writes nextValue on success; it records the new-bar count and
// flags the result record held when it ran.
template <int Kind, const char16_t* Name, int Id, unsigned Flags>
class TTestColumn : public CIndicatorColumnBase {
 public:
  TTestColumn() : CIndicatorColumnBase(Kind, &Describe) {}
  IIndicatorColumn* CreateInstance() const override {
    if (failCreate) return nullptr;
    return NewColumnInstance<TTestColumn>();
  }

  static void Describe(CColumnDescriber& describer) {
    describer.Identify(Name, Id, Flags);
    describer.AddOutput(MakeDoubleValue(u"Value", nullptr, 0.0));
    describer.AddInput(MakeIntValue(u"Length", u"Number of bars", 9));
    describer.AddDependency(describer.Kind(), u"RawLast");
    describer.AddDependency(describer.Kind(), u"RawBid");
  }

  bool nextOk = true;
  double nextValue = 0.0;
  bool failCreate = false;
  int seenNewBarCount = -1;
  unsigned seenFlags = 0;
  int computeCalls = 0;

 protected:
  bool Compute(CSymbol*, int, CValueRecord* pResult) override {
    ++computeCalls;
    seenNewBarCount = pResult->NewBarCount();
    seenFlags = pResult->Flags();
    if (nextOk) pResult->Values().MutableAt(0)->SetDouble(nextValue);
    return nextOk;
  }

 private:
  LiveCount m_live;
};

inline constexpr char16_t kLastName[] = u"Last";
inline constexpr char16_t kTheoreticalValueName[] = u"Theoretical Value";
inline constexpr char16_t kImpliedWeightedAvgName[] = u"Implied Weighted Avg";
inline constexpr char16_t k52WeekName[] = u"52 Week High-Low";
inline constexpr char16_t kAdxName[] = u"ADX";
inline constexpr char16_t kAccumulationName[] = u"Accumulation Distribution";
inline constexpr char16_t kStrikeName[] = u"Strike";

using CTestLastColumn = TTestColumn<COLUMN_KIND_ASSET, kLastName, 0, 0>;
using CTestTheoreticalValueColumn = TTestColumn<COLUMN_KIND_OPTION, kTheoreticalValueName, 7, COLUMN_FLAG_CLEAR_ON_FAIL>;
using CTestImpliedWeightedAvgColumn =
    TTestColumn<COLUMN_KIND_OPTION, kImpliedWeightedAvgName, 31, COLUMN_FLAG_HIDDEN | COLUMN_FLAG_ALL_SYMBOLS>;
// Declares itself a selector, which an ordinary column must not stay.
using CTestClaimsSelectorColumn = TTestColumn<COLUMN_KIND_OPTION, kStrikeName, 20, COLUMN_FLAG_SELECTOR>;
using CTest52WeekColumn = TTestColumn<COLUMN_KIND_ASSET, k52WeekName, 36, 0>;
using CTestAdxColumn = TTestColumn<COLUMN_KIND_ASSET, kAdxName, 14, 0>;
using CTestAccumulationColumn = TTestColumn<COLUMN_KIND_ASSET, kAccumulationName, 23, 0>;
using CTestOptionStrikeColumn = TTestColumn<COLUMN_KIND_OPTION, kStrikeName, 20, 0>;

// A column without dependencies, inputs or outputs.
class CTestBareColumn : public CIndicatorColumnBase {
 public:
  CTestBareColumn() : CIndicatorColumnBase(COLUMN_KIND_POSITION, &Describe) {}
  IIndicatorColumn* CreateInstance() const override { return NewColumnInstance<CTestBareColumn>(); }
  static void Describe(CColumnDescriber& describer) { describer.Identify(u"Initial Margin", 15, COLUMN_FLAG_HIDDEN); }

 protected:
  bool Compute(CSymbol*, int, CValueRecord*) override { return true; }
};

inline constexpr const char16_t* kTestSelectorChoices[] = {u"Black-Scholes Model", u"Binomial Model", nullptr};

// A selector as the selector family builds one, on the base's constructor.
class CTestSelectorColumn : public CModelSelectorColumn {
 public:
  CTestSelectorColumn() : CModelSelectorColumn(&Describe, kTestSelectorChoices[0]) {}
  IIndicatorColumn* CreateInstance() const override { return NewColumnInstance<CTestSelectorColumn>(); }
  static void Describe(CColumnDescriber& describer) { describer.Identify(u"Model Price", 24, COLUMN_FLAG_HIDDEN); }
  const char16_t* CurrentChoice() const { return m_pszCurrentChoice; }
};

// A bar column whose bar feeding answers what the test set.
class CTestBarColumn : public CBarIndicatorColumn {
 public:
  CTestBarColumn() : CBarIndicatorColumn(&Describe) {}
  IIndicatorColumn* CreateInstance() const override { return NewColumnInstance<CTestBarColumn>(); }
  static void Describe(CColumnDescriber& describer) {
    describer.Identify(u"Moving Average", 7, 0);
    describer.AddOutput(MakeDoubleValue(u"Moving Average", nullptr, 0.0));
  }
  const CSeriesStore& Store() const { return m_store; }
  const CCalcContext& Context() const { return m_context; }

  int feedResult = 0;

 protected:
  int FeedBars(CSymbol*, int, CValueRecord*) override { return feedResult; }
};
