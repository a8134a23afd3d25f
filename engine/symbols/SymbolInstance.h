#pragma once
// What a symbol needs of the engine instance that holds its group: the groups of the three kinds,
// the data source for history requests, the refresh setting that decides when raw-field changes
// spread, the announcement of changed values, and the expiration months of the option series.
// All of it runs on the engine thread.

#include <cstdint>
#include <vector>

class IDataVendor;
class ISymbolGroup;

class ISymbolInstance {
 public:
  // The group of a kind (1 asset, 2 options, 3 positions), or null.
  virtual ISymbolGroup* GetGroup(int nKind) const = 0;
  // The instance's own data source, or null while it has none.
  virtual IDataVendor* GetDataSource() const = 0;
  // Seconds between propagations of raw-field changes; 0 propagates at once.
  virtual int GetRefreshInterval() const = 0;
  // Tells the instance's client that values of a row of that kind changed.
  virtual void NotifyValuesChanged(int nKind, const char16_t* pszSymbol, const char16_t* pszColumn,
                                   int nOwnerKey) = 0;
  // The distinct expiration months over every option series the instance knows, selected or not,
  // ascending, each as the time of its month start.
  virtual std::vector<std::int32_t> GetSeriesMonthStarts() const = 0;

 protected:
  ~ISymbolInstance() = default;
};
