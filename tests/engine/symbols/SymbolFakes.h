#pragma once
// Stand-ins for what a symbol talks to in these tests: a group with columns that record their
// calculations, an engine instance with a data source, and a sink that logs its callbacks.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "columns/base/IndicatorColumn.h"
#include "engine/events/CalcContinuousSink.h"
#include "engine/symbols/Symbol.h"
#include "engine/symbols/SymbolGroup.h"
#include "engine/symbols/SymbolInstance.h"

class FakeInstance;

// A column whose result comes from a test-supplied function; it stores through the symbol as the
// shared column calculation does. The output template is one double "Value" (or one bool "Flag").
class FakeColumn : public IIndicatorColumn {
 public:
  using Compute = std::function<bool(CSymbol*, int nOwnerKey, CFieldValue& out)>;

  FakeColumn(std::u16string name, Compute compute, bool bBoolOutput = false);

  const char16_t* Name() const { return m_name.c_str(); }
  int calculations = 0;
  const char16_t* currentChoice = nullptr;  // for selectors

  IIndicatorColumn* CreateInstance() const override { return nullptr; }
  CFieldValueList* GetInputs() override { return &m_inputs; }
  const CValueRecord* GetOutputs() const override { return &m_template; }
  bool Calculate(CSymbol* pSymbol, CValueRecord* pCurrent, int nOwnerKey) override;
  bool Aggregate(CSymbol*, CValueRecord*, int) override { return false; }
  bool GetDependency(unsigned, int*, const char16_t**) const override { return false; }
  const char16_t* const* GetChoices() const override { return nullptr; }
  const char16_t* GetCurrentChoice() const override { return currentChoice; }
  bool SelectChoice(const char16_t*) override { return false; }

 private:
  std::u16string m_name;
  Compute m_compute;
  CFieldValueList m_inputs;
  CValueRecord m_template;
};

struct Invalidation {
  std::u16string name;
  std::u16string symbol;
  int newBars;
  int ownerKey;
  bool operator==(const Invalidation&) const = default;
};

class FakeGroup : public ISymbolGroup {
 public:
  explicit FakeGroup(int nKind, FakeInstance* pInstance = nullptr);

  // Adds a column (flags as the column class would carry them); answers its index.
  int AddColumn(std::unique_ptr<FakeColumn> column, unsigned dwFlags = 0);
  int AddColumn(std::u16string name, std::unique_ptr<IIndicatorColumn> column, unsigned dwFlags);
  FakeColumn& Column(int nIndex) { return dynamic_cast<FakeColumn&>(*m_columns[static_cast<std::size_t>(nIndex)]); }
  // Takes a symbol built for this group into its rows.
  template <class TSymbol, class... Args>
  TSymbol& Add(Args&&... args) {
    auto symbol = std::make_unique<TSymbol>(std::forward<Args>(args)...);
    TSymbol& ref = *symbol;
    m_rows[std::u16string(ref.GetName())] = std::move(symbol);
    return ref;
  }

  std::vector<Invalidation> invalidations;
  // Names the group's columns depend on; invalidating one of them marks its column's record on
  // every matching row, as the group's dependants map would.
  std::map<std::u16string, std::vector<int>> dependants;

  int GetKind() const override { return m_nKind; }
  ISymbolInstance* GetInstance() const override;
  void GetSymbols(std::vector<CSymbol*>& vOut) const override;
  int GetSymbolCount() const override { return static_cast<int>(m_rows.size()); }
  CSymbol* FindSymbol(const char16_t* pszName) const override;
  CSymbol* GetFirstSymbol() const override;
  int GetColumnCount() const override { return static_cast<int>(m_columns.size()); }
  int GetColumnIndex(const char16_t* pszName) const override;
  IIndicatorColumn* GetColumnAt(int nIndex) const override;
  unsigned GetColumnFlags(int nIndex) const override;
  const std::vector<CValueRecord>& GetTemplates() const override { return m_templates; }
  bool InvalidateDependantSymbols(const char16_t* pszName, const char16_t* pszSymbol, int nNewBars,
                                  int nOwnerKey) override;

 private:
  int m_nKind;
  FakeInstance* m_pInstance;
  std::map<std::u16string, std::unique_ptr<CSymbol>> m_rows;
  std::vector<std::u16string> m_names;
  std::vector<std::unique_ptr<IIndicatorColumn>> m_columns;
  std::vector<unsigned> m_flags;
  std::vector<CValueRecord> m_templates;
};

struct ValuesNotice {
  int kind;
  std::u16string symbol;
  std::u16string column;
  int ownerKey;
};

class FakeInstance : public ISymbolInstance {
 public:
  FakeInstance();

  FakeGroup assets;
  FakeGroup options;
  FakeGroup positions;
  IDataVendor* dataSource = nullptr;
  int refreshInterval = 0;
  std::vector<std::int32_t> monthStarts;
  std::vector<ValuesNotice> notices;

  ISymbolGroup* GetGroup(int nKind) const override;
  IDataVendor* GetDataSource() const override { return dataSource; }
  int GetRefreshInterval() const override { return refreshInterval; }
  void NotifyValuesChanged(int nKind, const char16_t* pszSymbol, const char16_t* pszColumn, int nOwnerKey) override;
  std::vector<std::int32_t> GetSeriesMonthStarts() const override { return monthStarts; }
};

// Logs "Begin", "OnValue" and "End" with their keys; Begin answers beginAnswer, OnValue answers
// true for the first moreAnswers calls (or always when alwaysMore), and beforeNextPass runs between
// passes so a test can change the what-if input.
class RecordingSink : public ICalcContinuousSink {
 public:
  std::vector<std::string> log;
  std::vector<double> values;
  bool beginAnswer = true;
  int moreAnswers = 0;
  bool alwaysMore = false;
  std::function<void()> beforeNextPass;

  bool Begin(int nOwnerKey) override;
  bool OnValue(int nOwnerKey, CValueRecord* pRecord, bool bOk) override;
  void End(int nOwnerKey) override;
};

// Quotes for the tests: a record with the given fields present.
tagsFundamentalData QuoteAt(std::int32_t tTime);
tagsFundamentalData& WithLast(tagsFundamentalData& quote, double dLast);
