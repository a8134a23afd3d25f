#pragma once
// What a symbol needs of the group that holds it (the engine's indicator group): its kind and
// instance, its rows in name order, its columns with their flags and output templates, and the
// invalidation of the records that depend on a raw field or column. All of it runs on the engine
// thread.

#include <string>
#include <vector>

#include "engine/values/ValueRecord.h"

class CSymbol;
class IIndicatorColumn;
class ISymbolInstance;

class ISymbolGroup {
 public:
  virtual int GetKind() const = 0;
  // The engine instance that holds the group, or null.
  virtual ISymbolInstance* GetInstance() const = 0;

  // Rows, in name order (code units, case-sensitive).
  virtual void GetSymbols(std::vector<CSymbol*>& vOut) const = 0;
  virtual int GetSymbolCount() const = 0;
  virtual CSymbol* FindSymbol(const char16_t* pszName) const = 0;  // null for a null or absent name
  virtual CSymbol* GetFirstSymbol() const = 0;

  // Columns by index: the column's position in the group, the same index in every value set.
  virtual int GetColumnCount() const = 0;
  virtual int GetColumnIndex(const char16_t* pszName) const = 0;  // -1 for a null or absent name
  virtual IIndicatorColumn* GetColumnAt(int nIndex) const = 0;     // null outside the columns
  virtual unsigned GetColumnFlags(int nIndex) const = 0;           // COLUMN_FLAG_ bits
  // One output template per column, at the column's index.
  virtual const std::vector<CValueRecord>& GetTemplates() const = 0;

  // Marks pending every record that depends on the raw field or column pszName of the symbol
  // pszSymbol (null: of every symbol), with the count of new bars, under the owner key (-1: each
  // symbol's own). False when nothing depends on the name.
  virtual bool InvalidateDependantSymbols(const char16_t* pszName, const char16_t* pszSymbol, int nNewBars,
                                          int nOwnerKey) = 0;

  // A row's traded symbols (the distinct names of its trades) changed from the first list to the
  // second; a position tells its group at every change of its trades.
  virtual void TradedSymbolsChanged(const std::vector<std::u16string>& vBefore,
                                    const std::vector<std::u16string>& vAfter) {
    (void)vBefore;
    (void)vAfter;
  }

 protected:
  ~ISymbolGroup() = default;
};
