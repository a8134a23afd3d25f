#pragma once
// An asset row as the engine holds one, for the technical column tests: a real asset symbol in a
// small asset group of the columns under test, inside an instance with an optional data source.
// Invalidation follows each column's dependency list, as the group's dependants map does.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "columns/base/IndicatorColumn.h"
#include "engine/symbols/AssetSymbol.h"
#include "engine/symbols/SymbolGroup.h"
#include "engine/symbols/SymbolInstance.h"

class CTestAssetRow final : public ISymbolGroup, public ISymbolInstance {
 public:
  explicit CTestAssetRow(int nResolution = RES_DAILY);
  ~CTestAssetRow();

  // Adds a column (before the first call of Asset); answers its index.
  int AddColumn(std::unique_ptr<IIndicatorColumn> column);
  IIndicatorColumn& Column(int nIndex) { return *m_columns[static_cast<std::size_t>(nIndex)]; }
  // The asset row "IBM", made on first use.
  CAssetSymbol& Asset();

  // History as the data source delivers it: the given bars, oldest first in the vector.
  void MergeHistory(const std::vector<tagBAR>& oldestFirst);
  // One quote carrying every price and the volume of bar at its time.
  void Quote(const tagBAR& bar);
  // The column's record, calculated first when stale.
  const CValueRecord& Calculated(int nIndex);
  // Marks the column's record as the group does when its inputs change: restart the history.
  void RestartColumn(int nIndex);

  IDataVendor* dataSource = nullptr;

  // ISymbolGroup
  int GetKind() const override { return SYMBOL_KIND_ASSET; }
  ISymbolInstance* GetInstance() const override { return const_cast<CTestAssetRow*>(this); }
  void GetSymbols(std::vector<CSymbol*>& vOut) const override;
  int GetSymbolCount() const override { return m_asset ? 1 : 0; }
  CSymbol* FindSymbol(const char16_t* pszName) const override;
  CSymbol* GetFirstSymbol() const override { return m_asset.get(); }
  int GetColumnCount() const override { return static_cast<int>(m_columns.size()); }
  int GetColumnIndex(const char16_t* pszName) const override;
  IIndicatorColumn* GetColumnAt(int nIndex) const override;
  unsigned GetColumnFlags(int) const override { return 0; }
  const std::vector<CValueRecord>& GetTemplates() const override { return m_templates; }
  bool InvalidateDependantSymbols(const char16_t* pszName, const char16_t* pszSymbol, int nNewBars,
                                  int nOwnerKey) override;

  // ISymbolInstance
  ISymbolGroup* GetGroup(int nKind) const override;
  IDataVendor* GetDataSource() const override { return dataSource; }
  int GetRefreshInterval() const override { return 0; }
  void NotifyValuesChanged(int, const char16_t*, const char16_t*, int) override {}
  std::vector<std::int32_t> GetSeriesMonthStarts() const override { return {}; }

 private:
  int m_nResolution;
  std::vector<std::unique_ptr<IIndicatorColumn>> m_columns;
  std::vector<std::u16string> m_names;
  std::map<std::u16string, int> m_indexOfName;
  std::vector<CValueRecord> m_templates;
  std::map<std::u16string, std::vector<int>> m_dependants;
  std::unique_ptr<CAssetSymbol> m_asset;
};

// A day's bar starting at day nDay after 2026-01-05 (a Monday), UTC.
tagBAR DayBar(int nDay, double dOpen, double dHigh, double dLow, double dClose, std::int32_t nVolume);
// nCount daily bars, oldest first, of a wavy, rising price with varied ranges and volumes.
std::vector<tagBAR> SampleBars(int nCount, int nFirstDay = 0);
