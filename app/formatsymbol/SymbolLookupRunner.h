#pragma once
// How the "Symbol" page looks a symbol up by company name: a runner shows the lookup dialog modally
// over the page's data source and answers how it ended. The page takes the runner registered for the
// process; with none, its "Lookup" button stays disabled.

#include <memory>
#include <string>
#include <vector>

class IDataVendor;
class QWidget;

struct SymbolLookupOutcome {
  bool bOk = false;                 // the user picked a symbol with OK
  std::string strChosen;            // that symbol
  std::vector<std::string> vFound;  // every symbol the lookup listed (filled only after OK)
};

class ISymbolLookupRunner {
 public:
  virtual ~ISymbolLookupRunner() = default;
  // Runs the lookup over the source (the page's connected clone, never null) with the parent window.
  virtual SymbolLookupOutcome RunLookup(IDataVendor* pSource, QWidget* pParent) = 0;
};

// The runner every "Symbol" page takes from now on (null: none).
void SetSymbolLookupRunner(std::shared_ptr<ISymbolLookupRunner> pRunner);
std::shared_ptr<ISymbolLookupRunner> GetSymbolLookupRunner();
