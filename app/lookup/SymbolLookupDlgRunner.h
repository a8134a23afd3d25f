#pragma once
// What the "Symbol" page's "Lookup" button runs: the "Symbol Lookup" dialog, modal over the page, on
// the page's data source.

#include "app/formatsymbol/SymbolLookupRunner.h"

class CSymbolLookupDlgRunner final : public ISymbolLookupRunner {
 public:
  SymbolLookupOutcome RunLookup(IDataVendor* pSource, QWidget* pParent) override;
};
